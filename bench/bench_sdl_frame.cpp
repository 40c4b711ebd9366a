// The showcase scene at 1280x720: the time from nothing to the first frame drawn, as the
// program does it (window, sound device, every sound synthesised) and on the software
// renderer with no window, and the CPU time of one frame after that.
// Aims: start-up under 0.5 s, a frame under 4 ms.

#include "app/registration.h"
#include "app/sim/session.h"
#include "app/sim/simulator.h"
#include "platform/audio/audio.h"
#include "platform/content.h"
#include "platform/sdl/audio_device.h"
#include "platform/sdl/game_loop.h"
#include "platform/sdl/offscreen.h"
#include "platform/sdl/renderer.h"
#include "platform/sdl/window.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <iostream>

namespace {

struct Showcase {
    std::unique_ptr<nk::OffscreenCanvas> canvas;
    std::shared_ptr<const nk::Content> content;
    std::unique_ptr<nk::Session> session;
    std::unique_ptr<nk::Renderer> renderer;

    bool open(benchmark::State& state) {
        std::string error;
        canvas = nk::OffscreenCanvas::create(1280, 720, error);
        std::vector<std::string> errors;
        content = nk::Content::load(nk::default_content_root(nullptr), errors);
        if (!canvas || !errors.empty()) {
            state.SkipWithError((error.empty() ? errors.front() : error).c_str());
            return false;
        }
        nk::SessionConfig config;
        config.content = content;
        config.registry = &nk::game_registry();
        config.screen = canvas->screen();
        session = std::make_unique<nk::Session>(config);
        if (!session->engine().start_scene("Showcase")) {
            state.SkipWithError("no Showcase scene");
            return false;
        }
        renderer = std::make_unique<nk::Renderer>(canvas->renderer(), *content);
        return true;
    }
    void frame() {
        session->frames(1);
        renderer->draw(session->engine());
        SDL_RenderFlush(canvas->renderer());
    }
};

// The program's own start: SDL, a window (offscreen, software), the sound device (dummy
// driver) with every clip synthesised, content, the scene, the first frame presented.
// Sounds are synthesised once per process, so this runs once, before anything else.
void BM_WindowStartupToFirstFrame(benchmark::State& state) {
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    for (auto _ : state) {
        const auto began = std::chrono::steady_clock::now();
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            state.SkipWithError(SDL_GetError());
            return;
        }
        {
            std::string error;
            auto window = nk::Window::open(nk::WindowOptions{}, error);
            std::vector<std::string> errors;
            auto content = nk::Content::load(nk::default_content_root(nullptr), errors);
            if (!window || !errors.empty()) {
                state.SkipWithError((error.empty() ? errors.front() : error).c_str());
                return;
            }
            nk::SessionConfig config;
            config.content = content;
            config.registry = &nk::game_registry();
            config.screen = window->screen();
            nk::Session session(config);
            auto device = std::make_shared<nk::AudioDevice>();
            session.engine().audio().set_sink(device);
            session.engine().start_scene("Showcase");
            nk::GameLoop loop(*window, session.engine(), *content, device, false);
            loop.step(0);
            // Up to the first frame presented; closing down is not start-up.
            state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
            session.engine().audio().set_sink(nullptr);
        }
        SDL_Quit();
    }
}
BENCHMARK(BM_WindowStartupToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

// Content read, scene built, every sprite and text rasterised, first frame drawn.
void BM_StartupToFirstFrame(benchmark::State& state) {
    for (auto _ : state) {
        Showcase s;
        if (!s.open(state)) return;
        s.frame();
        benchmark::DoNotOptimize(s.canvas->pixel(0, 0));
    }
}
BENCHMARK(BM_StartupToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

// One frame of the running game: engine frame, draw list, every sprite copied to the canvas.
void BM_ShowcaseFrame(benchmark::State& state) {
    Showcase s;
    if (!s.open(state)) return;
    s.frame();
    for (auto _ : state) s.frame();
    state.counters["textures"] = static_cast<double>(s.renderer->art().texture_count());
}
BENCHMARK(BM_ShowcaseFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// The showcase scene drawn by the software renderer at 1280x720, with no window: the time
// from nothing to the first frame on the canvas, and the CPU time of one frame after that.
// Aims: start-up under 0.5 s, a frame under 4 ms.

#include "app/registration.h"
#include "app/sim/session.h"
#include "app/sim/simulator.h"
#include "platform/content.h"
#include "platform/sdl/offscreen.h"
#include "platform/sdl/renderer.h"

#include <benchmark/benchmark.h>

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

} // namespace

BENCHMARK_MAIN();

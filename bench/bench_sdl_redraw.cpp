// Frames as a machine without a graphics card draws them: SDL's software renderer at
// 1280x720, keeping its picture and redrawing what changed. Level 1 idling at tap-to-start,
// level 1 with a katana thrown every 1.6 s, and the armory shop; each reports the CPU of a
// frame (engine frame and drawing) and the pixels drawn again per frame ("pixels", against
// 921600 for the whole window) and the share of frames drawn whole ("full"). "whole:1" draws
// every frame in full, as the renderer did before it kept its picture.
// Aims: an idle level well under 4 ms of a 16.7 ms frame (0.25 of a core), a throw in flight
// under 8 ms (0.5 of a core).

#include "app/sim/session.h"
#include "platform/content.h"
#include "platform/sdl/offscreen.h"
#include "platform/sdl/renderer.h"

#include <benchmark/benchmark.h>

namespace {

using namespace nk;

struct Frames {
    std::unique_ptr<OffscreenCanvas> canvas;
    std::unique_ptr<Session> session;
    std::unique_ptr<Renderer> renderer;
    long long pixels = 0;
    int full = 0;
    bool whole = false;

    bool open(benchmark::State& state, const std::map<std::string, int>& settings) {
        std::string error;
        canvas = OffscreenCanvas::create(1280, 720, error);
        std::vector<std::string> errors;
        auto content = Content::load(std::filesystem::path(NK_SOURCE_DIR) / "content", errors);
        if (!canvas || !errors.empty()) {
            state.SkipWithError((error.empty() ? errors.front() : error).c_str());
            return false;
        }
        SessionConfig config;
        config.content = content;
        config.settings = settings;
        config.screen = canvas->screen();
        session = std::make_unique<Session>(std::move(config));
        renderer = std::make_unique<Renderer>(canvas->renderer(), *content);
        whole = state.range(0) != 0;
        return true;
    }
    // Plays on untimed until the scene's opening has settled.
    void settle(int count) {
        for (int i = 0; i < count; ++i) frame();
        pixels = 0;
        full = 0;
    }
    void frame() {
        session->frames(1);
        if (whole) renderer->invalidate();
        renderer->draw(session->engine());
        SDL_RenderFlush(canvas->renderer());
        pixels += renderer->last_frame().pixels;
        full += renderer->last_frame().full ? 1 : 0;
    }
    void report(benchmark::State& state) const {
        state.counters["pixels"] = benchmark::Counter(static_cast<double>(pixels), benchmark::Counter::kAvgIterations);
        state.counters["full"] = benchmark::Counter(full, benchmark::Counter::kAvgIterations);
        state.counters["art_px"] = static_cast<double>(renderer->art().pixels());
    }
};

const std::map<std::string, int> kLevelOne{{"begin", 1}, {"level", 1}, {"wepid", 1}};

void BM_LevelOneIdleFrame(benchmark::State& state) {
    Frames f;
    if (!f.open(state, kLevelOne) || !f.session->engine().start_scene(1)) return;
    f.settle(180);
    for (auto _ : state) f.frame();
    f.report(state);
}
BENCHMARK(BM_LevelOneIdleFrame)->Unit(benchmark::kMillisecond)->ArgName("whole")->Arg(0)->Arg(1);

// Up and to the left over the bystander: about 1.5 s on screen, then the next one.
void BM_LevelOneThrowFrame(benchmark::State& state) {
    constexpr int kEvery = 96;
    const Vec2 from{-4.3f, -1.9f}, to{-5.8f, 1.9f};
    Frames f;
    if (!f.open(state, kLevelOne) || !f.session->engine().start_scene(1)) return;
    f.settle(90);
    f.session->tap("Filter");
    f.settle(20);
    int n = 0;
    for (auto _ : state) {
        const int at = n++ % kEvery;
        if (at == 0) f.session->down(from);
        if (at > 0 && at < 6) f.session->move(from + (to - from) * (static_cast<float>(at) / 5.0f));
        if (at == 6) f.session->up();
        f.frame();
    }
    f.report(state);
}
// Six throws: the level's eighth weapon would end it.
BENCHMARK(BM_LevelOneThrowFrame)->Unit(benchmark::kMillisecond)->Iterations(6 * 96)->ArgName("whole")->Arg(0)->Arg(1);

void BM_ShopFrame(benchmark::State& state) {
    Frames f;
    if (!f.open(state, {{"begin", 1}, {"level", 6}, {"points", 900}}) || !f.session->engine().start_scene("Armor Shop"))
        return;
    f.settle(180);
    for (auto _ : state) f.frame();
    f.report(state);
}
BENCHMARK(BM_ShopFrame)->Unit(benchmark::kMillisecond)->ArgName("whole")->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();

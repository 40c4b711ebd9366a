#include "platform/sdl/game_loop.h"

#include "platform/engine.h"
#include "platform/preferences.h"
#include "platform/sdl/audio_device.h"
#include "platform/sdl/events.h"
#include "platform/sdl/window.h"

namespace nk {

GameLoop::GameLoop(Window& window, Engine& engine, const Content& content, std::shared_ptr<AudioDevice> device,
                   bool mute)
    : m_window(window), m_engine(engine), m_renderer(window.renderer(), content), m_device(std::move(device)),
      m_mute(mute) {
    // --fullscreen is for this run: the choice in memory follows the window, unsaved.
    m_fullscreen = m_window.fullscreen();
    m_engine.preferences().set_fullscreen(m_fullscreen);
    follow_focus();
}

void GameLoop::follow_fullscreen() {
    Preferences& p = m_engine.preferences();
    if (p.fullscreen() != m_fullscreen) {
        m_fullscreen = p.fullscreen();
        m_window.set_fullscreen(m_fullscreen);
    } else if (m_window.fullscreen() != m_fullscreen) {
        m_fullscreen = m_window.fullscreen();
        p.set_fullscreen(m_fullscreen);
        p.save();
    }
}

bool GameLoop::suspended() const { return m_window.suspended(); }

bool GameLoop::pump() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT) return false;
        if (e.type == SDL_RENDER_TARGETS_RESET) m_renderer.invalidate();
        if (e.type == SDL_RENDER_DEVICE_RESET) m_renderer.reset();
        if (e.type == SDL_WINDOWEVENT &&
            (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)) {
            // What the window showed may be gone: draw it all and show it.
            m_redraw = true;
            m_renderer.invalidate();
        }
        if (m_window.handle(e)) continue;
        feed_event(m_engine.input(), e, window_metrics(m_window.sdl_window(), m_window.renderer()));
    }
    follow_focus();
    follow_fullscreen();
    return true;
}

void GameLoop::follow_focus() {
    // The device's own mute, not the game's audio pause: that one is the player's sound toggle.
    if (m_device) m_device->set_muted(m_mute || suspended());
}

bool GameLoop::idle(int ms) {
    SDL_WaitEventTimeout(nullptr, ms);
    if (!pump()) return false;
    // The time away is not game time.
    m_window.frame_seconds();
    if (m_redraw && m_window.visible()) {
        draw();
        m_window.present(m_engine.clock().target_fps(), true);
    }
    return true;
}

bool GameLoop::step(int idle_ms) {
    if (!pump()) return false;
    if (suspended()) return idle(idle_ms);
    m_engine.screen() = m_window.screen();
    m_engine.frame(m_window.frame_seconds());
    present(draw());
    // The game's own Quit: the same clean end as closing the window.
    return !m_engine.quit_requested();
}

bool GameLoop::show() {
    if (!pump()) return false;
#ifdef __EMSCRIPTEN__
    // The page cannot wait here: the browser calls again with its next frame.
    if (suspended()) return idle(0);
#endif
    while (suspended())
        if (!idle(100)) return false;
    m_window.frame_seconds();
    present(draw());
    return !m_engine.quit_requested();
}

void GameLoop::present(bool changed) { m_window.present(m_engine.clock().target_fps(), changed); }

bool GameLoop::draw() {
    m_engine.screen() = m_window.screen();
    m_renderer.draw(m_engine);
    const bool changed = m_renderer.changed() || m_redraw;
    m_redraw = false;
    if (after_frame) after_frame();
    return changed;
}

}  // namespace nk

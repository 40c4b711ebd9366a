#pragma once

#include "platform/sdl/renderer.h"

#include <SDL.h>

#include <functional>
#include <memory>

namespace nk {

class AudioDevice;
class Content;
class Engine;
class Window;

// Runs an engine in a window: the window's events go to the game, each turn runs a frame
// of the real time passed, draws and presents it. While the window has lost focus or is
// minimised the game stands still: no frames (so its clock is frozen) and the sound device
// muted; coming back resumes both, and the time away is not game time.
class GameLoop {
public:
    // `device` may be null (no sound); `mute` is the player's --mute, kept whatever the focus.
    GameLoop(Window& window, Engine& engine, const Content& content, std::shared_ptr<AudioDevice> device, bool mute);
    GameLoop(const GameLoop&) = delete;
    GameLoop& operator=(const GameLoop&) = delete;

    // One turn: events, then a frame, drawn. While suspended it runs no frame and waits up
    // to `idle_ms` for an event instead of spinning. False once the window is closed or
    // the game asked to quit.
    bool step(int idle_ms = 100);
    // For a frame someone else ran (a script): events, waits out a suspension, draws.
    // False once the window is closed.
    bool show();

    bool suspended() const;
    Renderer& renderer() { return m_renderer; }
    // Runs after every frame drawn (the program clears its event log there).
    std::function<void()> after_frame;

private:
    bool pump();
    void follow_focus();
    // Waits for an event while suspended, redrawing the still picture if it was uncovered.
    bool idle(int ms);
    // True when the picture changed and needs presenting.
    bool draw();
    void present(bool changed);
    // The settings screen's fullscreen choice to the window, and F11 back to the choice.
    void follow_fullscreen();

    Window& m_window;
    Engine& m_engine;
    Renderer m_renderer;
    std::shared_ptr<AudioDevice> m_device;
    bool m_mute = false;
    bool m_redraw = false;
    bool m_fullscreen = false;  // as last agreed between the window and the preferences
};

}  // namespace nk

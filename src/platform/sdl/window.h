#pragma once

#include "platform/engine.h"
#include "platform/sdl/renderer_choice.h"

#include <SDL.h>

#include <memory>
#include <optional>
#include <string>

namespace nk {

struct WindowOptions {
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
    // Where the window opens; centred when not given.
    std::optional<int> x;
    std::optional<int> y;
    std::string title = "Nagekiri";
    RendererKind renderer = RendererKind::Accelerated;
};

// The game's window and its renderer: resizable, high-density aware, desktop fullscreen on
// F11 or Alt+Enter, and a frame cap so it never spins a core where vsync is missing.
class Window {
public:
    static constexpr int kTargetFps = 60;

    // Opens the window, or returns null and sets `error`. SDL video must be started.
    static std::unique_ptr<Window> open(const WindowOptions& options, std::string& error);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    SDL_Window* sdl_window() const { return m_window; }
    SDL_Renderer* renderer() const { return m_renderer; }
    bool vsync() const { return m_vsync; }
    // SDL's name for the renderer that draws ("software", "opengl", ...).
    std::string renderer_name() const;

    // The drawable area in real pixels and its density in pixels per inch.
    Screen screen() const;
    // The display's reported density when it is believable, else 96 per window point.
    static float pixel_density(float reported_dpi, int window_width, int drawable_width);
    bool fullscreen() const;
    void set_fullscreen(bool on);

    // Takes the window's own events (fullscreen keys, focus, minimise). True when the event
    // is used up here and must not reach the game.
    bool handle(const SDL_Event& event);
    // Focus lost or minimised: the game stands still until it comes back.
    bool suspended() const { return m_minimised || m_hidden || m_unfocused; }
    bool visible() const { return !m_minimised && !m_hidden; }

    // Ends a frame: presents (unless nothing changed), then waits out the rest of a 1/fps s
    // frame if presenting did not (no vsync, a faster display, nothing presented).
    void present(int fps = kTargetFps, bool changed = true);
    // Seconds since the last call (or since opening), for the next engine frame.
    double frame_seconds();

private:
    Window() = default;

    SDL_Window* m_window = nullptr;
    SDL_Renderer* m_renderer = nullptr;
    bool m_vsync = false;
    bool m_minimised = false;
    bool m_hidden = false;
    bool m_unfocused = false;
    Uint64 m_frame_start = 0;
    Uint64 m_last_frame = 0;
};

}  // namespace nk

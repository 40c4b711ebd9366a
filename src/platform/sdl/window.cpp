/*
 * Opens an SDL window with the best renderer it can get, follows the window's state through its
 * events, and paces the frames. Window::open tries renderers in turn and hands back a window only
 * when both parts exist. After that, handle takes each event and updates the flags behind
 * suspended and visible, while present ends a frame and sleeps off its unused time. Two separate
 * clocks are kept: m_frame_start for the cap in present, and m_last_frame for the time
 * frame_seconds reports.
 */
#include "platform/sdl/window.h"

#include <algorithm>
#include <string_view>

namespace nk {

namespace {

int software_driver_index() {
    for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
        SDL_RendererInfo info;
        if (SDL_GetRenderDriverInfo(i, &info) == 0 && std::string_view(info.name) == "software") return i;
    }
    return -1;
}

}  // namespace

std::unique_ptr<Window> Window::open(const WindowOptions& options, std::string& error) {
    // Owned from the start, so each early return below also destroys whatever was already created.
    std::unique_ptr<Window> w(new Window());
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    w->m_window = SDL_CreateWindow(options.title.c_str(), options.x.value_or(SDL_WINDOWPOS_CENTERED),
                                   options.y.value_or(SDL_WINDOWPOS_CENTERED), std::max(options.width, 64),
                                   std::max(options.height, 64), flags);
    if (!w->m_window) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return nullptr;
    }
    SDL_SetWindowMinimumSize(w->m_window, 320, 240);
    if (options.renderer == RendererKind::Software) {
        // By its index: SDL_RENDER_DRIVER would otherwise win over the flag.
        const int index = software_driver_index();
        // Index -1 lets SDL choose a driver by the flags, so the software flag is needed only when
        // no index was found.
        w->m_renderer = SDL_CreateRenderer(w->m_window, index, index < 0 ? SDL_RENDERER_SOFTWARE : 0);
    }
    if (!w->m_renderer)
        w->m_renderer = SDL_CreateRenderer(w->m_window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    // Each attempt asks for less than the one before: first acceleration is dropped, then vsync. A
    // software renderer that could not be created also falls through to these.
    if (!w->m_renderer) w->m_renderer = SDL_CreateRenderer(w->m_window, -1, SDL_RENDERER_PRESENTVSYNC);
    if (!w->m_renderer) w->m_renderer = SDL_CreateRenderer(w->m_window, -1, SDL_RENDERER_SOFTWARE);
    if (!w->m_renderer) {
        error = std::string("cannot draw in the window: ") + SDL_GetError();
        return nullptr;
    }
    SDL_RendererInfo info;
    // Read back from the renderer, since the flags asked for need not be the ones granted.
    if (SDL_GetRendererInfo(w->m_renderer, &info) == 0) w->m_vsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    w->m_frame_start = w->m_last_frame = SDL_GetPerformanceCounter();
    return w;
}

std::string Window::renderer_name() const {
    SDL_RendererInfo info;
    return SDL_GetRendererInfo(m_renderer, &info) == 0 && info.name ? info.name : "unknown";
}

Window::~Window() {
    // The renderer draws into the window, so it goes first.
    if (m_renderer) SDL_DestroyRenderer(m_renderer);
    if (m_window) SDL_DestroyWindow(m_window);
}

float Window::pixel_density(float reported_dpi, int window_width, int drawable_width) {
    // Hardware reports count real pixels; some drivers report nothing or nonsense.
    if (reported_dpi >= 50.0f && reported_dpi <= 1000.0f) return reported_dpi;
    // With no usable report, a 1280 point window with 2560 drawable pixels has scale 2 and gives
    // 192; unknown widths give plain 96.
    const float scale = window_width > 0 && drawable_width > 0
                            ? static_cast<float>(drawable_width) / static_cast<float>(window_width)
                            : 1.0f;
    return 96.0f * scale;
}

Screen Window::screen() const {
    Screen s;
    SDL_GetRendererOutputSize(m_renderer, &s.width, &s.height);
    int window_width = 0;
    SDL_GetWindowSize(m_window, &window_width, nullptr);
    float dpi = 0.0f;
    const int display = SDL_GetWindowDisplayIndex(m_window);
    // A failed query becomes 0, which pixel_density rejects in favour of its estimate.
    if (display < 0 || SDL_GetDisplayDPI(display, &dpi, nullptr, nullptr) != 0) dpi = 0.0f;
    s.dpi = pixel_density(dpi, window_width, s.width);
    return s;
}

// SDL's desktop fullscreen value includes the plain fullscreen bit, so either mode counts.
bool Window::fullscreen() const { return (SDL_GetWindowFlags(m_window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0; }

void Window::set_fullscreen(bool on) { SDL_SetWindowFullscreen(m_window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0); }

bool Window::handle(const SDL_Event& event) {
    if (event.type == SDL_KEYDOWN) {
        const SDL_Keycode key = event.key.keysym.sym;
        const bool alt_enter = (key == SDLK_RETURN || key == SDLK_KP_ENTER) && (event.key.keysym.mod & KMOD_ALT);
        if (key == SDLK_F11 || alt_enter) {
            // Key repeats are used up but ignored, or holding the key would flip the mode over and
            // over.
            if (!event.key.repeat) set_fullscreen(!fullscreen());
            return true;
        }
        return false;
    }
    if (event.type == SDL_KEYUP) {
        const SDL_Keycode key = event.key.keysym.sym;
        // The release is used up as well, for Enter only while Alt is still held.
        return key == SDLK_F11 || ((key == SDLK_RETURN || key == SDLK_KP_ENTER) && (event.key.keysym.mod & KMOD_ALT));
    }
    // Window events are only observed: they return false and so still reach the game.
    if (event.type != SDL_WINDOWEVENT || event.window.windowID != SDL_GetWindowID(m_window)) return false;
    switch (event.window.event) {
    case SDL_WINDOWEVENT_MINIMIZED: m_minimised = true; break;
    case SDL_WINDOWEVENT_RESTORED:
    // A minimised window can come back maximised, so either event ends that state.
    case SDL_WINDOWEVENT_MAXIMIZED: m_minimised = false; break;
    case SDL_WINDOWEVENT_HIDDEN: m_hidden = true; break;
    case SDL_WINDOWEVENT_SHOWN: m_hidden = false; break;
    case SDL_WINDOWEVENT_FOCUS_LOST: m_unfocused = true; break;
    case SDL_WINDOWEVENT_FOCUS_GAINED: m_unfocused = false; break;
    default: break;
    }
    return false;
}

void Window::present(int fps, bool changed) {
    // Skipping the present also skips any vsync wait, which leaves the cap below to pace still
    // frames.
    if (changed) SDL_RenderPresent(m_renderer);
#ifdef __EMSCRIPTEN__
    // The browser paces frames itself, and a wait here would hold up the whole page.
    (void)fps;
#else
    // Vsync is a request, not a promise (virtual displays, some drivers): cap the rate here too.
    const Uint64 freq = SDL_GetPerformanceFrequency();
    // In counter ticks: at 1,000,000,000 ticks a second, 60 fps gives 16,666,666. An fps of 0 or
    // less means kTargetFps.
    const Uint64 target = freq / static_cast<Uint64>(fps > 0 ? fps : kTargetFps);
    const Uint64 spent = SDL_GetPerformanceCounter() - m_frame_start;
    // Waits only if more than a millisecond is left, which also keeps the unsigned subtraction
    // from wrapping. With 10,000,000 of those ticks spent, the delay rounds down to 6 ms.
    if (spent + freq / 1000 < target) SDL_Delay(static_cast<Uint32>((target - spent) * 1000 / freq));
    // Counted from now rather than from the planned end, so a slow frame is not made up for by
    // rushing later ones.
    m_frame_start = SDL_GetPerformanceCounter();
#endif
}

double Window::frame_seconds() {
    const Uint64 now = SDL_GetPerformanceCounter();
    const double s = static_cast<double>(now - m_last_frame) / static_cast<double>(SDL_GetPerformanceFrequency());
    // Each call starts a new interval, so a second call in the same frame would return only the
    // sliver since the first. A long pause is returned in full.
    m_last_frame = now;
    return s;
}

}  // namespace nk

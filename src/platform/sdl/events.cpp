/*
 * Turns SDL's mouse, touch, window and key events into calls on the engine's input. Positions pass
 * through one of two conversions, both ending in drawable pixels with y up, so the game sees one
 * space whatever the device or display scale. No state is kept here: the caller supplies the sizes
 * with each event.
 */
#include "platform/sdl/events.h"

#include "platform/input/input.h"

#include <algorithm>

namespace nk {

WindowMetrics window_metrics(SDL_Window* window, SDL_Renderer* renderer) {
    WindowMetrics m;
    if (window) SDL_GetWindowSize(window, &m.window_width, &m.window_height);
    // Starting from the window size gives a scale of 1 when there is no renderer to ask.
    m.drawable_width = m.window_width;
    m.drawable_height = m.window_height;
    if (renderer) SDL_GetRendererOutputSize(renderer, &m.drawable_width, &m.drawable_height);
    return m;
}

void set_input_hints() {
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
}

Vec2 window_to_screen(Vec2 p, const WindowMetrics& m) {
    // At least 1, so a window reported with zero size cannot cause a division by zero.
    const float ww = static_cast<float>(std::max(m.window_width, 1));
    const float wh = static_cast<float>(std::max(m.window_height, 1));
    const float sx = static_cast<float>(m.drawable_width) / ww;
    const float sy = static_cast<float>(m.drawable_height) / wh;
    // In a 100x100 window with a 200x200 drawable, the top left point (0, 0) becomes (0.5 * 2,
    // 99.5 * 2) = (1, 199).
    return {(p.x + 0.5f) * sx, (wh - p.y - 0.5f) * sy};
}

Vec2 touch_to_screen(float x, float y, const WindowMetrics& m) {
    // No half pixel is added, since a normalised position is not a pixel index; y = 0, the top
    // edge, gives the full drawable height.
    return {x * static_cast<float>(m.drawable_width), (1.0f - y) * static_cast<float>(m.drawable_height)};
}

bool feed_event(Input& input, const SDL_Event& e, const WindowMetrics& m) {
    switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        // Both presses and releases of other buttons stop here, so the input never gets half of a
        // pair.
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return false;
        const Vec2 p = window_to_screen({static_cast<float>(e.button.x), static_cast<float>(e.button.y)}, m);
        if (e.type == SDL_MOUSEBUTTONDOWN)
            input.mouse_down(p);
        else
            input.mouse_up(p);
        return true;
    }
    case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) return false;
        input.mouse_move(window_to_screen({static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)}, m));
        return true;
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION: {
        if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) return false;
        const Vec2 p = touch_to_screen(e.tfinger.x, e.tfinger.y, m);
        const long id = static_cast<long>(e.tfinger.fingerId);
        if (e.type == SDL_FINGERDOWN)
            input.finger_down(id, p);
        else if (e.type == SDL_FINGERUP)
            input.finger_up(id, p);
        else
            input.finger_move(id, p);
        return true;
    }
    case SDL_WINDOWEVENT:
        // A release the window never sees must not leave a touch held forever.
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST || e.window.event == SDL_WINDOWEVENT_MINIMIZED ||
            e.window.event == SDL_WINDOWEVENT_HIDDEN) {
            input.cancel_all();
            return true;
        }
        return false;
    case SDL_KEYDOWN: {
        // A held key sends repeated key-down events; only the first one counts as a press.
        if (e.key.repeat) return false;
        const SDL_Keycode key = e.key.keysym.sym;
        if (key == SDLK_ESCAPE)
            input.key_down(Key::Escape);
        else if (key == SDLK_SPACE)
            input.key_down(Key::Space);
        else if (key == SDLK_RETURN || key == SDLK_KP_ENTER)
            input.key_down(Key::Enter);
        else if (key == SDLK_r && !(e.key.keysym.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)))
            input.key_down(Key::R);
        else
            return false;
        return true;
    }
    // Going to the background can also swallow the release, so touches end here as on losing
    // focus.
    case SDL_APP_WILLENTERBACKGROUND: input.cancel_all(); return true;
    default: return false;
    }
}

}  // namespace nk

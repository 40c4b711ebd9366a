#pragma once

#include "platform/math.h"

#include <SDL.h>

namespace nk {

class Input;

// The window in SDL's coordinates (points, origin top left) and the renderer's drawable
// area in pixels. They differ on HiDPI displays.
struct WindowMetrics {
    int window_width = 1;
    int window_height = 1;
    int drawable_width = 1;
    int drawable_height = 1;
};

// Asks SDL for the current sizes of the window and of the renderer's output.
WindowMetrics window_metrics(SDL_Window* window, SDL_Renderer* renderer);

// Makes the mouse and touch streams independent, so one gesture never arrives twice.
// Call before SDL_Init.
void set_input_hints();

// A window point to a drawable pixel with the origin at the bottom left, y up: the
// engine's screen space. The point is taken at the centre of its window pixel.
Vec2 window_to_screen(Vec2 window_point, const WindowMetrics& metrics);
// A touch position normalised over the window (0..1, origin top left) to the same space.
Vec2 touch_to_screen(float x, float y, const WindowMetrics& metrics);

// Feeds one SDL event to the engine's input. Left mouse button and motion become mouse
// input, fingers become touches, losing focus cancels every touch; Escape, Space, Enter
// and R (first press, not repeats) become key presses. Mouse events SDL makes
// up from touches, and touches made up from the mouse, are dropped. Returns whether the
// event was input that was used.
bool feed_event(Input& input, const SDL_Event& event, const WindowMetrics& metrics);

}  // namespace nk

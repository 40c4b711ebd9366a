#pragma once

namespace nk {

class Engine;

// The keyboard's shortcuts, run once a frame. Each one does what a click on the screen
// does, by pressing the same button under the same rules, so the mouse alone stays enough:
// Escape opens the level menu once the level has started and closes it again, and leaves
// the shop, the episode screen and the ending screen by their way back; R asks for a
// retry as the replay button does. (Space and Enter answer "Tap to start" in the filter.)
void follow_shortcut_keys(Engine& engine);

}  // namespace nk

#pragma once

#include "app/sim/script_steps.h"

#include <memory>
#include <string>
#include <vector>

namespace nk {

class AudioDevice;
class Content;
class Preferences;
class Session;
class Window;

// What the page takes over once the first scene has started.
struct BrowserGame {
    std::shared_ptr<const Content> content;
    std::unique_ptr<Window> window;
    std::unique_ptr<Preferences> preferences;  // the engine's, through a pointer
    std::unique_ptr<Session> session;
    std::shared_ptr<AudioDevice> device;
    bool mute = false;
    bool scripted = false;  // `steps` come from a script (which may have none)
    std::vector<ScriptStep> steps;
    std::string script_name;  // for its error lines
};

// Hands the game to the browser: every animation frame runs one turn of the game loop, a
// script's steps first, one frame each. The console gets the game's scene loads and saves as
// JSON lines as the simulator prints them; a page opened with a script gets every event, and
// after the script's last step the state it left. Every save is copied to the browser's
// storage. Returns at once; the game lives as long as the page.
void run_in_browser(BrowserGame game);

}  // namespace nk

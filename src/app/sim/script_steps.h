#pragma once

#include "platform/math.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace nk {

class Registry;
class Session;

// A bad step of a script; the message names the step ("steps[3].drag.from: ...").
class ScriptStepError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One step of a simulator script (docs/sim.md): frames to run, pointer input, or a call of
// a by-name method.
struct ScriptStep {
    enum Kind { Frames, Down, Move, Up, Drag, Tap, Call } kind = Frames;
    int count = 0;
    Vec2 from, to;
    std::string name;  // the object tapped or called: a name, or a path "Parent/Child" for a call
    std::string method;  // the method called
    std::string where;
};

// Reads and checks every step before any runs, so a bad step never runs half a script. A
// call must name a method that some class of `registry` (default: the game's) offers.
std::vector<ScriptStep> read_script_steps(const nlohmann::json& steps, const Registry* registry = nullptr);

// Plays the steps, one 1/60 s frame at a time. `after_frame` runs after every frame (the
// simulator traces there, the window draws); returning false stops the script.
// Throws ScriptStepError for a tap on an object that is not there. A call that finds no
// live object or no such method on it calls nothing, tells `report` (default: the engine's
// content-error line) and the script goes on.
using StepReport = std::function<void(const std::string&)>;

// The same steps played one frame per call, for a caller that must return between frames
// (the browser's frame callback).
class ScriptPlayer {
public:
    ScriptPlayer(Session& session, std::vector<ScriptStep> steps, StepReport report = nullptr);

    // Gives the input of the next frame and runs it. False once every step is done, and no
    // frame runs then. Throws ScriptStepError as run_script_steps does.
    bool frame();

private:
    Session& m_session;
    std::vector<ScriptStep> m_steps;
    StepReport m_report;
    std::size_t m_step = 0;
    int m_sub = 0;  // frames (or actions) of the current step already given
    bool m_missed = false;  // the current tap found no object: nothing went down
};

void run_script_steps(Session& session, const std::vector<ScriptStep>& steps, const std::function<bool()>& after_frame,
                      const StepReport& report = nullptr);
void run_script_steps(Session& session, const nlohmann::json& steps, const std::function<bool()>& after_frame,
                      const StepReport& report = nullptr);

}  // namespace nk

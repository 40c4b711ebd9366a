#pragma once

#include "platform/math.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace nk {

class Session;

// A bad step of a script; the message names the step ("steps[3].drag.from: ...").
class ScriptStepError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One step of a simulator script (docs/sim.md): frames to run, or pointer input.
struct ScriptStep {
    enum Kind { Frames, Down, Move, Up, Drag, Tap } kind = Frames;
    int count = 0;
    Vec2 from, to;
    std::string name;
    std::string where;
};

// Reads and checks every step before any runs, so a bad step never runs half a script.
std::vector<ScriptStep> read_script_steps(const nlohmann::json& steps);

// Plays the steps, one 1/60 s frame at a time. `after_frame` runs after every frame (the
// simulator traces there, the window draws); returning false stops the script.
// Throws ScriptStepError for a tap on an object that is not there.
void run_script_steps(Session& session, const std::vector<ScriptStep>& steps,
                      const std::function<bool()>& after_frame);
void run_script_steps(Session& session, const nlohmann::json& steps, const std::function<bool()>& after_frame);

} // namespace nk

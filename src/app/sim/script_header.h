#pragma once

#include "platform/engine.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace nk {

// The top level of a script (docs/sim.md) apart from its steps: the state a run starts
// from and what it prints. The simulator and the window read it the same way.
struct ScriptHeader {
    std::map<std::string, int> settings;
    std::optional<nlohmann::json> scene;  // a scene number or name; none: scene 0
    std::optional<std::uint64_t> seed;
    std::optional<std::string> content;  // a content folder, relative to the script
    std::optional<int> width, height;
    std::optional<float> dpi;
    std::vector<std::string> trace;
    bool until_another_scene = false;
    nlohmann::json steps = nlohmann::json::array();

    // The screen to run on: `screen` with what the script sets in its place.
    Screen screen_over(Screen screen) const;
};

// Reads and checks the top level of a script. Throws ScriptStepError with a message that
// names the key ("settings.level: expected a 32-bit integer, got 1.5").
ScriptHeader read_script_header(const nlohmann::json& script);

}  // namespace nk

#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace nk {

class Registry;

// Runs a simulator script (see docs/sim.md) and prints one JSON object per line.
// Returns the process exit code: 0 on success, 2 for a bad script.
int run_script(const nlohmann::json& script, const std::string& script_name,
               const std::filesystem::path& default_content, std::ostream& out, std::ostream& err);

// Validates everything under a content root: scene list, every scene and template file
// (classes, fields, types, references), art, sounds and animations. Returns the error lines.
std::vector<std::string> check_content(const std::filesystem::path& root, const Registry& registry);

// JSON Schema for scene and template files, generated from the registry.
nlohmann::json content_schema(const Registry& registry);

// The game's own content folder: NAGEKIRI_CONTENT, else next to the program, else the source tree.
std::filesystem::path default_content_root(const char* argv0);

}  // namespace nk

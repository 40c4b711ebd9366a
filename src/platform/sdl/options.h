#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace nk {

// The nagekiri program's command line.
struct ProgramOptions {
    bool help = false;
    bool version = false;
    bool check = false;
    bool fullscreen = false;
    bool mute = false;
    int width = 1280;
    int height = 720;
    bool size_given = false;  // --size was given
    std::optional<std::filesystem::path> data_dir;
    std::optional<std::string> scene;
    std::optional<std::uint64_t> seed;
    std::optional<std::filesystem::path> screenshot;
    int frames = 1;
    std::optional<std::filesystem::path> script;
    std::string renderer = "auto";  // auto, software or accelerated
};

// Reads the arguments after the program's name. False with `error` set to one line that
// names the option and what it expects.
bool parse_program_options(const std::vector<std::string>& args, ProgramOptions& out, std::string& error);

void print_usage(std::ostream& out);

}  // namespace nk

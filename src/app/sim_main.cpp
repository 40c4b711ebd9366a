// nagekiri-sim: the game headless and deterministic, driven by a JSON script.

#include "app/registration.h"
#include "app/sim/simulator.h"
#include "platform/json_text.h"

#include <fstream>
#include <iostream>
#include <sstream>

namespace {

// The caller picks the stream: standard output when help was asked for, standard error after a
// mistake.
void usage(std::ostream& out) {
    out << "usage: nagekiri-sim SCRIPT.json     run a script, print one JSON object per line\n"
           "       nagekiri-sim --check [DIR]   validate all content (default: the game's own)\n"
           "       nagekiri-sim --schema        print the JSON Schema of scene and template files\n"
           "       nagekiri-sim --help | --version\n"
           "A script of \"-\" is read from standard input. See docs/sim.md.\n";
}

}  // namespace

int main(int argc, char** argv) {
    const std::string arg = argc > 1 ? argv[1] : "";
    // No argument counts as a bad call and returns 2, while asking for help returns 0.
    if (argc < 2 || arg == "--help" || arg == "-h") {
        usage(argc < 2 ? std::cerr : std::cout);
        return argc < 2 ? 2 : 0;
    }
    if (arg == "--version") {
        std::cout << "nagekiri-sim " << NK_VERSION << '\n';
        return 0;
    }
    // Worked out before the options are told apart, because both --check without a folder and a
    // script run need it.
    const std::filesystem::path content = nk::default_content_root(argv[0]);
    if (arg == "--check") {
        const std::filesystem::path dir = argc > 2 ? std::filesystem::path(argv[2]) : content;
        const auto errors = nk::check_content(dir, nk::game_registry());
        for (const auto& e : errors) std::cerr << e << '\n';
        if (errors.empty()) std::cout << "content ok: " << dir.string() << '\n';
        // Exit code 1 means the content has errors, which keeps it apart from 2 for a bad call or
        // script.
        return errors.empty() ? 0 : 1;
    }
    if (arg == "--schema") {
        std::cout << nk::content_schema(nk::game_registry()).dump(2) << '\n';
        return 0;
    }
    // The size test lets a lone "-" through, since that means standard input.
    if (arg.size() > 1 && arg[0] == '-') {
        std::cerr << "nagekiri-sim: unknown option " << arg << '\n';
        usage(std::cerr);
        return 2;
    }
    std::stringstream text;
    if (arg == "-") {
        text << std::cin.rdbuf();
    } else {
        std::ifstream in(arg, std::ios::binary);
        if (!in) {
            std::cerr << arg << ": cannot be read\n";
            return 2;
        }
        // Streaming an empty file sets the fail bit on text, but text.str() still returns an empty
        // string, so the parser decides what to report.
        text << in.rdbuf();
    }
    std::string error;
    const auto script = nk::parse_json_text(text.str(), arg, error);
    if (!script) {
        std::cerr << error << '\n';
        return 2;
    }
    // The script's path, or "-", goes along as its name.
    return nk::run_script(*script, arg, content, std::cout, std::cerr);
}

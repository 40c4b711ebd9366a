/*
 * Reads the command line in one pass from left to right and prints the usage text. Options that
 * take a value fetch the next argument through the local `value` helper, which also advances the
 * loop, and numbers go through strict whole-string parsing. The first bad argument ends the pass
 * with `error` set, and whatever was stored before it stays in the output, so the options mean
 * something only after a true result. Rules that join two options are checked after the loop, so
 * their order on the command line does not matter.
 */
#include "platform/sdl/options.h"

#include <charconv>
#include <ostream>

namespace nk {

namespace {

// The whole string must be the number: `p == end` refuses "12a", and from_chars itself refuses a
// leading space or plus sign. `out` may already hold an out-of-range number when this returns
// false.
bool parse_int(const std::string& s, long long lo, long long hi, long long& out) {
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out);
    return !s.empty() && ec == std::errc() && p == end && out >= lo && out <= hi;
}

// "1280x720" splits at index 4 into "1280" and "720". "1280x" leaves an empty height and
// "1280x720x2" leaves "720x2"; parse_int refuses both. The outputs are written only when both
// halves pass.
bool parse_size(const std::string& v, int& width, int& height) {
    const auto x = v.find('x');
    long long w = 0, h = 0;
    if (x == std::string::npos || !parse_int(v.substr(0, x), 64, 16384, w) || !parse_int(v.substr(x + 1), 64, 16384, h))
        return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

}  // namespace

bool parse_program_options(const std::vector<std::string>& args, ProgramOptions& o, std::string& error) {
    bool frames_given = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::string v;
        // An empty argument counts as missing, but one that looks like an option is taken as the
        // value: "--scene --mute" names a scene "--mute". `a` still refers to the option after `i`
        // moves, so errors name the right one.
        auto value = [&] {
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                error = a + ": expected a value";
                return false;
            }
            v = args[++i];
            return true;
        };
        auto fail = [&](const std::string& expected) {
            error = a + ": expected " + expected + ", got \"" + v + "\"";
            return false;
        };
        long long n = 0;
        if (a == "--help" || a == "-h")
            o.help = true;
        else if (a == "--version")
            o.version = true;
        else if (a == "--check")
            o.check = true;
        else if (a == "--fullscreen")
            o.fullscreen = true;
        else if (a == "--mute")
            o.mute = true;
        else if (a == "--size") {
            if (!value()) return false;
            if (!parse_size(v, o.width, o.height)) return fail("WIDTHxHEIGHT such as 1280x720 (64 to 16384 each)");
            o.size_given = true;
        } else if (a == "--data-dir") {
            if (!value()) return false;
            o.data_dir = v;
        } else if (a == "--scene") {
            if (!value()) return false;
            o.scene = v;
        } else if (a == "--seed") {
            if (!value()) return false;
            // parse_int works in long long, which cannot hold the upper half of this range.
            // Reading into an unsigned type also refuses a minus sign, and overflow comes back in
            // `ec`.
            std::uint64_t seed = 0;
            const char* end = v.data() + v.size();
            auto [p, ec] = std::from_chars(v.data(), end, seed);
            if (ec != std::errc() || p != end) return fail("a whole number from 0 to 18446744073709551615");
            o.seed = seed;
        } else if (a == "--screenshot") {
            if (!value()) return false;
            o.screenshot = v;
        } else if (a == "--frames") {
            if (!value()) return false;
            if (!parse_int(v, 1, 1'000'000, n)) return fail("a number of frames from 1 to 1000000");
            o.frames = static_cast<int>(n);
            frames_given = true;
        } else if (a == "--renderer") {
            if (!value()) return false;
            if (v != "auto" && v != "software" && v != "accelerated") return fail("auto, software or accelerated");
            o.renderer = v;
        } else if (a == "--script") {
            if (!value()) return false;
            o.script = v;
        } else {
            error = "unknown option \"" + a + "\"";
            return false;
        }
    }
    // A window runs until it is closed; counting frames only means something offscreen.
    if (frames_given && !o.screenshot) {
        error = "--frames: only with --screenshot FILE";
        return false;
    }
    return true;
}

void print_usage(std::ostream& out) {
    out << "usage: nagekiri [options]\n"
           "  --fullscreen          start in desktop fullscreen (F11 or Alt+Enter toggles)\n"
           "  --size WxH            window size in pixels (default 1280x720)\n"
           "  --mute                start silent\n"
           "  --data-dir DIR        keep the settings in DIR/settings.json\n"
           "  --scene N|NAME        start in this scene instead of the first\n"
           "  --seed N              seed the game's random draws (repeatable runs)\n"
           "  --script FILE         play a simulator script (docs/sim.md) in the window, then go on live\n"
           "  --screenshot FILE     draw offscreen with the software renderer, save a PNG and exit\n"
           "  --frames N            frames to run before the screenshot (default 1)\n"
           "  --renderer KIND       auto (default), software or accelerated\n"
           "  --check               validate all content and exit\n"
           "  --help, --version\n"
           "See docs/window.md.\n";
}

}  // namespace nk

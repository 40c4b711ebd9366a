/*
 * Turns the top level of a parsed script into a ScriptHeader and throws ScriptStepError at the
 * first problem. Unknown keys are refused before any value is read; then each key that is present
 * passes its own check, the nested ones in helpers that fill the same header. Steps are only
 * checked to be a list and kept as JSON, for read_script_steps to decode. screen_over later lays
 * the sizes a script gave over a caller's screen.
 */
#include "app/sim/script_header.h"

#include "app/sim/script_steps.h"
#include "platform/describe.h"
#include "platform/json_text.h"

#include <algorithm>

#include <cstdint>
#include <set>

namespace nk {

using nlohmann::json;

namespace {

// The unsigned case comes first because get<long long>() would turn 18446744073709551615 into -1,
// which passes the range test. Numbers written with a fraction are refused, even 1.0.
bool fits_int32(const json& v) {
    if (v.is_number_unsigned()) return v.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT32_MAX);
    return v.is_number_integer() && v.get<long long>() >= INT32_MIN && v.get<long long>() <= INT32_MAX;
}

void only_keys(const json& object, std::initializer_list<const char*> keys, const std::string& where) {
    for (const auto& item : object.items()) {
        const std::string& k = item.key();
        if (std::find_if(keys.begin(), keys.end(), [&](const char* key) { return k == key; }) == keys.end())
            throw ScriptStepError(where + ": unknown key \"" + escaped_excerpt(k, 40) + "\"");
    }
}

void read_settings(const json& st, ScriptHeader& out) {
    if (!st.is_object()) throw ScriptStepError("settings: expected {\"key\": integer, ...}");
    for (const auto& [k, v] : st.items()) {
        if (!fits_int32(v))
            throw ScriptStepError("settings." + escaped_excerpt(k, 40) + ": expected a 32-bit integer, got " +
                                  json_brief(v));
        out.settings[k] = v.get<int>();
    }
}

void read_screen(const json& sc, ScriptHeader& out) {
    if (!sc.is_object()) throw ScriptStepError("screen: expected {\"width\": W, \"height\": H, \"dpi\": D}");
    only_keys(sc, {"width", "height", "dpi"}, "screen");
    // An absent key gives nothing, so the header's optional stays empty and screen_over keeps the
    // caller's value. Both bounds are allowed values.
    auto dim = [&](const char* k, double lo, double hi) -> std::optional<double> {
        if (!sc.contains(k)) return std::nullopt;
        if (!sc[k].is_number() || sc[k].get<double>() < lo || sc[k].get<double>() > hi)
            throw ScriptStepError(std::string("screen.") + k + ": expected a number from " + std::to_string(int(lo)) +
                                  " to " + std::to_string(int(hi)));
        return sc[k].get<double>();
    };
    // Fractions pass the check and are cut here, so 800.9 becomes 800; the lower bound of 1 keeps
    // the result from being 0.
    if (auto w = dim("width", 1, 16384)) out.width = static_cast<int>(*w);
    if (auto h = dim("height", 1, 16384)) out.height = static_cast<int>(*h);
    if (auto d = dim("dpi", 0, 2000)) out.dpi = static_cast<float>(*d);
}

void read_trace(const json& t, ScriptHeader& out) {
    if (!t.is_array()) throw ScriptStepError("trace: expected a list such as [\"GOD.count\", \"settings\"]");
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (!t[i].is_string()) throw ScriptStepError("trace[" + std::to_string(i) + "]: expected a string");
        out.trace.push_back(t[i].get<std::string>());
    }
}

}  // namespace

Screen ScriptHeader::screen_over(Screen screen) const {
    if (width) screen.width = *width;
    if (height) screen.height = *height;
    if (dpi) screen.dpi = *dpi;
    return screen;
}

ScriptHeader read_script_header(const json& script) {
    if (!script.is_object()) throw ScriptStepError("expected a JSON object");
    static const std::set<std::string> keys = {"scene", "settings", "seed",  "screen", "content",
                                               "steps", "trace",    "until", "comment"};
    // A misspelt key stops the script instead of being ignored and leaving a default in force.
    for (const auto& [k, v] : script.items())
        if (!keys.count(k)) throw ScriptStepError("unknown key \"" + escaped_excerpt(k, 40) + "\"");
    ScriptHeader out;
    // "another scene": the run ends when a scene other than the first loads, so what a
    // level's run prints does not hang on the next level's content.
    if (script.contains("until")) {
        // A value that is not a string also compares unequal, so it needs no type check of its
        // own.
        if (script["until"] != "another scene")
            throw ScriptStepError("until: expected \"another scene\", got " + json_brief(script["until"]));
        out.until_another_scene = true;
    }
    if (script.contains("content")) {
        if (!script["content"].is_string()) throw ScriptStepError("content: expected a folder path");
        out.content = script["content"].get<std::string>();
    }
    if (script.contains("settings")) read_settings(script["settings"], out);
    if (script.contains("seed")) {
        // The parser stores a whole number without a minus sign as unsigned, so -1 and 1.0 are
        // refused and the full 64-bit range is open.
        if (!script["seed"].is_number_unsigned()) throw ScriptStepError("seed: expected a whole number >= 0");
        out.seed = script["seed"].get<std::uint64_t>();
    }
    if (script.contains("screen")) read_screen(script["screen"], out);
    if (script.contains("trace")) read_trace(script["trace"], out);
    if (script.contains("scene")) {
        const json& s = script["scene"];
        // Kept as JSON because it may be a number or a name; the range check lets a reader take
        // get<int>() without loss.
        if (!(s.is_number_integer() && fits_int32(s)) && !s.is_string())
            throw ScriptStepError("scene: expected a scene number or name, got " + json_brief(s));
        out.scene = s;
    }
    if (script.contains("steps")) {
        if (!script["steps"].is_array()) throw ScriptStepError("steps: expected a list of steps");
        out.steps = script["steps"];
    }
    return out;
}

}  // namespace nk

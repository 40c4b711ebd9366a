// Reading and checking one animation file. Every problem is one line: file, place, what was expected.

#include "platform/animation/animation.h"
#include "platform/describe.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

namespace nk {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Both lookup and the error text built by one_of walk this table, so a new row is accepted and
// listed in messages at once. A property without its own case in read_value is read as a plain
// number.
constexpr std::pair<const char*, TrackProperty> kProperties[] = {
    {"position", TrackProperty::Position},
    {"position.x", TrackProperty::PositionX},
    {"position.y", TrackProperty::PositionY},
    {"rotation", TrackProperty::Rotation},
    {"scale", TrackProperty::Scale},
    {"scale.x", TrackProperty::ScaleX},
    {"scale.y", TrackProperty::ScaleY},
    {"sprite.color", TrackProperty::SpriteColor},
    {"sprite.alpha", TrackProperty::SpriteAlpha},
    {"sprite.art", TrackProperty::SpriteArt},
    {"text.color", TrackProperty::TextColor},
    {"text.alpha", TrackProperty::TextAlpha},
    {"active", TrackProperty::Active},
};

constexpr std::pair<const char*, Interpolation> kInterpolations[] = {
    {"linear", Interpolation::Linear},         {"step", Interpolation::Step},
    {"ease_in", Interpolation::EaseIn},        {"ease_out", Interpolation::EaseOut},
    {"ease_in_out", Interpolation::EaseInOut},
};

// The array is taken by reference so that its length N is deduced. For kInterpolations the result
// begins: one of "linear", "step", "ease_in".
template <class E, std::size_t N>
std::string one_of(const std::pair<const char*, E> (&names)[N]) {
    std::string s = "one of";
    for (std::size_t i = 0; i < N; ++i) s += std::string(i ? ", \"" : " \"") + names[i].first + "\"";
    return s;
}

// The match is exact and case-sensitive. On failure out keeps its value, and a non-string is
// turned away first because get<std::string> would throw on it.
template <class E, std::size_t N>
bool lookup(const std::pair<const char*, E> (&names)[N], const json& v, E& out) {
    if (!v.is_string()) return false;
    for (const auto& [n, e] : names)
        if (v.get<std::string>() == n) {
            out = e;
            return true;
        }
    return false;
}

// The type is tested first because get<double> throws on a string, list or object.
bool finite_number(const json& v) { return v.is_number() && std::isfinite(v.get<double>()); }

// Seconds as a person wrote them: 0.3, not 0.30000001.
std::string seconds_text(float s) {
    // A stream prints six significant digits by default and drops trailing zeros, which hides the
    // float's rounding error.
    std::ostringstream out;
    out << s;
    return out.str();
}

// Lets the engine's own field readers (colours, vectors) report into this file's lines.
class Collect final : public LoadContext {
public:
    // Empty means the field was read without complaint; a later error replaces an earlier one.
    std::string message;
    void error(const std::string&, const std::string& m) override { message = m; }
    void resolve_later(const json&, const std::string&, std::function<std::string(Object*)>) override {}
    bool has_content(ContentKind, const std::string&) const override { return false; }
};

// Holds what the checks of one file share. Control goes down from read to read_state, read_track,
// read_key and read_value, and each level extends the place string, as in
// "states.Idle.tracks[0].keys[2][1]". A bool method that returns false has already reported the
// problem, so its caller just drops the item and goes on.
class Reader {
public:
    Reader(std::string display, fs::path art_dir, std::vector<std::string>& errors)
        : m_display(std::move(display)), m_art_dir(std::move(art_dir)), m_errors(errors) {}

    std::unique_ptr<AnimationSet> read(const json& j, const std::string& name);

private:
    // An empty place, used for problems of the file as a whole, leaves out the middle part of the
    // line.
    void fail(const std::string& place, const std::string& message) {
        m_errors.push_back(m_display + (place.empty() ? "" : ": " + place) + ": " + message);
    }
    void unknown_keys(const json& j, const std::string& place, std::initializer_list<const char*> known);
    void read_parameters(const json& j, AnimationSet& set);
    void read_state(const json& j, const std::string& place, const AnimationSet& set,
                    const std::vector<std::string>& names, AnimationState& s);
    bool read_track(const json& j, const std::string& place, float duration, Track& track);
    bool read_key(const json& j, const std::string& place, const Track& track, float duration, float previous,
                  Keyframe& key);
    bool read_value(const json& v, const std::string& place, TrackProperty property, Keyframe& key);
    bool read_event(const json& j, const std::string& place, float duration, ClipEvent& event);
    bool read_time(const json& v, const std::string& place, float duration, float& out);

    std::string m_display;
    fs::path m_art_dir;
    // Owned by the caller and must outlive the reader; lines are appended after those of earlier
    // files.
    std::vector<std::string>& m_errors;
};

// Only reports: the object is still read, and an unknown key does not drop its track or event. A
// "comment" key passes wherever this is called. Callers have made sure that j is an object.
void Reader::unknown_keys(const json& j, const std::string& place, std::initializer_list<const char*> known) {
    for (const auto& item : j.items()) {
        const std::string& key = item.key();
        if (key != "comment" && std::none_of(known.begin(), known.end(), [&](const char* k) { return key == k; }))
            fail(place, "unknown key \"" + key + "\"");
    }
}

// Never returns null. A file of the wrong shape gives a set without states, which the library can
// still store under its name.
std::unique_ptr<AnimationSet> Reader::read(const json& j, const std::string& name) {
    auto set = std::make_unique<AnimationSet>();
    set->name = name;
    set->file = m_display;
    if (!j.is_object() || !j.contains("states")) {
        fail("", "expected {\"states\": {...}}");
        return set;
    }
    unknown_keys(j, "", {"states", "parameters"});
    // Must come before the states, since read_state looks up each "speed_parameter" in the set
    // filled here.
    if (j.contains("parameters")) read_parameters(j["parameters"], *set);
    const json& states = j["states"];
    if (!states.is_object()) {
        fail("states", "expected an object of named states, got " + json_brief(states));
        return set;
    }
    // Collected in a first pass so that "next" can name a state that is read later than the one
    // pointing to it.
    std::vector<std::string> names;
    for (const auto& [state_name, v] : states.items()) names.push_back(state_name);
    // A state with problems is still added, with defaults in place of its bad parts, so a "next"
    // that names it keeps a target. The JSON library keeps object keys sorted, so states are
    // stored by name and not in the order of the file.
    for (const auto& [state_name, v] : states.items()) {
        AnimationState s;
        s.name = state_name;
        read_state(v, "states." + state_name, *set, names, s);
        set->states.push_back(std::move(s));
    }
    return set;
}

void Reader::read_parameters(const json& j, AnimationSet& set) {
    if (!j.is_object()) {
        fail("parameters", "expected an object of parameter names and starting values, got " + json_brief(j));
        return;
    }
    for (const auto& [n, v] : j.items()) {
        // A bad parameter is left out of the set, so a "speed_parameter" that names it is reported
        // as well.
        if (!finite_number(v))
            fail("parameters." + n, "expected a number, got " + json_brief(v));
        else
            set.parameters.emplace_back(n, v.get<float>());
    }
}

// Fills s in place and carries on after a bad key, leaving that field at its default, so one run
// lists the problems of the whole state. The set serves to check parameter names, and names to
// check "next".
void Reader::read_state(const json& j, const std::string& place, const AnimationSet& set,
                        const std::vector<std::string>& names, AnimationState& s) {
    if (!j.is_object()) {
        fail(place,
             "expected a clip {\"duration\": seconds, \"tracks\": [...], \"events\": [...]}, got " + json_brief(j));
        return;
    }
    unknown_keys(j, place, {"duration", "loop", "speed", "speed_parameter", "next", "tracks", "events"});
    // Without a usable duration, times cannot be checked against it.
    float duration = std::numeric_limits<float>::infinity();
    if (!j.contains("duration")) {
        fail(place, "missing \"duration\" (seconds)");
    } else if (!finite_number(j["duration"]) || j["duration"].get<double>() < 0.0) {
        fail(place + ".duration", "expected a number of seconds >= 0, got " + json_brief(j["duration"]));
    } else {
        // Sets both the clip's length and the local limit for times. Zero is accepted for a clip
        // that does not loop.
        duration = s.duration = j["duration"].get<float>();
    }
    if (j.contains("loop")) {
        if (!j["loop"].is_boolean())
            fail(place + ".loop", "expected true or false, got " + json_brief(j["loop"]));
        else
            s.loop = j["loop"].get<bool>();
    }
    // The isfinite test tells a duration of 0 that was really read from one that was missing or
    // bad, which has its own line already. Loop is cleared here, so a "next" in the same state is
    // then accepted and not reported as unreachable.
    if (s.loop && s.duration <= 0.0f && std::isfinite(duration)) {
        fail(place + ".duration", "a looping clip needs a duration above 0");
        s.loop = false;
    }
    if (j.contains("speed")) {
        const json& v = j["speed"];
        if (!finite_number(v) || v.get<double>() < 0.0)
            fail(place + ".speed", "expected a number >= 0, got " + json_brief(v));
        else
            s.speed = v.get<float>();
    }
    // The value stored is the parameter's name, not its number; the name must be among the
    // parameters that were read successfully.
    if (j.contains("speed_parameter")) {
        const json& v = j["speed_parameter"];
        if (!v.is_string())
            fail(place + ".speed_parameter", "expected a parameter name, got " + json_brief(v));
        else if (!set.parameter(v.get<std::string>()))
            fail(place + ".speed_parameter", "no parameter \"" + v.get<std::string>() +
                                                 "\" in \"parameters\" (declare it with its starting value)");
        else
            s.speed_parameter = v.get<std::string>();
    }
    // Relies on loop being settled above. The list of names includes this state's own, so a clip
    // may name itself.
    if (j.contains("next")) {
        const json& v = j["next"];
        if (!v.is_string())
            fail(place + ".next", "expected a state name, got " + json_brief(v));
        else if (std::find(names.begin(), names.end(), v.get<std::string>()) == names.end())
            fail(place + ".next", "no state \"" + v.get<std::string>() + "\" in this file");
        else if (s.loop)
            fail(place + ".next", "a looping clip never ends, so it cannot go on to \"" + v.get<std::string>() + "\"");
        else
            s.next = v.get<std::string>();
    }
    if (j.contains("tracks")) {
        const json& list = j["tracks"];
        if (!list.is_array()) {
            fail(place + ".tracks", "expected a list of tracks, got " + json_brief(list));
        } else {
            for (std::size_t i = 0; i < list.size(); ++i) {
                Track t;
                // The index is the place in the file, not in s.tracks: if tracks[0] is dropped,
                // the next good track is stored first but keeps index 1.
                t.index = i;
                if (read_track(list[i], place + ".tracks[" + std::to_string(i) + "]", duration, t))
                    s.tracks.push_back(std::move(t));
            }
        }
    }
    if (j.contains("events")) {
        const json& list = j["events"];
        if (!list.is_array()) {
            fail(place + ".events", "expected a list of events, got " + json_brief(list));
        } else {
            for (std::size_t i = 0; i < list.size(); ++i) {
                ClipEvent e;
                e.index = i;
                if (read_event(list[i], place + ".events[" + std::to_string(i) + "]", duration, e))
                    s.events.push_back(std::move(e));
            }
            // Unlike keys, events may stand in any order in the file. The sort is stable, so
            // events at the same time keep their file order: times 0.5, 0.2, 0.5 give indexes 1,
            // 0, 2.
            std::stable_sort(s.events.begin(), s.events.end(),
                             [](const ClipEvent& a, const ClipEvent& b) { return a.time < b.time; });
        }
    }
}

// True only if the target, property, interpolation and every key were good; one bad key drops the
// whole track. It returns early where the rest cannot be checked, such as without a known
// property, and otherwise goes on to report further problems.
bool Reader::read_track(const json& j, const std::string& place, float duration, Track& track) {
    if (!j.is_object()) {
        fail(place, "expected a track {\"property\": ..., \"keys\": [[time, value], ...]}, got " + json_brief(j));
        return false;
    }
    unknown_keys(j, place, {"target", "property", "interpolation", "keys"});
    bool ok = true;
    if (j.contains("target")) {
        const json& v = j["target"];
        const std::string path = v.is_string() ? v.get<std::string>() : std::string();
        // "A/B" passes, while "/A", "A/" and "A//B" are refused for their empty steps. Whether the
        // child exists is not checked, as there is no object at hand here.
        if (!v.is_string() ||
            (!path.empty() && (path.front() == '/' || path.back() == '/' || path.find("//") != std::string::npos))) {
            fail(place + ".target",
                 "expected a child path such as \"Child/Grandchild\" (\"\" for the object itself), got " +
                     json_brief(v));
            ok = false;
        }
        track.target = path;
    }
    if (!j.contains("property")) {
        fail(place, "missing \"property\" (" + one_of(kProperties) + ")");
        return false;
    }
    if (!lookup(kProperties, j["property"], track.property)) {
        fail(place + ".property", "expected " + one_of(kProperties) + ", got " + json_brief(j["property"]));
        return false;
    }
    // Set before "interpolation" is read, so a discrete track that names none gets steps, and one
    // that names another kind is an error.
    if (is_discrete(track.property)) track.interpolation = Interpolation::Step;
    if (j.contains("interpolation")) {
        Interpolation how = Interpolation::Linear;
        if (!lookup(kInterpolations, j["interpolation"], how)) {
            fail(place + ".interpolation",
                 "expected " + one_of(kInterpolations) + ", got " + json_brief(j["interpolation"]));
            ok = false;
        } else if (is_discrete(track.property) && how != Interpolation::Step) {
            fail(place + ".interpolation",
                 "\"" + j["property"].get<std::string>() + "\" changes in steps only; expected \"step\"");
            ok = false;
        } else {
            track.interpolation = how;
        }
    }
    // A null pointer stands for a missing list, so missing, wrong and empty lists share one
    // message.
    const json* keys = j.contains("keys") ? &j["keys"] : nullptr;
    if (!keys || !keys->is_array() || keys->empty()) {
        fail(place + ".keys", "expected a non-empty list of [time, value]");
        return false;
    }
    // Times are never below 0, so the first key cannot fail the order check.
    float previous = 0.0f;
    for (std::size_t i = 0; i < keys->size(); ++i) {
        Keyframe k;
        if (read_key((*keys)[i], place + ".keys[" + std::to_string(i) + "]", track, duration, previous, k)) {
            // Moves on only after a good key. With times 0, 0.5, 0.2, 0.6 the third key is
            // reported, and the fourth is compared with 0.5 and passes.
            previous = k.time;
            track.keys.push_back(std::move(k));
        } else {
            ok = false;
        }
    }
    return ok;
}

// Stops at the first problem, so a bad key gives one line. The time is checked before the value.
bool Reader::read_key(const json& j, const std::string& place, const Track& track, float duration, float previous,
                      Keyframe& key) {
    if (!j.is_array() || j.size() != 2) {
        fail(place, "expected [time, value]");
        return false;
    }
    if (!read_time(j[0], place + "[0]", duration, key.time)) return false;
    // Equal times are allowed, so two keys at 0.5 may follow each other.
    if (key.time < previous) {
        fail(place + "[0]",
             "keys must be in time order: " + json_brief(j[0]) + " comes after " + seconds_text(previous));
        return false;
    }
    return read_value(j[1], place + "[1]", track.property, key);
}

// Plain numbers, alphas and switches go into value[0], pairs into value[0] and value[1], colours
// into all four as r, g, b, a, and art names into key.art. On failure it reports one line and
// returns false.
bool Reader::read_value(const json& v, const std::string& place, TrackProperty property, Keyframe& key) {
    Collect collect;
    switch (property) {
    case TrackProperty::Position:
    case TrackProperty::Scale: {
        // A single number scales both axes alike: 2 is stored as 2, 2. Position has no such short
        // form and needs a pair.
        if (property == TrackProperty::Scale && finite_number(v)) {
            key.value[0] = key.value[1] = v.get<float>();
            return true;
        }
        Vec2 p;
        field_type<Vec2>().read(&p, v, collect, place);
        // The outcome of the field reader is taken from the collected message; empty means
        // success.
        if (!collect.message.empty()) {
            // Scale gets its own wording because the Vec2 reader knows nothing of the
            // single-number form.
            fail(place, property == TrackProperty::Scale ? "expected a number or [x, y], got " + json_brief(v)
                                                         : collect.message);
            return false;
        }
        key.value[0] = p.x;
        key.value[1] = p.y;
        return true;
    }
    case TrackProperty::SpriteColor:
    case TrackProperty::TextColor: {
        Color c;
        field_type<Color>().read(&c, v, collect, place);
        if (!collect.message.empty()) {
            fail(place, collect.message);
            return false;
        }
        key.value = {c.r, c.g, c.b, c.a};
        return true;
    }
    case TrackProperty::SpriteAlpha:
    case TrackProperty::TextAlpha:
        if (!finite_number(v) || v.get<double>() < 0.0 || v.get<double>() > 1.0) {
            fail(place, "expected an alpha from 0 to 1, got " + json_brief(v));
            return false;
        }
        key.value[0] = v.get<float>();
        return true;
    case TrackProperty::Active:
        if (!v.is_boolean()) {
            fail(place, "expected true or false, got " + json_brief(v));
            return false;
        }
        // Switches share the float slots of the other properties, so true is stored as 1 and false
        // as 0.
        key.value[0] = v.get<bool>() ? 1.0f : 0.0f;
        return true;
    case TrackProperty::SpriteArt: {
        std::error_code ec;
        if (!v.is_string() || v.get<std::string>().empty()) {
            fail(place, "expected the name of an art file in content/art, got " + json_brief(v));
            return false;
        }
        // The name is given without its extension: "door" looks for door.svg in the art folder.
        // With the error code passed in, a path that cannot be examined counts as missing instead
        // of throwing.
        if (!fs::is_regular_file(m_art_dir / (v.get<std::string>() + ".svg"), ec)) {
            fail(place, "no art named \"" + v.get<std::string>() + "\" in content/art");
            return false;
        }
        key.art = v.get<std::string>();
        return true;
    }
    // These leave the switch for the plain number check below. With the cases written out and no
    // default, a compiler can warn when a new property is not handled.
    case TrackProperty::PositionX:
    case TrackProperty::PositionY:
    case TrackProperty::Rotation:
    case TrackProperty::ScaleX:
    case TrackProperty::ScaleY: break;
    }
    if (!finite_number(v)) {
        fail(place, "expected a number, got " + json_brief(v));
        return false;
    }
    key.value[0] = v.get<float>();
    return true;
}

// A bad time does not end the check, so a wrong method name in the same event is reported too.
// Whether a behaviour really has the method is not checked here.
bool Reader::read_event(const json& j, const std::string& place, float duration, ClipEvent& event) {
    if (!j.is_object() || !j.contains("time") || !j.contains("method")) {
        fail(place, "expected an event {\"time\": seconds, \"method\": name}, got " + json_brief(j));
        return false;
    }
    unknown_keys(j, place, {"time", "method"});
    bool ok = read_time(j["time"], place + ".time", duration, event.time);
    const json& m = j["method"];
    if (!m.is_string() || m.get<std::string>().empty()) {
        fail(place + ".method", "expected the name of a method of a behaviour on the object, got " + json_brief(m));
        return false;
    }
    event.method = m.get<std::string>();
    return ok;
}

// Accepts times from 0 up to and including the duration: in a clip of 0.5 s, 0.5 passes and 0.6 is
// refused.
bool Reader::read_time(const json& v, const std::string& place, float duration, float& out) {
    if (!finite_number(v) || v.get<double>() < 0.0) {
        fail(place, "expected a time in seconds >= 0, got " + json_brief(v));
        return false;
    }
    out = v.get<float>();
    // Both sides were converted to float in the same way, so a time written just like the duration
    // compares equal. An unknown duration is infinite and lets every finite time through.
    if (out > duration) {
        fail(place, "time " + json_brief(v) + " is past the end of the clip (" + seconds_text(duration) + " s)");
        return false;
    }
    return true;
}

}  // namespace

// The reader lives for this one call, so the reference it holds to errors cannot outlast the
// caller's list.
std::unique_ptr<AnimationSet> AnimationLibrary::read(const json& j, const std::string& name, const std::string& display,
                                                     const fs::path& art_dir, std::vector<std::string>& errors) {
    return Reader(display, art_dir, errors).read(j, name);
}

}  // namespace nk

/*
 * Checks a script's JSON steps and plays them against a Session frame by frame. read_script_steps
 * decodes the list up front, so a malformed step throws ScriptStepError while reading; what only
 * shows during play, such as a missing object, is reported and play goes on. ScriptPlayer
 * remembers the current step and how often it has been visited, and frame() carries on from there
 * until a frame has run or the steps are used up. run_script_steps drives a player to its end or
 * until the callback returns false.
 */
#include "app/sim/script_steps.h"

#include "app/registration.h"
#include "app/sim/session.h"
#include "platform/describe.h"
#include "platform/input/input.h"
#include "platform/json_text.h"

#include <algorithm>
#include <cmath>

namespace nk {

using nlohmann::json;

namespace {

// World points become screen pixels and then throws: far off the play area they would
// overflow into infinities that physics cannot take.
constexpr double kMaxPoint = 1e6;

Vec2 read_point(const json& v, const std::string& where) {
    if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
        throw ScriptStepError(where + ": expected a point [x, y], got " + json_brief(v));
    // Written as a negated <= so that a NaN is refused too; a plain > would let it through.
    for (const json& c : v)
        if (!(std::fabs(c.get<double>()) <= kMaxPoint))
            throw ScriptStepError(where + ": expected a point [x, y] with coordinates from -1000000 to 1000000, got " +
                                  json_brief(v));
    return {v[0].get<float>(), v[1].get<float>()};
}

// The upper limit keeps the count well inside an int. A value beyond the signed 64-bit range turns
// negative in get<long long>() and fails the same test.
int read_count(const json& v, const std::string& where) {
    if (!v.is_number_integer() || v.get<long long>() < 0 || v.get<long long>() > 10'000'000)
        throw ScriptStepError(where + ": expected a whole number of frames >= 0, got " + json_brief(v));
    return v.get<int>();
}

// Asks only whether some registered class has the method, which catches misspelt names while
// reading. Whether the named object offers it is not known until call() runs.
bool offered_anywhere(const Registry& registry, const std::string& method) {
    for (const auto& c : registry.classes())
        if (c->method(method)) return true;
    return false;
}

ScriptStep read_call(const json& v, const std::string& where, const Registry& registry) {
    // A size of 2 with both keys present rules out extra keys. The order matters: v[...] on a
    // const object must not be reached for a key that is absent.
    const bool shaped = v.is_object() && v.size() == 2 && v.contains("object") && v.contains("method") &&
                        v["object"].is_string() && v["method"].is_string() && !v["object"].get<std::string>().empty() &&
                        !v["method"].get<std::string>().empty();
    if (!shaped)
        throw ScriptStepError(where + ": expected {\"object\": \"Name\", \"method\": \"Method\"}, got " +
                              json_brief(v));
    ScriptStep st;
    st.kind = ScriptStep::Call;
    st.where = where;
    st.name = v["object"].get<std::string>();
    st.method = v["method"].get<std::string>();
    if (!offered_anywhere(registry, st.method))
        throw ScriptStepError(where + ".method: no behaviour has a method \"" + st.method + "\"");
    return st;
}

// Calls the method on the first component of the object that offers it, as an animation
// event or a button would. Returns what went wrong, or "".
std::string call(Session& s, const ScriptStep& st) {
    Object* o = s.find_path(st.name, true);
    if (!o) return st.where + ": no active object named \"" + st.name + "\"; nothing called";
    for (const auto& c : o->components()) {
        // Components about to be destroyed are passed over, so a later one with the same method
        // gets the call instead.
        if (c->pending_destroy() || !c->class_info()) continue;
        if (const MethodInfo* m = c->class_info()->method(st.method)) {
            m->call(*c);
            return "";
        }
    }
    std::string offered;
    for (const auto& c : o->components())
        if (c->class_info())
            for (const MethodInfo& m : c->class_info()->methods)
                offered += (offered.empty() ? "" : ", ") + c->class_info()->name + "." + m.name;
    return st.where + ": \"" + st.name + "\" has no method \"" + st.method + "\" (" +
           (offered.empty() ? "it offers none" : "it offers " + offered) + "); nothing called";
}

}  // namespace

std::vector<ScriptStep> read_script_steps(const json& steps, const Registry* registry) {
    if (!steps.is_array()) throw ScriptStepError("steps: expected a list of steps");
    // The JSON overload of run_script_steps passes the session engine's registry, so calls are
    // checked against the classes that session uses; null means the game's own.
    const Registry& classes = registry ? *registry : game_registry();
    std::vector<ScriptStep> out;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const json& step = steps[i];
        ScriptStep st;
        st.where = "steps[" + std::to_string(i) + "]";
        // A separate copy, because st.where gains the key for taps and read_call replaces the
        // whole step.
        const std::string where = st.where;
        if (!step.is_object() || step.size() != 1)
            throw ScriptStepError(where + ": expected one step such as {\"frames\": 10}, got " + json_brief(step));
        const std::string key = step.begin().key();
        const json& v = step.begin().value();
        if (key == "frames") {
            // Neither frames nor seconds sets a kind, so both rely on the one a new ScriptStep
            // starts with.
            st.count = read_count(v, where + ".frames");
        } else if (key == "seconds") {
            if (!v.is_number() || v.get<double>() < 0 || v.get<double>() > 1e6)
                throw ScriptStepError(where + ".seconds: expected a number of seconds >= 0, got " + json_brief(v));
            // Rounds up so that at least the asked time passes: at 1/60 s a frame, 0.11 s is 6.6
            // frames and becomes 7. Taking off 1e-9 stops a tiny excess from the division adding a
            // frame. The limit of 1e6 s gives about 60 million frames, which fits an int.
            st.count = static_cast<int>(std::ceil(v.get<double>() / Session::kFrame - 1e-9));
        } else if (key == "down" || key == "move") {
            st.kind = key == "down" ? ScriptStep::Down : ScriptStep::Move;
            st.to = read_point(v, where + "." + key);
        } else if (key == "up") {
            if (v != true) throw ScriptStepError(where + ".up: expected true, got " + json_brief(v));
            st.kind = ScriptStep::Up;
        } else if (key == "drag") {
            if (!v.is_object() || !v.contains("from") || !v.contains("to"))
                throw ScriptStepError(where + ".drag: expected {\"from\": [x, y], \"to\": [x, y], \"frames\": N}");
            for (const auto& [k, unused] : v.items())
                if (k != "from" && k != "to" && k != "frames")
                    throw ScriptStepError(where + ".drag: unknown key \"" + escaped_excerpt(k, 40) + "\"");
            st.kind = ScriptStep::Drag;
            st.from = read_point(v["from"], where + ".drag.from");
            st.to = read_point(v["to"], where + ".drag.to");
            st.count = v.contains("frames") ? read_count(v["frames"], where + ".drag.frames") : 10;
        } else if (key == "tap" || key == "press") {
            if (!v.is_string()) throw ScriptStepError(where + "." + key + ": expected an object name");
            st.kind = ScriptStep::Tap;
            st.name = v.get<std::string>();
            // Tap and press play alike; frame() looks at this ending to choose between "tapped"
            // and "pressed" in its message.
            st.where = where + "." + key;
        } else if (key == "call") {
            st = read_call(v, where + ".call", classes);
        } else {
            throw ScriptStepError(where + ": unknown step \"" + escaped_excerpt(key, 40) +
                                  "\" (frames, seconds, down, move, up, drag, tap, press, call)");
        }
        out.push_back(st);
    }
    return out;
}

ScriptPlayer::ScriptPlayer(Session& session, std::vector<ScriptStep> steps, StepReport report)
    : m_session(session), m_steps(std::move(steps)), m_report(std::move(report)) {}

// Returns true after running one frame, false once no step is left. A step that is finished falls
// through to the next within the same call, so a down, a move and {"frames": 2} take three calls:
// the first sends both inputs and runs a frame, the second runs a frame, the third returns false.
// Inputs after the last frame are still sent, in the call that returns false.
bool ScriptPlayer::frame() {
    Session& s = m_session;
    auto run = [&] {
        s.frames(1);
        return true;
    };
    while (m_step < m_steps.size()) {
        const ScriptStep& st = m_steps[m_step];
        // Counts visits to the current step and tells the cases below which stage they are at. It
        // is advanced before the switch because most stages return from inside it.
        const int k = m_sub++;
        switch (st.kind) {
        case ScriptStep::Frames:
            if (k < st.count) return run();
            break;
        case ScriptStep::Down: s.down(st.to); break;
        case ScriptStep::Move: s.move(st.to); break;
        case ScriptStep::Up: s.up(); break;
        case ScriptStep::Drag: {
            // A drag takes n + 2 frames. With n = 10, k = 0 presses at the start, k = 1 moves a
            // tenth of the way, k = 10 reaches the end, k = 11 releases, and k = 12 moves on
            // without a frame. The minimum of 1 makes "frames": 0 act as 1 and avoids dividing by
            // zero.
            const int n = std::max(st.count, 1);
            if (k == 0) {
                s.down(st.from);
                return run();
            }
            if (k <= n) {
                s.move(lerp(st.from, st.to, static_cast<float>(k) / static_cast<float>(n)));
                return run();
            }
            if (k == n + 1) {
                s.up();
                return run();
            }
            break;
        }
        case ScriptStep::Tap: {
            if (k == 0) {
                // Objects come and go as the game runs, so a missing one is reported, not
                // refused; its two frames still pass so later steps keep their timing.
                Object* o = s.engine().find(st.name);
                // Kept for the next call, which must not send a release when no press was made.
                m_missed = !o;
                if (!o) {
                    const std::string problem = st.where + ": no active object named \"" + st.name + "\"; nothing " +
                                                (st.where.ends_with(".press") ? "pressed" : "tapped");
                    if (m_report)
                        m_report(problem);
                    else
                        s.engine().listener().content_error(problem);
                    return run();
                }
                // The centre of its button or tap area, which may sit off the object's origin.
                s.down(tap_point(*o));
                return run();
            }
            if (k == 1) {
                if (!m_missed) s.up();
                return run();
            }
            break;
        }
        case ScriptStep::Call: {
            // No frame passes: what the call does shows in the traces of the next one.
            const std::string problem = call(s, st);
            if (problem.empty()) break;
            if (m_report)
                m_report(problem);
            else
                s.engine().listener().content_error(problem);
            break;
        }
        }
        // Reached only by a break; the returns above leave the step in place so that the next call
        // resumes it.
        ++m_step;
        m_sub = 0;
    }
    return false;
}

void run_script_steps(Session& s, const std::vector<ScriptStep>& steps, const std::function<bool()>& after_frame,
                      const StepReport& report) {
    ScriptPlayer player(s, steps, report);
    // When after_frame returns false the remaining steps are dropped; an empty after_frame lets
    // the script play to its end.
    while (player.frame())
        if (after_frame && !after_frame()) return;
}

void run_script_steps(Session& session, const json& steps, const std::function<bool()>& after_frame,
                      const StepReport& report) {
    run_script_steps(session, read_script_steps(steps, &session.engine().registry()), after_frame, report);
}

}  // namespace nk

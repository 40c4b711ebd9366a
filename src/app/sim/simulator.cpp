#include "app/sim/simulator.h"

#include "app/registration.h"
#include "app/sim/script_steps.h"
#include "app/sim/session.h"
#include "app/sim/shown_area.h"
#include "app/sim/trace_keys.h"
#include "platform/animation/animator.h"
#include "platform/audio/synth.h"
#include "platform/content.h"
#include "platform/describe.h"
#include "platform/input/button.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/scene_loader.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <set>

namespace nk {

using nlohmann::json;
namespace fs = std::filesystem;

fs::path default_content_root(const char* argv0) {
    if (const char* env = std::getenv("NAGEKIRI_CONTENT"); env && *env) return env;
    std::error_code ec;
    if (argv0) {
        const fs::path exe = fs::weakly_canonical(fs::path(argv0), ec);
        for (const fs::path& candidate : {exe.parent_path() / "content", exe.parent_path().parent_path() / "content",
                                          exe.parent_path().parent_path().parent_path() / "content"})
            if (fs::exists(candidate / "scenes.json", ec)) return candidate;
    }
    return fs::path(NK_SOURCE_DIR) / "content";
}

namespace {

double rounded(double t) { return std::round(t * 1e4) / 1e4; }

struct ScriptError {
    std::string message;
};

class Tracer {
public:
    Tracer(Session& session, std::vector<std::string> names, std::vector<TraceKey> keys, std::ostream& out)
        : m_session(session), m_names(std::move(names)), m_keys(std::move(keys)), m_last(m_keys.size()), m_out(out) {}

    void check() {
        for (std::size_t i = 0; i < m_keys.size(); ++i) {
            std::optional<json> v = m_session.read(m_keys[i]);
            const json now = v ? *v : json(nullptr);
            if (m_last[i] && *m_last[i] == now) continue;
            m_last[i] = now;
            Engine& e = m_session.engine();
            m_out << nlohmann::ordered_json{{"frame", e.clock().frame()},
                                            {"time", rounded(e.clock().time())},
                                            {"trace", m_names[i]},
                                            {"value", now}}
                         .dump()
                  << '\n';
        }
    }

private:
    Session& m_session;
    std::vector<std::string> m_names;
    std::vector<TraceKey> m_keys;
    std::vector<std::optional<json>> m_last;
    std::ostream& m_out;
};

}  // namespace

int run_script(const json& script, const std::string& script_name, const fs::path& default_content, std::ostream& out,
               std::ostream& err) {
    try {
        if (!script.is_object()) throw ScriptError{"expected a JSON object"};
        static const std::set<std::string> keys = {"scene", "settings", "seed",  "screen", "content",
                                                   "steps", "trace",    "until", "comment"};
        for (const auto& [k, v] : script.items())
            if (!keys.count(k)) throw ScriptError{"unknown key \"" + k + "\""};
        // "another scene": the run ends when a scene other than the first loads, so what a
        // level's run prints does not hang on the next level's content.
        const bool until_another = script.contains("until");
        if (until_another && script["until"] != "another scene")
            throw ScriptError{"until: expected \"another scene\", got " + script["until"].dump()};

        fs::path content_root = default_content;
        if (script.contains("content")) {
            if (!script["content"].is_string()) throw ScriptError{"content: expected a folder path"};
            content_root = script["content"].get<std::string>();
            if (content_root.is_relative()) content_root = fs::path(script_name).parent_path() / content_root;
        }
        std::vector<std::string> errors;
        auto content = Content::load(content_root, errors);
        for (const auto& e : errors) err << e << '\n';
        if (content->scene_count() == 0) throw ScriptError{"content: " + content_root.string() + " lists no scenes"};

        SessionConfig config;
        config.content = content;
        if (script.contains("settings")) {
            const json& st = script["settings"];
            if (!st.is_object()) throw ScriptError{"settings: expected {\"key\": integer, ...}"};
            for (const auto& [k, v] : st.items()) {
                if (!v.is_number_integer() || v.get<long long>() < INT32_MIN || v.get<long long>() > INT32_MAX)
                    throw ScriptError{"settings." + k + ": expected a 32-bit integer, got " + json_brief(v)};
                config.settings[k] = v.get<int>();
            }
        }
        if (script.contains("seed")) {
            if (!script["seed"].is_number_unsigned()) throw ScriptError{"seed: expected a whole number >= 0"};
            config.seed = script["seed"].get<std::uint64_t>();
        }
        if (script.contains("screen")) {
            const json& sc = script["screen"];
            auto dim = [&](const char* k, double lo, double hi) -> double {
                if (!sc.contains(k)) return -1;
                if (!sc[k].is_number() || sc[k].get<double>() < lo || sc[k].get<double>() > hi)
                    throw ScriptError{std::string("screen.") + k + ": expected a number from " +
                                      std::to_string(int(lo)) + " to " + std::to_string(int(hi))};
                return sc[k].get<double>();
            };
            if (!sc.is_object()) throw ScriptError{"screen: expected {\"width\": W, \"height\": H, \"dpi\": D}"};
            if (double w = dim("width", 1, 16384); w > 0) config.screen.width = static_cast<int>(w);
            if (double h = dim("height", 1, 16384); h > 0) config.screen.height = static_cast<int>(h);
            if (double d = dim("dpi", 0, 2000); d >= 0) config.screen.dpi = static_cast<float>(d);
        }
        std::vector<std::string> trace;
        if (script.contains("trace")) {
            const json& t = script["trace"];
            if (!t.is_array()) throw ScriptError{"trace: expected a list such as [\"GOD.count\", \"settings\"]"};
            for (std::size_t i = 0; i < t.size(); ++i) {
                if (!t[i].is_string()) throw ScriptError{"trace[" + std::to_string(i) + "]: expected a string"};
                trace.push_back(t[i].get<std::string>());
            }
        }
        const json steps_json = script.contains("steps") ? script["steps"] : json::array();
        if (!steps_json.is_array()) throw ScriptError{"steps: expected a list of steps"};
        const std::vector<ScriptStep> steps = read_script_steps(steps_json, &game_registry());
        std::vector<std::string> trace_names;
        std::vector<TraceKey> trace_keys;
        for (std::size_t i = 0; i < trace.size(); ++i) {
            if (trace[i] == "physics") continue;  // events, printed as they happen
            std::string problem;
            trace_keys.push_back(parse_trace_key(trace[i], game_registry(), problem));
            if (!problem.empty()) throw ScriptError{"trace[" + std::to_string(i) + "]: " + problem};
            trace_names.push_back(trace[i]);
        }

        Session session(config);
        Engine& engine = session.engine();
        int first_scene = -1;
        bool left = false;  // another scene has loaded and the run is over
        session.recorder().on_event = [&](const GameEvent& e) {
            if (e.kind == "error") {
                err << e.data.get<std::string>() << '\n';
                return;
            }
            if (left) return;
            out << nlohmann::ordered_json{{"frame", e.frame}, {"time", rounded(e.time)}, {e.kind, e.data}}.dump()
                << '\n';
            if (e.kind != "scene") return;
            const int number = e.data["number"].get<int>();
            if (first_scene < 0)
                first_scene = number;
            else if (until_another && number != first_scene)
                left = true;
        };
        bool started = false;
        if (!script.contains("scene"))
            started = engine.start_scene(0);
        else if (script["scene"].is_number_integer())
            started = engine.start_scene(script["scene"].get<int>());
        else if (script["scene"].is_string())
            started = engine.start_scene(script["scene"].get<std::string>());
        else
            throw ScriptError{"scene: expected a scene number or name"};
        if (!started) throw ScriptError{"scene: " + script["scene"].dump() + " is not in the scene list"};

        // "physics" in the trace prints every side of every contact and trigger event.
        if (std::find(trace.begin(), trace.end(), "physics") != trace.end()) {
            engine.physics().set_observer([&](const PhysicsEventSeen& e) {
                out << nlohmann::ordered_json{{"frame", engine.clock().frame()},
                                              {"time", rounded(engine.clock().time())},
                                              {"physics",
                                               {{"event", e.kind}, {"object", e.own.name}, {"other", e.other.name}}}}
                           .dump()
                    << '\n';
            });
        }
        Tracer tracer(session, trace_names, trace_keys, out);
        tracer.check();
        run_script_steps(
            session, steps,
            [&] {
                if (left) return false;
                tracer.check();
                return true;
            },
            [&](const std::string& problem) { err << script_name << ": " << problem << '\n'; });
        out << nlohmann::ordered_json{{"frame", engine.clock().frame()},
                                      {"time", rounded(engine.clock().time())},
                                      {"end",
                                       {{"scene", {{"number", engine.scene_number()}, {"name", engine.scene_name()}}},
                                        {"settings", settings_json(session.settings())}}}}
                   .dump()
            << '\n';
        return 0;
    } catch (const ScriptError& e) {
        err << script_name << ": " << e.message << '\n';
        return 2;
    } catch (const ScriptStepError& e) {
        err << script_name << ": " << e.what() << '\n';
        return 2;
    }
}

namespace {
class CollectingListener final : public EngineListener {
public:
    std::vector<std::string>* lines = nullptr;
    void content_error(const std::string& line) override { lines->push_back(line); }
};
}  // namespace

std::vector<std::string> check_content(const fs::path& root, const Registry& registry) {
    std::vector<std::string> errors;
    auto content = Content::load(root, errors);
    CollectingListener listener;
    listener.lines = &errors;
    Settings settings;
    EngineConfig config;
    config.registry = &registry;
    config.content = content;
    config.settings = &settings;
    config.listener = &listener;
    {
        Engine engine(config);
        auto sink = [&](const std::string& line) { errors.push_back(line); };
        std::set<fs::path> checked;  // scenes that share a file are checked once
        for (int n = 0; n < content->scene_count(); ++n) {
            const json* j = content->scene_json(n);
            if (!j || !checked.insert(content->scene(n)->file).second) continue;
            SceneLoader loader(engine, sink);
            const std::string file = content->display(content->root() / content->scene(n)->file);
            auto roots = loader.read_scene(*j, file);
            loader.finish();
            // Shapes and hinges are only looked at when they join the world, which a check never does.
            for (Object* r : roots) {
                validate_physics(*r, content->project(), file, errors);
                // Only in scenes: a template's button is often bound to a target the scene sets.
                validate_buttons(*r, file, errors);
                check_animators(*r);
            }
            check_shown_area(roots, *content, file, errors);
            for (Object* r : roots) engine.destroy(r);
            engine.frame(0.0);
        }
        for (const std::string& name : content->template_names()) {
            SceneLoader loader(engine, sink);
            Object* o = loader.read_template(name, nullptr);
            loader.finish();
            if (o) validate_physics(*o, content->project(), content->display(content->template_file(name)), errors);
            if (o) check_animators(*o);
            if (o) engine.destroy(o);
            engine.frame(0.0);
        }
    }
    if (fs::is_directory(content->root() / "sounds")) {
        SoundLibrary sounds;
        sounds.load_dir(content->root() / "sounds", errors);
    }
    return errors;
}

json content_schema(const Registry& registry) {
    json components = json::array();
    for (const auto& c : registry.classes()) {
        json props = {{"type", {{"const", c->name}}}, {"comment", {{"type", "string"}}}};
        for (const FieldInfo& f : c->fields) props[f.name] = f.type->schema();
        components.push_back({{"type", "object"},
                              {"title", c->name},
                              {"properties", props},
                              {"required", {"type"}},
                              {"additionalProperties", false}});
    }
    json object_props = {
        {"id", {{"type", "string"}, {"pattern", "^[^/]+$"}}},
        {"name", {{"type", "string"}}},
        {"tag", {{"type", "string"}}},
        {"active", {{"type", "boolean"}}},
        {"position", {{"type", "array"}, {"items", {{"type", "number"}}}, {"minItems", 2}, {"maxItems", 3}}},
        {"z", {{"type", "number"}}},
        {"rotation", {{"type", "number"}}},
        {"scale",
         {{"oneOf",
           {{{"type", "number"}},
            {{"type", "array"}, {"items", {{"type", "number"}}}, {"minItems", 2}, {"maxItems", 2}}}}}},
        {"components", {{"type", "array"}, {"items", {{"$ref", "#/$defs/component"}}}}},
        {"children", {{"type", "array"}, {"items", {{"$ref", "#/$defs/object"}}}}},
        {"template", {{"type", "string"}}},
        {"set", {{"type", "object"}}},
        {"comment", {{"type", "string"}}}};
    const json object_ref = {{"$ref", "#/$defs/object"}};
    const json object_list = {{"type", "array"}, {"items", object_ref}};
    const json comment = {{"type", "string"}};
    const json scene = {
        {"type", "object"},
        {"properties",
         {{"objects", {{"type", "array"}, {"items", {{"anyOf", {object_ref, {{"$ref", "#/$defs/slot"}}}}}}}},
          {"comment", comment}}},
        {"required", {"objects"}},
        {"additionalProperties", false}};
    const json framed = {
        {"type", "object"},
        {"title", "a scene built on a frame of content/frames: its slots are lists of objects"},
        {"properties", {{"frame", {{"type", "string"}}}, {"set", {{"type", "object"}}}, {"comment", comment}}},
        {"required", {"frame"}},
        {"additionalProperties", object_list}};
    const json template_file = {{"type", "object"},
                                {"properties", {{"object", object_ref}, {"comment", comment}}},
                                {"required", {"object"}},
                                {"additionalProperties", false}};
    return {{"$schema", "https://json-schema.org/draft/2020-12/schema"},
            {"title", "Nagekiri scene, frame or template file"},
            {"oneOf", {scene, framed, template_file}},
            {"$defs",
             {{"object", {{"type", "object"}, {"properties", object_props}, {"additionalProperties", false}}},
              {"slot",
               {{"type", "object"},
                {"properties", {{"slot", {{"type", "string"}}}, {"comment", {{"type", "string"}}}}},
                {"required", {"slot"}},
                {"additionalProperties", false}}},
              {"component", {{"oneOf", components}}}}}};
}

}  // namespace nk

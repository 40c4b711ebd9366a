/*
 * Plays a simulator script as lines of JSON, checks a content folder for errors and builds a JSON
 * schema for content files. A script run reads the header, content, steps and trace keys first and
 * only then creates a Session, so a mistake in any of them ends the run before a frame is played.
 * During the run three sources write to the same output: the recorder's events, the tracer after
 * each frame and, if asked for, the physics observer. The content check reads scenes and templates
 * into an engine of its own and gathers the complaints of loader, engine and validators in one
 * list.
 */
#include "app/sim/simulator.h"

#include "app/registration.h"
#include "app/sim/script_header.h"
#include "app/sim/script_steps.h"
#include "app/sim/session.h"
#include "app/sim/shown_area.h"
#include "app/sim/trace_keys.h"
#include "platform/animation/animator.h"
#include "platform/audio/synth.h"
#include "platform/content.h"
#include "platform/describe.h"
#include "platform/graphics/graphics.h"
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

// The first match wins: a non-empty environment variable, then a folder near the program that
// holds scenes.json, then the source tree. The variable and the source tree are returned without
// looking for scenes.json, so a wrong folder there shows up only when the content is loaded.
fs::path default_content_root(const char* argv0) {
    if (const char* env = std::getenv("NAGEKIRI_CONTENT"); env && *env) return env;
    // Passing an error code keeps the path lookups from throwing on a file system error; a
    // candidate that cannot be examined counts as absent.
    std::error_code ec;
    if (argv0) {
        const fs::path exe = fs::weakly_canonical(fs::path(argv0), ec);
        // Installed: bin/../share/nagekiri; in a build: content/ in a folder above.
        for (const fs::path& candidate :
             {exe.parent_path().parent_path() / NK_INSTALL_DATADIR / "nagekiri", exe.parent_path() / "content",
              exe.parent_path().parent_path() / "content", exe.parent_path().parent_path().parent_path() / "content"})
            if (fs::exists(candidate / "scenes.json", ec)) return candidate;
    }
    return fs::path(NK_SOURCE_DIR) / "content";
}

namespace {

// Keeps times short and stable in the output: one frame of 1/60 s prints as 0.0167.
double rounded(double t) { return std::round(t * 1e4) / 1e4; }

// An empty message means that the reasons are already on the error stream: run_script then prints
// nothing more but still returns 2.
struct ScriptError {
    std::string message;
};

// Prints a traced value when it differs from the last one printed for the same key. Readings of 3,
// 3, 5 and then nothing, twice, give three lines: 3, 5 and null.
class Tracer {
public:
    Tracer(Session& session, std::vector<std::string> names, std::vector<TraceKey> keys, std::ostream& out)
        : m_session(session), m_names(std::move(names)), m_keys(std::move(keys)), m_last(m_keys.size()), m_out(out) {}

    void check() {
        for (std::size_t i = 0; i < m_keys.size(); ++i) {
            std::optional<json> v = m_session.read(m_keys[i]);
            const json now = v ? *v : json(nullptr);
            // An empty optional means "never printed", which is not the same as a printed null.
            // That is why the first check writes a line for every key, even one with nothing to
            // read yet.
            if (m_last[i] && *m_last[i] == now) continue;
            m_last[i] = now;
            Engine& e = m_session.engine();
            // An ordered_json keeps the keys as written here, frame first; a plain json would sort
            // them by name.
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
    // Must stay declared after m_keys: members are initialised in declaration order, and the
    // constructor sizes this list from m_keys. Entry i belongs to m_keys[i] and m_names[i].
    std::vector<std::optional<json>> m_last;
    std::ostream& m_out;
};

}  // namespace

namespace {

std::shared_ptr<const Content> load_script_content(const ScriptHeader& header, const std::string& script_name,
                                                   const fs::path& default_content, std::ostream& err) {
    fs::path root = default_content;
    if (header.content) {
        root = *header.content;
        // A relative folder is taken from the script's own folder, not the working directory:
        // "runs/a.json" with content "../c" reads "runs/../c".
        if (root.is_relative()) root = fs::path(script_name).parent_path() / root;
    }
    std::vector<std::string> errors;
    auto content = Content::load(root, errors);
    // Load errors are printed but do not end the run by themselves; the script still plays as long
    // as at least one scene is listed.
    for (const auto& e : errors) err << e << '\n';
    // The lines above already say why a broken folder has no scenes; one more would repeat it.
    if (content->scene_count() == 0) {
        if (!errors.empty()) throw ScriptError{};
        throw ScriptError{"content: " + root.string() + " lists no scenes"};
    }
    return content;
}

// The traced values, in the script's order; "physics" is no value but the contact events.
void read_trace_keys(const std::vector<std::string>& trace, std::vector<std::string>& names,
                     std::vector<TraceKey>& keys) {
    // The names and keys stay in step with each other but not with the script, since "physics" is
    // skipped. For ["physics", "A.b"] the key lands at index 0, while an error still says
    // trace[1], the place where the script's writer will look.
    for (std::size_t i = 0; i < trace.size(); ++i) {
        if (trace[i] == "physics") continue;
        std::string problem;
        keys.push_back(parse_trace_key(trace[i], game_registry(), problem));
        if (!problem.empty()) throw ScriptError{"trace[" + std::to_string(i) + "]: " + problem};
        names.push_back(trace[i]);
    }
}

void start_script_scene(Engine& engine, const ScriptHeader& header) {
    // Checked first so that a scene not in the list is this one line, not the engine's too.
    const Content& content = engine.content();
    // A scene is given by number or by name, and a script that gives none starts with number 0.
    const bool listed = !header.scene || (header.scene->is_number_integer()
                                              ? content.scene(header.scene->get<int>()) != nullptr
                                              : content.scene_number(header.scene->get<std::string>()) >= 0);
    if (!listed) throw ScriptError{"scene: " + json_brief(*header.scene) + " is not in the scene list"};
    bool started = false;
    if (!header.scene)
        started = engine.start_scene(0);
    else if (header.scene->is_number_integer())
        started = engine.start_scene(header.scene->get<int>());
    else
        started = engine.start_scene(header.scene->get<std::string>());
    if (!started) throw ScriptError{"scene: " + json_brief(*header.scene) + " did not start"};
}

// "physics" in the trace prints every side of every contact and trigger event.
void print_physics_events(Engine& engine, std::ostream& out) {
    // The observer keeps references to the engine and the stream, so the stream must outlive the
    // session.
    engine.physics().set_observer([&engine, &out](const PhysicsEventSeen& e) {
        out << nlohmann::ordered_json{{"frame", engine.clock().frame()},
                                      {"time", rounded(engine.clock().time())},
                                      {"physics", {{"event", e.kind}, {"object", e.own.name}, {"other", e.other.name}}}}
                   .dump()
            << '\n';
    });
}

// Written after the last frame, also when the run was cut short by another scene loading; the
// scene named is then the new one. A run that ends in an exception has no such line.
void print_end(Session& session, std::ostream& out) {
    Engine& engine = session.engine();
    out << nlohmann::ordered_json{{"frame", engine.clock().frame()},
                                  {"time", rounded(engine.clock().time())},
                                  {"end",
                                   {{"scene", {{"number", engine.scene_number()}, {"name", engine.scene_name()}}},
                                    {"settings", settings_json(session.settings())}}}}
               .dump()
        << '\n';
}

}  // namespace

// Returns 0 when the script was played and 2 when a ScriptError or ScriptStepError stopped it;
// other exceptions reach the caller. Content errors and calls that found no target are written to
// `err` and leave the result at 0.
int run_script(const json& script, const std::string& script_name, const fs::path& default_content, std::ostream& out,
               std::ostream& err) {
    try {
        const ScriptHeader header = read_script_header(script);
        SessionConfig config;
        config.content = load_script_content(header, script_name, default_content, err);
        config.settings = header.settings;
        // Without a seed in the header the default of SessionConfig stays, so two runs of the same
        // script start from the same seed.
        if (header.seed) config.seed = *header.seed;
        config.screen = header.screen_over(config.screen);
        const std::vector<ScriptStep> steps = read_script_steps(header.steps, &game_registry());
        std::vector<std::string> trace_names;
        std::vector<TraceKey> trace_keys;
        read_trace_keys(header.trace, trace_names, trace_keys);

        Session session(config);
        Engine& engine = session.engine();
        int first_scene = -1;
        bool left = false;  // another scene has loaded and the run is over
        // Must be set before the scene starts, or the first "scene" event would be missed and the
        // second scene would be taken for the first.
        session.recorder().on_event = [&](const GameEvent& e) {
            if (e.kind == "error") {
                err << e.data.get<std::string>() << '\n';
                return;
            }
            // Silences events that follow the change of scene, while errors still get through
            // above. The "scene" event that ends the run is itself printed, because the flag is
            // set after the output.
            if (left) return;
            out << nlohmann::ordered_json{{"frame", e.frame}, {"time", rounded(e.time)}, {e.kind, e.data}}.dump()
                << '\n';
            if (e.kind != "scene") return;
            const int number = e.data["number"].get<int>();
            // Loading the first scene again does not end the run: starting in scene 2, another
            // load of 2 goes on, and a load of 3 ends it if the header asks for that.
            if (first_scene < 0)
                first_scene = number;
            else if (header.until_another_scene && number != first_scene)
                left = true;
        };
        start_script_scene(engine, header);
        // The observer is set once the scene has started, so contacts reported during the start
        // are not in the output.
        if (std::find(header.trace.begin(), header.trace.end(), "physics") != header.trace.end())
            print_physics_events(engine, out);
        Tracer tracer(session, trace_names, trace_keys, out);
        // Prints the values as they stand before the first step, so later lines can be read as
        // changes from these.
        tracer.check();
        run_script_steps(
            session, steps,
            [&] {
                // Tested before tracing, so values of the scene just entered do not mix with those
                // of the scene under test.
                if (left) return false;
                tracer.check();
                return true;
            },
            [&](const std::string& problem) { err << script_name << ": " << problem << '\n'; });
        print_end(session, out);
        return 0;
    } catch (const ScriptError& e) {
        if (!e.message.empty()) err << script_name << ": " << e.message << '\n';
        return 2;
    } catch (const ScriptStepError& e) {
        err << script_name << ": " << e.what() << '\n';
        return 2;
    }
}

namespace {
// Turns the engine's content errors into lines of the caller's list. The pointer must be set
// before an engine uses the listener, as it is followed without a test.
class CollectingListener final : public EngineListener {
public:
    std::vector<std::string>* lines = nullptr;
    void content_error(const std::string& line) override { lines->push_back(line); }
};
}  // namespace

// Goes on after an error, so one call gathers as many problems as it can; an empty result means
// that none was found.
std::vector<std::string> check_content(const fs::path& root, const Registry& registry) {
    std::vector<std::string> errors;
    auto content = Content::load(root, errors);
    // The game cannot start without a scene; a readable list with none is no content.
    const std::string list = content->display(content->root() / "scenes.json");
    // Comparing rfind(list, 0) with 0 tests for a prefix. If loading already complained about
    // scenes.json, that line explains the lack of scenes and a second one would only repeat it.
    if (content->scene_count() == 0 &&
        std::none_of(errors.begin(), errors.end(), [&](const std::string& e) { return e.rfind(list, 0) == 0; }))
        errors.push_back(list + ": scenes: expected at least one scene");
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
        // Loader problems go to the same list as the listener's, so the lines stand in the order
        // in which they were found.
        auto sink = [&](const std::string& line) { errors.push_back(line); };
        std::set<fs::path> checked;  // scenes that share a file are checked once
        for (int n = 0; n < content->scene_count(); ++n) {
            const json* j = content->scene_json(n);
            // The `second` of insert() is false for a file already in the set, so the first scene
            // number that uses a file does the checking for the others.
            if (!j || !checked.insert(content->scene(n)->file).second) continue;
            SceneLoader loader(engine, sink);
            const std::string file = content->display(content->root() / content->scene(n)->file);
            auto roots = loader.read_scene(*j, file);
            loader.finish();
            // Shapes and hinges are only looked at when they join the world, which a check never does.
            for (Object* r : roots) {
                validate_physics(*r, content->project(), file, errors);
                validate_draw_layers(*r, content->project(), file, errors);
                // Only in scenes: a template's button is often bound to a target the scene sets.
                validate_buttons(*r, file, errors);
                check_animators(*r);
            }
            // Needs all the roots at once, because the camera, the objects that mark a level and
            // the pieces to check may sit under different roots.
            check_shown_area(roots, *content, file, errors);
            // All scenes are read into the same engine, so the objects of this one are destroyed
            // before the next is read. The frame that follows has zero length.
            for (Object* r : roots) engine.destroy(r);
            engine.frame(0.0);
        }
        for (const std::string& name : content->template_names()) {
            SceneLoader loader(engine, sink);
            Object* o = loader.read_template(name, nullptr);
            loader.finish();
            // A template that could not be read gives null and skips the validators. The shown
            // area is not checked here, as that check needs the camera and the other roots of a
            // level.
            if (o) validate_physics(*o, content->project(), content->display(content->template_file(name)), errors);
            if (o) validate_draw_layers(*o, content->project(), content->display(content->template_file(name)), errors);
            if (o) check_animators(*o);
            if (o) engine.destroy(o);
            engine.frame(0.0);
        }
    }
    // The folder is optional and its absence is no error. The library is thrown away afterwards:
    // it is loaded for the errors it adds.
    if (fs::is_directory(content->root() / "sounds")) {
        SoundLibrary sounds;
        sounds.load_dir(content->root() / "sounds", errors);
    }
    return errors;
}

// Derives the component part from the registry, so a class or field added there appears in the
// schema without a change here. The shapes of objects, scenes, frames and templates are written by
// hand and must follow the loader.
json content_schema(const Registry& registry) {
    json components = json::array();
    for (const auto& c : registry.classes()) {
        // The constant "type" ties an entry to one class, so under oneOf a component matches at
        // most the entry of its own class. As additional properties are refused, a misspelt field
        // name fails.
        json props = {{"type", {{"const", c->name}}}, {"comment", {{"type", "string"}}}};
        for (const FieldInfo& f : c->fields) props[f.name] = f.type->schema();
        components.push_back({{"type", "object"},
                              {"title", c->name},
                              {"properties", props},
                              {"required", {"type"}},
                              {"additionalProperties", false}});
    }
    // The braces decide the JSON shape: a list made up of pairs that start with a string becomes
    // an object, and other lists become arrays. So {"required", {"type"}} gives "required":
    // ["type"], and the extra braces under "oneOf" make an array of two schemas.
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
    // A reference and not a copy, because objects contain objects: "children" points back to the
    // same definition and so allows any depth.
    const json object_ref = {{"$ref", "#/$defs/object"}};
    const json object_list = {{"type", "array"}, {"items", object_ref}};
    const json comment = {{"type", "string"}};
    // An entry of "objects" may also be a slot, a named place that a framed scene fills with its
    // own list.
    const json scene = {
        {"type", "object"},
        {"properties",
         {{"objects", {{"type", "array"}, {"items", {{"anyOf", {object_ref, {{"$ref", "#/$defs/slot"}}}}}}}},
          {"comment", comment}}},
        {"required", {"objects"}},
        {"additionalProperties", false}};
    // Keys other than the three named ones are taken as slot names and must hold lists of objects:
    // in {"frame": "f", "left": []} the key "left" is checked against object_list.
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
    // The three kinds are told apart by their required key: "objects", "frame" or "object". This
    // lets oneOf, which demands exactly one match, work without a field that states the kind.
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

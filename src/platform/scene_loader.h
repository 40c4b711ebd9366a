#pragma once

#include "platform/describe.h"

#include <nlohmann/json.hpp>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace nk {

class Engine;
class Object;

// Builds objects from scene and template files in three passes: create objects and set
// values (this class, while reading), resolve references (finish), wake (the engine).
// Every problem becomes one line naming the file, the object, the field and what was
// expected; whatever can be built is built, so a bad file never stops the game.
class SceneLoader final : public LoadContext {
public:
    using ErrorSink = std::function<void(const std::string&)>;
    SceneLoader(Engine& engine, ErrorSink errors);

    // Pass 1 for a scene file ({"objects": [...]}, or {"frame": name, slot: [...], "set": {...}}
    // for a scene built on a frame of content/frames): returns the root objects created.
    std::vector<Object*> read_scene(const nlohmann::json& scene, const std::string& file);
    // Pass 1 for one instance of a content template, placed under `parent`.
    Object* read_template(const std::string& name, Object* parent);
    // Pass 2: resolves every reference read so far.
    void finish();
    int error_count() const { return m_errors; }

    // LoadContext.
    void error(const std::string& path, const std::string& message) override;
    void resolve_later(const nlohmann::json& value, const std::string& path,
                       std::function<std::string(Object*)> assign) override;
    bool has_content(ContentKind kind, const std::string& name) const override;

private:
    std::vector<Object*> read_scene_objects(const nlohmann::json& scene, const std::string& file);
    using IdMap = std::map<std::string, Object*, std::less<>>;
    struct Scope {
        std::string file;
        std::shared_ptr<IdMap> ids;  // a framed scene and its frame share one
    };
    // While a frame is read: the scene whose lists fill its slots.
    struct Framing {
        const nlohmann::json* scene = nullptr;
        Scope* scope = nullptr;
        std::set<std::string, std::less<>> filled;
    };
    struct Place {
        Scope* scope = nullptr;
        std::string where;  // `object "A/B"`
        std::string component;  // "GOD" while reading its fields
    };
    struct Pending {
        nlohmann::json value;
        std::string path;
        Place place;
        std::function<std::string(Object*)> assign;
        const Component* owner = nullptr;  // whose field it fills
    };

    Object* read_object(const nlohmann::json& j, Object* parent, Scope& scope, const std::string& at);
    // Reads a list of object descriptions under `parent` (a frame's slots included);
    // appends what it made to `made` when given.
    void read_list(const nlohmann::json& list, Object* parent, Scope& scope, const std::string& at,
                   std::vector<Object*>* made);
    void read_framed_scene(const nlohmann::json& scene, Scope& scope, std::vector<Object*>& roots);
    void apply_scene_override(Scope& scope, const std::string& key, const nlohmann::json& value);
    Object* read_instance(const nlohmann::json& j, Object* parent, Scope& scope, const std::string& at);
    Object* instantiate_template(const std::string& name, Object* parent, const std::string& at);
    void read_properties(Object& o, const nlohmann::json& j, bool instance);
    void read_components(Object& o, const nlohmann::json& list);
    void read_component(Object& o, const nlohmann::json& j, const std::string& at);
    void apply_override(Object& root, const std::string& key, const nlohmann::json& value);
    void register_id(Scope& scope, const nlohmann::json& j, Object& o);
    std::string object_where(const Object& o) const;
    void fail(const std::string& path, const std::string& message);
    Scope& new_scope(const std::string& file, std::shared_ptr<IdMap> ids = nullptr);

    Engine& m_engine;
    ErrorSink m_sink;
    std::deque<Scope> m_scopes;
    std::vector<Pending> m_pending;
    Place m_place;
    std::vector<std::string> m_template_stack;
    Framing* m_framing = nullptr;
    const Component* m_owner = nullptr;  // the component whose fields are being read
    int m_errors = 0;
};

}  // namespace nk

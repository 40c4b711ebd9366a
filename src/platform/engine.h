#pragma once

#include "platform/clock.h"
#include "platform/describe.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/random.h"
#include "platform/sequence.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nk {

class AnimationSystem;
class AudioSystem;
class Camera;
class Content;
class GraphicsSystem;
class Input;
class PhysicsWorld;
class Registry;
class Preferences;
class Settings;
struct ClassInfo;

// What the running game tells the outside (the simulator, tests, the window).
class EngineListener {
public:
    virtual ~EngineListener() = default;
    virtual void scene_loaded(int /*number*/, const std::string& /*name*/) {}
    virtual void settings_saved(const Settings&) {}
    virtual void sound_played(const Object& /*source*/, const std::string& /*clip*/) {}
    virtual void animation_state(const Object& /*object*/, const std::string& /*state*/) {}
    virtual void url_opened(const std::string& /*url*/) {}
    // A content problem found at run time (bad scene file, unknown scene). One line each.
    virtual void content_error(const std::string& line);
};

// The window or device the game draws to: the drawable area in pixels and its density.
struct Screen {
    int width = 1280;
    int height = 720;
    float dpi = 96.0f;
};

struct EngineConfig {
    const Registry* registry = nullptr;  // required
    std::shared_ptr<const Content> content;  // required
    Settings* settings = nullptr;  // required; lives as long as the engine
    Preferences* preferences = nullptr;  // null: memory-only ones of the engine's own
    EngineListener* listener = nullptr;
    std::uint64_t seed = 0x6e6167656b697269ULL;
    Screen screen;
};

// One run of the game: the objects of the current scene and the persistent ones, the
// frame loop, scene loads, copies of templates, deferred destruction, timed sequences,
// and the engine services behaviours call on.
class Engine {
public:
    explicit Engine(EngineConfig config);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Services.
    const Registry& registry() const { return *m_registry; }
    const Content& content() const { return *m_content; }
    Clock& clock() { return m_clock; }
    Random& random() { return m_random; }
    Settings& settings() { return *m_settings; }
    Preferences& preferences() { return *m_preferences; }
    Input& input() { return *m_input; }
    PhysicsWorld& physics() { return *m_physics; }
    AnimationSystem& animation() { return *m_animation; }
    AudioSystem& audio() { return *m_audio; }
    GraphicsSystem& graphics() { return *m_graphics; }
    EngineListener& listener() { return *m_listener; }
    Screen& screen() { return m_screen; }
    // This run's data, made fresh with the engine (see Registry::set_run_data).
    RunData& run_data() { return *m_run_data; }
    // The camera the game sees through: the first live Camera, or none.
    Camera* main_camera() const;
    // Opens an address in the platform's browser or store (the window does; headless only reports it).
    void open_url(const std::string& url);
    void set_url_opener(std::function<void(const std::string&)> opener) { m_url_opener = std::move(opener); }
    // The player asked to end the program; the window closes after this frame. Headless
    // runs only keep the request.
    void request_quit() { m_quit_requested = true; }
    bool quit_requested() const { return m_quit_requested; }

    // Scenes. A load is carried out at the end of the frame; the first request of a
    // frame wins. A number or name that names no scene is reported and ignored.
    bool load_scene(int number);
    bool load_scene(std::string_view name);
    // Loads at once, outside the frame loop (program start, tests).
    bool start_scene(int number);
    bool start_scene(std::string_view name);
    int scene_number() const { return m_scene_number; }
    const std::string& scene_name() const { return m_scene_name; }
    // Scenes loaded so far, reloads of the same one included (the window redraws on each).
    unsigned long long scene_loads() const { return m_scene_loads; }
    bool load_pending() const { return m_pending_scene.has_value(); }

    // Objects.
    Object* create_object(std::string name, Object* parent = nullptr);
    // Copies an object tree (a scene object or a template holder). References inside the
    // tree point at the copies; references outside it are kept. The copy is placed at the
    // world position and rotation given, under `parent` (or at the root).
    Object* instantiate(const Object& original, std::optional<Vec2> position = std::nullopt,
                        std::optional<float> rotation = std::nullopt, Object* parent = nullptr);
    Object* instantiate(const TemplateName& name, std::optional<Vec2> position = std::nullopt,
                        std::optional<float> rotation = std::nullopt, Object* parent = nullptr);
    // The inactive original of a content template, made once per scene; nullptr if unknown.
    Object* template_original(const std::string& name);
    void destroy(Object* object);
    void destroy(Component* component);
    // Keeps a root object (and its tree) alive across scene loads.
    void keep_on_load(Object* object);

    // Lookups over live objects of the scene, in creation order.
    Object* find(std::string_view name) const;
    template <class T>
    T* find_first() const;
    const std::vector<std::unique_ptr<Object>>& objects() const { return m_objects; }
    Component* find_component(std::string_view class_name) const;

    // Timed sequences.
    void start_sequence(Component& owner, Sequence sequence);
    std::size_t running_sequences() const;

    // Runs one frame of the given real duration (clamped; see Clock).
    void frame(double real_seconds);

private:
    // Reached by the engine's own parts through platform/engine_internal.h.
    friend class EngineInternal;
    void attach(Object& object, Component& component, const ClassInfo* info);
    void activation_changed(Object& object, bool now_active);
    void hierarchy_changed(Object& object);
    void wake(Object& root);
    void report(const std::string& line) { m_listener->content_error(line); }

    struct RunningSequence {
        Sequence::Handle handle;
        Component* owner = nullptr;
        std::shared_ptr<Tracked*> owner_cell;
        double due = 0.0;
        bool real_time = false;
        long long frame = 0;
        bool cancelled = false;
    };
    struct SceneRequest {
        int number;
    };

    int scene_index(std::string_view name) const;
    bool request_load(int number);
    void carry_out_load(int number);
    void run_starts();
    void run_fixed_updates();
    void run_updates();
    void resume_sequences();
    void end_of_frame();
    void destroy_now(Object& object);
    void destroy_component_now(Component& component);
    void cancel_sequences_of(const Object& object);
    void compact();

    const Registry* m_registry;
    std::shared_ptr<const Content> m_content;
    Settings* m_settings;
    std::unique_ptr<Preferences> m_own_preferences;
    Preferences* m_preferences;
    EngineListener m_default_listener;
    EngineListener* m_listener;
    Screen m_screen;
    Clock m_clock;
    Random m_random;
    std::unique_ptr<Input> m_input;
    std::unique_ptr<PhysicsWorld> m_physics;
    std::unique_ptr<AnimationSystem> m_animation;
    std::unique_ptr<AudioSystem> m_audio;
    std::unique_ptr<GraphicsSystem> m_graphics;
    std::function<void(const std::string&)> m_url_opener;
    std::unique_ptr<RunData> m_run_data;

    std::vector<std::unique_ptr<Object>> m_objects;
    std::vector<Component*> m_components;  // every attached component, in attach order
    std::vector<Ref<Object>> m_destroy_objects;
    std::vector<Ref<Component>> m_destroy_components;
    std::vector<RunningSequence> m_sequences;
    Object* m_template_root = nullptr;
    std::vector<std::pair<std::string, Object*>> m_template_originals;
    std::optional<SceneRequest> m_pending_scene;
    int m_scene_number = -1;
    unsigned long long m_scene_loads = 0;
    std::string m_scene_name;
    unsigned long long m_next_serial = 1;
    bool m_compact_due = false;
    bool m_quit_requested = false;
};

template <class T>
T* Engine::find_first() const {
    for (Component* c : m_components)
        if (c && c->live())
            if (auto* t = dynamic_cast<T*>(c)) return t;
    return nullptr;
}

// The game's behaviours. Adds timed sequences to the component hooks.
class Behaviour : public Component {
public:
    void start_sequence(Sequence sequence) { engine().start_sequence(*this, std::move(sequence)); }
};

}  // namespace nk

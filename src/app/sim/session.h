#pragma once

#include "platform/engine.h"
#include "platform/settings.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nk {

class Content;
class Preferences;
class Registry;
struct TraceKey;

// One thing the game did that the outside can see, stamped with the frame and game time.
struct GameEvent {
    long long frame = 0;
    double time = 0.0;
    std::string kind;  // "scene", "save", "sound", "animation", "url", "error"
    nlohmann::json data;
};

// Records what the engine reports; optionally passes each event on as it happens.
class Recorder final : public EngineListener {
public:
    std::vector<GameEvent> events;
    std::function<void(const GameEvent&)> on_event;
    Engine* engine = nullptr;

    void scene_loaded(int number, const std::string& name) override;
    void settings_saved(const Settings& settings) override;
    void sound_played(const Object& source, const std::string& clip) override;
    void animation_state(const Object& object, const std::string& state) override;
    void url_opened(const std::string& url) override;
    void content_error(const std::string& line) override;

    std::vector<const GameEvent*> of_kind(const std::string& kind) const;

private:
    void add(std::string kind, nlohmann::json data);
};

struct SessionConfig {
    std::shared_ptr<const Content> content;  // required
    const Registry* registry = nullptr;  // default: the game's registry
    std::map<std::string, int> settings;  // store contents before the start
    std::filesystem::path settings_file;  // empty: memory only
    Preferences* preferences = nullptr;  // the window's; null: the engine's own, memory only
    std::uint64_t seed = 1;
    Screen screen;
};

// The game headless and deterministic: the engine, a settings store, a recorder, and
// pointer input given at world points. The simulator and the tests drive the game through it.
class Session {
public:
    static constexpr double kFrame = 1.0 / 60.0;

    explicit Session(SessionConfig config);
    ~Session();

    Engine& engine() { return *m_engine; }
    Settings& settings() { return *m_settings; }
    Recorder& recorder() { return m_recorder; }

    void frames(int count);
    void seconds(double s);  // whole frames of 1/60 s, rounded up

    // Pointer input at world points (the play plane), through the camera. Each call queues
    // an event; the next frame delivers it.
    void down(Vec2 world);
    void move(Vec2 world);
    void up();
    void drag(Vec2 from, Vec2 to, int frames);
    // A press and release on the named object (its tap area or button). False if no such object.
    bool tap(const std::string& object_name);

    Vec2 to_screen(Vec2 world) const;

    // A trace entry (docs/sim.md): "Class.field" of the first live instance,
    // "Object.position|active|rotation|z|tag", "Name:Class.field", "Class[i].field",
    // "Class[]" or "settings". nullopt when there is nothing to read, or the entry is malformed.
    std::optional<nlohmann::json> read(const std::string& key) const;
    std::optional<nlohmann::json> read(const TraceKey& key) const;
    Object* find_any(const std::string& name) const;  // active or not
    // The first object named by a path "Name" or "Name/Child/..." whose path exists; the
    // first segment may be any object of that name, at the root or not. Templates are never found.
    Object* find_path(const std::string& path, bool active_only) const;

private:
    std::shared_ptr<const Content> m_content;
    std::unique_ptr<Settings> m_settings;
    Recorder m_recorder;
    std::unique_ptr<Engine> m_engine;
    Vec2 m_pointer;
};

nlohmann::json settings_json(const Settings& settings);

}  // namespace nk

#pragma once

#include "app/sim/session.h"
#include "core/run_state.h"
#include "platform/content.h"
#include "platform/describe.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace nk::test {

// Content written into a fresh temporary folder, so tests load it through the real path.
class FixtureContent {
public:
    FixtureContent();
    ~FixtureContent();
    FixtureContent(const FixtureContent&) = delete;
    FixtureContent& operator=(const FixtureContent&) = delete;

    // Adds a scene to the end of the scene list (its number is its position).
    FixtureContent& scene(const std::string& name, const std::string& json_text);
    FixtureContent& scene(const std::string& name, const nlohmann::json& j) { return scene(name, j.dump(2)); }
    FixtureContent& scene(const std::string& name, const char* text) { return scene(name, std::string(text)); }
    // Any other file under the content root: "templates/x.json", "project.json", ...
    FixtureContent& file(const std::string& relative, const std::string& text);
    FixtureContent& file(const std::string& relative, const nlohmann::json& j) { return file(relative, j.dump(2)); }
    FixtureContent& file(const std::string& relative, const char* text) { return file(relative, std::string(text)); }

    std::shared_ptr<const Content> load();
    const std::vector<std::string>& errors() const { return m_errors; }
    const std::filesystem::path& root() const { return m_root; }

private:
    std::filesystem::path m_root;
    std::vector<std::string> m_scenes;
    std::vector<std::string> m_errors;
};

// The game's own content folder in the source tree.
std::filesystem::path shipped_content_root();
// The game's own content, loaded once per test program and shared. The test that first asks
// fails with each load error; later callers get the same content without a word.
std::shared_ptr<const Content> shipped_content();

// The game's registry plus the test-only behaviours of tests/support.
const Registry& test_registry();

// A headless game on fixture or shipped content, with helpers for tests.
class TestGame {
public:
    explicit TestGame(std::shared_ptr<const Content> content, std::map<std::string, int> settings = {},
                      const Registry* registry = nullptr);
    // Loads a one-scene fixture from its JSON and starts it.
    static std::unique_ptr<TestGame> with_scene(FixtureContent& fixture, const nlohmann::json& scene);

    Session& session() { return *m_session; }
    Engine& engine() { return m_session->engine(); }
    Settings& settings() { return m_session->settings(); }
    Recorder& recorder() { return m_session->recorder(); }
    // What this run keeps across scene loads; fresh with each TestGame.
    RunState& run() { return run_state(engine()); }

    bool start(int scene) { return engine().start_scene(scene); }
    bool start(const std::string& scene) { return engine().start_scene(scene); }
    void frames(int n) { m_session->frames(n); }
    void seconds(double s) { m_session->seconds(s); }

    Object* find(const std::string& name) const { return m_session->find_any(name); }
    template <class T>
    T* get(const std::string& object_name) const {
        Object* o = find(object_name);
        return o ? o->get<T>() : nullptr;
    }
    // Scene loads so far as (number, name) and the error lines reported.
    std::vector<std::pair<int, std::string>> loads() const;
    std::vector<std::string> errors() const;
    std::vector<std::string> sounds() const;  // clip names in order

private:
    std::unique_ptr<Session> m_session;
};

}  // namespace nk::test

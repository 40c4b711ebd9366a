/*
 * Sets up headless games for tests, on content written to a temporary folder or on the shipped
 * content. A fixture gathers files on disk, and its load adds the scene list and runs the real
 * loader. The game wrapper passes the content, a registry and settings to a Session, and its query
 * helpers read back the events the session's recorder kept. Shipped content and the test registry
 * are built on first use and then shared.
 */
#include "support/fixture.h"

#include "app/registration.h"
#include "platform/register.h"
#include "support/test_behaviours.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <unistd.h>

namespace nk::test {

namespace fs = std::filesystem;

// Process id and counter keep folders apart, both between test programs running side by side and
// between fixtures in one program. A leftover folder of the same name, possible when an id comes
// round again, is removed first.
FixtureContent::FixtureContent() {
    static std::atomic<int> counter{0};
    m_root = fs::temp_directory_path() /
             ("nagekiri-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++)) / "content";
    fs::remove_all(m_root.parent_path());
    fs::create_directories(m_root / "scenes");
    // A default that a test can replace by writing project.json again, since file overwrites.
    file("project.json", nlohmann::json{{"tags", {"Untagged", "Player", "Fruit", "Katana"}},
                                        {"draw_layers", {"Background", "Default", "Katana", "Trigger", "UI"}},
                                        {"collision_layers", {"Default", "Blade", "Range"}}});
}

FixtureContent::~FixtureContent() {
    // With an error code the removal reports failure without throwing, which in a destructor would
    // end the program.
    std::error_code ec;
    fs::remove_all(m_root.parent_path(), ec);
}

// Using a name twice overwrites the file but lists the scene twice.
FixtureContent& FixtureContent::scene(const std::string& name, const std::string& json_text) {
    m_scenes.push_back(name);
    return file("scenes/" + name + ".json", json_text);
}

FixtureContent& FixtureContent::file(const std::string& relative, const std::string& text) {
    const fs::path p = m_root / relative;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
    return *this;
}

std::shared_ptr<const Content> FixtureContent::load() {
    // The list is written only now, when the scenes are known, so a later load also picks up
    // scenes added since. Errors of an earlier load are dropped.
    file("scenes.json", nlohmann::json{{"scenes", m_scenes}});
    m_errors.clear();
    return Content::load(m_root, m_errors);
}

fs::path shipped_content_root() { return fs::path(NK_SOURCE_DIR) / "content"; }

std::shared_ptr<const Content> shipped_content() {
    static const std::shared_ptr<const Content> content = [] {
        std::vector<std::string> errors;
        auto loaded = Content::load(shipped_content_root(), errors);
        for (const std::string& e : errors) ADD_FAILURE() << e;
        return loaded;
    }();
    return content;
}

const Registry& test_registry() {
    static const Registry registry = [] {
        Registry r;
        register_game(r);
        register_test_behaviours(r);
        return r;
    }();
    return registry;
}

TestGame::TestGame(std::shared_ptr<const Content> content, std::map<std::string, int> settings,
                   const Registry* registry) {
    SessionConfig config;
    config.content = std::move(content);
    config.registry = registry ? registry : &test_registry();
    config.settings = std::move(settings);
    m_session = std::make_unique<Session>(std::move(config));
}

std::unique_ptr<TestGame> TestGame::with_scene(FixtureContent& fixture, const nlohmann::json& scene) {
    fixture.scene("Main", scene);
    auto game = std::make_unique<TestGame>(fixture.load());
    // Number 0 is the scene just added only if the fixture had none before.
    game->start(0);
    return game;
}

std::vector<std::pair<int, std::string>> TestGame::loads() const {
    std::vector<std::pair<int, std::string>> out;
    for (const GameEvent* e : m_session->recorder().of_kind("scene"))
        out.emplace_back(e->data["number"].get<int>(), e->data["name"].get<std::string>());
    return out;
}

std::vector<std::string> TestGame::errors() const {
    std::vector<std::string> out;
    for (const GameEvent* e : m_session->recorder().of_kind("error")) out.push_back(e->data.get<std::string>());
    return out;
}

std::vector<std::string> TestGame::sounds() const {
    std::vector<std::string> out;
    for (const GameEvent* e : m_session->recorder().of_kind("sound")) out.push_back(e->data["clip"].get<std::string>());
    return out;
}

}  // namespace nk::test

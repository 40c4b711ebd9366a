#pragma once

#include "platform/math.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace nk {

class AnimationLibrary;

struct ArtInfo {
    std::filesystem::path file;
    Vec2 size{1.0f, 1.0f};  // world units
    Vec2 pivot{0.5f, 0.5f};  // fractions from the left and from the bottom
};

constexpr float kMaxArtSize = 1000.0f;  // world units
constexpr float kMaxArtPivot = 100.0f;  // fractions of the size

// Reads data-size and data-pivot from the start of an SVG file into `info`; returns one
// message per problem (without the file name), leaving the defaults where a value is bad.
std::vector<std::string> read_art_attributes(std::string_view head, ArtInfo& info);

// Game-wide settings from content/project.json.
struct ProjectSettings {
    std::vector<std::string> tags;  // every tag a scene or the code may use
    std::vector<std::string> draw_layers;  // back to front
    std::vector<std::string> collision_layers;
    std::vector<std::pair<std::string, std::string>> no_collisions;  // layer pairs that never meet
    std::string store_link;

    bool has_tag(std::string_view tag) const;
    int draw_layer(std::string_view name) const;  // -1 when unknown
    int collision_layer(std::string_view name) const;  // -1 when unknown
};

struct SceneEntry {
    std::string name;
    std::filesystem::path file;  // relative to the content root
};

// Everything under a content root, read and checked once: the ordered scene list, scene
// and template files (parsed JSON), art metadata, sound and animation names.
class Content {
public:
    // Reads the content root. Problems are appended one line each; what could be read
    // is still usable, so a broken file never stops the game.
    static std::shared_ptr<Content> load(const std::filesystem::path& root, std::vector<std::string>& errors);
    ~Content();

    const std::filesystem::path& root() const { return m_root; }
    const ProjectSettings& project() const { return m_project; }

    int scene_count() const { return static_cast<int>(m_scenes.size()); }
    const SceneEntry* scene(int number) const;
    int scene_number(std::string_view name) const;  // -1 when no scene has that name
    // The parsed scene file, or nullptr if it could not be read (reported at load).
    const nlohmann::json* scene_json(int number) const;

    bool has_template(std::string_view name) const;
    const nlohmann::json* template_json(std::string_view name) const;
    std::filesystem::path template_file(std::string_view name) const;
    std::vector<std::string> template_names() const;

    // Level frames (content/frames/NAME.json): the objects every scene built on the frame
    // shares, with slots where a scene's own objects go.
    bool has_frame(std::string_view name) const;
    const nlohmann::json* frame_json(std::string_view name) const;
    std::filesystem::path frame_file(std::string_view name) const;

    const ArtInfo* art(std::string_view name) const;
    bool has_sound(std::string_view name) const;
    const std::vector<std::string>& sound_names() const { return m_sounds; }
    const AnimationLibrary& animations() const { return *m_animations; }

    // Display path of a content file for messages: relative to the root's parent, e.g.
    // "content/scenes/1.json".
    std::string display(const std::filesystem::path& file) const;

private:
    // By path below their folder, without .json: the file and its parsed JSON (null if unreadable).
    using JsonFiles =
        std::map<std::string, std::pair<std::filesystem::path, std::unique_ptr<nlohmann::json>>, std::less<>>;

    Content();
    void load_project(std::vector<std::string>& errors);
    void load_scene_list(std::vector<std::string>& errors);
    void load_templates(std::vector<std::string>& errors);
    void load_json_dir(const char* folder, JsonFiles& into, std::vector<std::string>& errors);
    void load_art(std::vector<std::string>& errors);

    std::filesystem::path m_root;
    ProjectSettings m_project;
    std::vector<SceneEntry> m_scenes;
    std::vector<std::unique_ptr<nlohmann::json>> m_scene_json;  // parallel to m_scenes; null if unreadable
    JsonFiles m_templates;
    JsonFiles m_frames;
    std::map<std::string, ArtInfo, std::less<>> m_art;
    std::vector<std::string> m_sounds;
    std::unique_ptr<AnimationLibrary> m_animations;
};

// Reads and parses a JSON file; on failure returns nullptr and sets a one-line message.
std::unique_ptr<nlohmann::json> read_json_file(const std::filesystem::path& file, const std::string& display,
                                               std::string& error);

}  // namespace nk

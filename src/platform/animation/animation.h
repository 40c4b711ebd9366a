#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace nk {

class Engine;

// Clips and controllers from content/animations.
class AnimationLibrary {
public:
    AnimationLibrary();
    ~AnimationLibrary();
    bool load_dir(const std::filesystem::path& dir, std::vector<std::string>& errors);
    bool has(std::string_view name) const;

private:
    std::vector<std::string> m_names;
};

// Advances every animation player once a frame.
class AnimationSystem {
public:
    explicit AnimationSystem(Engine& engine);
    ~AnimationSystem();
    void advance(float dt);

private:
    Engine& m_engine;
};

} // namespace nk

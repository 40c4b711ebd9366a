#pragma once

#include "platform/animation/clip.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace nk {

class Animator;
class Engine;

// The animation files of content/animations, one set of states per file, read and checked once.
class AnimationLibrary {
public:
    AnimationLibrary();
    ~AnimationLibrary();
    // Reads every <name>.json of `dir`. Each problem is appended as one line naming the
    // file and the place inside it; a file with problems keeps the parts that were good,
    // so a scene naming it is not reported again. False if anything was wrong.
    bool load_dir(const std::filesystem::path& dir, std::vector<std::string>& errors);
    bool has(std::string_view name) const;
    const AnimationSet* find(std::string_view name) const;

    // Reads one file's JSON. `display` prefixes every error line; sprite swaps are checked
    // against the SVG files of `art_dir`.
    static std::unique_ptr<AnimationSet> read(const nlohmann::json& j, const std::string& name,
                                              const std::string& display, const std::filesystem::path& art_dir,
                                              std::vector<std::string>& errors);

private:
    std::map<std::string, std::unique_ptr<AnimationSet>, std::less<>> m_sets;
};

// Advances every live Animator once a frame, in the order they were switched on.
class AnimationSystem {
public:
    explicit AnimationSystem(Engine& engine);
    ~AnimationSystem();
    void advance(float dt);

    // Animator side: in while switched on.
    void add(Animator& animator);
    void remove(Animator& animator);
    std::size_t count() const;
    // Content problems found while playing: each distinct line is reported once per run,
    // however many copies of an object carry it.
    void report_once(const std::string& line);

private:
    Engine& m_engine;
    std::vector<Animator*> m_animators;  // null where one left during an advance
    std::set<std::string, std::less<>> m_reported;
    bool m_advancing = false;
};

}  // namespace nk

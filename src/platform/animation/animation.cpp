#include "platform/animation/animation.h"
#include "platform/describe.h"

#include <algorithm>

namespace nk {

AnimationLibrary::AnimationLibrary() = default;
AnimationLibrary::~AnimationLibrary() = default;

bool AnimationLibrary::load_dir(const std::filesystem::path& dir, std::vector<std::string>&) {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
        if (e.path().extension() == ".json") m_names.push_back(e.path().stem().string());
    return true;
}

bool AnimationLibrary::has(std::string_view name) const {
    return std::find(m_names.begin(), m_names.end(), name) != m_names.end();
}

AnimationSystem::AnimationSystem(Engine& engine) : m_engine(engine) {}
AnimationSystem::~AnimationSystem() = default;
void AnimationSystem::advance(float) {}

} // namespace nk

namespace nk {
void register_animation(Registry&) {}
} // namespace nk

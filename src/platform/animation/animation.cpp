#include "platform/animation/animation.h"

#include "platform/animation/animator.h"
#include "platform/content.h"
#include "platform/describe.h"
#include "platform/engine.h"
#include "platform/engine_internal.h"
#include "platform/register.h"

#include <algorithm>

namespace nk {

namespace fs = std::filesystem;

AnimationLibrary::AnimationLibrary() = default;
AnimationLibrary::~AnimationLibrary() = default;

bool AnimationLibrary::load_dir(const fs::path& dir, std::vector<std::string>& errors) {
    const std::size_t before = errors.size();
    std::error_code ec;
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.is_regular_file() && e.path().extension() == ".json") files.push_back(e.path());
    std::sort(files.begin(), files.end());  // a stable order of messages
    // Messages name files from the content root's parent: "content/animations/curtain.json".
    const fs::path root = dir.parent_path();
    for (const fs::path& f : files) {
        const fs::path rel = fs::relative(f, root.parent_path(), ec);
        const std::string display = ec || rel.empty() ? f.string() : rel.generic_string();
        const std::string name = f.stem().string();
        std::string error;
        auto j = read_json_file(f, display, error);
        if (!j) {
            // Still known by name, so the scenes that use it are not reported a second time.
            errors.push_back(error);
            auto empty = std::make_unique<AnimationSet>();
            empty->name = name;
            empty->file = display;
            m_sets[name] = std::move(empty);
            continue;
        }
        m_sets[name] = read(*j, name, display, root / "art", errors);
    }
    return errors.size() == before;
}

bool AnimationLibrary::has(std::string_view name) const { return m_sets.find(name) != m_sets.end(); }

const AnimationSet* AnimationLibrary::find(std::string_view name) const {
    auto it = m_sets.find(name);
    return it == m_sets.end() ? nullptr : it->second.get();
}

AnimationSystem::AnimationSystem(Engine& engine) : m_engine(engine) {}
AnimationSystem::~AnimationSystem() = default;

void AnimationSystem::add(Animator& animator) { m_animators.push_back(&animator); }

void AnimationSystem::remove(Animator& animator) {
    auto it = std::find(m_animators.begin(), m_animators.end(), &animator);
    if (it == m_animators.end()) return;
    // During an advance the list is being walked by index: leave a hole, closed afterwards.
    if (m_advancing)
        *it = nullptr;
    else
        m_animators.erase(it);
}

std::size_t AnimationSystem::count() const {
    return static_cast<std::size_t>(
        std::count_if(m_animators.begin(), m_animators.end(), [](Animator* a) { return a && !a->pending_destroy(); }));
}

void AnimationSystem::advance(float dt) {
    m_advancing = true;
    // Those switched on by an event handler begin with the next frame.
    const std::size_t n = m_animators.size();
    for (std::size_t i = 0; i < n; ++i) {
        Animator* a = m_animators[i];
        if (a && a->live()) a->advance(dt);
    }
    // They still show their first pose in this frame's picture, not the one they were
    // switched off in (a button switched off mid-bounce would be drawn enlarged).
    for (std::size_t i = n; i < m_animators.size(); ++i) {
        Animator* a = m_animators[i];
        if (a && a->live()) a->show_first_pose();
    }
    m_advancing = false;
    m_animators.erase(std::remove(m_animators.begin(), m_animators.end(), nullptr), m_animators.end());
}

void AnimationSystem::report_once(const std::string& line) {
    if (m_reported.insert(line).second) EngineInternal::report(m_engine, line);
}

void register_animation(Registry& registry) { registry.add<Animator>("Animator", true); }

}  // namespace nk

/*
 * Looks up states and parameters by name, tells what each track property needs, and works out a
 * track's value at a clip time. sample() finds the key in force, then blends towards the next one
 * along the track's curve.
 */
#include "platform/animation/clip.h"

#include "platform/math.h"

#include <algorithm>

namespace nk {

bool is_discrete(TrackProperty property) {
    return property == TrackProperty::Active || property == TrackProperty::SpriteArt;
}

bool needs_sprite(TrackProperty property) {
    return property == TrackProperty::SpriteColor || property == TrackProperty::SpriteAlpha ||
           property == TrackProperty::SpriteArt;
}

bool needs_text(TrackProperty property) {
    return property == TrackProperty::TextColor || property == TrackProperty::TextAlpha;
}

const AnimationState* AnimationSet::state(std::string_view state_name) const {
    // The pointer leads into `states`, so it holds only while that vector is unchanged.
    for (const AnimationState& s : states)
        if (s.name == state_name) return &s;
    return nullptr;
}

const float* AnimationSet::parameter(std::string_view parameter_name) const {
    for (const auto& [n, v] : parameters)
        if (n == parameter_name) return &v;
    return nullptr;
}

namespace {
float ease(Interpolation how, float f) {
    // At f = 0.5 EaseIn gives 0.25, EaseOut 0.75 and EaseInOut 0.5; all keep 0 and 1 in place.
    switch (how) {
    case Interpolation::EaseIn: return f * f;
    case Interpolation::EaseOut: return 1.0f - (1.0f - f) * (1.0f - f);
    case Interpolation::EaseInOut: return f * f * (3.0f - 2.0f * f);
    case Interpolation::Linear:
    case Interpolation::Step: break;
    }
    return f;
}
}  // namespace

TrackSample sample(const Track& track, float t) {
    TrackSample out;
    const auto& keys = track.keys;
    // First key later than t; keys at equal times resolve to the last of them.
    const auto after =
        std::upper_bound(keys.begin(), keys.end(), t, [](float time, const Keyframe& k) { return time < k.time; });
    if (after == keys.begin()) return out;
    const Keyframe& at = *(after - 1);
    out.key = static_cast<int>(after - keys.begin()) - 1;
    out.value = at.value;
    if (after == keys.end() || track.interpolation == Interpolation::Step || is_discrete(track.property)) return out;
    // The next key is later than t and this one is not, so the divisor is above zero. Linear keys
    // of 10 at time 1 and 20 at time 3 give f = 0.25 and 12.5 at time 1.5.
    const float f = ease(track.interpolation, (t - at.time) / (after->time - at.time));
    for (std::size_t i = 0; i < out.value.size(); ++i) out.value[i] = lerp(at.value[i], after->value[i], f);
    return out;
}

}  // namespace nk

#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nk {

// What a track writes. Discrete properties (active, art) change in steps only.
enum class TrackProperty {
    Position,
    PositionX,
    PositionY,
    Rotation,
    Scale,
    ScaleX,
    ScaleY,
    SpriteColor,
    SpriteAlpha,
    SpriteArt,
    TextColor,
    TextAlpha,
    Active,
};

enum class Interpolation { Linear, Step, EaseIn, EaseOut, EaseInOut };

bool is_discrete(TrackProperty property);
bool needs_sprite(TrackProperty property);
bool needs_text(TrackProperty property);

struct Keyframe {
    float time = 0.0f;
    std::array<float, 4> value{};  // a number, [x, y], a colour, or 1/0 for a flag
    std::string art;  // sprite swaps only
};

struct Track {
    std::string target;  // "" for the animated object, else a child path "Child/Grandchild"
    TrackProperty property = TrackProperty::Position;
    Interpolation interpolation = Interpolation::Linear;
    std::vector<Keyframe> keys;  // in time order
    std::size_t index = 0;  // position in the file's list, for messages
};

struct ClipEvent {
    float time = 0.0f;
    std::string method;
    std::size_t index = 0;  // position in the file's list, for messages
};

// One named state: a clip with its playback settings.
struct AnimationState {
    std::string name;
    float duration = 0.0f;
    bool loop = false;
    float speed = 1.0f;
    std::string speed_parameter;  // the clip's speed is multiplied by this parameter
    std::string next;  // played when a non-looping clip ends
    std::vector<Track> tracks;
    std::vector<ClipEvent> events;  // in time order; equal times keep the file's order
};

// The states of one file in content/animations.
struct AnimationSet {
    static constexpr std::string_view kEntryState = "Default";

    std::string name;
    std::string file;  // display path, for messages
    std::vector<AnimationState> states;
    std::vector<std::pair<std::string, float>> parameters;  // declared names and their starting values

    const AnimationState* state(std::string_view state_name) const;
    const float* parameter(std::string_view parameter_name) const;
};

// Where a track stands at clip time `t`: the key at or before t (-1 before the first key)
// and the value there.
struct TrackSample {
    int key = -1;
    std::array<float, 4> value{};
};
TrackSample sample(const Track& track, float t);

}  // namespace nk

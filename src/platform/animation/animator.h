#pragma once

#include "platform/component.h"
#include "platform/describe.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nk {

class Sprite;
class Text;
struct AnimationSet;
struct AnimationState;

// Plays the named states of one animation file on its object and the object's children.
// Removing the component stops it for good, at once.
class Animator : public Component {
public:
    AnimationName animations;
    float speed = 1.0f;

    // Starts a state from its beginning. The state already playing is left alone, even
    // when its clip has ended; an unknown state is reported once and ignored.
    void play(const std::string& state);
    // The same, but the state starts over even when it is the one playing: for a press
    // that is answered again while its answer still plays.
    void replay(const std::string& state);
    // "" before anything has played.
    const std::string& current_state() const;
    void set_float(const std::string& name, float value);
    // The value set last, else the file's starting value, else 0.
    float get_float(std::string_view name) const;
    // True while the current clip runs: a looping clip always, a non-looping one until its end.
    bool is_playing() const;
    // Progress through the current clip (through the current loop of a looping one), 0..1.
    float normalized_time() const;

    void awake() override;
    void on_enable() override;
    void on_disable() override;
    void on_destroy() override;
    bool wants_updates() const override { return false; }
    static void describe(Describer<Animator>& d);

    // The animation system's step: advances the clip by `dt` game seconds, fires the events
    // it crosses and writes the tracks.
    void advance(float dt);
    // Writes the pose of a state that has not run yet, without moving its clock or firing
    // its events (for one switched on during the animation system's step).
    void show_first_pose();

    // Reports (once each, through the engine) what the file names that this object lacks:
    // children, sprites, texts, methods. Done when it wakes; the content check asks directly.
    void check_content();

private:
    struct Binding {
        Ref<Object> object;
        Ref<Sprite> sprite;
        Ref<Text> text;
        int last_key = -1;  // discrete tracks write only when a new key is reached
    };

    const AnimationSet* set();
    void request(const std::string& state, bool restart);
    void start_state(const AnimationState& state);
    // Fires the events with from < time <= to (from <= time when `inclusive`). False when
    // a handler stopped this animator or played another state.
    bool fire(float from, float to, bool inclusive);
    // Writes the tracks at the current time. False when a hook run by a write freed this
    // animator or played another state.
    bool apply();
    bool call(const std::string& method);
    std::string where(const Object& o) const;

    const AnimationSet* m_set = nullptr;
    const AnimationState* m_state = nullptr;
    float m_time = 0.0f;
    bool m_fresh = false;  // nothing of the state has run yet: events at 0 are still due
    bool m_finished = false;  // a non-looping clip reached its end
    bool m_registered = false;
    bool m_played_while_off = false;
    unsigned m_plays = 0;  // counts state changes, so an event handler's play() is noticed
    std::vector<Binding> m_bindings;
    std::vector<std::pair<std::string, float>> m_floats;
};

// Runs check_content on every Animator of a loaded object tree, woken or not.
void check_animators(Object& root);

}  // namespace nk

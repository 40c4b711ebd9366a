/*
 * Plays one state of an animation set at a time on an object and its children. Switching on,
 * play() and replay() all lead to start_state(), which resets the clock and binds each track to
 * its target; advance() then moves the clock, fires the events it crosses and writes the pose
 * through apply(). Event handlers and set_active() run other components' code, which may free the
 * animator or start another state, so the stepping code holds the token from cell() and compares
 * m_plays before going on. States and tracks are pointed to, not copied, so the set must outlive
 * its use here.
 */
#include "platform/animation/animator.h"

#include "platform/animation/animation.h"
#include "platform/content.h"
#include "platform/engine.h"
#include "platform/graphics/sprite.h"

#include <cmath>

namespace nk {

namespace {
// A clip so short against its speed that it loops more often than this in one frame
// skips the rest of the loops' events.
constexpr int kMaxLoopsPerFrame = 64;

std::string state_place(const AnimationState& s) { return "states." + s.name; }
}  // namespace

void Animator::describe(Describer<Animator>& d) {
    d.field("animations", &Animator::animations).field("speed", &Animator::speed);
}

// Returns null for an unknown name while m_set still holds the earlier set. Starting a state
// therefore goes by the return value, and code working on the playing state reads m_set.
const AnimationSet* Animator::set() {
    // Looked up again when the name changes: code may add an Animator and name its file after.
    // A playing state keeps the set it came from until another is found.
    if (m_set && m_set->name == animations.name) return m_set;
    const AnimationSet* found = engine().content().animations().find(animations.name);
    if (found) m_set = found;
    return found;
}

// Walks up the parents and puts each name in front: Stem under Fruit under Root gives object
// "Root/Fruit/Stem".
std::string Animator::where(const Object& o) const {
    std::string path = o.name;
    for (const Object* p = o.parent(); p; p = p->parent()) path = p->name + "/" + path;
    return "object \"" + path + "\"";
}

// ---- lifecycle ----

void Animator::awake() { check_content(); }

void Animator::on_enable() {
    engine().animation().add(*this);
    m_registered = true;
    // A state played while switched off is already set up, and starting the entry state here would
    // replace it. The flag is used up, so the next switch-on begins at the entry state again.
    if (m_played_while_off) {
        m_played_while_off = false;
        return;
    }
    // Switched on: start over from the entry state, so a curtain plays again each time.
    if (const AnimationSet* s = set())
        if (const AnimationState* entry = s->state(AnimationSet::kEntryState)) start_state(*entry);
}

void Animator::on_disable() {
    // The state and its clock are kept, so is_playing() can still be true while the animator is
    // off.
    engine().animation().remove(*this);
    m_registered = false;
}

void Animator::on_destroy() {
    // on_disable() clears the flag, so an animator switched off before its destruction is not
    // removed twice.
    if (m_registered) engine().animation().remove(*this);
    m_registered = false;
}

// Problems that only show on a real object: missing children, sprites, texts and methods.
void Animator::check_content() {
    const AnimationSet* s = set();
    // A missing file passes silently here; request() reports it once a state is asked for.
    if (!s) return;
    AnimationSystem& system = engine().animation();
    for (const AnimationState& st : s->states) {
        for (const Track& t : st.tracks) {
            const std::string place = state_place(st) + ".tracks[" + std::to_string(t.index) + "]";
            Object* o = t.target.empty() ? &object() : object().find_child(t.target);
            if (!o) {
                system.report_once(s->file + ": " + place + ".target: " + where(object()) + " has no child \"" +
                                   t.target + "\"");
                continue;
            }
            if (needs_sprite(t.property) && !o->get<Sprite>())
                system.report_once(s->file + ": " + place + ": " + where(*o) + " has no Sprite");
            if (needs_text(t.property) && !o->get<Text>())
                system.report_once(s->file + ": " + place + ": " + where(*o) + " has no Text");
        }
        for (const ClipEvent& e : st.events) {
            bool found = false;
            // Tests the same conditions as call(), so a method accepted here is one that call()
            // would find on the same components.
            for (const auto& c : object().components())
                found = found || (!c->pending_destroy() && c->class_info() && c->class_info()->method(e.method));
            if (!found)
                system.report_once(s->file + ": " + state_place(st) + ".events[" + std::to_string(e.index) +
                                   "].method: no component of " + where(object()) + " has a method \"" + e.method +
                                   "\"");
        }
    }
}

void check_animators(Object& root) {
    std::vector<Animator*> animators;
    root.get_all(animators);
    for (Animator* a : animators) a->check_content();
    for (Object* child : root.children()) check_animators(*child);
}

// ---- the game's side ----

void Animator::play(const std::string& state) { request(state, false); }

void Animator::replay(const std::string& state) { request(state, true); }

void Animator::request(const std::string& state, bool restart) {
    if (pending_destroy() || object().pending_destroy()) return;
    const AnimationSet* s = set();
    const AnimationState* st = s ? s->state(state) : nullptr;
    if (!st) {
        if (s)
            engine().animation().report_once(s->file + ": no state \"" + state + "\" (played on " + where(object()) +
                                             ")");
        else
            engine().animation().report_once(where(object()) + ": Animator: no animation file \"" + animations.name +
                                             "\" to play \"" + state + "\" from");
        return;
    }
    // Compared by address, not by name: after a change of file, a state with the same name counts
    // as another one and starts.
    if (st == m_state && !restart) return;
    start_state(*st);
    // Tells on_enable() to keep this state instead of starting the entry state.
    if (!m_registered) m_played_while_off = true;
}

const std::string& Animator::current_state() const {
    static const std::string none;
    return m_state ? m_state->name : none;
}

void Animator::set_float(const std::string& name, float value) {
    // Names the file does not declare are accepted too, and values survive a change of state or
    // file.
    for (auto& [n, v] : m_floats)
        if (n == name) {
            v = value;
            return;
        }
    m_floats.emplace_back(name, value);
}

float Animator::get_float(std::string_view name) const {
    for (const auto& [n, v] : m_floats)
        if (n == name) return v;
    // Reads m_set because set() is not const. Until a set has been looked up, the file's starting
    // values are unknown here and the result is 0.
    if (m_set)
        if (const float* v = m_set->parameter(name)) return *v;
    return 0.0f;
}

bool Animator::is_playing() const { return m_state && !m_finished && !pending_destroy(); }

float Animator::normalized_time() const {
    if (!m_state) return 0.0f;
    // 0.5 seconds into a 2 second clip gives 0.25. A clip without length counts as complete, which
    // also avoids dividing by zero.
    return m_state->duration > 0.0f ? m_time / m_state->duration : 1.0f;
}

// ---- playing ----

void Animator::start_state(const AnimationState& state) {
    // Only sets up; no pose is written and no event fires until advance() or show_first_pose()
    // runs.
    m_state = &state;
    m_time = 0.0f;
    m_fresh = true;
    m_finished = false;
    // Replaying the same state counts as well, which a comparison of m_state would miss.
    ++m_plays;
    // Bindings share their index with the tracks. The reset also puts last_key back to -1, so
    // discrete tracks write their first key again.
    m_bindings.assign(state.tracks.size(), Binding{});
    for (std::size_t i = 0; i < state.tracks.size(); ++i) {
        const Track& t = state.tracks[i];
        Object* o = t.target.empty() ? &object() : object().find_child(t.target);
        // The binding stays empty and apply() skips its track.
        if (!o) continue;
        m_bindings[i].object = o;
        if (needs_sprite(t.property)) m_bindings[i].sprite = o->get<Sprite>();
        if (needs_text(t.property)) m_bindings[i].text = o->get<Text>();
    }
    engine().listener().animation_state(object(), state.name);
}

void Animator::advance(float dt) {
    if (!m_state || m_finished) return;  // an ended clip keeps its last pose without rewriting it
    const auto keep = cell();  // a handler may free this animator (a scene started at once)
    const AnimationState& st = *m_state;
    float rate = speed * st.speed * (st.speed_parameter.empty() ? 1.0f : get_float(st.speed_parameter));
    // The negated test catches NaN as well as negative rates, so the clock can stand still but
    // never run backwards.
    if (!(rate > 0.0f)) rate = 0.0f;
    const float from = m_time;
    float to = m_time + dt * rate;
    bool inclusive = m_fresh;
    // Cleared before any handler runs, because a handler that plays another state sets it again
    // for that state.
    m_fresh = false;
    bool carry_on = true;
    if (st.loop) {
        float start = from;
        int loops = 0;
        // With duration 1, from 0.9 and to 2.2, this fires the events in (0.9, 1], then those in
        // [0, 1], and leaves 0.2; the call after the loop fires [0, 0.2].
        while (carry_on && to >= st.duration) {
            if (++loops > kMaxLoopsPerFrame) {
                // Folds the rest into a single pass. By now start is 0 and inclusive is true, so
                // the events up to the remainder still fire below.
                to = std::fmod(to, st.duration);
                break;
            }
            // Set before firing, so handlers that ask for the progress see the end of the clip.
            m_time = st.duration;
            carry_on = fire(start, st.duration, inclusive);
            to -= st.duration;
            start = 0.0f;
            inclusive = true;  // the next loop's events at 0 are due
        }
        if (carry_on) {
            m_time = to;
            carry_on = fire(start, to, inclusive);
        }
    } else {
        m_time = to < st.duration ? to : st.duration;
        carry_on = fire(from, m_time, inclusive);
        // After a handler's play(), m_time belongs to the new state while st is still the old one,
        // so the two must not be compared.
        if (carry_on) m_finished = m_time >= st.duration;
    }
    // A handler that stopped the animator leaves everything as it was; one that played
    // another state shows that state's first pose now.
    if (!*keep || !live()) return;
    // When a handler played another state, apply() already works on that one. The tests after it
    // stop the step there, so the old state's `next` is not followed.
    if (!apply() || !carry_on || !live()) return;
    // The following state starts at 0, without the time by which this clip overshot its end. An
    // unknown name leaves the last pose standing.
    if (m_finished && !st.next.empty())
        if (const AnimationState* next = m_set->state(st.next)) {
            start_state(*next);
            // Shows the new pose in this same step. m_fresh stays set, so its events at 0 fire in
            // the next advance().
            apply();
        }
}

void Animator::show_first_pose() {
    // Leaves m_fresh set, so the first advance() still fires the events at 0.
    if (!m_state || !m_fresh) return;
    apply();
}

bool Animator::fire(float from, float to, bool inclusive) {
    const auto keep = cell();
    // Held by reference because a handler may point m_state elsewhere during the loop.
    const AnimationState& st = *m_state;
    const unsigned plays = m_plays;
    for (const ClipEvent& e : st.events) {
        // Relies on the events being in time order.
        if (e.time > to) break;
        // A step ending at 0.5 fires an event at 0.5; the next step starts there with inclusive
        // false and skips it, so it fires once.
        if (e.time < from || (!inclusive && e.time == from)) continue;
        if (!call(e.method)) {
            engine().animation().report_once(m_set->file + ": " + state_place(st) + ".events[" +
                                             std::to_string(e.index) + "].method: no component of " + where(object()) +
                                             " has a method \"" + e.method + "\"");
            continue;
        }
        // The token is tested first, since live() and m_plays can only be read while the animator
        // still exists.
        if (!*keep || !live() || m_plays != plays) return false;
    }
    return true;
}

bool Animator::call(const std::string& method) {
    const auto& list = object().components();
    for (std::size_t i = 0; i < list.size(); ++i) {
        Component& c = *list[i];
        if (c.pending_destroy() || !c.class_info()) continue;
        if (const MethodInfo* m = c.class_info()->method(method)) {
            m->call(c);
            // Only the first component with the method is called. Returning at once also avoids
            // using the list after a handler that may have changed it.
            return true;
        }
    }
    return false;
}

bool Animator::apply() {
    const auto keep = cell();
    const AnimationState& st = *m_state;
    const unsigned plays = m_plays;
    for (std::size_t i = 0; i < st.tracks.size(); ++i) {
        const Track& t = st.tracks[i];
        Binding& b = m_bindings[i];
        Object* o = b.object.get();
        if (!o || o->pending_destroy()) continue;
        const TrackSample v = sample(t, m_time);
        if (v.key < 0) continue;  // before its first key a track leaves its property alone
        if (is_discrete(t.property)) {
            // A key is written once when reached, so other code may change the art or the active
            // flag until the next key. A track with a single key writes once per start, even in a
            // looping clip.
            if (v.key == b.last_key) continue;
            // Noted before the write, because set_active() below may lead to start_state(), which
            // replaces the bindings.
            b.last_key = v.key;
        }
        Transform& tr = o->local();
        // A component about to be destroyed counts as absent, and its track writes nothing.
        Sprite* sprite = b.sprite && !b.sprite->pending_destroy() ? b.sprite.get() : nullptr;
        Text* text = b.text && !b.text->pending_destroy() ? b.text.get() : nullptr;
        switch (t.property) {
        case TrackProperty::Position: tr.position = {v.value[0], v.value[1]}; break;
        case TrackProperty::PositionX: tr.position.x = v.value[0]; break;
        case TrackProperty::PositionY: tr.position.y = v.value[0]; break;
        case TrackProperty::Rotation: tr.rotation = v.value[0]; break;
        case TrackProperty::Scale: tr.scale = {v.value[0], v.value[1]}; break;
        case TrackProperty::ScaleX: tr.scale.x = v.value[0]; break;
        case TrackProperty::ScaleY: tr.scale.y = v.value[0]; break;
        case TrackProperty::SpriteColor:
            if (sprite) sprite->color = {v.value[0], v.value[1], v.value[2], v.value[3]};
            break;
        case TrackProperty::SpriteAlpha:
            if (sprite) sprite->color.a = v.value[0];
            break;
        case TrackProperty::SpriteArt:
            if (sprite) sprite->art.name = t.keys[static_cast<std::size_t>(v.key)].art;
            break;
        case TrackProperty::TextColor:
            if (text) text->color = {v.value[0], v.value[1], v.value[2], v.value[3]};
            break;
        case TrackProperty::TextAlpha:
            if (text) text->color.a = v.value[0];
            break;
        case TrackProperty::Active:
            // Switching runs other components' hooks, which may do anything.
            o->set_active(v.value[0] != 0.0f);
            // Being switched off by this write does not end the loop: the remaining tracks are
            // still written, and advance() tests live() afterwards.
            if (!*keep || m_plays != plays) return false;
            break;
        }
    }
    return true;
}

}  // namespace nk

/*
 * Gives other code short, forgiving ways to act on scene objects and their components. Each call
 * on an object resolves its target first and gives up quietly when that fails, so callers need no
 * checks of their own. The by-name lookups walk the object's components through their class
 * descriptions, while the colour and clamping helpers are plain arithmetic that touches no scene
 * state.
 */
#include "core/scene_calls.h"

#include "platform/animation/animator.h"
#include "platform/describe.h"
#include "platform/engine.h"
#include "platform/graphics/sprite.h"

#include <climits>

namespace nk {

void play_random(Object& source, const std::vector<Sound>& clips) {
    if (clips.empty()) return;
    // The result is used directly as an index, so this relies on range leaving out its upper
    // bound: three clips give 0, 1 or 2.
    const int pick = source.engine().random().range(0, static_cast<int>(clips.size()));
    play_one_shot(source, clips[static_cast<std::size_t>(pick)]);
}

void play_state(Object& object, const std::string& state) {
    if (!usable(&object)) return;
    if (Animator* a = object.get<Animator>()) a->play(state);
}

void play_state(const Ref<Object>& object, const std::string& state) {
    if (Object* o = object.get()) play_state(*o, state);
}

void set_active(const Ref<Object>& object, bool on) {
    Object* o = object.get();
    if (usable(o)) o->set_active(on);
}

void show_text(const Ref<Text>& text, const std::string& value) {
    if (Text* t = text.live()) t->text = value;
}

void color_text(const Ref<Text>& text, Color color) {
    if (Text* t = text.live()) t->color = color;
}

bool call_method(const Ref<Object>& object, std::string_view method) {
    Object* o = object.get();
    if (!usable(o)) return false;
    for (const auto& c : o->components()) {
        // A component being destroyed, or one without a class description, is passed over so that
        // a later one can still answer.
        if (c->pending_destroy() || !c->class_info()) continue;
        if (const MethodInfo* m = c->class_info()->method(method)) {
            m->call(*c);
            return true;
        }
    }
    return false;
}

bool read_flag(const Ref<Object>& object, std::string_view class_name, std::string_view field) {
    Object* o = object.get();
    if (!usable(o)) return false;
    for (const auto& c : o->components()) {
        const ClassInfo* info = c->class_info();
        if (c->pending_destroy() || !info || info->name != class_name) continue;
        const FieldInfo* f = info->field(field);
        // The exact type must match before the cast below, which is unchecked. The first live
        // component of the class decides: a missing or non-bool field ends the search with false.
        if (!f || f->type != &field_type<bool>()) return false;
        return *static_cast<const bool*>(f->access(*c));
    }
    return false;
}

// Channels are scaled, not clamped: 51 becomes 0.2, 255 becomes 1, and 510 would become 2.
Color rgba255(int r, int g, int b, int a) {
    return {static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f,
            static_cast<float>(a) / 255.0f};
}

// The parameter is wider than int so that callers can do their sum in long long first; a sum
// already overflowed in int could not be rescued here.
int clamp_to_int(long long value) {
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

}  // namespace nk

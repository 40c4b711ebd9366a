#include "weapons/impacts.h"

#include "core/god.h"
#include "core/scene_calls.h"
#include "platform/graphics/sprite.h"
#include "platform/physics/body.h"
#include "weapons/play_rules.h"
#include "weapons/weapon_sets.h"

namespace nk {

void Stab::describe(Describer<Stab>& d) {
    d.field("Knife", &Stab::Knife).field("stab", &Stab::stab).field("stabgr", &Stab::stabgr);
}

void Stab::on_contact(const Contact& contact) {
    Object* knife = Knife.get();
    if (!usable(knife) || !contact.other) return;
    // A weapon held by a two-hit fruit has no body and cannot stick.
    if (!knife->get<Body>()) return;
    veloci = own_velocity_at_touch(contact);
    const float s = veloci.length();
    Object& other = *contact.other;
    const std::string& tag = other.tag;
    if (tag == "Tree" && s >= kWoodSpeed) {
        stick(*knife, other, stab);
        play_state(other, "Tree1");
        engine().destroy(this);
    } else if (tag == "Wood" && s >= kWoodSpeed) {
        stick(*knife, other, stab);
        engine().destroy(this);
    } else if (tag == "Ground" && s >= kGroundSpeed) {
        // A sun-god disc rolls on; it never sticks in the ground. One freed from a two-hit
        // fruit is tagged "Ex" but is still a disc.
        if (object().parent() && (object().parent()->tag == "SunGod" || knife->get<SunGodtype>())) return;
        stick(*knife, other, stabgr);
        engine().destroy(this);
    } else if (tag == "Bamboo" && s >= kWoodSpeed) {
        stick(*knife, other, stab);
        engine().destroy(this);
    }
}

void Stab::stick(Object& knife, Object& into, const Ref<Object>& effect) {
    // The effect keeps the template's own place: it is a sound, not a mark on the weapon.
    if (Object* e = effect.get(); usable(e)) engine().instantiate(*e);
    if (Body* b = knife.get<Body>()) engine().destroy(b);
    knife.set_parent(&into);
    if (Sprite* s = knife.get<Sprite>()) s->order = 5;
}

void Chop::describe(Describer<Chop>& d) {
    d.field("Knife", &Chop::Knife).field("god", &Chop::god).field("library", &Chop::library);
}

void Chop::on_trigger_enter(Object& other) {
    if (other.tag != "Fruit") return;
    GOD* g = god.get();
    if (!usable(g)) return;
    // A fruit that flies on through a second edge, or rolls into a weapon stuck in the
    // ground, is still one target: counting it again would win with fruit left standing.
    if (!first_fruit_count(other)) return;
    // The edge leaves the fruit whole, so fade it: the player sees it is done.
    if (Sprite* look = other.get<Sprite>()) look->color.a *= kCountedFruitAlpha;
    play_random(other, library);
    g->Goal();
}

void Stabilizer::on_trigger_enter(Object& other) {
    if (other.tag != "Gillotine") return;
    Body* blade = other.get<Body>();
    if (!blade) return;
    play_sound(object());
    blade->set_type(BodyType::Static);
}

void Destroy::on_trigger_enter(Object& other) {
    if (other.tag == "Katana" && !other.pending_destroy()) engine().destroy(&other);
}

void Spotter::describe(Describer<Spotter>& d) { d.field("god", &Spotter::god); }

void Spotter::update() {
    if (GOD* g = god.get(); g && g->knifecount <= 0) engine().destroy(&object());
}

}  // namespace nk

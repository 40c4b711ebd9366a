#pragma once

#include "core/god.h"
#include "core/throw.h"
#include "platform/engine.h"

#include <span>
#include <vector>

namespace nk {

// One row of the throw tuning: launch speed factor and spin factor of a weapon id.
struct WeaponTuning {
    int id;
    float boost;
    float configuration;
};

// What the three weapon kinds share: the look and throw tuning of the saved weapon id,
// picked when the weapon starts, and an impact sound at most every quarter second.
class WeaponKind : public Behaviour {
public:
    Ref<GOD> god;  // kept with the scene
    std::vector<Art> variations;  // the kind's looks in weapon-id order
    std::vector<Sound> library;  // impact sounds
    Ref<Pointer> pointer;  // the gesture of the same set

    void start() override;
    void on_contact(const Contact& contact) override;

    // The row of `id` in a kind's table, or null.
    static const WeaponTuning* row(std::span<const WeaponTuning> table, int id);

protected:
    virtual int first_id() const = 0;
    virtual std::span<const WeaponTuning> tuning() const = 0;
    // The kind's own reaction to its first sounding contact.
    virtual void struck() {}

    template <class T>
    static void describe_kind(Describer<T>& d) {
        d.field("god", &WeaponKind::god)
            .field("variations", &WeaponKind::variations)
            .field("library", &WeaponKind::library)
            .field("pointer", &WeaponKind::pointer);
    }

private:
    Sequence Active();

    bool once = true;  // the impact sound is armed
};

// Katanas, ids 1 to 3. The first contact also ends the motion trail.
class Katanatype final : public WeaponKind {
public:
    static void describe(Describer<Katanatype>& d) { describe_kind(d); }
    static const std::vector<WeaponTuning>& table();

protected:
    int first_id() const override { return 1; }
    std::span<const WeaponTuning> tuning() const override { return table(); }
    void struck() override;
};

// Shurikens, ids 4 to 7.
class Shurikentype final : public WeaponKind {
public:
    static void describe(Describer<Shurikentype>& d) { describe_kind(d); }
    static const std::vector<WeaponTuning>& table();

protected:
    int first_id() const override { return 4; }
    std::span<const WeaponTuning> tuning() const override { return table(); }
};

// Sun-god discs, ids 8 to 12.
class SunGodtype final : public WeaponKind {
public:
    static void describe(Describer<SunGodtype>& d) { describe_kind(d); }
    static const std::vector<WeaponTuning>& table();

protected:
    int first_id() const override { return 8; }
    std::span<const WeaponTuning> tuning() const override { return table(); }
};

// The icon of the weapons-left counter: the kind of the saved weapon id, in that id's own
// look, so the counter never shows a katana while shurikens are thrown.
class Weaponicon : public Behaviour {
public:
    Ref<Object> katana;  // one icon object per kind, each with a Sprite
    Ref<Object> shuriken;
    Ref<Object> sungod;
    std::vector<Art> variations;  // looks by weapon id, from id 1

    void start() override;
    static void describe(Describer<Weaponicon>& d);
};

}  // namespace nk

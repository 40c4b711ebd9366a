#pragma once

#include <span>

namespace nk {

class Settings;

// The weapon catalogue: three kinds, each a base tier and upgrade tiers owned through
// store keys (only their presence counts). A weapon id is a kind's base id raised by its
// tier, so the kinds' ids run on without a gap: katana 1-3, shuriken 4-7, sun-god disc
// 8-12. Named apart from the weapon sets' own WeaponKind behaviour, which shares the namespace.
enum class ArmoryKind { Katana, Shuriken, Sungod };

struct KindInfo {
    int base_id;  // weapon id of the base tier
    const char* unlock_key;  // key that owns the base tier; null: always owned
    std::span<const char* const> upgrades;  // upgrade keys in tier order; the last is the top tier
};

const KindInfo& kind_info(ArmoryKind kind);
// The kind a weapon id belongs to; ids below the first kind's count as it, ids past the
// last kind's top tier as the last kind.
ArmoryKind kind_of(int weapon_id);
// The weapon id of the kind's top tier.
int top_id(ArmoryKind kind);
// The kind a rim, button or mark serves from its three flags, katana first; false if none is set.
bool kind_from_flags(bool k, bool s, bool g, ArmoryKind& kind);

bool owns_kind(const Settings& settings, ArmoryKind kind);
// The weapon id of the highest owned tier: the base id raised by each present upgrade key
// in tier order, so a present higher key counts even when a lower one is missing.
int best_tier(const Settings& settings, ArmoryKind kind);
bool fully_upgraded(const Settings& settings, ArmoryKind kind);
// Key of upgrade tier `number` (1 for the first upgrade); null when the kind has no such tier.
const char* upgrade_key(ArmoryKind kind, int number);

}  // namespace nk

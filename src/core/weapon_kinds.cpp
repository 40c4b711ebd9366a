/*
 * Keeps the weapon catalogue in constant tables and answers questions about it by id, flags or
 * ownership. Ids are worked out from a kind's base id and its position in the upgrade list, and
 * ownership is read from Settings by asking whether a key is present. Nothing here writes to
 * Settings or keeps state between calls.
 */
#include "core/weapon_kinds.h"

#include "platform/settings.h"

#include <array>

namespace nk {

namespace {

constexpr std::array<const char*, 2> kKatanaUpgrades = {"k2", "k3"};
constexpr std::array<const char*, 3> kShurikenUpgrades = {"s2", "s3", "s4"};
constexpr std::array<const char*, 4> kSungodUpgrades = {"g2", "g3", "g4", "g5"};

// Each base id must be the previous base plus its upgrade count plus one: 1 + 2 + 1 = 4, then 4 +
// 3 + 1 = 8. Lengthening a list means moving the later bases, or kind_of and top_id disagree.
const KindInfo kKatana{1, nullptr, kKatanaUpgrades};
const KindInfo kShuriken{4, "s1", kShurikenUpgrades};
const KindInfo kSungod{8, "g1", kSungodUpgrades};

}  // namespace

const KindInfo& kind_info(ArmoryKind kind) {
    switch (kind) {
    case ArmoryKind::Katana: return kKatana;
    case ArmoryKind::Shuriken: return kShuriken;
    case ArmoryKind::Sungod: break;
    }
    return kSungod;
}

ArmoryKind kind_of(int weapon_id) {
    if (weapon_id < kShuriken.base_id) return ArmoryKind::Katana;
    if (weapon_id < kSungod.base_id) return ArmoryKind::Shuriken;
    return ArmoryKind::Sungod;
}

int top_id(ArmoryKind kind) {
    const KindInfo& info = kind_info(kind);
    return info.base_id + static_cast<int>(info.upgrades.size());
}

// When no flag is set, kind keeps the value the caller gave it.
bool kind_from_flags(bool k, bool s, bool g, ArmoryKind& kind) {
    if (k)
        kind = ArmoryKind::Katana;
    else if (s)
        kind = ArmoryKind::Shuriken;
    else if (g)
        kind = ArmoryKind::Sungod;
    else
        return false;
    return true;
}

bool owns_kind(const Settings& settings, ArmoryKind kind) {
    const char* key = kind_info(kind).unlock_key;
    return !key || settings.has(key);
}

// With only "s3" present, shuriken gives 4 + 1 + 1 = 6. The unlock key is not consulted, so a kind
// that is not owned still yields at least its base id; ask owns_kind first where that matters.
int best_tier(const Settings& settings, ArmoryKind kind) {
    const KindInfo& info = kind_info(kind);
    int id = info.base_id;
    for (std::size_t i = 0; i < info.upgrades.size(); ++i)
        if (settings.has(info.upgrades[i])) id = info.base_id + static_cast<int>(i) + 1;
    return id;
}

bool fully_upgraded(const Settings& settings, ArmoryKind kind) {
    for (const char* key : kind_info(kind).upgrades)
        if (!settings.has(key)) return false;
    return true;
}

// Numbers count from 1 while the array counts from 0: for the sun-god disc 4 gives "g5", and 0 or
// 5 gives null.
const char* upgrade_key(ArmoryKind kind, int number) {
    const auto& upgrades = kind_info(kind).upgrades;
    if (number < 1 || number > static_cast<int>(upgrades.size())) return nullptr;
    return upgrades[static_cast<std::size_t>(number - 1)];
}

}  // namespace nk

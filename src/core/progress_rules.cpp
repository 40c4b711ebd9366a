/*
 * Does the block arithmetic in 64 bits and clamps the result, so extreme saved levels cannot
 * overflow.
 */
#include "core/progress_rules.h"

#include "core/scene_calls.h"
#include "platform/settings.h"

namespace nk {

int block_after(int saved_level) { return clamp_to_int(static_cast<long long>(saved_level) + kBlockSize); }

int block_before(int saved_level) { return clamp_to_int(static_cast<long long>(saved_level) - kBlockSize); }

// Failing block 11 gives 6 as the block before, then 6 + 5 - 1 = 10. Block 1 gives -4, then 0.
int level_after_third_failure(int block_before_level) {
    return clamp_to_int(static_cast<long long>(block_before_level) + kBlockSize - 1);
}

// A negative balance counts as empty too.
bool give_first_level_gift(Settings& settings) {
    if (settings.get(keys::kPoints) > 0) return false;
    settings.set(keys::kPoints, kFirstLevelGift);
    return true;
}

}  // namespace nk

#pragma once

namespace nk {

class Settings;

// The keys of the settings store and the rules of progress through the levels. Every
// folder reads and writes the store through these names, so a saved game means the same
// thing everywhere.
namespace keys {
// The first level of the saved block: 0 before the introduction is skipped, and it can
// name no level at all (see load_level_or_start).
inline constexpr const char* kLevel = "level";
// The balance saved at the end of a block or in the shop.
inline constexpr const char* kPoints = "points";
// The chosen weapon: a kind's tier (see kind_of).
inline constexpr const char* kWeapon = "wepid";
// The store has been set up on the first run.
inline constexpr const char* kBegun = "begin";
// Level 50 has been won once: the episode screen shows its badge.
inline constexpr const char* kEpisodeDone = "episode1";
// The player has been sent to the store page and is not asked to rate again.
inline constexpr const char* kRated = "rateus";
}  // namespace keys

// The levels are the scenes 1 to kLastLevel, played in blocks of kBlockSize; the scene
// after the last level is the ending screen. A block gives three tries.
inline constexpr int kBlockSize = 5;
inline constexpr int kLastLevel = 50;
inline constexpr int kEndingScene = kLastLevel + 1;
inline constexpr int kTriesPerBlock = 3;
// A fresh game starts level 1 with this many points.
inline constexpr int kFirstLevelGift = 10;

constexpr bool is_level(int scene) { return scene >= 1 && scene <= kLastLevel; }
constexpr bool first_of_block(int level) { return level % kBlockSize == 1; }
constexpr bool last_of_block(int level) { return level % kBlockSize == 0; }
// 1 to 4 for the first to fourth level of a block, 0 for its last.
constexpr int place_in_block(int level) { return level % kBlockSize; }
// The scenes that ask the player to rate the game once won.
constexpr bool asks_for_rating(int level) { return level == 21 || level == 43; }

// The saved block level after a block is won, and after its third failed try (which
// goes back a block); both held inside the 32-bit range, as a doctored store may hold anything.
int block_after(int saved_level);
int block_before(int saved_level);
// The level a third failed try plays next: the last one of the block before it, which
// then leads straight on to the failed block again.
int level_after_third_failure(int block_before_level);

// Gives the first-level gift when the balance is empty; true when it did. Does not save.
bool give_first_level_gift(Settings& settings);

}  // namespace nk

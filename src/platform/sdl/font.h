#pragma once

#include <filesystem>

namespace nk {

// The system font the game writes with, found through fontconfig (no font ships with the
// desktop game; the browser's bundle carries its own copy). Empty when no usable font is known.
std::filesystem::path find_font(bool bold);

}  // namespace nk

#pragma once

#include <filesystem>

namespace nk {

// The system font the game writes with, found through fontconfig (no font ships with the
// game). Empty when fontconfig knows no usable font.
std::filesystem::path find_font(bool bold);

}  // namespace nk

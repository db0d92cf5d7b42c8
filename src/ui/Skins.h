#pragma once

#include <QString>

#include <array>

namespace norvex {

struct Skin {
    const char* file;    // style sheet in the program's resources
    const char* caption; // entry of the skin menu
};

inline constexpr int kSkinCount = 20;
const std::array<Skin, kSkinCount>& skinTable();

// Applies the skin of an index to the whole program; an index outside the table applies none.
// False when the sheet could not be loaded.
bool applySkin(int index);

} // namespace norvex

#pragma once
// The display flavours of Marc2MsoftAscii, one row each: its number, a name,
// what it shows, and the rules the display reads from it. A number that no
// row names shows as flavour kLatin1 does.

#include <cstdint>

#include "common/numbered_rows.h"

namespace display_flavours {

inline constexpr int32_t kLatin1 = 0;
inline constexpr int32_t kWindows1252 = 1;
inline constexpr int32_t kLatin1Bullets = 2;
inline constexpr int32_t kWindows1252Bullets = 9;

struct DisplayFlavour {
    int32_t Number;
    const char* Name;
    const char* Description;
    // UTF-8 text shows in Windows-1252; else as UTF-8 limited to
    // U+0000-U+00FF. Text of a record held in an 8-bit set shows in
    // Windows-1252 in every flavour.
    bool Windows1252;
    // What has no equivalent shows as the bullet (0x95, U+0095 in the UTF-8
    // form); else as nothing.
    bool Bullets;
    // A combining mark of UTF-8 text merges with the letter right before it.
    // The marks of 8-bit text merge in every flavour.
    bool MergesMarks;
};

inline constexpr DisplayFlavour kTable[] = {
    {kLatin1, "latin1", "UTF-8 text as UTF-8 of U+0000-U+00FF, what has no equivalent left out", false, false, true},
    {kWindows1252, "windows1252", "Windows-1252, what has no equivalent left out", true, false, true},
    {kLatin1Bullets, "latin1-bullets", "UTF-8 text as UTF-8 of U+0000-U+00FF, what has no equivalent as U+0095",
     false, true, true},
    {kWindows1252Bullets, "windows1252-bullets",
     "Windows-1252, what has no equivalent as 0x95; marks of UTF-8 text stay apart from their letters", true, true,
     false},
};

// The flavour that a number of no row shows as.
inline constexpr int32_t kUnknownShowsAs = kLatin1;

// The row of a flavour number: the row that names it, else the row of
// kUnknownShowsAs.
constexpr const DisplayFlavour& Of(int32_t sFlavor) { return numbered_rows::Of(kTable, sFlavor, kUnknownShowsAs); }

static_assert(numbered_rows::IsWellNumbered(kTable, kUnknownShowsAs), "each flavour has one row, kUnknownShowsAs too");

}  // namespace display_flavours

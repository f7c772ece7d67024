/*
 * Names the outline font's code points as constants and gathers them into one array, so that a
 * test can walk them and check that the shipped font has each glyph. The array is filled by hand:
 * a constant added above it must be added there too, or the font test passes it by.
 */
#pragma once
// Glyphs of the outline icon font ("tabler-icons") that controls draw, by code point.
#include <array>

namespace voma::outline_glyph {

inline constexpr char32_t kArrowDown = 0xEA1A;
inline constexpr char32_t kArrowRight = 0xEA1C;
inline constexpr char32_t kBackspace = 0xEA2D;
inline constexpr char32_t kReports = 0xEA5D;
inline constexpr char32_t kChevronDown = 0xEA5F;
inline constexpr char32_t kBack = 0xEA60;
inline constexpr char32_t kSuccess = 0xEA67;
inline constexpr char32_t kFailure = 0xEA6A;
inline constexpr char32_t kInfo = 0xEAC5;
inline constexpr char32_t kExpandRail = 0xEADA;
inline constexpr char32_t kPadlock = 0xEAE2;
inline constexpr char32_t kSettings = 0xEB20;
inline constexpr char32_t kMe = 0xEB4D;
inline constexpr char32_t kClose = 0xEB55;
inline constexpr char32_t kInbox = 0xEB6A;
inline constexpr char32_t kAccounts = 0xEB75;
inline constexpr char32_t kGrip = 0xEC01;
inline constexpr char32_t kSwap = 0xEDB0;
inline constexpr char32_t kBoard = 0xEDBA;
inline constexpr char32_t kActivity = 0xEF40;
inline constexpr char32_t kCollapseRail = 0xF007;

// The element type and the length are deduced from the list, so a new entry needs no count
// changed; the entries must all stay char32_t.
inline constexpr std::array kAll{kArrowDown, kArrowRight, kBackspace, kReports, kChevronDown, kBack,
                                 kSuccess,   kFailure,    kInfo,      kExpandRail, kPadlock,   kSettings,
                                 kMe,        kClose,      kInbox,     kAccounts, kGrip,        kSwap,
                                 kBoard,     kActivity,   kCollapseRail};

}  // namespace voma::outline_glyph

#pragma once
// Fixed patterns of the PDF417 symbology: the symbol characters of the three clusters and the
// start and stop patterns (a set bit is a bar, the first module is the highest bit).
#include <array>
#include <cstdint>

namespace vz::pdf417 {

constexpr int kCodewordCount = 929;
constexpr int kModulesPerCodeword = 17;

// [cluster / 3][codeword]: row r uses cluster (r mod 3) * 3.
extern const std::array<std::array<std::uint32_t, kCodewordCount>, 3> kClusterPatterns;

// 8 1 1 1 1 1 1 3 (17 modules) and 7 1 1 3 1 1 1 2 1 (18 modules).
constexpr std::uint32_t kStartPattern = 0x1fea8;
constexpr int kStartModules = 17;
constexpr std::uint32_t kStopPattern = 0x3fa29;
constexpr int kStopModules = 18;

} // namespace vz::pdf417

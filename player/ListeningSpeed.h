#pragma once

#include <algorithm>

// Listening speeds, in hundredths of the recording's own speed: slower for
// catching every word, faster for going over a lesson again, the pitch kept.
namespace ListeningSpeed {
constexpr int kSlowest = 50;
constexpr int kFastest = 150;
constexpr int kStep = 5;
constexpr int kNormal = 100;

// The allowed speed nearest to `percent`.
constexpr int snapped(int percent)
{
    const int clamped = std::clamp(percent, kSlowest, kFastest);
    return kSlowest + (clamped - kSlowest + kStep / 2) / kStep * kStep;
}
} // namespace ListeningSpeed

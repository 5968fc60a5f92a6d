#pragma once
// One control of the character generator's appearance page as the paperdoll describes it: which
// value it moves, its talk-table label, its range, whether it moves in whole steps, and the
// paperdoll's getter and setter for it. The screen makes one slider of each.

#include "resources/tlk/TlkString.h"

#include <cstdint>

namespace GUI
{
class GUIPaperdoll;

struct AppearanceSliderDescription
{
    using Getter = float (GUIPaperdoll::*)();
    using Setter = void (GUIPaperdoll::*)(float);

    // 0..49 the paperdoll's appearance value of that index, 50..57 the portrait framing.
    int32_t id = 0;
    TlkString name;
    Getter getter = nullptr;
    Setter setter = nullptr;
    bool integral = false;
    float minimum = 0.0f;
    float maximum = 0.0f;
};

// The portrait framing controls' ids: framing values 1 to 5, the tint and the pose value.
inline constexpr int32_t kFirstPortraitSlider = 50;
inline constexpr int32_t kPortraitTintSlider = 56;
inline constexpr int32_t kPortraitPoseSlider = 57;
}

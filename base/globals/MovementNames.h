#pragma once
// Names and animation ids read by the movement animation controller and the code around it.

#include "base/containers/YDDynArray.h"
#include "base/text/YDString.h"

#include <cstdint>

namespace Globals
{
inline constexpr char16_t MotionName[] = u"Motion";
inline constexpr char16_t TransitionName[] = u"Transition";
inline constexpr char16_t RunName[] = u"Run";
inline constexpr char16_t WalkName[] = u"Walk";
inline constexpr char16_t WalkBackwardName[] = u"WalkBackward";
inline constexpr char16_t WalkForwardName[] = u"WalkForward";
inline constexpr char16_t WalkF[] = u"walkf";
inline constexpr char16_t WalkFL[] = u"walkfl";
inline constexpr char16_t WalkFR[] = u"walkfr";
inline constexpr char16_t WalkB[] = u"walkb";
inline constexpr char16_t WalkBL[] = u"walkbl";
inline constexpr char16_t WalkBR[] = u"walkbr";
inline constexpr char16_t RunF[] = u"runf";
inline constexpr char16_t RunLeanL[] = u"runleanl";
inline constexpr char16_t RunLeanR[] = u"runleanr";

// "walkf", "walkb", "runf", "runleanl", "runleanr".
const YDBase::YDDynArray<YDBase::YDString>& GetShortMovementNames();
// "walkf", "walkfl", "walkfr", "walkb", "walkbl", "walkbr", "runf".
const YDBase::YDDynArray<YDBase::YDString>& GetLongMovementNames();

// The two lists of animation event ids the controller tests an event against.
inline constexpr int32_t FirstMovementAnimationIds[] = {70, 71, 72, 66, 65};
inline constexpr int32_t SecondMovementAnimationIds[] = {56, 79, 78, 57, 52, 55, 54, 53};

bool IsFirstMovementAnimationId(int32_t id);
bool IsSecondMovementAnimationId(int32_t id);
}

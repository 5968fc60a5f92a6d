// Reads an animation bank's root-motion data (".gad") from the bytes as a bank's motion map does:
// the data test that decides whether the record is kept, its length, the root translation at the
// start and the end, the root rotation at the end, and the samples that a model following the
// motion takes along the way.
#include "animation/AnimationResourceData.h"
#include "animation/RootMotion.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Animation::AnimationBytes bytes(data, size);
    const bool kept = Animation::IsAnimationData(bytes);
    const int32_t length = Animation::GetLengthMs(bytes);
    Math::Vector3f start(0.0f, 0.0f, 0.0f);
    Math::Vector3f end(0.0f, 0.0f, 0.0f);
    const bool moves = Animation::GetRootTranslation(bytes, 0, start);
    // Bytes the map refuses answer as no animation at all.
    if (!kept && (length != 0 || moves || Animation::HasRootMotion(bytes) || Animation::HasRootRotation(bytes)))
        std::abort();
    // The track is there or not, whatever the time asked.
    if (Animation::GetRootTranslation(bytes, length, end) != moves)
        std::abort();
    Math::Quaternion turn;
    const bool turns = Animation::GetRootRotation(bytes, length, turn);
    const int64_t past = static_cast<int64_t>(length) + 1000;
    for (const int64_t at : {int64_t{-1}, int64_t{0}, int64_t{length} / 2, int64_t{length}, past})
    {
        const auto ms = static_cast<int32_t>(std::clamp<int64_t>(at, INT32_MIN, INT32_MAX));
        Math::Vector3f sample(0.0f, 0.0f, 0.0f);
        Math::Quaternion rotation;
        if (Animation::GetRootTranslation(bytes, ms, sample) != moves ||
            Animation::GetRootRotation(bytes, ms, rotation) != turns)
            std::abort();
        Math::Vector3f facing;
        Animation::GetRootFacing(bytes, ms, Math::Quaternion(), 0.5f, facing);
    }
    return 0;
}

// Reads an animation resource from the bytes, binds a channel of every kind to its tracks and
// samples them at a few positions, fires its events over looping and one-way steps, and reads its
// root motion. The first byte splits the input: that many bytes (at most the rest) make the
// companion event table, the others the animation.
#include "animation/AnimationManager.h"
#include "animation/ModelAnimation.h"
#include "animation/RootMotion.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t split = std::min<size_t>(data[0] * 16u, size - 1);
    const std::span<const uint8_t> events(data + 1, split);
    const std::span<const uint8_t> bytes(data + 1 + split, size - 1 - split);
    Animation::ModelAnimation animation(bytes, events);

    std::vector<GraphicsStructures::ParameterBinding> channels;
    for (uint32_t i = 0; i < animation.GetNodeCount() && i < 64; ++i)
        for (int32_t kind = 0; kind < 4; ++kind)
        {
            GraphicsStructures::ParameterBinding channel;
            channel.name = animation.GetNode(i)->GetName().c_str();
            channel.kind = kind;
            channels.push_back(channel);
        }
    std::vector<GraphicsStructures::TrackSlot> slots(channels.size());
    animation.BindChannels(channels, slots.data());
    for (size_t i = 0; i < slots.size(); ++i)
    {
        if (!slots[i].track)
            continue;
        for (const uint16_t position : {0, 700, 40000, 65535, 3})
        {
            float out[4] = {};
            slots[i].track->Sample({position, 0}, slots[i].state, nullptr, channels[i].kind, out);
        }
    }

    const double length = animation.GetLength();
    int32_t cursor = animation.FindEventCursor(0.1);
    for (const bool looping : {true, false})
    {
        cursor = animation.FireEvents(1, u"fuzz", 0.1, 3.7 * length + 0.3, 0.2, 0.5, cursor, looping, true);
        cursor = animation.FireEvents(1, u"fuzz", 0.1, -0.5, 1.5 * length, 0.25, cursor, looping, true);
        if (cursor < -1 || cursor > static_cast<int32_t>(animation.GetEventCount()))
            std::abort();
    }
    Animation::GetAnimationManager().ClearEvents(1);
    Animation::GetAnimationManager().ClearEvents(2);

    Math::Vector3f v;
    Math::Quaternion q;
    const int32_t ms = Animation::GetLengthMs(bytes);
    Animation::GetRootTranslation(bytes, ms / 2, v);
    Animation::GetRootRotation(bytes, ms, q);
    Animation::GetRootFacing(bytes, ms / 3, Math::Quaternion(), 0.5f, v);
    Animation::HasRootRotation(bytes);
    return 0;
}

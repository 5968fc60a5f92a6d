// Reads an animation tree from GFF bytes and, when it is taken, plays every node of an instance:
// weights set and faded in all three ways, positions and speeds from the bytes, time and weight
// steps with events, the node queries and the state dump.
#include "animation/AnimationManager.h"
#include "animation/AnimationTree.h"
#include "base/threads/DeferredReleaseQueue.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
// Takes the four bytes at a wrapped offset as a float, so any counter value gives a read inside
// the input. With size 6 the offsets run 0, 1, 2, 0 and so on, the last ending on the final byte.
// The bits are not filtered, so NaN, infinities and huge values come through.
float FuzzTreeFloat(const uint8_t* data, size_t size, size_t at)
{
    float value = 0.0f;
    // Below four bytes the result stays 0; the test also keeps `size - 3` from being zero or
    // wrapping round.
    if (size >= 4)
        std::memcpy(&value, data + (at % (size - 3)), 4);
    return value;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Animation::AnimationManager::TreePointer blueprint(
        Animation::AnimationTree::Create(std::vector<uint8_t>(data, data + size), u"fuzz.anb"));
    // A refused input leaves the pointer null and goes straight to the cleanup below.
    if (Animation::AnimationTree* tree = blueprint.Get())
    {
        std::unique_ptr<Animation::ModelAnimationTree> instance = tree->CreateInstance();
        std::vector<YDBase::YDString> names;
        instance->GetNodeNames(names);
        if (names.size() != tree->GetNodeCount())
            std::abort();
        // Eight floats are drawn per node, each one byte further on, so the second node starts at
        // offset 8 before wrapping.
        size_t at = 0;
        for (const YDBase::YDString& name : names)
        {
            const char16_t* node = name.c_str();
            instance->PlayNode(node, FuzzTreeFloat(data, size, at++), FuzzTreeFloat(data, size, at++));
            instance->SetNodeWeight(node, 1.0f, FuzzTreeFloat(data, size, at++));
            instance->SetNodeMarker(node, 0.25f);
            instance->AdvanceTime(FuzzTreeFloat(data, size, at++), true);
            instance->FadeNodeWeightSmooth(node, 0.0f, 3.0f);
            instance->SetNodePosition(node, FuzzTreeFloat(data, size, at++), true);
            instance->AdvanceTime(0.05, true);
            const Animation::WeightCurve curve{0, 0, FuzzTreeFloat(data, size, at++), 1, FuzzTreeFloat(data, size, at++),
                                               0, FuzzTreeFloat(data, size, at++), 1};
            instance->FadeNodeWeightCurve(node, curve, true);
            instance->UpdateWeights();
            instance->GetNodePosition(node);
            instance->GetNodeLength(node);
            bool flag = false;
            instance->IsNodeLooping(node, flag);
            instance->StopNode(node);
        }
        // Steps time backwards once every node has been told to stop.
        instance->AdvanceTime(-0.3, true);
        std::vector<YDBase::YDString> dump;
        instance->DumpState(dump);
    }
    // The instance is already gone with its block; the blueprint must be let go before the flush
    // for its release to be included. The queue and manager outlive this call, so they are emptied
    // for the next input.
    blueprint.Reset();
    Multithreading::DeferredReleaseQueue::Instance().Flush(true);
    Animation::GetAnimationManager().ClearEvents(1);
    Animation::GetAnimationManager().ClearEvents(2);
    Animation::GetAnimationManager().PurgeCaches();
    return 0;
}

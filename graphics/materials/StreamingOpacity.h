#pragma once
// The fade of a chunk tile's level of detail on one material instance of its model: while the
// opacity is not 1 the area streaming holds the instance's opacity override, blending the instance
// over what is behind it; back at 1 it lets the override go. The renderable object runs it on each
// mesh node that has a material and keeps the node's streaming flag as the answer says.
//
// Update thread only, like the streaming that calls it.

#include <cstdint>

namespace Graphics
{
class MaterialObjectInstance;

enum class StreamingOpacityResult : uint8_t
{
    // Somebody else holds the override: the node is left alone.
    Skipped,
    // The opacity is the streaming's: the node gets its streaming flag.
    Faded,
    // Fully opaque again: the node loses its streaming flag.
    Opaque,
};

// The node flag that marks a node faded by the streaming.
constexpr uint32_t StreamingFadeNodeFlag = 0x20;
// How close to 1 counts as fully opaque.
constexpr float StreamingOpaqueTolerance = 0.001f;

// `biased` pulls the fading model's depth a little towards the camera, so that the level fading
// out does not fight the one fading in.
StreamingOpacityResult ApplyStreamingOpacity(MaterialObjectInstance& instance, float opacity, bool biased);
}

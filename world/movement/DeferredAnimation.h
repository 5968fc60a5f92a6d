#pragma once
// DeferredAnimation: an animation that an object queues instead of playing at once, because the
// animation table flags it (flag 2) as one that must wait for the model to be ready for it.

#include <cstdint>

struct DeferredAnimation
{
    uint32_t animation = 0;
    // Set by the caller: -1 or 0.
    int32_t mode = 0;
    float speed = 1.0f;
    int32_t value = 0;
    void* data = nullptr;
    uint32_t last = 0;
};

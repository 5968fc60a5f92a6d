#pragma once
// The renderer's table of the render targets it has bound: up to five slots under its own lock,
// from which a target being destroyed is removed first (D3DRenderTarget's destructor asks the
// graphics front end, which keeps the table).

#include "base/threads/Mutex.h"

#include <array>
#include <cstdint>

namespace Graphics
{
class RenderTarget;

class BoundRenderTargets
{
public:
    static constexpr uint32_t kSlots = 5;

    // False for a slot past the table.
    bool Set(uint32_t slot, RenderTarget* target);
    RenderTarget* Get(uint32_t slot);
    // Clears every slot that holds the target.
    void Remove(RenderTarget* target);
    // Puts the target in the slot unless it is there already or is marked bound
    // elsewhere (IsBound); the target it replaces is told that it is unbound. True when the slot changed.
    bool Exchange(uint32_t slot, RenderTarget* target);
    // Empties every slot; with `release` each target held is told that it is unbound.
    void Clear(bool release);

private:
    Multithreading::Mutex m_lock;
    std::array<RenderTarget*, kSlots> m_targets{};
};
}

#pragma once
// Renderer::IPartitionUmbraCommander: what the occlusion library reports while a shadow map's
// culling camera, placed at the light, resolves the shadow cell. Each visible caster takes the
// map's bit in its shadow mask (stamped with the shadow frame counter, so masks need no clearing
// between frames) and grows the map's caster box; a caster the scene camera did not see is marked
// caster-only and joins the map's caster list.

#include "platform/umbra/Commander.h"

#include <cstdint>

namespace Graphics
{
class IBaseObject;
class IRenderableNode;
}

namespace Renderer
{
struct ShadowMap;

class IPartitionUmbraCommander final : public Umbra::Commander
{
public:
    void command(Command code) override;

    void SetMap(ShadowMap* map, uint32_t mask, uint32_t frame)
    {
        m_map = map;
        m_mask = mask;
        m_frame = frame;
    }
    ShadowMap* GetMap() const { return m_map; }

    // Taken apart for the tests: one node, or an object's nodes as a whole.
    void HandleNode(Graphics::IRenderableNode& node);
    void HandleObject(Graphics::IBaseObject& object);

private:
    // False (mask 0) for a hidden node or one that casts no shadow.
    bool TakeNode(Graphics::IRenderableNode& node);

    ShadowMap* m_map = nullptr;
    uint32_t m_mask = 0;
    uint32_t m_frame = 0;
};
}

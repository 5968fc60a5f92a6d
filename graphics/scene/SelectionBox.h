#pragma once
// GraphicsStructures::SelectionBox: the world view's drag-selection rectangle. It is one of the
// front end's game render operations from its construction to its destruction, run every frame;
// the explore modes show it while the player drags and hide it on release.
//
// The rectangle is five pre-transformed vertices (x and y from -1 to 1) of a closed line strip,
// kept in main memory and copied to its vertex stream each frame it is drawn, with the
// "ScreenSpace" material. Without that material, a driver or a stream the box never draws and the
// game is otherwise unaffected. Update thread only.

#include "base/app/services/IGameRenderOperation.h"

#include <cstdint>
#include <memory>

namespace Graphics
{
class Batch;
class MaterialObjectInstance;
class VertexRenderStream;
}

namespace GraphicsStructures
{
class SelectionBox final : public IGameRenderOperation
{
public:
    struct Vertex
    {
        float x, y, z, w;
        // 0xAARRGGBB: blue, green, red, alpha in memory.
        uint32_t colour;
    };
    static constexpr uint32_t kVertexCount = 5;

    // Registers with the graphics front end and makes its device resources when it can.
    SelectionBox(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha);
    ~SelectionBox() override;
    SelectionBox(const SelectionBox&) = delete;
    SelectionBox& operator=(const SelectionBox&) = delete;

    // The material instance, the stream and the batch, when there is no batch yet; true when a
    // batch was made.
    bool CreateDeviceResources();
    // The rectangle between two window pixels; ignored while the render size is 0 (minimised or
    // without a window), which would leave it nowhere.
    void SetCorners(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    void SetVisible(bool visible) { m_visible = visible; }
    bool IsVisible() const { return m_visible; }
    // The rectangle at (x, y) of that size, shown; and hidden.
    void Show(int32_t x, int32_t y, int32_t width, int32_t height);
    void Hide() { m_visible = false; }
    bool IsShown() const { return m_visible; }

    const Vertex* GetVertices() const { return m_vertices; }
    uint32_t GetColour() const { return m_vertices[0].colour; }
    bool HasDeviceResources() const { return m_batch != nullptr; }

    void Render() override;
    void OnResourcesLost() override {}

private:
    Vertex m_vertices[kVertexCount];
    std::unique_ptr<Graphics::MaterialObjectInstance> m_materialInstance;
    Graphics::Batch* m_batch = nullptr;
    Graphics::VertexRenderStream* m_vertexStream = nullptr;
    bool m_visible = false;
    // A box made before the device tries once more at its first frame.
    bool m_retried = false;
};
}

#pragma once
// Renderer::RenderContext: the state of the draw in progress, one instance per process
// (GetRenderContext), handed to the nodes that draw and to the engine values that shaders ask for.
// The renderer fills the projection, the view and the ambient bias, the submission queue the node
// fields before each draw, and the material passes read it. Used by the thread that submits the
// frame only.

#include "base/math/Matrix4x4f.h"
#include "base/math/Vector3f.h"
#include "base/math/Vector4f.h"

#include <cstdint>

namespace GraphicsStructures
{
class ObjectNode;
}
namespace Graphics
{
class IRenderableNode;
}

namespace Renderer
{
class RenderContext
{
public:
    RenderContext();

    // Clears the cached camera position.
    void SetViewMatrix(const Math::Matrix4x4f& view);
    const Math::Matrix4x4f& GetViewMatrix() const { return m_viewMatrix; }
    // The camera's world position from the view matrix (the negated translation turned by the
    // transposed rotation), computed once per view.
    const Math::Vector3f& GetCameraPosition();
    float GetCameraScalar() const { return m_cameraScalar; }
    void SetCameraScalar(float value) { m_cameraScalar = value; }
    void* GetUserValue() const { return m_userValue; }
    void SetUserValue(void* value) { m_userValue = value; }

    Math::Matrix4x4f projection;
    // The world transform of the object the current node belongs to.
    Math::Matrix4x4f objectTransform;
    // The current node's own world matrix.
    Math::Matrix4x4f worldTransform;
    Math::Vector4f ambientBias{0.0f, 0.0f, 0.0f, 0.0f};
    Math::Vector4f externalColour{1.0f, 1.0f, 1.0f, 1.0f};
    float flipbookCoordinate = 0.0f;
    GraphicsStructures::ObjectNode* currentNode = nullptr;
    Graphics::IRenderableNode* currentRenderableNode = nullptr;
    void* currentTree = nullptr;

private:
    Math::Matrix4x4f m_viewMatrix;
    Math::Vector3f m_cameraPosition{0.0f, 0.0f, 0.0f};
    float m_cameraScalar = 1.0f;
    uint32_t m_cameraPositionValid = 0;
    void* m_userValue = nullptr;
};

RenderContext& GetRenderContext();
// The number of the frame being drawn: the front end's count of rendered frames, the same for
// every draw of one frame; 0 without a front end. Per-frame caches of the draw stamp it.
uint32_t GetRendererFrameNumber();
}

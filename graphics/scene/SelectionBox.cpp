/*
 * Draws a one-colour rectangle outline from five vertices kept in main memory. The constructor
 * registers the object as a render operation and tries to build its material, stream and batch; if
 * that fails, Render makes a single further attempt. Moving or showing the box touches no device
 * object, because Render copies the vertices into the stream just before it draws.
 */
#include "graphics/scene/SelectionBox.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/IGraphicsInternal.h"
#include "base/log/Log.h"
#include "graphics/driver/Batch.h"
#include "graphics/driver/GraphicsDriver.h"
#include "graphics/driver/RenderStream.h"
#include "graphics/driver/VertexInput.h"
#include "graphics/materials/MaterialManager.h"
#include "graphics/materials/MaterialObjectInstance.h"
#include "graphics/renderer/RenderContext.h"

#include <cstring>

namespace GraphicsStructures
{
namespace
{
// FLOAT4 POSITION, then D3DCOLOR COLOR.
const Graphics::VertexElement kSelectionBoxDeclaration[3] = {
    {0, 0, 3, 0, 0, 0}, {0, 16, 4, 10, 0, 0}, {Graphics::kVertexElementEnd, 0, -1, -1, 0, 0}};
constexpr uint32_t kSelectionBoxDynamicUsage = 3;
constexpr uint32_t kSelectionBoxLineStrip = 4;
constexpr uint32_t kSelectionBoxWriteLock = 1;
}

// Four floats fill bytes 0 to 15 and the colour starts at byte 16, as the declaration above says;
// a change to Vertex must change both.
static_assert(sizeof(SelectionBox::Vertex) == 20, "the stream holds 20-byte vertices");

SelectionBox::SelectionBox(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha)
{
    // The casts come before the shifts because a uint8_t promotes to int, where an alpha of 128 or
    // more would reach the sign bit. Red 255, green 128, blue 0, alpha 255 gives 0xFFFF8000.
    const uint32_t colour = static_cast<uint32_t>(alpha) << 24 | static_cast<uint32_t>(red) << 16 |
                            static_cast<uint32_t>(green) << 8 | blue;
    for (Vertex& vertex : m_vertices)
        vertex = Vertex{0.0f, 0.0f, 1.0f, 1.0f, colour};
    // Run every frame: a hidden box draws nothing.
    SetPending(true);
    Ydrin::GetGraphics().AddGameRenderOperation(this);
    CreateDeviceResources();
}

SelectionBox::~SelectionBox()
{
    Ydrin::IGraphicsInternal& graphics = Ydrin::GetGraphics();
    // Unregistering comes first, so the front end no longer holds the box while its batch and
    // stream go.
    graphics.RemoveGameRenderOperation(this);
    if (Graphics::GraphicsDriver* driver = graphics.GetSubmissionDriver())
    {
        if (m_batch)
            driver->DestroyBatch(m_batch);
        if (m_vertexStream)
            driver->DestroyStream(m_vertexStream);
    }
    m_batch = nullptr;
    m_vertexStream = nullptr;
}

bool SelectionBox::CreateDeviceResources()
{
    // False here means that nothing new was made, not that the box cannot draw.
    if (m_batch)
        return false;
    // The driver first: a material made before the device has no shaders to draw with.
    Graphics::GraphicsDriver* driver = Ydrin::GetGraphics().GetDriverForCurrentThread();
    if (!driver)
        return false;
    // Each piece is stored as soon as it exists, so a call after a partial failure resumes at the
    // missing one.
    if (!m_materialInstance)
        m_materialInstance.reset(Graphics::MaterialObjectManager::GetInstance().CreateInstance(u"ScreenSpace"));
    if (!m_materialInstance)
        return false;
    if (!m_vertexStream)
        m_vertexStream = driver->CreateVertexStream(m_vertices, sizeof m_vertices, kSelectionBoxDynamicUsage, 1,
                                                    false, false);
    if (!m_vertexStream)
        return false;
    const Graphics::StreamEntry streams[2] = {{m_vertexStream, 0, 0, sizeof(Vertex)}, {nullptr, 0, 0, 0}};
    m_batch = driver->CreateBatch(streams, kVertexCount, kSelectionBoxLineStrip, 0, kSelectionBoxDeclaration, 0);
    if (m_batch)
        QM_LOG(Graphics, u"The selection box can draw");
    return m_batch != nullptr;
}

void SelectionBox::SetCorners(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    const Ydrin::IGraphicsInternal& graphics = Ydrin::GetGraphics();
    const double width = graphics.GetRenderWidth();
    const double height = graphics.GetRenderHeight();
    if (width <= 0.0 || height <= 0.0)
        return;
    // Pixels map to -1..1, with y negated because pixel rows count downwards. At 1920 by 1080,
    // pixel (480, 270) becomes (-0.5, 0.5).
    const float left = static_cast<float>(2.0 * x0 / width - 1.0);
    const float top = static_cast<float>(-(2.0 * y0 / height - 1.0));
    const float right = static_cast<float>(2.0 * x1 / width - 1.0);
    const float bottom = static_cast<float>(-(2.0 * y1 / height - 1.0));
    m_vertices[0].x = left;
    m_vertices[0].y = top;
    m_vertices[1].x = right;
    m_vertices[1].y = top;
    m_vertices[2].x = right;
    m_vertices[2].y = bottom;
    m_vertices[3].x = left;
    m_vertices[3].y = bottom;
    // Four edges need five points in a line strip, so the last repeats the first.
    m_vertices[4] = m_vertices[0];
}

void SelectionBox::Show(int32_t x, int32_t y, int32_t width, int32_t height)
{
    SetCorners(x, y, x + width, y + height);
    m_visible = true;
}

void SelectionBox::Render()
{
    // The front end clears nothing of ours: the box stays an operation of every frame.
    SetPending(true);
    // The flag is set before the attempt, so a failure is not repeated every frame.
    if (!m_batch && !m_retried)
    {
        m_retried = true;
        CreateDeviceResources();
    }
    if (!m_visible || !m_batch)
        return;
    Graphics::GraphicsDriver* driver = Ydrin::GetGraphics().GetDriverForCurrentThread();
    if (!driver)
        return;
    void* data = driver->LockStream(m_vertexStream, 0, 0, kSelectionBoxWriteLock);
    if (!data)
        return;
    std::memcpy(data, m_vertices, sizeof m_vertices);
    driver->UnlockStream(m_vertexStream);
    // The material instance is set here, since a batch is made only after it.
    m_materialInstance->Render(m_batch, Renderer::GetRenderContext(), 1);
}
}

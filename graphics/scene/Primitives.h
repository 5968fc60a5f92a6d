#pragma once
// Coloured run-time geometry for debug and tool drawing, built as ordinary models: a box over the
// shared unit cube, a line strip through points, a filled polygon with its outline, and two
// position-only draw batches (a unit sphere and a unit box) that the graphics-structures manager
// hands out. Objects are made from their blueprints like any model object and draw through mesh
// nodes with the "Primitive" family of materials.
//
// The primitive set is one per process and takes no lock: the graphics front end sets it up and
// releases it, and every builder runs on the thread that drives the front end.

#include "base/math/Vector4f.h"
#include "base/text/YDString.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Graphics
{
class Batch;
class GraphicsDriver;
}

namespace GraphicsStructures
{
class Object;
class ObjectBlueprint;

// Engine primitive types of a chunk.
enum PrimitiveType : int32_t
{
    kPrimitiveTriangleList = 0,
    kPrimitiveTriangleStrip = 1,
    kPrimitiveTriangleFan = 2,
    kPrimitiveLineList = 3,
    kPrimitiveLineStrip = 4,
    kPrimitivePointList = 5,
};

// The most vertices 16-bit indices can reach.
inline constexpr uint32_t kMaxPrimitiveVertices = 65535;

// The primitives the indices make; 0 for too few indices (a strip of 0 or 1 point draws nothing).
uint32_t GetPrimitiveCount(int32_t type, uint32_t indexCount);
// 0xAARRGGBB of a colour whose channels are clamped to 0..1 first.
uint32_t PackPrimitiveColour(const Math::Vector4f& colour);
// "Primitive", with "_W" for wireframe and "D" without depth ("Primitive_D", "Primitive_WD").
YDBase::YDString GetPrimitiveMaterialName(bool wireframe, bool depth);

// Set-up with the driver every primitive is made on, and the release at shutdown: the two batch
// streams go back through the driver given.
void InitialisePrimitives(Graphics::GraphicsDriver* driver);
void ReleasePrimitives(Graphics::GraphicsDriver* releaseDriver);
bool ArePrimitivesInitialised();

// The colour and the material of objects built afterwards; the mode also changes the unit cube.
void SetPrimitiveColour(const Math::Vector4f& colour);
void SetPrimitiveMode(bool wireframe, bool depth);
const Math::Vector4f& GetPrimitiveColour();

// The current material on every node, and the renderable flags the mode and colour ask for
// (0x80 without depth, 0x40 when translucent); flags are only added.
void ApplyPrimitiveMaterial(Object& object);

// One mesh of one chunk under one mesh node: positions three floats each, colours packed, 16-bit
// indices (or none). Empty without a driver or for more vertices than 16-bit indices reach.
std::shared_ptr<ObjectBlueprint> BuildPrimitiveBlueprint(int32_t type, const float* positions, const uint32_t* colours,
                                                         uint32_t vertexCount, const uint16_t* indices,
                                                         uint32_t indexCount);
std::shared_ptr<ObjectBlueprint> BuildWhitePrimitiveBlueprint(int32_t type, const float* positions,
                                                              uint32_t vertexCount, const uint16_t* indices,
                                                              uint32_t indexCount);
// The unit cube from (0, 0, 0) to (1, 1, 1).
std::shared_ptr<ObjectBlueprint> BuildCubeBlueprint();
// Triangles in the fill colour under the outline as a closed line strip in the line colour; the
// outline is the root node and the fill its only child.
std::shared_ptr<ObjectBlueprint> BuildFilledPolygonBlueprint(const Math::Vector4f* outline, uint32_t outlineCount,
                                                             const Math::Vector4f* triangles, uint32_t trianglePoints,
                                                             const Math::Vector4f& fillColour,
                                                             const Math::Vector4f& lineColour);

// Objects: the caller owns them; null when none could be made.
Object* CreateBox(const Math::Vector4f& minimum, const Math::Vector4f& maximum);
Object* CreateLineStripPrimitive(const std::vector<float>& points);
Object* CreateFilledPolygonPrimitive(const Math::Vector4f* outline, uint32_t outlineCount,
                                     const Math::Vector4f* triangles, uint32_t trianglePoints,
                                     const Math::Vector4f& fillColour, const Math::Vector4f& lineColour);

// A sphere of segments around and (segments / 2, made odd) rings: positions and triangle-list
// indices. Empty for fewer than 3 segments or more vertices than 16-bit indices reach.
struct SphereGeometry
{
    std::vector<Math::Vector4f> positions;
    std::vector<uint16_t> indices;
};
SphereGeometry MakeSphereGeometry(const Math::Vector4f& centre, float radius, int32_t segments);

// Position-only triangle-list batches, the caller's to release; the streams under them stay with
// the primitive set, each call releasing the last call's.
Graphics::Batch* CreateSphereBatch(const Math::Vector4f& centre, float radius, int32_t segments);
Graphics::Batch* CreateBoxBatch(const Math::Vector4f& minimum, const Math::Vector4f& maximum);
}

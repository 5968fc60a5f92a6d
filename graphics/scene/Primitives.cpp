/*
 * Builds simple coloured shapes in two forms: scene objects (boxes, line strips, filled polygons)
 * and bare indexed batches (spheres, boxes). For an object, points are interleaved with packed
 * colours, put in driver streams, described by mesh chunks and hung on blueprint nodes; the object
 * made from that blueprint then gets its colour parameter and material. Batches skip the blueprint
 * and use position-only vertices, whose streams stay in the shared state. That state also holds
 * the driver, the cube blueprint, the current colour and the drawing mode. InitialisePrimitives
 * has to run first, because the builders return null while no driver is set; ReleasePrimitives
 * drops the cube and the kept streams.
 */
#include "graphics/scene/Primitives.h"

#include "base/math/VectorUA4f.h"
#include "graphics/driver/Batch.h"
#include "graphics/driver/GraphicsDriver.h"
#include "graphics/driver/RenderStream.h"
#include "graphics/driver/VertexInput.h"
#include "graphics/materials/MaterialManager.h"
#include "graphics/materials/MaterialObjectInstance.h"
#include "graphics/scene/IRenderableNode.h"
#include "graphics/scene/Mesh.h"
#include "graphics/scene/Object.h"
#include "graphics/scene/ObjectBlueprint.h"
#include "graphics/scene/ObjectNode.h"
#include "graphics/scene/ObjectNodeMeshBlueprint.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace GraphicsStructures
{
namespace
{
// D3DDECLTYPE and D3DDECLUSAGE numbers of the two layouts.
constexpr int32_t kPrimitiveFloat3 = 2;
constexpr int32_t kPrimitiveColourType = 4;
constexpr int32_t kPrimitiveUsagePosition = 0;
constexpr int32_t kPrimitiveUsageColour = 10;
// Three floats of position (12 bytes) and one packed colour (4 bytes); it has to agree with the
// offsets in kPrimitiveDeclaration and with InterleavePrimitiveVertices.
constexpr uint32_t kPrimitiveVertexSize = 16;
constexpr uint32_t kPositionVertexSize = 12;
constexpr uint32_t kPrimitiveStaticUsage = 2;
constexpr uint32_t kRenderFlagNoDepth = 0x80;
constexpr uint32_t kRenderFlagTranslucent = 0x40;
constexpr uint32_t kPrimitiveWhite = 0xFFFFFFFFu;

// The colour starts at byte 12, right after the three position floats. MakePrimitiveChunk copies
// exactly three entries, end marker included, so a new element means changing the counts there
// too.
const Graphics::VertexElement kPrimitiveDeclaration[3] = {
    {0, 0, kPrimitiveFloat3, kPrimitiveUsagePosition, 0, 0},
    {0, 12, kPrimitiveColourType, kPrimitiveUsageColour, 0, 0},
    {Graphics::kVertexElementEnd, 0, -1, -1, 0, 0}};
// Position-only layout for the batches, 12 bytes a vertex; colour is not part of these vertices.
const Graphics::VertexElement kPositionDeclaration[2] = {{0, 0, kPrimitiveFloat3, kPrimitiveUsagePosition, 0, 0},
                                                         {Graphics::kVertexElementEnd, 0, -1, -1, 0, 0}};

// The cube's corners in the order its triangles name them.
constexpr float kCubeCorners[8][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1},
                                      {1, 1, 0}, {0, 1, 1}, {1, 0, 1}, {1, 1, 1}};
// Two triangles for each of the six faces, six indices a face. The first six, 0 2 5 and 0 5 3, use
// corners 0, 2, 5 and 3, which all have x = 0. Reordering kCubeCorners breaks this table, which
// both the cube blueprint and CreateBoxBatch use.
constexpr uint16_t kCubeIndices[36] = {0, 2, 5, 0, 5, 3, 1, 7, 4, 1, 6, 7, 0, 6, 1, 0, 3, 6,
                                       2, 4, 7, 2, 7, 5, 0, 1, 4, 0, 4, 2, 3, 7, 6, 3, 5, 7};

// Settings and resources shared by all the functions here. The mode and colour are read when a
// shape is built, so a change affects later shapes and not the parameters already given to earlier
// ones.
struct PrimitiveState
{
    // Null means not initialised: builders and batch makers then return null. It is used but not
    // deleted here.
    Graphics::GraphicsDriver* driver = nullptr;
    // One unit cube from 0 to 1 on each axis, from which CreateBox makes its boxes by scaling and
    // moving the root node.
    std::shared_ptr<ObjectBlueprint> cube;
    Math::Vector4f colour{0.0f, 0.0f, 0.0f, 1.0f};
    bool wireframe = false;
    bool depth = true;
    // Under the last batch of each kind.
    Graphics::VertexRenderStream* sphereVertices = nullptr;
    Graphics::IndexRenderStream* sphereIndices = nullptr;
    Graphics::VertexRenderStream* boxVertices = nullptr;
    Graphics::IndexRenderStream* boxIndices = nullptr;
};

// The state is constructed on the first call and lives until the program ends. Access to its
// fields is not locked.
PrimitiveState& Primitives()
{
    static PrimitiveState state;
    return state;
}

// Takes the slot by reference so that the shared state does not keep a pointer to a destroyed
// stream; a null slot is left as it is.
template <class Stream>
void ReleasePrimitiveStream(Graphics::GraphicsDriver* driver, Stream*& stream)
{
    if (stream && driver)
        driver->DestroyStream(stream);
    stream = nullptr;
}

// Depth first, a node before its children. A null node ends the walk, so an object without a root
// node is simply not visited.
void ForEachPrimitiveNode(ObjectNode* node, const std::function<void(ObjectNode&)>& visit)
{
    if (!node)
        return;
    visit(*node);
    for (ObjectNode* child : node->GetChildren())
        ForEachPrimitiveNode(child, visit);
}

// Gives the value to each node of the object that has a material instance; nodes without one are
// passed over, but their children are still reached.
void SetPrimitiveVector(Object& object, const YDBase::YDString& name, const Math::Vector4f& value)
{
    ForEachPrimitiveNode(object.GetRootNode(),
                         [&](ObjectNode& node)
                         {
                             if (Graphics::MaterialObjectInstance* instance = node.GetMaterialInstance())
                             {
                                 // The parameter call takes the address of a VectorUA4f, so the
                                 // value is first converted into a local of that type.
                                 Math::VectorUA4f copy(value);
                                 instance->SetVector4fParameter(name, &copy, false);
                             }
                         });
}

void SetPrimitiveFloat(Object& object, const YDBase::YDString& name, float value)
{
    ForEachPrimitiveNode(object.GetRootNode(),
                         [&](ObjectNode& node)
                         {
                             if (Graphics::MaterialObjectInstance* instance = node.GetMaterialInstance())
                             {
                                 float copy = value;
                                 instance->SetFloatParameter(name, &copy, false);
                             }
                         });
}

// Changes the material name in the blueprint tree, not in objects. Nodes that are not mesh nodes
// keep what they have, while the walk still goes on into their children.
void SetPrimitiveBlueprintMaterial(ObjectNodeBlueprint* node, const YDBase::YDString& name)
{
    if (!node)
        return;
    if (auto* mesh = dynamic_cast<ObjectNodeMeshBlueprint*>(node))
        mesh->materialObject = name;
    for (std::unique_ptr<ObjectNodeBlueprint>& child : node->children)
        SetPrimitiveBlueprintMaterial(child.get(), name);
}

// Written as value >= 0 rather than with std::max because any comparison with a NaN is false and
// so takes the 0 branch. For example -0.2 gives 0, 0.5 stays 0.5 and 3 gives 1.
float ClampPrimitiveChannel(float value)
{
    // A NaN becomes 0 as well.
    return value >= 0.0f ? std::min(value, 1.0f) : 0.0f;
}

// Both builders pass the number of primitives as vertexCountField and the number of vertices as
// indexRange. The cube's chunk thus has vertexCount 12, indexCount 36 and indexRange 8. Null
// bounds leave the chunk's bounds unset.
std::unique_ptr<MeshChunk> MakePrimitiveChunk(const YDBase::YDString& name, int32_t type, uint32_t vertexCountField,
                                              uint32_t indexCount, uint32_t indexFormat, uint32_t startIndex,
                                              uint32_t indexRange, const float* bounds)
{
    auto chunk = std::make_unique<MeshChunk>();
    chunk->name = name;
    chunk->declarationCapacity = 3;
    chunk->declaration = std::make_unique<Graphics::VertexElement[]>(3);
    for (int i = 0; i < 3; ++i)
        chunk->declaration[i] = kPrimitiveDeclaration[i];
    chunk->vertexSize = kPrimitiveVertexSize;
    chunk->vertexCount = vertexCountField;
    chunk->indexCount = indexCount;
    chunk->primitiveType = type;
    chunk->indexFormat = indexFormat;
    chunk->startIndex = startIndex;
    chunk->indexRange = indexRange;
    if (bounds)
    {
        const Math::Vector4f low(bounds[0], bounds[1], bounds[2], 1.0f);
        const Math::Vector4f high(bounds[3], bounds[4], bounds[5], 1.0f);
        Math::Sphere sphere;
        const Math::Vector4f half = (high - low) * 0.5f;
        // The sphere goes round the box: its centre is the box's middle and its radius half the
        // diagonal. For the unit cube, half is (0.5, 0.5, 0.5), so the centre is (0.5, 0.5, 0.5)
        // and the radius about 0.866. Both w values are 1, so half.w is 0 and the centre keeps w =
        // 1.
        sphere.Set(low + half, std::sqrt(half.x * half.x + half.y * half.y + half.z * half.z));
        chunk->SetBounds(sphere, low, high);
    }
    return chunk;
}

// Minimum x, y, z then maximum x, y, z of the points; false for none.
bool PrimitiveBounds(const float* positions, uint32_t count, uint32_t stride, float (&bounds)[6])
{
    // The first point seeds both ends of the range below, so at least one is needed; on false the
    // array is left unwritten and callers must not read it.
    if (count == 0)
        return false;
    for (int i = 0; i < 3; ++i)
    {
        bounds[i] = positions[i];
        bounds[3 + i] = positions[i];
    }
    for (uint32_t v = 1; v < count; ++v)
        for (int i = 0; i < 3; ++i)
        {
            // The stride counts floats, not bytes: tightly packed points use 3, so point 2 starts
            // at element 6.
            bounds[i] = std::min(bounds[i], positions[v * stride + i]);
            bounds[3 + i] = std::max(bounds[3 + i], positions[v * stride + i]);
        }
    return true;
}

// Position then packed colour, 16 bytes a vertex; white without colours.
std::vector<uint8_t> InterleavePrimitiveVertices(const float* positions, const uint32_t* colours, uint32_t n)
{
    std::vector<uint8_t> vertices(static_cast<size_t>(n) * kPrimitiveVertexSize);
    for (uint32_t v = 0; v < n; ++v)
    {
        uint8_t* out = vertices.data() + static_cast<size_t>(v) * kPrimitiveVertexSize;
        // Copied as bytes because the output is a byte buffer mixing floats and an integer;
        // positions advance by three floats a vertex and the output by 16 bytes.
        std::copy_n(reinterpret_cast<const uint8_t*>(positions + 3 * static_cast<size_t>(v)), 12, out);
        const uint32_t colour = colours ? colours[v] : kPrimitiveWhite;
        std::copy_n(reinterpret_cast<const uint8_t*>(&colour), 4, out + 12);
    }
    return vertices;
}

std::unique_ptr<ObjectNodeMeshBlueprint> MakePrimitiveNode(const YDBase::YDString& name)
{
    auto node = std::make_unique<ObjectNodeMeshBlueprint>(name);
    // The node finds its part of the mesh by group name, so the callers pass the name they gave to
    // the chunk.
    node->meshGroupName = name;
    return node;
}

// Puts the mesh into the blueprint before resolving the nodes against it, and hands over the root
// last. Null bounds leave the blueprint's box at its defaults.
std::shared_ptr<ObjectBlueprint> FinishPrimitiveBlueprint(std::shared_ptr<Mesh> mesh,
                                                          std::unique_ptr<ObjectNodeMeshBlueprint> root,
                                                          const float* bounds)
{
    auto blueprint = std::make_shared<ObjectBlueprint>();
    blueprint->name = u"Primitive";
    blueprint->referencedMeshNames.push_back(u"Primitive");
    blueprint->meshes.push_back(std::move(mesh));
    blueprint->driver = Primitives().driver;
    if (bounds)
    {
        blueprint->boundingBoxMin = Math::Vector4f(bounds[0], bounds[1], bounds[2], 1.0f);
        blueprint->boundingBoxMax = Math::Vector4f(bounds[3], bounds[4], bounds[5], 1.0f);
    }
    // Held in a std::function so that the lambda can call itself by name; it captures by reference
    // and is used only inside this call.
    std::function<void(ObjectNodeBlueprint&)> resolve = [&](ObjectNodeBlueprint& node)
    {
        if (auto* meshNode = dynamic_cast<ObjectNodeMeshBlueprint*>(&node))
            meshNode->Resolve(*blueprint);
        for (std::unique_ptr<ObjectNodeBlueprint>& child : node.children)
            resolve(*child);
    };
    resolve(*root);
    blueprint->rootNode = std::move(root);
    return blueprint;
}

// Passes a failed build on as a null object, so that callers can nest the builder call and test
// just one result.
Object* MakePrimitiveObject(const std::shared_ptr<ObjectBlueprint>& blueprint, const YDBase::YDString& name)
{
    if (!blueprint)
        return nullptr;
    return blueprint->CreateObject(name, -1, -1, 0);
}
}

// Primitives drawn by m indices, rounding partial ones away: 36 indices of a triangle list give
// 12, 5 of a triangle strip give 3, and 5 of a line strip give 4. The checks before the
// subtractions keep m = 0 or 1 from wrapping round to a huge unsigned count. An unknown type gives
// 0.
uint32_t GetPrimitiveCount(int32_t type, uint32_t m)
{
    switch (type)
    {
    case kPrimitiveTriangleList:
        return m / 3;
    case kPrimitiveTriangleStrip:
    case kPrimitiveTriangleFan:
        return m >= 2 ? m - 2 : 0;
    case kPrimitiveLineList:
        return m / 2;
    case kPrimitiveLineStrip:
        return m >= 1 ? m - 1 : 0;
    case kPrimitivePointList:
        return m;
    default:
        return 0;
    }
}

// Packs as alpha, red, green, blue from the high byte down, with w as alpha. Channels are clamped
// first, which keeps each within 8 bits, and fractions are cut off: (1, 0.5, 0, 1) gives 255, 127,
// 0 and alpha 255, so 0xFFFF7F00.
uint32_t PackPrimitiveColour(const Math::Vector4f& colour)
{
    const auto channel = [](float value) { return static_cast<uint32_t>(ClampPrimitiveChannel(value) * 255.0f); };
    return channel(colour.w) << 24 | channel(colour.x) << 16 | channel(colour.y) << 8 | channel(colour.z);
}

// The D suffix means drawing without depth and W means wireframe; ApplyPrimitiveMaterial looks
// materials up by these names.
YDBase::YDString GetPrimitiveMaterialName(bool wireframe, bool depth)
{
    if (wireframe)
        return depth ? u"Primitive_W" : u"Primitive_WD";
    return depth ? u"Primitive" : u"Primitive_D";
}

void InitialisePrimitives(Graphics::GraphicsDriver* driver)
{
    PrimitiveState& state = Primitives();
    // The driver, depth and wireframe must be set before the cube is built: the builder returns
    // null without a driver and reads the mode to choose the material name. If the build fails,
    // cube stays null and CreateBox returns null.
    state.driver = driver;
    state.colour = Math::Vector4f(0.0f, 0.0f, 0.0f, 1.0f);
    state.depth = true;
    state.wireframe = false;
    state.cube = BuildCubeBlueprint();
}

// A given driver takes precedence over the stored one for destroying the streams. Clearing the
// stored driver at the end makes ArePrimitivesInitialised false and later builds return null until
// the next initialisation. Batches still using these streams must be released by their owners
// beforehand.
void ReleasePrimitives(Graphics::GraphicsDriver* releaseDriver)
{
    PrimitiveState& state = Primitives();
    state.cube.reset();
    Graphics::GraphicsDriver* driver = releaseDriver ? releaseDriver : state.driver;
    ReleasePrimitiveStream(driver, state.sphereVertices);
    ReleasePrimitiveStream(driver, state.sphereIndices);
    ReleasePrimitiveStream(driver, state.boxVertices);
    ReleasePrimitiveStream(driver, state.boxIndices);
    state.driver = nullptr;
}

bool ArePrimitivesInitialised()
{
    return Primitives().driver != nullptr;
}

void SetPrimitiveColour(const Math::Vector4f& colour)
{
    Primitives().colour = colour;
}

// The reference is to the shared colour itself, so what it shows changes with the next
// SetPrimitiveColour; copy it to keep a value.
const Math::Vector4f& GetPrimitiveColour()
{
    return Primitives().colour;
}

void SetPrimitiveMode(bool wireframe, bool depth)
{
    PrimitiveState& state = Primitives();
    state.wireframe = wireframe;
    state.depth = depth;
    // The cube is built once and outlives mode changes, so its material name has to be rewritten
    // here. Line strips read the mode when their blueprint is built.
    if (state.cube)
        SetPrimitiveBlueprintMaterial(state.cube->rootNode.get(), GetPrimitiveMaterialName(wireframe, depth));
}

// Gives each node with an instance the current mode's material, replacing the one its blueprint
// named, and adds render flags on the renderable nodes.
void ApplyPrimitiveMaterial(Object& object)
{
    const PrimitiveState& state = Primitives();
    const YDBase::YDString name = GetPrimitiveMaterialName(state.wireframe, state.depth);
    Graphics::MaterialObjectPointer material = Graphics::MaterialObjectManager::GetInstance().GetMaterialObject(name);
    uint32_t flags = state.depth ? 0u : kRenderFlagNoDepth;
    // Translucency follows the current primitive colour's w, with a small margin below 1 for
    // rounding; vertex colours are not looked at.
    if (state.colour.w < 0.999999f)
        flags |= kRenderFlagTranslucent;
    ForEachPrimitiveNode(object.GetRootNode(),
                         [&](ObjectNode& node)
                         {
                             if (Graphics::MaterialObjectInstance* instance = node.GetMaterialInstance())
                                 instance->SetMaterialObject(material);
                             Graphics::IRenderableNode* renderable = node.AsRenderableNode();
                             if (!renderable)
                                 return;
                             const uint32_t before = renderable->GetRenderFlags();
                             // Flags are only added, never taken away, and nodes that already have
                             // them are not touched. With before = 0x40 and flags = 0xC0, the node
                             // gets 0xC0 and the occlusion update is told the old value, 0x40;
                             // that is why before is read ahead of the change.
                             if ((before | flags) != before)
                             {
                                 renderable->SetRenderFlags(before | flags);
                                 renderable->UpdateOcclusionFlags(static_cast<int32_t>(before));
                             }
                         });
}

// One mesh, one chunk, one node, with 16-bit indices. Null colours mean white. With n = 0 there is
// neither a vertex stream nor bounds, but a blueprint still results; null comes back for a missing
// driver, missing positions or more than kMaxPrimitiveVertices points.
std::shared_ptr<ObjectBlueprint> BuildPrimitiveBlueprint(int32_t type, const float* positions, const uint32_t* colours,
                                                         uint32_t n, const uint16_t* indices, uint32_t m)
{
    Graphics::GraphicsDriver* driver = Primitives().driver;
    if (!driver || (n > 0 && !positions) || n > kMaxPrimitiveVertices)
        return nullptr;
    const std::vector<uint8_t> vertices = InterleavePrimitiveVertices(positions, colours, n);
    auto mesh = std::make_shared<Mesh>(driver);
    mesh->name = u"Primitive";
    mesh->indexFormat = Mesh::kIndex16;
    if (n > 0)
        mesh->vertexStream = driver->CreateVertexStream(vertices.data(), n * kPrimitiveVertexSize,
                                                        kPrimitiveStaticUsage, 1, false, false);
    mesh->vertexDataSize = n * kPrimitiveVertexSize;
    if (indices && m > 0)
    {
        mesh->indexStream = driver->CreateIndexStream(indices, m * 2, kPrimitiveStaticUsage, Mesh::kIndex16);
        mesh->indexDataSize = m * 2;
    }
    float bounds[6];
    const bool bounded = PrimitiveBounds(positions, n, 3, bounds);
    mesh->chunks.push_back(MakePrimitiveChunk(mesh->name, type, GetPrimitiveCount(type, m), m, Mesh::kIndex16, 0, n,
                                              bounded ? bounds : nullptr));
    std::unique_ptr<ObjectNodeMeshBlueprint> root = MakePrimitiveNode(u"Primitive");
    const PrimitiveState& state = Primitives();
    // The mode current at build time decides the blueprint's material.
    root->materialObject = GetPrimitiveMaterialName(state.wireframe, state.depth);
    return FinishPrimitiveBlueprint(std::move(mesh), std::move(root), bounded ? bounds : nullptr);
}

std::shared_ptr<ObjectBlueprint> BuildWhitePrimitiveBlueprint(int32_t type, const float* positions, uint32_t n,
                                                              const uint16_t* indices, uint32_t m)
{
    return BuildPrimitiveBlueprint(type, positions, nullptr, n, indices, m);
}

std::shared_ptr<ObjectBlueprint> BuildCubeBlueprint()
{
    return BuildWhitePrimitiveBlueprint(kPrimitiveTriangleList, &kCubeCorners[0][0], 8, kCubeIndices, 36);
}

// Builds one mesh with two chunks over shared streams. Vertices hold the q triangle points first,
// then the c outline points; indices hold the fill, then the outline closed back to its start. For
// a square with q = 6 and c = 4 there are 10 vertices, fill indices 0 to 5 and line indices 6 7 8
// 9 6.
std::shared_ptr<ObjectBlueprint> BuildFilledPolygonBlueprint(const Math::Vector4f* outline, uint32_t c,
                                                             const Math::Vector4f* triangles, uint32_t q,
                                                             const Math::Vector4f& fillColour,
                                                             const Math::Vector4f& lineColour)
{
    Graphics::GraphicsDriver* driver = Primitives().driver;
    if (!driver || (c > 0 && !outline) || (q > 0 && !triangles))
        return nullptr;
    const uint32_t t = q / 3;
    // Added in 64 bits so that large q and c cannot wrap and slip past the stream size limit;
    // after that check the total fits the 32-bit count.
    const uint64_t total = static_cast<uint64_t>(q) + c;
    if (total == 0 || total * kPrimitiveVertexSize > Mesh::kMaxStreamBytes)
        return nullptr;
    const uint32_t v = static_cast<uint32_t>(total);
    std::vector<float> positions;
    std::vector<uint32_t> colours;
    positions.reserve(static_cast<size_t>(v) * 3);
    colours.reserve(v);
    const uint32_t fill = PackPrimitiveColour(fillColour);
    const uint32_t line = PackPrimitiveColour(lineColour);
    for (uint32_t i = 0; i < q; ++i)
    {
        positions.insert(positions.end(), {triangles[i].x, triangles[i].y, triangles[i].z});
        colours.push_back(fill);
    }
    for (uint32_t i = 0; i < c; ++i)
    {
        positions.insert(positions.end(), {outline[i].x, outline[i].y, outline[i].z});
        colours.push_back(line);
    }
    const std::vector<uint8_t> vertices = InterleavePrimitiveVertices(positions.data(), colours.data(), v);
    std::vector<uint32_t> indices;
    indices.reserve(3 * t + c + 1);
    // Only whole triangles are indexed. With q = 7, t is 2 and the seventh point stays in the
    // vertex stream unused, which is why the line chunk starts at index 3 * t while its vertices
    // start at q.
    for (uint32_t i = 0; i < 3 * t; ++i)
        indices.push_back(i);
    for (uint32_t i = 0; i < c; ++i)
        indices.push_back(q + i);
    // Repeats the first outline point to close the loop, so c points make c + 1 indices and c line
    // segments.
    indices.push_back(q);

    auto mesh = std::make_shared<Mesh>(driver);
    mesh->name = u"Primitive";
    mesh->indexFormat = Mesh::kIndex32;
    mesh->vertexStream =
        driver->CreateVertexStream(vertices.data(), v * kPrimitiveVertexSize, kPrimitiveStaticUsage, 1, false, false);
    mesh->vertexDataSize = v * kPrimitiveVertexSize;
    const uint32_t indexCount = static_cast<uint32_t>(indices.size());
    mesh->indexStream = driver->CreateIndexStream(indices.data(), indexCount * 4, kPrimitiveStaticUsage, Mesh::kIndex32);
    mesh->indexDataSize = indexCount * 4;
    float bounds[6];
    PrimitiveBounds(positions.data(), v, 3, bounds);
    const YDBase::YDString fillName = mesh->name + YDBase::YDString(u"Fill");
    const YDBase::YDString lineName = mesh->name + YDBase::YDString(u"Line");
    mesh->chunks.push_back(
        MakePrimitiveChunk(fillName, kPrimitiveTriangleList, t, 3 * t, Mesh::kIndex32, 0, q, bounds));
    mesh->chunks.push_back(MakePrimitiveChunk(lineName, kPrimitiveLineStrip, c, c + 1, Mesh::kIndex32, 3 * t, v, bounds));
    // The outline is the root and the fill its child. Each node bears its chunk's name, so these
    // names must stay paired with the two chunks above.
    std::unique_ptr<ObjectNodeMeshBlueprint> root = MakePrimitiveNode(lineName);
    root->materialObject = u"Primitive_D";
    std::unique_ptr<ObjectNodeMeshBlueprint> child = MakePrimitiveNode(fillName);
    child->materialObject = u"Primitive_D";
    root->children.push_back(std::move(child));
    return FinishPrimitiveBlueprint(std::move(mesh), std::move(root), bounds);
}

// Places a copy of the shared unit cube: the root is scaled by the box's size and moved to its
// minimum. For (1, 2, 3) to (4, 6, 8) the scale is (3, 4, 5), and cube corner (1, 1, 1) lands on
// (4, 6, 8).
Object* CreateBox(const Math::Vector4f& minimum, const Math::Vector4f& maximum)
{
    PrimitiveState& state = Primitives();
    Object* box = state.cube ? state.cube->CreateObject(u"Box", -1, -1, 0) : nullptr;
    if (!box)
        return nullptr;
    if (ObjectNode* root = box->GetRootNode())
    {
        root->SetScale(maximum - minimum);
        root->SetRestTranslation(minimum);
    }
    // The blueprint's bounds are those of the unit cube, so the object is given the real box
    // explicitly.
    box->SetBounds(Math::Vector4f(minimum.x, minimum.y, minimum.z, 1.0f),
                   Math::Vector4f(maximum.x, maximum.y, maximum.z, 1.0f));
    SetPrimitiveVector(*box, u"color", state.colour);
    SetPrimitiveFloat(*box, u"screenspace", 0.0f);
    ApplyPrimitiveMaterial(*box);
    return box;
}

Object* CreateLineStripPrimitive(const std::vector<float>& points)
{
    // A trailing partial point is left out.
    const size_t count = points.size() / 3;
    // Checked on the 64-bit count before narrowing, since the indices below are 16 bits wide.
    if (count > kMaxPrimitiveVertices)
        return nullptr;
    const uint32_t n = static_cast<uint32_t>(count);
    std::vector<uint16_t> indices(n);
    for (uint32_t i = 0; i < n; ++i)
        indices[i] = static_cast<uint16_t>(i);
    // The indices simply run 0 to n - 1, joining the points in the order given: 7 floats make 2
    // points and one segment.
    Object* strip = MakePrimitiveObject(
        BuildWhitePrimitiveBlueprint(kPrimitiveLineStrip, points.data(), n, indices.data(), n), u"Primitive");
    if (!strip)
        return nullptr;
    SetPrimitiveVector(*strip, u"color", Primitives().colour);
    SetPrimitiveFloat(*strip, u"screenspace", 0.0f);
    SetPrimitiveFloat(*strip, u"pointsize", 100.0f);
    ApplyPrimitiveMaterial(*strip);
    return strip;
}

Object* CreateFilledPolygonPrimitive(const Math::Vector4f* outline, uint32_t outlineCount,
                                     const Math::Vector4f* triangles, uint32_t trianglePoints,
                                     const Math::Vector4f& fillColour, const Math::Vector4f& lineColour)
{
    Object* polygon = MakePrimitiveObject(
        BuildFilledPolygonBlueprint(outline, outlineCount, triangles, trianglePoints, fillColour, lineColour),
        u"Primitive");
    if (!polygon)
        return nullptr;
    // White, so that the vertex colours show as they are.
    SetPrimitiveVector(*polygon, u"color", Math::Vector4f(1.0f, 1.0f, 1.0f, 1.0f));
    ApplyPrimitiveMaterial(*polygon);
    return polygon;
}

// Rings of n points around the z axis plus two pole points, joined by a fan at each end and bands
// of quads between. Fewer than 3 segments, negative values included, or too many vertices gives an
// empty geometry, which callers must test for.
SphereGeometry MakeSphereGeometry(const Math::Vector4f& centre, float radius, int32_t segments)
{
    SphereGeometry sphere;
    if (segments < 3)
        return sphere;
    const uint32_t n = static_cast<uint32_t>(segments);
    uint32_t d = n / 2;
    // Makes the ring count odd: n = 8 gives 4 and then 5, so 8 * 5 + 2 = 42 vertices, while n = 6
    // gives 3 and keeps it.
    if (d % 2 == 0)
        ++d;
    const uint64_t vertexCount = static_cast<uint64_t>(n) * d + 2;
    if (vertexCount > kMaxPrimitiveVertices)
        return sphere;
    sphere.positions.reserve(vertexCount);
    const float step = static_cast<float>(2.0 * 3.14159265358979323846) / static_cast<float>(n);
    const float ringStep = 3.14159265f / static_cast<float>(d);
    for (uint32_t l = 0; l < d; ++l)
    {
        // The angle down from the +z pole starts at 0 and stops one ringStep short of pi. With d =
        // 5 the rings lie at 0, 36, 72, 108 and 144 degrees, and the south fan covers the rest.
        const float t = static_cast<float>(l) * ringStep;
        const float ringRadius = radius * std::sin(t);
        const float z = centre.z + radius * std::cos(t);
        for (uint32_t i = 0; i < n; ++i)
        {
            const float theta = static_cast<float>(i) * step;
            // Around a ring, point 0 lies towards +y and the following points turn towards +x.
            sphere.positions.emplace_back(centre.x + ringRadius * std::sin(theta), centre.y + ringRadius * std::cos(theta),
                                          z, 1.0f);
        }
    }
    sphere.positions.emplace_back(centre.x, centre.y, centre.z + radius, 1.0f);
    sphere.positions.emplace_back(centre.x, centre.y, centre.z - radius, 1.0f);
    const auto index = [](uint32_t value) { return static_cast<uint16_t>(value); };
    // The poles follow all the rings, so ring l, point i is at n * l + i; for n = 8 and d = 5 the
    // poles are 40 and 41.
    const uint32_t north = n * d;
    const uint32_t south = n * d + 1;
    // Exact size: two fans of 3 * n indices and d - 1 bands of 6 * n add up to 6 * n * d, which is
    // 240 for n = 8 and d = 5.
    sphere.indices.reserve(static_cast<size_t>(6) * n * d);
    for (uint32_t w = 0; w < n; ++w)
        sphere.indices.insert(sphere.indices.end(), {index(w), index((w + 1) % n), index(north)});
    for (uint32_t band = 0; band + 1 < d; ++band)
        for (uint32_t w = 0; w < n; ++w)
        {
            // The modulo joins the last point of a ring to its first: with n = 8, w = 7 gives next
            // = 0. Without it the last quad would reach into the following ring.
            const uint32_t next = (w + 1) % n;
            sphere.indices.insert(sphere.indices.end(), {index(next + n * (band + 1)), index(n * band + w),
                                                         index(n * (band + 1) + w), index(next + n * (band + 1)),
                                                         index(n * band + next), index(n * band + w)});
        }
    for (uint32_t w = 0; w < n; ++w)
        sphere.indices.insert(sphere.indices.end(),
                              {index((w + 1) % n + n * (d - 1)), index(w + n * (d - 1)), index(south)});
    return sphere;
}

namespace
{
// Makes the streams for one batch and leaves them in the caller's slots, so only the latest batch
// of each kind has live streams. Without a driver, vertices or indices it returns before touching
// the slots, and the earlier batch's streams remain.
Graphics::Batch* MakePositionBatch(Graphics::VertexRenderStream*& vertexSlot, Graphics::IndexRenderStream*& indexSlot,
                                   const float* positions, uint32_t vertexCount, const uint16_t* indices,
                                   uint32_t indexCount)
{
    PrimitiveState& state = Primitives();
    Graphics::GraphicsDriver* driver = state.driver;
    if (!driver || vertexCount == 0 || indexCount == 0)
        return nullptr;
    // The last call's streams go: their batch was handed out and is its owner's to release first.
    ReleasePrimitiveStream(driver, vertexSlot);
    ReleasePrimitiveStream(driver, indexSlot);
    vertexSlot = driver->CreateVertexStream(positions, vertexCount * kPositionVertexSize, kPrimitiveStaticUsage, 1,
                                            false, false);
    indexSlot = driver->CreateIndexStream(indices, indexCount * 2, kPrimitiveStaticUsage, Mesh::kIndex16);
    // If just one stream was made, it stays in its slot and is destroyed by the next call or by
    // ReleasePrimitives.
    if (!vertexSlot || !indexSlot)
        return nullptr;
    // The stream list ends with an entry whose stream is null.
    const Graphics::StreamEntry streams[2] = {{vertexSlot, 0, 0, kPositionVertexSize}, {nullptr, 0, 0, 0}};
    return driver->CreateIndexedBatch(indexSlot, streams, indexCount, kPrimitiveTriangleList, 0, 0, 0,
                                      kPositionDeclaration, vertexCount, 0, false);
}
}

Graphics::Batch* CreateSphereBatch(const Math::Vector4f& centre, float radius, int32_t segments)
{
    const SphereGeometry sphere = MakeSphereGeometry(centre, radius, segments);
    if (sphere.positions.empty())
        return nullptr;
    std::vector<float> positions;
    positions.reserve(sphere.positions.size() * 3);
    // The geometry carries four floats a point, but the batch layout reads 12-byte vertices, so w
    // is dropped here.
    for (const Math::Vector4f& p : sphere.positions)
        positions.insert(positions.end(), {p.x, p.y, p.z});
    PrimitiveState& state = Primitives();
    // Spheres have their own pair of slots, so making one does not destroy the streams under the
    // last box batch.
    return MakePositionBatch(state.sphereVertices, state.sphereIndices, positions.data(),
                             static_cast<uint32_t>(sphere.positions.size()), sphere.indices.data(),
                             static_cast<uint32_t>(sphere.indices.size()));
}

Graphics::Batch* CreateBoxBatch(const Math::Vector4f& minimum, const Math::Vector4f& maximum)
{
    // The unit cube's corners with 0 as the minimum and 1 as the maximum, for every call.
    float corners[8 * 3];
    for (int c = 0; c < 8; ++c)
    {
        // Each 0 or 1 picks an end of the box, so the vertices hold final positions and need no
        // scaling: corner 5, (0, 1, 1), becomes (minimum.x, maximum.y, maximum.z). Corner order is
        // kept, so kCubeIndices still fits.
        corners[3 * c] = kCubeCorners[c][0] != 0.0f ? maximum.x : minimum.x;
        corners[3 * c + 1] = kCubeCorners[c][1] != 0.0f ? maximum.y : minimum.y;
        corners[3 * c + 2] = kCubeCorners[c][2] != 0.0f ? maximum.z : minimum.z;
    }
    PrimitiveState& state = Primitives();
    return MakePositionBatch(state.boxVertices, state.boxIndices, corners, 8, kCubeIndices, 36);
}
}

/*
 * Owns an area's tree models, the vertex buffers they share and the winds that sway them. Models
 * are added first, then BuildGeometry packs their vertices into one buffer per drawn kind and
 * closes the library to further models. Each frame Advance hands the light to the models and steps
 * the winds, whose matrices and leaf angles are copied into arrays. Drawing code fetches those
 * arrays through the static lookups, which reach the library by way of the tree's model.
 */
#include "graphics/scene/SpeedTreeLibrary.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/IGraphicsInternal.h"
#include "base/log/Log.h"
#include "graphics/driver/GraphicsDriver.h"
#include "graphics/driver/RenderStream.h"
#include "graphics/renderer/YdrinUmbraScene.h"

#include <algorithm>
#include <cmath>
#include <new>

void* YDSpeedTreeAllocator::Alloc(size_t size)
{
    // Throws std::bad_alloc when memory runs out instead of returning null.
    return ::operator new(size);
}

void YDSpeedTreeAllocator::Free(void* block)
{
    ::operator delete(block);
}

void YDSpeedTreeAllocator::Install()
{
    // The kit is handed this object's address, so it is a static that outlives each library.
    static YDSpeedTreeAllocator allocator;
    static bool installed = false;
    // The flag takes SetAllocator's result, so a refused installation is tried again with the next
    // library.
    if (!installed)
        installed = CSpeedTreeRT::SetAllocator(&allocator);
}

namespace GraphicsStructures
{
namespace
{
constexpr uint32_t kTreeMeshUsage = 2;
const char16_t* const kTreeSharedMeshName = u"SpeedTreeMesh";
// Indexed by the same slot as SpeedTreeModel::kDrawnKinds; the two orders must match or the log
// names the wrong buffer.
const char16_t* const kTreeKindNames[4] = {u"branch", u"frond", u"leaf-card", u"leaf-mesh"};
// The library made last, not owned; null once that one is destroyed.
SpeedTreeLibrary* g_currentLibrary = nullptr;
}

SpeedTreeLibrary::SpeedTreeLibrary(Graphics::GraphicsDriver* driver) : m_driver(driver)
{
    YDSpeedTreeAllocator::Install();
    if (!m_driver)
        m_driver = Ydrin::GetGraphics().GetDriverForCurrentThread();
    for (int i = 0; i < kWindCount; ++i)
    {
        // Starts the winds 0, 0.2, 0.4, 0.6 and 0.8 seconds apart so that they do not sway in
        // step.
        m_windTimeOffsets[i] = 0.2f * float(i);
        // Fills each matrix with the identity, so trees drawn before the first AdvanceWind stand
        // still. Row 5, for example, is row 1 of the second matrix: (0, 1, 0, 0).
        for (int row = 0; row < kWindMatrixRows; ++row)
            m_windArrays[size_t(i)].matrices[size_t(row)] =
                Math::VectorUA4f(row % 4 == 0 ? 1.0f : 0.0f, row % 4 == 1 ? 1.0f : 0.0f, row % 4 == 2 ? 1.0f : 0.0f,
                                 row % 4 == 3 ? 1.0f : 0.0f);
    }
    for (Math::Matrix4x4f& matrix : m_irradiance)
        matrix = Math::Matrix4x4f::Identity();
    CSpeedTreeRT::SetTextureFlip(true);
    m_billboardCoordinates.reserve(120);
    g_currentLibrary = this;
}

SpeedTreeLibrary* SpeedTreeLibrary::GetCurrent()
{
    return g_currentLibrary;
}

SpeedTreeLibrary::~SpeedTreeLibrary()
{
    // A newer library may already have taken the place; destroying an older one must not clear it.
    if (g_currentLibrary == this)
        g_currentLibrary = nullptr;
    // The models' draw objects were created on the shared streams, so the models go before the
    // streams.
    m_models.clear();
    ReleaseMeshes();
}

const std::string& SpeedTreeLibrary::DefaultWindText()
{
    static const std::string text = "NumWindMatricesAndLeafAngles 6 8 \n"
                                    "WindResponseAndLimit 0.4 0.01\n"
                                    "MaxBendAngle 35\n"
                                    "BranchExponent 2\n"
                                    "LeafExponent 2\n"
                                    "GustStrengthMinMax 0.25 1\n"
                                    "GustDurationMinMax 2 5\n"
                                    "GustFrequency 0.00166667\n"
                                    "BranchOscillationX_LaLsHaHs 0.3 3 6 3\n"
                                    "BranchOscillationY_LaLsHaHs 0.1 4 8 4\n"
                                    "LeafRocking_LaLsHaHs 1 2 2 10\n"
                                    "LeafRustling_LaLsHaHs 3 1 2 20\n";
    return text;
}

void SpeedTreeLibrary::LoadDefaultWind(const WindSettings& settings)
{
    const std::string& text = DefaultWindText();
    const auto length = static_cast<int32_t>(text.size());
    for (CSpeedWind& wind : m_winds)
    {
        // The text carries gust values of its own, so it is loaded first and the settings are laid
        // over it.
        wind.Load(text.data(), length);
        wind.SetWindStrengthAndDirection(settings.strength, settings.direction.x, settings.direction.y,
                                         settings.direction.z);
        // A maximum below its minimum is raised to it: 0.6 and 0.2 become 0.6 and 0.6.
        wind.SetGusting(settings.gustStrengthMinimum,
                        std::max(settings.gustStrengthMinimum, settings.gustStrengthMaximum), settings.gustFrequency,
                        settings.gustDurationMinimum,
                        std::max(settings.gustDurationMinimum, settings.gustDurationMaximum));
    }
    // This wind takes nothing from the settings; its strength, direction and gusts are the same in
    // every area.
    m_fixedGustWind.Load(text.data(), length);
    m_fixedGustWind.SetGusting(0.5f, 0.8f, 0.8f, 0.3f, 0.6f);
    m_fixedGustWind.SetWindStrengthAndDirection(0.8f, 1.0f, 0.0f, 0.0f);
}

namespace
{
// One switch for the whole process, whichever library is current.
bool g_windEnabled = true;

// Rows of `count` wind matrices, the identity in the rows of the ones the wind lacks. A wind may
// report more matrices than the shaders take: only the first seven are copied.
void CopyWindMatrices(const CSpeedWind& wind, Math::VectorUA4f* rows)
{
    // The caller's array must hold kWindMatrices times four rows, as all of them are written. With
    // six matrices, rows 0 to 23 are copied and the last four become the identity.
    const int32_t count = std::clamp(wind.GetNumWindMatrices(), 0, SpeedTreeLibrary::kWindMatrices);
    for (int32_t matrix = 0; matrix < SpeedTreeLibrary::kWindMatrices; ++matrix)
    {
        const float* values = matrix < count ? wind.GetWindMatrix(matrix) : nullptr;
        for (int row = 0; row < 4; ++row)
        {
            Math::VectorUA4f& out = rows[matrix * 4 + row];
            if (values)
                out = Math::VectorUA4f(values[row * 4], values[row * 4 + 1], values[row * 4 + 2], values[row * 4 + 3]);
            else
                out = Math::VectorUA4f(row == 0 ? 1.0f : 0.0f, row == 1 ? 1.0f : 0.0f, row == 2 ? 1.0f : 0.0f,
                                       row == 3 ? 1.0f : 0.0f);
        }
    }
}

const SpeedTreeLibrary* LibraryOf(const SpeedTreeInstanceState& tree)
{
    return tree.model ? tree.model->GetLibrary() : nullptr;
}

int WindIndexOf(const SpeedTreeInstanceState& tree)
{
    // Keeps an out-of-range index from reading past the library's wind arrays.
    return std::clamp(tree.windIndex, 0, SpeedTreeLibrary::kWindCount - 1);
}
}

void SpeedTreeLibrary::SetWindEnabled(bool on)
{
    g_windEnabled = on;
}

bool SpeedTreeLibrary::IsWindEnabled()
{
    return g_windEnabled;
}

void SpeedTreeLibrary::AdvanceWind(float seconds)
{
    // While wind is off the time stands still and the arrays keep their last pose, so switching it
    // on resumes the motion without a jump.
    if (!g_windEnabled)
        return;
    // The time accumulates, so a single NaN or infinity added here would spoil every later frame.
    if (std::isfinite(seconds))
        m_windTime += seconds;
    float position[3];
    float direction[3];
    CSpeedTreeRT::GetCamera(position, direction);
    for (int i = 0; i < kWindCount; ++i)
    {
        CSpeedWind& wind = m_winds[size_t(i)];
        WindArrays& arrays = m_windArrays[size_t(i)];
        // With the clock at 10 seconds the winds are advanced to 10.0, 10.2, 10.4, 10.6 and 10.8.
        wind.Advance(static_cast<float>(m_windTime) + m_windTimeOffsets[i], true, false, direction[0], direction[1],
                     direction[2]);
        CopyWindMatrices(wind, arrays.matrices.data());
        const int32_t angles = std::clamp(wind.GetNumLeafAngleMatrices(), 0, kLeafAngles);
        const float* rock = wind.GetRockAngles();
        const float* rustle = wind.GetRustleAngles();
        constexpr float kToRadians = 3.14159265f / 180.0f;
        for (int32_t k = 0; k < kLeafAngles; ++k)
        {
            // Entries beyond the wind's own count, or without both tables, become zero so that no
            // stale angle remains.
            const bool present = k < angles && rock && rustle;
            arrays.rockAngles[size_t(k)] = present ? rock[k] : 0.0f;
            arrays.rustleAngles[size_t(k)] = present ? rustle[k] : 0.0f;
            // Packs rocking in x and rustling in y, in radians, whereas the two plain tables keep
            // degrees; 90 becomes about 1.571.
            arrays.leafAngles[size_t(k)] = present ? Math::VectorUA4f(rock[k] * kToRadians, rustle[k] * kToRadians, 0.0f, 0.0f)
                                                   : Math::VectorUA4f(0.0f, 0.0f, 0.0f, 0.0f);
        }
    }
}

const Math::VectorUA4f* SpeedTreeLibrary::GetWindMatrices(const SpeedTreeInstanceState& tree)
{
    if (tree.ownWind)
    {
        // Built on the spot for the tree being drawn: one array serves every tree with a wind of its own.
        static std::array<Math::VectorUA4f, kWindMatrixRows> own;
        CopyWindMatrices(*tree.ownWind, own.data());
        // Valid only until the next call for a tree with its own wind, which overwrites the same
        // array; use or copy the rows before then.
        return own.data();
    }
    const SpeedTreeLibrary* library = LibraryOf(tree);
    return library ? library->GetWindMatrixRows(WindIndexOf(tree)) : nullptr;
}

const Math::VectorUA4f* SpeedTreeLibrary::GetWindLeafAngles(const SpeedTreeInstanceState& tree)
{
    const SpeedTreeLibrary* library = LibraryOf(tree);
    // The table follows the tree's wind index alone; a wind of its own is not consulted. Null when
    // the tree has no model or the model no library.
    return library ? library->GetLeafAngleTable(WindIndexOf(tree)) : nullptr;
}

bool SpeedTreeLibrary::AddModel(const YDBase::YDString& name, float size, float sizeVariance)
{
    // Once BuildGeometry has run the buffers are fixed, so later models are turned away.
    if (name.IsEmpty() || !m_buildPending)
        return false;
    for (const std::unique_ptr<SpeedTreeModel>& model : m_models)
        if (model->GetName() == name)
            return false;
    // The serial is used up even when loading fails, so serials are unique but may have gaps.
    // Indices have none, since a failed model is not stored.
    auto model = std::make_unique<SpeedTreeModel>(this, m_nextSerial++);
    if (!model->LoadModel(name, &m_winds[0], size, sizeVariance))
        return false;
    m_models.push_back(std::move(model));
    return true;
}

SpeedTreeModel* SpeedTreeLibrary::GetModel(int32_t index) const
{
    if (index < 0 || size_t(index) >= m_models.size())
        return nullptr;
    return m_models[size_t(index)].get();
}

// Works in passes: compute each model's geometry and add up the vertices, check the sizes, write
// and upload one buffer per kind, then free the working data. It runs once and returns true even
// when the buffers were refused or there is no driver, so the result does not tell whether trees
// can be drawn.
bool SpeedTreeLibrary::BuildGeometry()
{
    if (!m_buildPending)
        return true;
    uint64_t vertices[4] = {};
    uint32_t largest[4] = {};
    // Models whose geometry failed are left out of every later pass, so counts, offsets and draw
    // objects refer to the same models in the same order.
    std::vector<SpeedTreeModel*> computed;
    for (const std::unique_ptr<SpeedTreeModel>& model : m_models)
    {
        if (!model->ComputeGeometry())
            continue;
        computed.push_back(model.get());
        for (int slot = 0; slot < 4; ++slot)
        {
            const uint32_t kind = SpeedTreeModel::kDrawnKinds[slot];
            vertices[slot] += model->GetVertexCount(kind);
            // The widest vertex in use becomes the stride for all models of the kind; a model
            // without vertices of that kind must not widen it.
            if (model->GetVertexCount(kind) > 0)
                largest[slot] = std::max(largest[slot], model->GetVertexSize(kind));
        }
        model->AppendBillboardCoordinates(m_billboardCoordinates);
    }
    // Reckoned in 64 bits: the product of a large count and a large vertex overflows 32.
    for (int slot = 0; slot < 4 && !m_buildRefused; ++slot)
    {
        const uint64_t bytes = vertices[slot] * largest[slot];
        // The vertex count is tested apart from the bytes because offsets and mesh.vertexCount are
        // 32-bit. The loop ends at the first kind that fails, so one message is logged.
        if (bytes > m_bufferLimit || vertices[slot] > 0xFFFFFFFFull)
        {
            QM_LOG(Graphics, u"The tree library's %ls buffer would take %llu bytes, more than the %llu a buffer "
                             u"holds: no trees are drawn in this area", kTreeKindNames[slot],
                   static_cast<unsigned long long>(bytes), static_cast<unsigned long long>(m_bufferLimit));
            m_buildRefused = true;
        }
    }
    // All or nothing: a single oversized kind leaves all four without a buffer.
    if (!m_buildRefused && m_driver)
    {
        for (int slot = 0; slot < 4; ++slot)
        {
            if (vertices[slot] == 0)
                continue;
            const uint32_t kind = SpeedTreeModel::kDrawnKinds[slot];
            const uint64_t bytes = vertices[slot] * largest[slot];
            // Starts as zeros, so whatever a model leaves unwritten, such as the tail of a vertex
            // narrower than the stride, has a defined value.
            std::vector<uint8_t> buffer(static_cast<size_t>(bytes), 0);
            uint32_t offset = 0;
            for (SpeedTreeModel* model : computed)
            {
                model->WriteVertices(kind, buffer.data(), offset, largest[slot]);
                // Counted in vertices, not bytes: models with 100, 250 and 40 vertices start at 0,
                // 100 and 350.
                offset += model->GetVertexCount(kind);
            }
            SpeedTreeSharedMesh& mesh = m_meshes[size_t(slot)];
            mesh.name = YDBase::YDString(kTreeSharedMeshName);
            mesh.stream = m_driver->CreateVertexStream(buffer.data(), static_cast<uint32_t>(bytes), kTreeMeshUsage, 1,
                                                      false, kind != SpeedTreeModel::kLeafCards);
            mesh.bytes = bytes;
            mesh.vertexCount = static_cast<uint32_t>(vertices[slot]);
            mesh.stride = largest[slot];
            // Needs the finished stream and the common stride, hence a second walk over the
            // models.
            for (SpeedTreeModel* model : computed)
                model->CreateDrawObjects(kind, m_driver, mesh.stream, largest[slot]);
        }
    }
    // Freed only after the last kind is written, and also when the build was refused, as the data
    // has no further use.
    for (SpeedTreeModel* model : computed)
    {
        model->DeleteBranchGeometry();
        model->DeleteFrondGeometry();
        model->DeleteLeafGeometry();
        model->DeleteTransientData();
    }
    m_billboardCoordinateArray.Resize(static_cast<int32_t>(m_billboardCoordinates.size()));
    for (size_t i = 0; i < m_billboardCoordinates.size(); ++i)
        m_billboardCoordinateArray[static_cast<int32_t>(i)] = m_billboardCoordinates[i];
    // Cleared after a refusal too, so the build is not tried again and the message is not
    // repeated.
    m_buildPending = false;
    return true;
}

void SpeedTreeLibrary::ReleaseMeshes()
{
    for (SpeedTreeSharedMesh& mesh : m_meshes)
    {
        if (mesh.stream && m_driver)
            m_driver->DestroyStream(mesh.stream);
        // Resetting the entry forgets the stream, so a second release destroys nothing twice.
        mesh = SpeedTreeSharedMesh();
    }
}

void SpeedTreeLibrary::UpdateLighting()
{
    // Read once, so all models of a frame fade by the same amount.
    const float treeAlpha = Renderer::YdrinUmbraScene::GetCurrentFadeFactor();
    for (const std::unique_ptr<SpeedTreeModel>& model : m_models)
        model->UpdateLighting(m_lightDirection, m_lightColour, m_globalDiffuse, m_irradiance, treeAlpha);
}

void SpeedTreeLibrary::SetLight(const Math::Vector4f& direction, const Math::Vector4f& colour)
{
    // The incoming w is replaced by 1. The new light reaches the models at the next
    // UpdateLighting.
    m_lightDirection = Math::VectorUA4f(direction.x, direction.y, direction.z, 1.0f);
    m_lightColour = Math::VectorUA4f(colour);
}

void SpeedTreeLibrary::SetIrradiance(const Math::Matrix4x4f (&matrices)[3])
{
    for (int i = 0; i < 3; ++i)
        m_irradiance[i] = matrices[i];
}

// ---- The layout's face

void SpeedTreeLibrary::Advance(float frameSeconds)
{
    UpdateLighting();
    // A long frame moves the wind by at most a tenth of a second: after a 2.5 second stall it
    // advances 0.1. A NaN passes through std::min in this argument order and is dropped by
    // AdvanceWind.
    AdvanceWind(std::min(frameSeconds, 0.1f));
}

void SpeedTreeLibrary::SetDefaultWind(const Math::Vector3f& direction, float strength)
{
    WindSettings settings;
    // The layout hands a normalised direction; an area without wind gives none.
    if (direction.x != 0.0f || direction.y != 0.0f || direction.z != 0.0f)
        settings.direction = direction;
    settings.strength = strength;
    // Reloads all the winds; gust values stay at the WindSettings defaults because the layout
    // gives only direction and strength.
    LoadDefaultWind(settings);
}

void SpeedTreeLibrary::AddTreeModel(const YDBase::YDString& name, float size, float sizeVariance)
{
    // The result is dropped: a duplicate name, a failed load or a late call simply adds no model.
    AddModel(name, size, sizeVariance);
}

const TreeModelInfo* SpeedTreeLibrary::GetTreeModel(int32_t index) const
{
    const SpeedTreeModel* model = GetModel(index);
    // The pointer leads into the model and lives only as long as the library keeps that model.
    return model ? &model->GetInfo() : nullptr;
}

void SpeedTreeLibrary::SetLight(const Math::Vector3f& direction, float weight, const Math::Vector4f& colour)
{
    SetLight(Math::Vector4f(direction.x, direction.y, direction.z, weight), colour);
}
}

/*
 * Turns one tree file into drawable geometry and draws placed copies of it. LoadModel reads the
 * tree and binds four materials, ComputeGeometry fixes the vertex layouts and counts,
 * WriteVertices packs vertices into the caller's buffer and CreateDrawObjects makes the batches
 * for each detail level; the steps need that order because each uses what the one before stored.
 * UpdateLighting then refreshes m_values, SelectGeometry picks a kind and DrawInstance draws one
 * tree at a time. The materials are given the addresses of fields in m_values, which makes that
 * block the channel to the shaders. Branches, fronds, leaf cards and leaf meshes are slots 0 to 3
 * in m_geometry and m_materials.
 */
#include "graphics/scene/SpeedTreeModel.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/IGraphicsInternal.h"
#include "base/log/Log.h"
#include "base/math/HalfFloat.h"
#include "graphics/driver/Batch.h"
#include "graphics/driver/GraphicsDriver.h"
#include "graphics/driver/RenderStream.h"
#include "graphics/materials/Material.h"
#include "graphics/materials/MaterialClassMask.h"
#include "graphics/materials/MaterialManager.h"
#include "graphics/materials/MaterialPass.h"
#include "graphics/materials/MaterialState.h"
#include "graphics/materials/MaterialTechnique.h"
#include "graphics/renderer/RenderContext.h"
#include "graphics/renderer/YdrinUmbraScene.h"
#include "graphics/scene/SpeedTreeInstance.h"
#include "graphics/scene/SpeedTreeLibrary.h"
#include "platform/d3d9/D3D9.h"
#include "platform/speedtree/SpeedWind.h"
#include "resources/manager/ResourceHandle.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace GraphicsStructures
{
namespace
{
constexpr uint32_t kTreeModelReadPriority = 3;
constexpr uint32_t kTreePrimitiveList = 0;
constexpr uint32_t kTreePrimitiveStrip = 1;
constexpr uint32_t kTreeBufferUsage = 2;
constexpr uint32_t kTreeIndex32 = 1;
// Engine render state 9: the alpha reference, sent to the device unchanged.
constexpr uint32_t kTreeAlphaReferenceState = 9;
// The lowest opacity UpdateLighting gives a fading tree, so it stays faintly visible even when the
// scene asks for 0.
constexpr float kTreeMinimumAlpha = 0.12f;
constexpr float kTreePi = 3.14159265f;

// The order is that of the slots KindSlot returns; BindMaterials indexes this array by slot, so
// the two must change together.
const char16_t* const kTreeMaterialNames[4] = {u"SPT_Branch", u"SPT_Fronds", u"SPT_LeafCards", u"SPT_LeafMeshes"};

Graphics::VertexElement TreeElement(uint32_t offset, int32_t type, int32_t usage, int32_t index)
{
    // The leading 0 is the stream number: each element reads stream 0, which is where
    // CreateDrawObjects puts the shared vertex buffer.
    return {0, static_cast<int32_t>(offset), type, usage, index, 0};
}

// The declarations go to the driver as a bare pointer without a length, so each list needs this
// terminator as its last element.
Graphics::VertexElement TreeEndElement() { return {Graphics::kVertexElementEnd, 0, D3DDECLTYPE_UNUSED, 0, 0, 0}; }

// Four 16-bit floats.
void PutTreeHalves(uint8_t*& out, float x, float y, float z, float w)
{
    const float in[4] = {x, y, z, w};
    uint16_t halves[4];
    Math::FloatToHalfArray(halves, in, 4);
    std::memcpy(out, halves, sizeof halves);
    // The caller's pointer is moved on by 8 bytes, so consecutive Put calls lay the elements down
    // back to back. Their order in the writers must therefore match the order of the declaration.
    out += sizeof halves;
}

void PutTreeFloats(uint8_t*& out, const float* values, size_t count)
{
    std::memcpy(out, values, count * sizeof(float));
    out += count * sizeof(float);
}

// A map-bank file name as a resource name: the part after the last backslash (or slash), before
// the last '.'. A bank name never reaches the file system.
YDBase::YDString BareTreeMapName(const char* fileName)
{
    // A null file name becomes an empty one, which TreeMapOrDefault then replaces with its
    // fallback. Only the last extension goes: "Maps\Oak.Bark.tga" gives "Oak.Bark".
    std::string name = fileName ? fileName : "";
    const size_t slash = name.find_last_of("\\/");
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return YDBase::YDString(name.c_str());
}

YDBase::YDString TreeMapOrDefault(const char* const* maps, int32_t count, int32_t index, const char16_t* fallback)
{
    // The index is checked before the array is touched, so an empty map list may come with a null
    // pointer. An index past the end and a name that strips down to nothing both end in the
    // fallback.
    YDBase::YDString name = index < count ? BareTreeMapName(maps[index]) : YDBase::YDString();
    return name.IsEmpty() ? YDBase::YDString(fallback) : name;
}

bool NameHasTreeExtension(const YDBase::YDString& name)
{
    // The test ignores case and looks anywhere in the name, so "Oak.SPT" is requested as it stands
    // while "Oak" gets the extension added by LoadModel.
    return name.ToLower().Find(u".spt") >= 0;
}
}

SpeedTreeDrawContext SpeedTreeDrawContext::FromRenderer(Renderer::RenderContext& context)
{
    // The pass and the fade factor are read once, here. The context describes the moment it was
    // made, so it has to be built anew for another pass.
    return {&context, Renderer::IsInDepthPass(), Renderer::YdrinUmbraScene::GetCurrentFadeFactor()};
}

SpeedTreeModel::SpeedTreeModel(SpeedTreeLibrary* library, uint32_t serial) : m_library(library), m_serial(serial)
{
    // Row r gets its 1 in column r % 4, so each run of four rows is an identity matrix. The
    // shaders thus have usable irradiance values before the first UpdateLighting.
    m_values.irradiance.Resize(kIrradianceRows);
    for (int row = 0; row < kIrradianceRows; ++row)
        m_values.irradiance[row] = Math::VectorUA4f(row % 4 == 0 ? 1.0f : 0.0f, row % 4 == 1 ? 1.0f : 0.0f,
                                                    row % 4 == 2 ? 1.0f : 0.0f, row % 4 == 3 ? 1.0f : 0.0f);
    for (Math::VectorUA4f& colour : m_values.colourMultiplier)
        colour = Math::VectorUA4f(1.0f, 1.0f, 1.0f, 1.0f);
}

std::unique_ptr<SpeedTreeInstance> SpeedTreeModel::CreateInstance()
{
    // The second argument is a running number that only goes up, so two instances of one model do
    // not share a number even after one of them is destroyed.
    return std::make_unique<SpeedTreeInstance>(this, m_instanceCount++);
}

SpeedTreeModel::~SpeedTreeModel()
{
    // This has to happen in the body: the batches and index buffers are raw pointers owned through
    // m_driver, and no member destructor would give them back.
    ReleaseDriverObjects();
    // Takes back the class bits UpdateLighting set while the tree was fading. The materials are
    // still alive here, since members are destroyed only after the destructor's body.
    if (m_inTransparentClass && m_materials[0])
        if (Graphics::MaterialSemantic* semantic = m_materials[0]->GetCurrentSemantic())
            semantic->ClearClassBits(Graphics::GetMaterialClassMask(YDBase::YDString(u"transparent")));
}

// Maps a single kind bit to its array slot. Zero, billboards and combinations of bits give -1,
// which the callers treat as nothing to do; a zero m_selectedKind relies on this to mean that
// nothing is selected.
int SpeedTreeModel::KindSlot(uint32_t kind)
{
    switch (kind)
    {
    case kBranches: return 0;
    case kFronds: return 1;
    case kLeafCards: return 2;
    case kLeafMeshes: return 3;
    default: return -1;
    }
}

// ---- Loading

bool SpeedTreeModel::LoadModel(const YDBase::YDString& name, const CSpeedWind* wind, float size, float variance)
{
    // A model loads once. After a failed attempt m_loaded is still false, so another call may try
    // again, though m_info.name already holds the name of the failed one.
    if (m_loaded)
        return false;
    m_info.name = name;
    const YDBase::YDString resourceName = NameHasTreeExtension(name) ? name : name + u".spt";
    YDResMan::ResourceHandle resource = YDResMan::RequestResourceAndWait(resourceName, kTreeModelReadPriority);
    if (resource.IsEmpty() || !resource.GetData())
        return false;
    // This is a static call, so the count belongs to the kit and not to this tree. It is set ahead
    // of LoadTree for each model, and a model without a wind gets one matrix.
    CSpeedTreeRT::SetNumWindMatrices(wind ? wind->GetNumWindMatrices() : 1);
    // At least 1, because the leaf writers take the leaf number modulo this value and a zero would
    // divide by zero.
    m_leafAngleMatrices = wind ? std::max(1, wind->GetNumLeafAngleMatrices()) : 1;
    m_treeSize = size;
    m_sizeVariance = variance;
    // The kit reads straight from the resource's memory, so the handle has to stay in scope until
    // this call returns.
    if (!LoadTree(resource.GetData(), resource.GetSize()))
    {
        // Tree files come from game data: worth a line for whoever looks for a missing tree.
        QM_LOG(Graphics, u"The tree model \"%ls\" was not loaded: %hs", resourceName.c_str(),
               CSpeedTreeRT::GetCurrentError());
        return false;
    }
    // A material that cannot be made fails the whole load. m_loaded then stays false, and
    // ComputeGeometry and UpdateLighting do nothing for the model.
    if (!BindMaterials())
        return false;
    m_loaded = true;
    return true;
}

bool SpeedTreeModel::BindMaterials()
{
    Graphics::MaterialObjectManager& manager = Graphics::MaterialObjectManager::GetInstance();
    for (int slot = 0; slot < 4; ++slot)
    {
        // All four materials must exist before the two Bind calls at the end, which dereference
        // them without a test; hence the early return on the first failure.
        m_materials[size_t(slot)].reset(manager.CreateInstance(YDBase::YDString(kTreeMaterialNames[slot])));
        if (!m_materials[size_t(slot)])
            return false;
        m_pssm[slot] = m_materials[size_t(slot)]->FindSemantic(YDBase::YDString(u"PSSM"));
        m_depthWrite[slot] = m_materials[size_t(slot)]->FindSemantic(YDBase::YDString(u"DepthWrite"));
    }
    // Only branches and leaf cards draw depth by themselves; fronds borrow the leaf cards'.
    m_depthWrite[1] = nullptr;
    m_depthWrite[3] = nullptr;
    m_pssm[1] = nullptr;
    for (int i = 0; i < 2; ++i)
    {
        // Entry 0 belongs to the fronds (slot 1) and entry 1 to the leaf cards (slot 2). An entry
        // stays null when the material has no active technique, no first pass or no such state;
        // SetAlphaReference then sets only the driver's state.
        m_alphaReference[i] = nullptr;
        Graphics::MaterialSemantic* semantic = m_materials[size_t(i + 1)]->GetCurrentSemantic();
        Graphics::MaterialTechnique* technique = semantic ? semantic->GetActiveTechnique() : nullptr;
        Graphics::MaterialPass* pass = technique ? technique->GetPass(0) : nullptr;
        if (pass && pass->GetState().Get())
            m_alphaReference[i] = pass->GetState().Get()->FindDeviceState(kTreeAlphaReferenceState);
    }
    BindTextures();
    BindShaderValues();
    return true;
}

void SpeedTreeModel::BindTextures()
{
    CSpeedTreeRT::SMapBank bank;
    GetMapBank(bank);
    auto bind = [this](int slot, const char16_t* sampler, const YDBase::YDString& texture)
    {
        // Each binding is also written down in m_textureNames, which is what GetTextureName
        // searches. A texture set without going through this lambda would not be found there.
        m_materials[size_t(slot)]->SetTextureParameterByName(YDBase::YDString(sampler), texture);
        m_textureNames[size_t(slot)].emplace_back(YDBase::YDString(sampler), texture);
    };
    // The branch maps are taken by position: 0 is the diffuse map, 1 the detail map and 2 the
    // normal map. Each falls back to its own default when the bank has fewer entries.
    bind(0, u"smpDiffuseMap", TreeMapOrDefault(bank.branchMaps, bank.branchMapCount, 0, u"SPT_Default_Diffuse"));
    bind(0, u"smpNormalMap", TreeMapOrDefault(bank.branchMaps, bank.branchMapCount, 2, u"Default_FlatNM"));
    bind(0, u"smpDetailMap", TreeMapOrDefault(bank.branchMaps, bank.branchMapCount, 1, u"SPT_Default_Detail"));
    // The self-shadow sampler is bound only when the bank names a map, and only for branches and
    // fronds. Without one no default is bound, and GetTextureName returns an empty name for it.
    if (bank.selfShadowMap && *bank.selfShadowMap)
    {
        const char* maps[1] = {bank.selfShadowMap};
        const YDBase::YDString shadow = TreeMapOrDefault(maps, 1, 0, u"SPT_Default_Shadow");
        bind(0, u"smpSelfShadowMap", shadow);
        bind(1, u"smpSelfShadowMap", shadow);
    }
    // A composite map replaces the separate frond and leaf maps, so fronds, cards and leaf meshes
    // then share one texture. The branches keep their own maps either way.
    const bool composite = bank.compositeMap && *bank.compositeMap;
    const char* compositeMaps[1] = {bank.compositeMap};
    auto diffuse = [&](const char* const* maps, int32_t count, int32_t index)
    {
        return composite ? TreeMapOrDefault(compositeMaps, 1, 0, u"SPT_Default_Diffuse")
                         : TreeMapOrDefault(maps, count, index, u"SPT_Default_Diffuse");
    };
    bind(1, u"smpDiffuseMap", diffuse(bank.frondMaps, bank.frondMapCount, 0));
    bind(2, u"smpDiffuseMap", diffuse(bank.leafMaps, bank.leafMapCount, 0));
    // Leaf meshes take the third leaf map when there is one and otherwise share the cards' first
    // map: with 3 maps the index is 2, with 2 maps it is 0.
    bind(3, u"smpDiffuseMap", diffuse(bank.leafMaps, bank.leafMapCount, bank.leafMapCount > 2 ? 2 : 0));
}

void SpeedTreeModel::BindShaderValues()
{
    for (int slot = 0; slot < 4; ++slot)
    {
        // Addresses are handed over, not values: ApplyInstance and UpdateLighting later change
        // only the fields of m_values and make no parameter calls. The model must therefore stay
        // at one address while its materials are in use. The values indexed by slot differ between
        // kinds; the others are shared by all four materials.
        Graphics::MaterialObjectInstance& material = *m_materials[size_t(slot)];
        material.SetFloatParameter(YDBase::YDString(u"g_fWindMatrixOffset"), &m_values.windMatrixOffset, true);
        material.SetVector4fParameter(YDBase::YDString(u"g_vLightDir"), &m_values.lightDirection, true);
        material.SetVector4fParameter(YDBase::YDString(u"g_vLightDiffuse"), &m_values.lightDiffuse, true);
        material.SetFloatParameter(YDBase::YDString(u"g_fTreeScale"), &m_values.treeScale, true);
        material.SetVector4fParameter(YDBase::YDString(u"g_vTreePos"), &m_values.treePosition, true);
        material.SetFloatParameter(YDBase::YDString(u"g_fAlphaMultiplier"), &m_values.alphaMultiplier, true);
        material.SetVector4fParameter(YDBase::YDString(u"g_vRotationTrigValues"), &m_values.rotationValues, true);
        material.SetVector4fParameter(YDBase::YDString(u"g_vColorMultiplier"), &m_values.colourMultiplier[slot], true);
        material.SetVector4fArrayParameter(YDBase::YDString(u"g_mIrradianceParams"), &m_values.irradiance, true);
        material.SetVector4fParameter(YDBase::YDString(u"g_vMaterialAmbient"), &m_values.materialAmbient[slot], true);
        material.SetVector4fParameter(YDBase::YDString(u"g_vMaterialDiffuse"), &m_values.materialDiffuse[slot], true);
        material.SetVector4fParameter(YDBase::YDString(u"g_vDiffuseScale"), &m_values.diffuseScale[slot], true);
        material.SetFloatParameter(YDBase::YDString(u"g_fLeafLightingAdjust"), &m_values.leafLightingAdjust, true);
        // Both leaf kinds read the angle scalars, but only the cards take the camera angles, which
        // they need to turn towards the viewer.
        if (slot >= 2)
            material.SetVector4fParameter(YDBase::YDString(u"g_vLeafAngleScalars"), &m_values.leafAngleScalars, true);
        if (slot == 2)
            material.SetVector4fParameter(YDBase::YDString(u"g_vCameraAngles"), &m_values.cameraAngles, true);
    }
}

// ---- Computing

bool SpeedTreeModel::ComputeGeometry()
{
    // A second call returns the first result without computing again. That matters below, where
    // the ambient colours are scaled in place and would be scaled twice. A model that is disabled
    // or not loaded gives false.
    if (m_computed || m_disabled || !m_loaded)
        return m_computed;
    // These methods must be set before Compute, and they also decide the vertex layout:
    // BuildIndexedRecord and WriteIndexed ask for the branch methods again, and with 0 they store
    // normal frames and wind data instead of baked colours.
    SetBranchLightingMethod(0);
    SetLeafLightingMethod(0);
    SetFrondLightingMethod(0);
    SetBranchWindMethod(0);
    SetLeafWindMethod(0);
    SetFrondWindMethod(0);
    SetTreeSize(m_treeSize, m_sizeVariance);
    if (!Compute(nullptr, 1, true))
    {
        // A failed computation is final. GetVertexCount then reports 0 for each kind, so nothing
        // is written, no batch is made and SelectGeometry refuses the model.
        m_disabled = true;
        return false;
    }
    // The storage order is branch, leaf, frond, unlike the slot order; UpdateLighting translates
    // between them. In each block floats 0 to 2 are read as the diffuse colour and 3 to 5 as the
    // ambient one.
    std::memcpy(m_kitMaterials[0], GetBranchMaterial(), sizeof m_kitMaterials[0]);
    std::memcpy(m_kitMaterials[1], GetLeafMaterial(), sizeof m_kitMaterials[1]);
    std::memcpy(m_kitMaterials[2], GetFrondMaterial(), sizeof m_kitMaterials[2]);
    GetLightShaderParams(m_lightParams);
    for (auto& material : m_kitMaterials)
        for (int c = 3; c < 6; ++c)
            material[c] *= m_lightParams.ambientScalar;
    SetLeafRockingState(true);
    CSpeedTreeRT::SetDropToBillboard(true);

    CSpeedTreeRT::SGeometry geometry;
    GetGeometry(geometry, kBranchGeometry | kFrondGeometry | kLeafGeometry | kBillboardGeometry);
    // Cleared before the counting below, since CountLeaves adds its own bits to this mask.
    m_kinds = 0;
    BuildIndexedRecord(m_geometry[0], geometry.branches, true);
    BuildIndexedRecord(m_geometry[1], geometry.fronds, true);
    if (m_geometry[0].vertexCount > 0)
        m_kinds |= kBranches;
    if (m_geometry[1].vertexCount > 0)
        m_kinds |= kFronds;
    CountLeaves(geometry);
    m_values.leafAngleScalars = Math::VectorUA4f(geometry.leafAngleScalars[0], geometry.leafAngleScalars[1], 0, 0);

    const YDBase::YDString lower = m_info.name.ToLower();
    // A name containing "_bsh_" or "_gra_" marks a bush or grass. Such a model gets no billboard
    // coordinates and so no billboard kind, whatever the kit supplies.
    m_bush = lower.Find(u"_bsh_") >= 0 || lower.Find(u"_gra_") >= 0;
    m_billboardCoordinates.clear();
    if (!m_bush)
        for (int32_t k = 0; k < geometry.billboardCount; ++k)
        {
            const float* c = geometry.billboardCoords + size_t(k) * 4;
            m_billboardCoordinates.emplace_back(c[0], c[1], c[2], c[3]);
        }
    if (!m_billboardCoordinates.empty())
        m_kinds |= kBillboards;
    m_info.hasCollisionObjects = GetNumCollisionObjects() > 0;
    m_computed = true;
    return true;
}

void SpeedTreeModel::BuildIndexedRecord(GeometryRecord& record, const CSpeedTreeRT::SIndexed& geometry, bool)
{
    record = GeometryRecord();
    if (geometry.vertexCount <= 0)
        return;
    record.vertexCount = static_cast<uint32_t>(geometry.vertexCount);
    uint32_t offset = 0;
    // The offset grows with each element and ends up as the vertex size. A branch with normal,
    // binormal and tangent, wind data and layers 0 and 7 takes 8 + 24 + 16 + 8 + 8 = 64 bytes.
    // WriteIndexed repeats the same tests in the same order; changing one without the other shifts
    // each later element.
    record.declaration.push_back(TreeElement(offset, D3DDECLTYPE_FLOAT16_4, D3DDECLUSAGE_POSITION, 0));
    offset += 8;
    // Fronds pass through here too, so the branch lighting method, and further down the branch
    // wind method, decide the layout of both kinds.
    if (GetBranchLightingMethod() == 1 && geometry.colors)
    {
        record.declaration.push_back(TreeElement(offset, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0));
        offset += 4;
    }
    else
    {
        const std::pair<const float*, int32_t> frames[3] = {{geometry.normals, D3DDECLUSAGE_NORMAL},
                                                            {geometry.binormals, D3DDECLUSAGE_BINORMAL},
                                                            {geometry.tangents, D3DDECLUSAGE_TANGENT}};
        for (const auto& [data, usage] : frames)
            if (data)
            {
                record.declaration.push_back(TreeElement(offset, D3DDECLTYPE_FLOAT16_4, usage, 0));
                offset += 8;
            }
    }
    int32_t set = 0;
    if (GetBranchWindMethod() == 0)
    {
        record.declaration.push_back(TreeElement(offset, D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_TEXCOORD, set++));
        offset += 16;
    }
    // Sets are numbered in the order they are added, not by layer. With wind data in set 0 and
    // only layers 0 and 7 present, layer 0 becomes set 1 and layer 7 set 2. Layer 7 is declared
    // even without data, and WriteIndexed then fills it with zeros.
    for (int layer : {0, 2, 1, 7})
        if (geometry.texCoords[layer] || layer == 7)
        {
            record.texCoordSets[layer] = static_cast<int8_t>(set);
            record.declaration.push_back(TreeElement(offset, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, set++));
            offset += 8;
        }
    record.declaration.push_back(TreeEndElement());
    record.vertexSize = offset;
    // One null entry per level, so a level without triangles keeps its place and the level numbers
    // still match the kit's.
    record.drawObjects.assign(size_t(std::max(0, geometry.lodCount)), nullptr);
    record.indexBuffers.assign(record.drawObjects.size(), nullptr);
}

void SpeedTreeModel::CountLeaves(const CSpeedTreeRT::SGeometry& geometry)
{
    GeometryRecord& cards = m_geometry[2];
    GeometryRecord& meshes = m_geometry[3];
    cards = GeometryRecord();
    meshes = GeometryRecord();
    const size_t levels = size_t(std::max(0, geometry.leafLodCount));
    m_leafCardTriangles.assign(levels, 0);
    // One entry more than there are levels: the indices of level n run from entry n up to entry n
    // + 1, and the last entry closes the last level.
    m_leafMeshIndexStart.assign(levels + 1, 0);
    m_leafMeshIndices.clear();
    for (size_t level = 0; level < levels; ++level)
    {
        const CSpeedTreeRT::SLeaf& leaf = geometry.leaves[level];
        m_leafMeshIndexStart[level] = static_cast<uint32_t>(m_leafMeshIndices.size());
        for (int32_t j = 0; j < leaf.leafCount; ++j)
        {
            const int32_t meshVertices = leaf.meshVertexCounts[j];
            // A leaf with more than two mesh vertices and an index list is a mesh; any other is a
            // card. WriteLeafCards and WriteLeafMeshes repeat this test, and all three must agree
            // or the counts here no longer fit what is written.
            if (meshVertices > 2 && leaf.meshIndices)
            {
                for (int32_t t = 0; t < leaf.meshIndexCount; ++t)
                {
                    // Each leaf's indices start at 0, so they are moved past the leaves already
                    // counted: after one leaf of 4 vertices, index 2 of the next becomes 6. The
                    // clamp keeps a bad index within its own leaf.
                    const int32_t index = std::clamp(leaf.meshIndices[t], 0, meshVertices - 1);
                    m_leafMeshIndices.push_back(meshes.vertexCount + static_cast<uint32_t>(index));
                }
                meshes.vertexCount += static_cast<uint32_t>(meshVertices);
            }
            else
            {
                // A card is two separate triangles without an index buffer, so its 4 corners take
                // 6 vertices.
                cards.vertexCount += 6;
                m_leafCardTriangles[level] += 2;
            }
        }
    }
    m_leafMeshIndexStart[levels] = static_cast<uint32_t>(m_leafMeshIndices.size());
    m_leafCountsDone = true;
    if (cards.vertexCount > 0)
    {
        m_kinds |= kLeafCards;
        cards.vertexSize = kLeafCardVertexSize;
        // Six elements of 8 bytes: the position, then texture coordinate sets 0 to 4.
        // WriteLeafCards puts down six groups of halves in this order.
        for (int32_t e = 0; e < 6; ++e)
            cards.declaration.push_back(TreeElement(uint32_t(e) * 8, D3DDECLTYPE_FLOAT16_4,
                                                e == 0 ? D3DDECLUSAGE_POSITION : D3DDECLUSAGE_TEXCOORD, e == 0 ? 0 : e - 1));
        cards.declaration.push_back(TreeEndElement());
        cards.drawObjects.assign(levels, nullptr);
    }
    if (meshes.vertexCount > 0)
    {
        m_kinds |= kLeafMeshes;
        meshes.vertexSize = kLeafMeshVertexSize;
        // Eight elements of 8 bytes: position, normal, then texture coordinate sets 0 to 5 for the
        // three orientation rows, the centre, the texture coordinates and the wind.
        // WriteLeafMeshes follows this order.
        for (int32_t e = 0; e < 8; ++e)
        {
            const int32_t usage = e == 0 ? D3DDECLUSAGE_POSITION : e == 1 ? D3DDECLUSAGE_NORMAL : D3DDECLUSAGE_TEXCOORD;
            meshes.declaration.push_back(TreeElement(uint32_t(e) * 8, D3DDECLTYPE_FLOAT16_4, usage, e < 2 ? 0 : e - 2));
        }
        meshes.declaration.push_back(TreeEndElement());
        meshes.drawObjects.assign(levels, nullptr);
        meshes.indexBuffers.assign(levels, nullptr);
    }
}

// ---- The geometry build

uint32_t SpeedTreeModel::GetVertexCount(uint32_t kind) const
{
    const int slot = KindSlot(kind);
    // A disabled model counts as empty, which is how the writing and the batch creation skip it.
    return slot < 0 || m_disabled ? 0 : m_geometry[size_t(slot)].vertexCount;
}

uint32_t SpeedTreeModel::GetVertexSize(uint32_t kind) const
{
    const int slot = KindSlot(kind);
    return slot < 0 ? 0 : m_geometry[size_t(slot)].vertexSize;
}

void SpeedTreeModel::WriteVertices(uint32_t kind, uint8_t* buffer, uint32_t offset, uint32_t stride)
{
    const int slot = KindSlot(kind);
    if (slot < 0 || GetVertexCount(kind) == 0)
        return;
    // The offset is counted in vertices, not bytes. It is kept because CreateDrawObjects needs it
    // as the base vertex, so the vertices of a kind have to be written before its batches are
    // made.
    m_geometry[size_t(slot)].baseVertex = offset;
    // The product is taken in 64 bits because it can pass the 32-bit range: 100,000,000 vertices
    // of 48 bytes are 4.8 billion bytes.
    uint8_t* out = buffer + uint64_t(offset) * stride;
    CSpeedTreeRT::SGeometry geometry;
    switch (kind)
    {
    case kBranches:
        GetGeometry(geometry, kBranchGeometry);
        WriteIndexed(geometry.branches, m_geometry[0], out, stride);
        break;
    case kFronds:
        GetGeometry(geometry, kFrondGeometry);
        WriteIndexed(geometry.fronds, m_geometry[1], out, stride);
        break;
    case kLeafCards:
        GetGeometry(geometry, kLeafGeometry);
        WriteLeafCards(geometry, out, stride);
        break;
    case kLeafMeshes:
        GetGeometry(geometry, kLeafGeometry);
        WriteLeafMeshes(geometry, out, stride);
        break;
    default: break;
    }
}

void SpeedTreeModel::WriteIndexed(const CSpeedTreeRT::SIndexed& geometry, const GeometryRecord& record, uint8_t* out,
                                  uint32_t stride)
{
    // The smaller of the two counts wins, so the writing stays within the range the record
    // reserved even if the kit reports more vertices this time.
    const int32_t count = std::min<int32_t>(geometry.vertexCount, static_cast<int32_t>(record.vertexCount));
    for (int32_t i = 0; i < count; ++i)
    {
        // Each vertex starts afresh at a multiple of the stride, so a stride wider than this
        // model's own vertex only leaves the tail of each vertex unwritten.
        uint8_t* v = out + size_t(i) * stride;
        const float* p = geometry.coords + size_t(i) * 3;
        PutTreeHalves(v, p[0], p[1], p[2], 1.0f);
        if (GetBranchLightingMethod() == 1 && geometry.colors)
        {
            std::memcpy(v, &geometry.colors[i], 4);
            v += 4;
        }
        else
        {
            for (const float* frame : {geometry.normals, geometry.binormals, geometry.tangents})
                if (frame)
                    PutTreeHalves(v, frame[i * 3], frame[i * 3 + 1], frame[i * 3 + 2], 1.0f);
        }
        if (GetBranchWindMethod() == 0)
        {
            // Two pairs of matrix index and weight. An absent array gives 0, and a weight of 0
            // leaves that pair without influence.
            const float wind[4] = {
                geometry.windMatrixIndices[0] ? float(geometry.windMatrixIndices[0][i]) : 0.0f,
                geometry.windWeights[0] ? geometry.windWeights[0][i] : 0.0f,
                geometry.windMatrixIndices[1] ? float(geometry.windMatrixIndices[1][i]) : 0.0f,
                geometry.windWeights[1] ? geometry.windWeights[1][i] : 0.0f};
            PutTreeFloats(v, wind, 4);
        }
        for (int layer : {0, 2, 1, 7})
        {
            if (record.texCoordSets[layer] < 0)
                continue;
            const float* uv = geometry.texCoords[layer];
            const float pair[2] = {uv ? uv[i * 2] : 0.0f, uv ? uv[i * 2 + 1] : 0.0f};
            PutTreeFloats(v, pair, 2);
        }
    }
}

void SpeedTreeModel::WriteLeafCards(const CSpeedTreeRT::SGeometry& geometry, uint8_t* out, uint32_t stride)
{
    // The two triangles of a card, 0-1-2 and 0-2-3, share the diagonal between corners 0 and 2.
    static constexpr int kCorners[6] = {0, 1, 2, 0, 2, 3};
    uint32_t written = 0;
    for (int32_t level = 0; level < geometry.leafLodCount; ++level)
    {
        const CSpeedTreeRT::SLeaf& leaf = geometry.leaves[level];
        for (int32_t j = 0; j < leaf.leafCount; ++j)
        {
            if (leaf.meshVertexCounts[j] > 2 && leaf.meshIndices)
                continue;
            const float* centre = leaf.centres + size_t(j) * 3;
            const float* size = leaf.dimensions + size_t(j) * 2;
            const float* pivot = leaf.pivots + size_t(j) * 2;
            const float* angles = leaf.angleOffsets + size_t(j) * 2;
            for (int corner : kCorners)
            {
                // Stops at the count made by CountLeaves. Writing on would run into vertices that
                // follow this model's range in the shared buffer.
                if (written == m_geometry[2].vertexCount)
                    return;
                uint8_t* v = out + size_t(written++) * stride;
                const float* offset = leaf.cardCorners + size_t(j) * 12 + size_t(corner) * 3;
                const float* uv = leaf.cardTexCoords + size_t(j) * 8 + size_t(corner) * 2;
                PutTreeHalves(v, centre[0], centre[1], centre[2], 1.0f);
                PutTreeHalves(v, offset[0], offset[1], offset[2], 1.0f);
                PutTreeHalves(v, uv[0], uv[1], float(corner), 1.0f);
                // The pivot is stored relative to the card's middle, so a kit pivot of 0.5 becomes
                // 0.
                PutTreeHalves(v, size[0], size[1], pivot[0] - 0.5f, pivot[1] - 0.5f);
                // The leaves of a level are spread over the leaf angle entries in turn: with 4
                // entries, leaf 5 uses entry 1.
                PutTreeHalves(v, angles[0], angles[1], float(j % m_leafAngleMatrices), leaf.scalars[j]);
                PutTreeHalves(v, float(leaf.windMatrixIndices[0][j]), leaf.windWeights[0][j],
                          float(leaf.windMatrixIndices[1][j]), leaf.windWeights[1][j]);
            }
        }
    }
}

void SpeedTreeModel::WriteLeafMeshes(const CSpeedTreeRT::SGeometry& geometry, uint8_t* out, uint32_t stride)
{
    uint32_t written = 0;
    for (int32_t level = 0; level < geometry.leafLodCount; ++level)
    {
        const CSpeedTreeRT::SLeaf& leaf = geometry.leaves[level];
        for (int32_t j = 0; j < leaf.leafCount; ++j)
        {
            const int32_t vertices = leaf.meshVertexCounts[j];
            if (vertices <= 2 || !leaf.meshIndices)
                continue;
            const float* centre = leaf.centres + size_t(j) * 3;
            const float* basis = leaf.basis + size_t(j) * 9;
            for (int32_t k = 0; k < vertices; ++k)
            {
                if (written == m_geometry[3].vertexCount)
                    return;
                uint8_t* v = out + size_t(written++) * stride;
                // The mesh arrays belong to the level, not to the leaf: k starts at 0 for each
                // leaf, so leaves share one shape and differ by their orientation, centre, angle
                // entry and wind.
                const float* p = leaf.meshCoords + size_t(k) * 3;
                const float* n = leaf.meshNormals + size_t(k) * 3;
                const float* uv = leaf.meshTexCoords + size_t(k) * 2;
                PutTreeHalves(v, p[0], p[1], p[2], 1.0f);
                PutTreeHalves(v, n[0], n[1], n[2], 1.0f);
                // The three rows of the orientation: one component of each basis vector.
                for (int row = 0; row < 3; ++row)
                    PutTreeHalves(v, basis[row], basis[3 + row], basis[6 + row], 1.0f);
                PutTreeHalves(v, centre[0], centre[1], centre[2], 1.0f);
                PutTreeHalves(v, uv[0], uv[1], float(j % m_leafAngleMatrices), leaf.scalars[j]);
                PutTreeHalves(v, float(leaf.windMatrixIndices[0][j]), leaf.windWeights[0][j],
                          float(leaf.windMatrixIndices[1][j]), leaf.windWeights[1][j]);
            }
        }
    }
}

void SpeedTreeModel::CreateDrawObjects(uint32_t kind, Graphics::GraphicsDriver* driver,
                                       Graphics::VertexRenderStream* stream, uint32_t stride)
{
    const int slot = KindSlot(kind);
    if (slot < 0 || !driver || !stream || GetVertexCount(kind) == 0)
        return;
    m_driver = driver;
    GeometryRecord& record = m_geometry[size_t(slot)];
    // The second entry, with a null stream, ends the list.
    const Graphics::StreamEntry streams[2] = {{stream, 0, 0, stride}, {nullptr, 0, 0, 0}};
    const auto base = static_cast<int32_t>(record.baseVertex);
    if (kind == kBranches || kind == kFronds)
    {
        CSpeedTreeRT::SGeometry geometry;
        GetGeometry(geometry, kind == kBranches ? kBranchGeometry : kFrondGeometry);
        const CSpeedTreeRT::SIndexed& indexed = kind == kBranches ? geometry.branches : geometry.fronds;
        for (int32_t level = 0; level < indexed.lodCount && size_t(level) < record.drawObjects.size(); ++level)
        {
            const int32_t length = indexed.stripLengths[level];
            // Fewer than three indices make no triangle. The level's entry stays null, and
            // DrawInstance skips it.
            if (length < 3)
                continue;
            std::vector<uint32_t> indices(indexed.strips[level], indexed.strips[level] + length);
            // Keeps each index within this model's vertices. They remain relative to the model;
            // the base vertex given to the batch moves them to its place in the shared buffer.
            for (uint32_t& index : indices)
                index = std::min(index, record.vertexCount - 1);
            Graphics::IndexRenderStream* buffer =
                driver->CreateIndexStream(indices.data(), uint32_t(indices.size() * 4), kTreeBufferUsage, kTreeIndex32);
            if (!buffer)
                continue;
            // The buffer is recorded before the batch is made, so ReleaseDriverObjects destroys it
            // even when the batch comes back null.
            record.indexBuffers[size_t(level)] = buffer;
            record.drawObjects[size_t(level)] =
                driver->CreateIndexedBatch(buffer, streams, uint32_t(length), kTreePrimitiveStrip, base, 0, 0,
                                           record.declaration.data(), record.vertexCount, 0, false);
        }
        // The kit's own copy of this kind is dropped once the levels have their index buffers.
        // WriteVertices reads that copy, so it has to come first, and this call is made once per
        // kind.
        if (kind == kBranches)
            DeleteBranchGeometry();
        else
            DeleteFrondGeometry();
        return;
    }
    if (kind == kLeafCards)
    {
        // The cards of successive levels lie one after another, so each batch starts where the
        // last one ended. With a base of 1000 and levels of 10 and 4 cards, the batches start at
        // 1000 and 1060 and hold 60 and 24 vertices.
        uint32_t start = record.baseVertex;
        for (size_t level = 0; level < m_leafCardTriangles.size(); ++level)
        {
            const uint32_t vertices = m_leafCardTriangles[level] * 3;
            if (vertices > 0)
                record.drawObjects[level] = driver->CreateBatch(streams, vertices, kTreePrimitiveList, start,
                                                                record.declaration.data(), 0);
            start += vertices;
        }
        return;
    }
    for (size_t level = 0; level + 1 < m_leafMeshIndexStart.size(); ++level)
    {
        const uint32_t first = m_leafMeshIndexStart[level];
        // The difference of neighbouring starts is the level's index count. A level without mesh
        // leaves gives 0 and is passed over before its start, which may equal the size of the
        // index array, is used to address it.
        const uint32_t count = m_leafMeshIndexStart[level + 1] - first;
        if (count == 0)
            continue;
        Graphics::IndexRenderStream* buffer = driver->CreateIndexStream(&m_leafMeshIndices[first], count * 4,
                                                                        kTreeBufferUsage, kTreeIndex32);
        if (!buffer)
            continue;
        record.indexBuffers[level] = buffer;
        record.drawObjects[level] = driver->CreateIndexedBatch(buffer, streams, count, kTreePrimitiveList, base, 0,
                                                               0, record.declaration.data(), record.vertexCount, 0,
                                                               false);
    }
}

void SpeedTreeModel::AppendBillboardCoordinates(std::vector<Math::VectorUA4f>& out)
{
    if (m_bush || m_disabled)
        return;
    // Remembers where this model's entries begin in the shared list: if it already holds 12, they
    // start at 12. It has to be read before the insert.
    m_firstBillboardCoordinate = static_cast<int32_t>(out.size());
    out.insert(out.end(), m_billboardCoordinates.begin(), m_billboardCoordinates.end());
}

void SpeedTreeModel::ReleaseDriverObjects()
{
    // Batches go before the index buffers they were made from. The pointers are cleared as they
    // are released, so a second call does nothing; and m_driver is set before the first object is
    // made, so a null driver means there is nothing to destroy.
    for (GeometryRecord& record : m_geometry)
    {
        for (Graphics::Batch*& batch : record.drawObjects)
        {
            if (batch && m_driver)
                m_driver->DestroyBatch(batch);
            batch = nullptr;
        }
        for (Graphics::IndexRenderStream*& buffer : record.indexBuffers)
        {
            if (buffer && m_driver)
                m_driver->DestroyStream(buffer);
            buffer = nullptr;
        }
    }
}

// ---- Queries

Graphics::MaterialObjectInstance* SpeedTreeModel::GetMaterialInstance(uint32_t kind) const
{
    const int slot = KindSlot(kind);
    return slot < 0 ? nullptr : m_materials[size_t(slot)].get();
}

Graphics::Batch* SpeedTreeModel::GetDrawObject(uint32_t kind, int32_t level) const
{
    const int slot = KindSlot(kind);
    if (slot < 0 || level < 0 || size_t(level) >= m_geometry[size_t(slot)].drawObjects.size())
        return nullptr;
    return m_geometry[size_t(slot)].drawObjects[size_t(level)];
}

int32_t SpeedTreeModel::GetLevelCount(uint32_t kind) const
{
    const int slot = KindSlot(kind);
    // Counts levels, not batches: a level whose entry is null is included, so callers must still
    // test what GetDrawObject returns.
    return slot < 0 ? 0 : static_cast<int32_t>(m_geometry[size_t(slot)].drawObjects.size());
}

uint32_t SpeedTreeModel::GetBaseVertex(uint32_t kind) const
{
    const int slot = KindSlot(kind);
    return slot < 0 ? 0 : m_geometry[size_t(slot)].baseVertex;
}

const std::vector<Graphics::VertexElement>& SpeedTreeModel::GetDeclaration(uint32_t kind) const
{
    // A static empty list, so that an unknown kind can also be answered by reference.
    static const std::vector<Graphics::VertexElement> none;
    const int slot = KindSlot(kind);
    return slot < 0 ? none : m_geometry[size_t(slot)].declaration;
}

const YDBase::YDString& SpeedTreeModel::GetTextureName(uint32_t kind, const YDBase::YDString& sampler) const
{
    static const YDBase::YDString none;
    const int slot = KindSlot(kind);
    if (slot < 0)
        return none;
    for (const auto& [name, texture] : m_textureNames[size_t(slot)])
        if (name == sampler)
            return texture;
    return none;
}

// ---- Lighting

void SpeedTreeModel::UpdateCameraAngles()
{
    float azimuth = 0.0f;
    float pitch = 0.0f;
    CSpeedTreeRT::GetCameraAngles(azimuth, pitch);
    // Only the azimuth is brought up to a positive angle, before both turn into radians: -90
    // degrees becomes 270, about 4.71.
    if (azimuth < 0.0f)
        azimuth += 360.0f;
    m_values.cameraAngles = Math::VectorUA4f(azimuth * kTreePi / 180.0f, pitch * kTreePi / 180.0f, 0.0f, 0.0f);
}

void SpeedTreeModel::BindBillboardParameters(Graphics::MaterialObjectInstance& material,
                                             Graphics::Vector4fArray& coordinates)
{
    // As in BindShaderValues the addresses are passed on, so the next UpdateLighting reaches the
    // billboards without a new binding. This model and the coordinate array have to outlive the
    // material's use of them.
    material.SetVector4fParameter(YDBase::YDString(u"g_vLightDiffuse"), &m_values.lightDiffuse, true);
    material.SetVector4fParameter(YDBase::YDString(u"g_vCameraAngles"), &m_values.cameraAngles, true);
    material.SetVector4fParameter(YDBase::YDString(u"g_vLightDir"), &m_values.lightDirection, true);
    material.SetMatrix4x4fParameter(YDBase::YDString(u"g_amBBNormals"), &m_billboardLighting[0], true);
    material.SetMatrix4x4fParameter(YDBase::YDString(u"g_amBBBinormals"), &m_billboardLighting[1], true);
    material.SetMatrix4x4fParameter(YDBase::YDString(u"g_amBBTangents"), &m_billboardLighting[2], true);
    material.SetVector4fArrayParameter(YDBase::YDString(u"g_v360TexCoords"), &coordinates, true);
    material.SetVector4fArrayParameter(YDBase::YDString(u"g_mIrradianceParams"), &m_values.irradiance, true);
    CSpeedTreeRT::SMapBank bank;
    GetMapBank(bank);
    for (int i = 0; i < 2; ++i)
        if (bank.billboardMaps[i] && bank.billboardMaps[i][0])
            material.SetTextureParameterByName(YDBase::YDString(i == 0 ? u"smpDiffuseMap" : u"smpNormalMap"),
                                               BareTreeMapName(bank.billboardMaps[i]));
}

void SpeedTreeModel::UpdateLighting(const Math::VectorUA4f& lightDirection, const Math::VectorUA4f& lightColour,
                                    const Math::Vector4f& globalDiffuse, const Math::Matrix4x4f (&irradiance)[3],
                                    float treeAlpha)
{
    if (!m_loaded)
        return;
    m_values.lightDirection = Math::VectorUA4f(lightDirection.x, lightDirection.y, lightDirection.z, 1.0f);
    for (int matrix = 0; matrix < 3; ++matrix)
        for (int row = 0; row < 4; ++row)
        {
            const float* r = &irradiance[matrix].m[row * 4];
            // The three matrices become twelve consecutive rows: row 2 of matrix 1 lands in entry
            // 6.
            m_values.irradiance[matrix * 4 + row] = Math::VectorUA4f(r[0], r[1], r[2], r[3]);
        }
    const float scalars[4] = {m_lightParams.branchLightScalar, m_lightParams.frondLightScalar,
                              m_lightParams.leafLightScalar, m_lightParams.leafLightScalar};
    // Branches, fronds, leaves: the kit's materials are stored branch, leaf, frond.
    const int kitMaterial[4] = {0, 2, 1, 1};
    for (int slot = 0; slot < 4; ++slot)
    {
        // The colour's alpha works as a brightness. With an alpha of 0.5, a global scalar of 2 and
        // a kind scalar of 1.5 the scale is 1.5, and a red of 0.8 becomes 1.2; the result is not
        // limited to 1.
        const float scale = globalDiffuse.w * m_lightParams.globalLightScalar * scalars[slot];
        m_values.diffuseScale[slot] =
            Math::VectorUA4f(globalDiffuse.x * scale, globalDiffuse.y * scale, globalDiffuse.z * scale, 1.0f);
        const float* material = m_kitMaterials[kitMaterial[slot]];
        m_values.materialDiffuse[slot] = Math::VectorUA4f(material[0], material[1], material[2], 1.0f);
        m_values.materialAmbient[slot] = Math::VectorUA4f(material[3], material[4], material[5], 1.0f);
    }
    // How much the light comes from behind the trees as the camera sees them.
    float position[3];
    float direction[3];
    CSpeedTreeRT::GetCamera(position, direction);
    // The cosine of the angle between camera and light, seen from above. When either points
    // straight up or down there is no horizontal part to compare; it then stays 0 and the division
    // by a zero length is avoided.
    float facing = 0.0f;
    const float cameraLength = std::hypot(direction[0], direction[1]);
    const float lightLength = std::hypot(lightDirection.x, lightDirection.y);
    if (cameraLength > 1e-6f && lightLength > 1e-6f)
        facing = (direction[0] * lightDirection.x + direction[1] * lightDirection.y) / (cameraLength * lightLength);
    // The fourth component maps the cosine onto 0 to 1, reversed: 1 gives 0, 0 gives 0.5 and -1
    // gives 1.
    m_values.lightDiffuse =
        Math::VectorUA4f(lightColour.x, lightColour.y, lightColour.z, 1.0f - (facing + 1.0f) / 2.0f);
    UpdateCameraAngles();
    CSpeedTreeRT::SBillboardLighting billboard;
    CSpeedTreeRT::UpdateBillboardLighting(billboard);
    for (int row = 0; row < 4; ++row)
    {
        m_billboardLighting[0].SetRow(row, {billboard.normals[row][0], billboard.normals[row][1], billboard.normals[row][2], 0.0f});
        m_billboardLighting[1].SetRow(row, {billboard.binormals[row][0], billboard.binormals[row][1], billboard.binormals[row][2], 0.0f});
        m_billboardLighting[2].SetRow(row, {billboard.tangents[row][0], billboard.tangents[row][1], billboard.tangents[row][2], 0.0f});
    }
    // Only trees with collision objects fade with the occlusion scene; bushes and grass stay.
    float alpha = 1.0f;
    if (m_info.hasCollisionObjects)
        alpha = std::max(treeAlpha, kTreeMinimumAlpha);
    // A scene alpha of 0.05 becomes 0.12 for a tree with collision objects, while a model without
    // them stays at 1 whatever the scene says.
    m_values.alphaMultiplier = alpha;
    const bool transparent = m_info.hasCollisionObjects && treeAlpha < 1.0f;
    // The class bits are touched only when the state changes. The flag follows only once a
    // semantic was there to take the bits, so a change that found none is tried again on the next
    // call.
    if (transparent != m_inTransparentClass && m_materials[0])
        if (Graphics::MaterialSemantic* semantic = m_materials[0]->GetCurrentSemantic())
        {
            const uint64_t bits = Graphics::GetMaterialClassMask(YDBase::YDString(u"transparent"));
            if (transparent)
                semantic->AddClassBits(bits);
            else
                semantic->ClearClassBits(bits);
            m_inTransparentClass = transparent;
        }
    m_values.leafLightingAdjust = GetLeafLightingAdjustment();
}

// ---- Drawing

bool SpeedTreeModel::SelectGeometry(uint32_t kind)
{
    // Cleared first, so that after a refusal DrawInstance finds no slot and draws nothing instead
    // of using the kind selected before.
    m_selectedKind = 0;
    const int slot = KindSlot(kind);
    if (slot < 0 || !(m_kinds & kind) || m_disabled || !m_materials[size_t(slot)])
        return false;
    const std::vector<Graphics::Batch*>& objects = m_geometry[size_t(slot)].drawObjects;
    // A kind may have vertices and still no batch, for instance when the driver made no buffers.
    // One usable level is enough to go on.
    if (std::none_of(objects.begin(), objects.end(), [](Graphics::Batch* batch) { return batch != nullptr; }))
        return false;
    m_selectedKind = kind;
    return true;
}

void SpeedTreeModel::ApplyInstance(const SpeedTreeInstanceState& instance)
{
    // These fields are shared by all instances of the model, so they hold one tree at a time and
    // must be filled right before that tree is drawn. The fourth component of the position carries
    // the rotation.
    m_values.windMatrixOffset = instance.windOffset;
    m_values.treeScale = instance.scale;
    m_values.treePosition =
        Math::VectorUA4f(instance.position.x, instance.position.y, instance.position.z, instance.rotation);
    m_values.rotationValues = instance.rotationValues;
    const int slot = KindSlot(m_selectedKind);
    if (slot >= 0)
        m_values.colourMultiplier[slot] = instance.colours[std::min(slot, 2)];
}

void SpeedTreeModel::SetAlphaReference(float alphaTest, Graphics::DeviceStateEntry* state)
{
    // The fraction is clamped to the device's byte range and cut off, not rounded: 0.5 gives 127,
    // and a value above 1 gives 255.
    const auto value = static_cast<uint32_t>(std::clamp(alphaTest * 255.0f, 0.0f, 255.0f));
    if (state)
        state->value = value;
    // The driver the frame is being drawn through, which may record instead of the one the
    // buffers were made with.
    Graphics::GraphicsDriver* driver = Ydrin::GetGraphics().GetDriverForCurrentThread();
    if (!driver)
        driver = m_driver;
    if (driver)
        driver->SetRenderState(kTreeAlphaReferenceState, value);
}

void SpeedTreeModel::DrawLevel(uint32_t kind, int32_t level, Renderer::RenderContext& context)
{
    Graphics::Batch* batch = GetDrawObject(kind, level);
    Graphics::MaterialObjectInstance* material = GetMaterialInstance(kind);
    if (batch && material)
        material->Render(batch, context, 1);
}

void SpeedTreeModel::DrawInstance(const SpeedTreeInstanceState& instance, SpeedTreeDrawContext& context)
{
    const uint32_t kind = m_selectedKind;
    const int slot = KindSlot(kind);
    // Without a successful SelectGeometry the slot is -1, so the caller must select a kind before
    // drawing its instances.
    if (slot < 0 || !context.render)
        return;
    const bool leaves = kind == kLeafCards || kind == kLeafMeshes;
    // The depth-only pass takes the solid parts of trees that are not fading.
    if (context.depthOnly && (leaves || context.treeAlpha != 1.0f))
        return;
    context.render->currentTree = const_cast<SpeedTreeInstanceState*>(&instance);
    ApplyInstance(instance);
    // With no levels this is -1, and the level tests below then reject each request.
    const int32_t last = GetLevelCount(kind) - 1;
    if (leaves)
    {
        for (int i = 0; i < 2; ++i)
        {
            // Leaves draw two levels, each with its own alpha test, so that one can give way to
            // the other. With 4 levels a request for 6 is lowered to 3, and a negative one draws
            // nothing.
            const int32_t level = std::min(instance.leafLevels[i], last);
            if (level < 0 || !GetDrawObject(kind, level))
                continue;
            SetAlphaReference(instance.leafAlphaTests[i], i == 0 ? m_alphaReference[1] : nullptr);
            DrawLevel(kind, level, *context.render);
        }
        return;
    }
    const int32_t level = std::min(kind == kBranches ? instance.branchLevel : instance.frondLevel, last);
    if (level < 0 || !GetDrawObject(kind, level))
        return;
    Graphics::MaterialObjectInstance* material = m_materials[size_t(slot)].get();
    // A depth draw leaves its override on the material, so it is removed here before the next
    // draw; otherwise a colour pass would still use the depth semantic. With m_fixedTechnique set,
    // the override is left alone.
    if (!m_fixedTechnique)
        material->SetOverrideSemantic(nullptr, 0);
    if (context.depthOnly)
    {
        // A kind without a depth semantic is left out of the depth pass rather than drawn with its
        // colour technique.
        Graphics::MaterialSemantic* depthWrite = kind == kBranches ? m_depthWrite[0] : m_depthWrite[2];
        if (!depthWrite)
            return;
        material->SetOverrideSemantic(depthWrite, 1);
    }
    if (kind == kFronds)
        SetAlphaReference(instance.frondAlphaTest, m_alphaReference[0]);
    DrawLevel(kind, level, *context.render);
}
}

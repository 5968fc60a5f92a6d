/*
 * Turns a pass's shader names, art parameters and usage parameters into lists and register ranges
 * that are ready to draw with. Load fetches the two shaders and calls Build, which looks up each
 * parameter in them, creates parameters for the art values and lays all value parameters out in
 * one constant block. Render then fetches engine values through the process-wide binders, sets
 * shaders and state, uploads the block and draws. Rebuild repeats the build with the shaders
 * already held. The effect pass replaces this path with a list of frame-buffer stages run in
 * order.
 */
#include "graphics/materials/MaterialPass.h"

#include "graphics/driver/GraphicsDriver.h"
#include "graphics/driver/Shader.h"
#include "graphics/driver/ShaderParameters.h"
#include "graphics/materials/MaterialArtParameter.h"
#include "graphics/materials/MaterialDrivers.h"
#include "graphics/materials/MaterialParam.h"
#include "graphics/materials/MaterialShaderManager.h"
#include "graphics/materials/MaterialStateManager.h"
#include "graphics/materials/RenderContextValues.h"
#include "graphics/renderer/FrameBufferEffect.h"
#include "graphics/renderer/FrameBufferGlobals.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <string>

namespace Graphics
{
namespace
{
// Shared by all passes and advanced once per MaterialPass::Render, even when that draw later
// fails.
uint32_t g_materialDrawCounter = 0;

// Both binders are null until set, and the matching bind function returns false while they are.
RenderContextBinder g_renderContextBinder = nullptr;
RenderContextBinder g_nodeRenderContextBinder = nullptr;

// The handle of a constant, through the driver of the thread when there is one.
const void* PassConstantHandle(GraphicsDriver* driver, Shader* shader, const std::string& name)
{
    if (!shader)
        return nullptr;
    return driver ? driver->GetShaderParameter(shader, name.c_str()) : shader->FindParameter(name.c_str());
}

// Returns -1 for a missing shader or an unnamed sampler; callers take any negative index as not
// found.
int32_t PassSamplerIndex(GraphicsDriver* driver, Shader* shader, const std::string& name)
{
    if (!shader || name.empty())
        return -1;
    return driver ? driver->GetShaderSamplerIndex(shader, name.c_str()) : shader->GetRegisterIndex(name.c_str());
}

// Folds only the letters A to Z and ignores the locale, so all other bytes must match exactly. The
// length check comes first because the loop indexes both strings by the size of the first.
bool SameNameIgnoringCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = char(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// The first entry that matches wins. Null covers a missing shader, a missing table and an unknown
// name alike.
const D3DDriver::ShaderConstantEntry* FindConstantRecord(Shader* shader, const std::string& name)
{
    const D3DDriver::ShaderConstantList* description = shader ? shader->GetConstantDescription() : nullptr;
    if (!description)
        return nullptr;
    for (const D3DDriver::ShaderConstantEntry& entry : description->GetEntries())
        if (SameNameIgnoringCase(entry.name, name))
            return &entry;
    return nullptr;
}

// Keeps real values apart from the kNone mark 0xFFFF: -1 becomes 0xFFFF, while 70000 is cut to
// 0xFFFE.
uint16_t ClampRegisterField(int32_t value)
{
    return value < 0 ? MaterialParamStage::kNone : static_cast<uint16_t>(std::min<int32_t>(value, 0xFFFE));
}

// Register, count and matrix order of a stage that reads the parameter, from the shader's table.
void TakeConstantRecord(MaterialParam& parameter, int stage, Shader* shader, const std::string& name)
{
    const D3DDriver::ShaderConstantEntry* record = FindConstantRecord(shader, name);
    // The stage still counts as used through its handle. Its register fields stay as they were,
    // which on a new parameter means a count of 0 and so no upload range.
    if (!record)
        return;
    parameter.stages[stage].registerIndex = ClampRegisterField(record->registerIndex);
    parameter.stages[stage].registerCount = ClampRegisterField(std::max<int32_t>(record->registerCount, 0));
    if (parameter.stages[stage].registerCount == MaterialParamStage::kNone)
        parameter.stages[stage].registerCount = 0;
    parameter.columnMajor = record->isColumnMatrix;
    // Only a reference parameter can get this flag, and only when the table puts its constant in
    // register set 0.
    parameter.floatReference = parameter.GetKind() == kParamReference && record->registerSet == 0;
}

std::string NarrowName(const YDBase::YDString& name)
{
    // The text is copied into a std::string, so the result does not depend on what ToNarrow
    // returned.
    return name.ToNarrow().c_str();
}

void DeleteParameters(std::vector<MaterialParam*>& parameters)
{
    for (MaterialParam* parameter : parameters)
        delete parameter;
    // Emptying the list leaves no dangling pointers, so it can be filled again by the next build.
    parameters.clear();
}

void AddFootprints(const std::vector<MaterialParam*>& parameters, uint32_t& systemBytes)
{
    for (MaterialParam* parameter : parameters)
    {
        // GetMemoryFootprint assigns its outputs instead of adding to them, so each parameter
        // needs fresh locals.
        uint32_t bytes = 0, video = 0;
        parameter->GetMemoryFootprint(bytes, video);
        systemBytes += bytes;
    }
}

// The number after a stream name ("TEXCOORD12", "COLOR0x1"): its base follows its prefix, and an
// empty remainder is 0. A number that does not fit is out of range and so records nothing.
int64_t StreamIndex(const YDBase::YDString& semantic, uint32_t prefixLength)
{
    const std::string rest = NarrowName(semantic.Mid(prefixLength));
    if (rest.empty())
        return 0;
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would be
    // taken for this number's.
    errno = 0;
    // Base 0 lets the text choose its base: 12 is decimal, 0x1 is hexadecimal and 010 is octal,
    // giving 8. Text without a leading number gives 0.
    const long long value = std::strtoll(rest.c_str(), nullptr, 0);
    return errno == ERANGE ? -1 : value;
}

// One shader of a pass: none when the pass holds one already (a pass loads once) or names none, or
// the manager has no such file; a shader the device could not make invalidates the pass.
template <class Kind, class Get>
bool LoadPassShader(Multithreading::TypedSynchSafePointer<Kind>& held, Shader*& driverShader,
                    const YDBase::YDString& name, bool& valid, Get get)
{
    driverShader = nullptr;
    if (held.Get() || name.IsEmpty())
        return false;
    Multithreading::TypedSynchSafePointer<Kind> shader = get(name);
    if (!shader.Get())
        return false;
    if (!shader->IsValid())
    {
        valid = false;
        return false;
    }
    // The shader is stored only after the validity check, so a rejected one never takes the pass's
    // slot.
    held = shader;
    driverShader = shader->GetDriverShader();
    return true;
}
}

uint32_t GetMaterialDrawCounter()
{
    return g_materialDrawCounter;
}

void SetRenderContextBinder(RenderContextBinder binder)
{
    g_renderContextBinder = binder;
}

bool BindFromRenderContext(MaterialParam& parameter, Renderer::RenderContext& context, ShaderConstantBlock& block)
{
    // Usage 0 means that the parameter asks for no engine value, so the binder is not called for
    // it.
    if (parameter.GetUsage() == 0 || !g_renderContextBinder)
        return false;
    return g_renderContextBinder(parameter, context, block);
}

void SetNodeRenderContextBinder(RenderContextBinder binder)
{
    g_nodeRenderContextBinder = binder;
}

// Unlike BindFromRenderContext, this hands over parameters of usage 0 too, so the node binder has
// to deal with them itself.
bool BindNodeFromRenderContext(MaterialParam& parameter, Renderer::RenderContext& context, ShaderConstantBlock& block)
{
    if (!g_nodeRenderContextBinder)
        return false;
    return g_nodeRenderContextBinder(parameter, context, block);
}

// Each object is deleted through the one list that owns it. The resource and value lists filled by
// Build repeat pointers from the owning lists and must not be deleted through.
MaterialPass::~MaterialPass()
{
    DeleteCreatedParameters();
    for (MaterialArtParameter* parameter : m_artParameters)
        delete parameter;
    DeleteParameters(m_viewParameters);
    DeleteParameters(m_objectParameters);
    DeleteParameters(m_droppedParameters);
}

void MaterialPass::GetMemoryFootprint(uint32_t& systemBytes, uint32_t& videoBytes)
{
    systemBytes = sizeof(*this);
    videoBytes = 0;
    for (MaterialArtParameter* parameter : m_artParameters)
    {
        uint32_t bytes = 0, video = 0;
        parameter->GetMemoryFootprint(bytes, video);
        systemBytes += bytes;
    }
    AddFootprints(m_viewParameters, systemBytes);
    AddFootprints(m_objectParameters, systemBytes);
}

void MaterialPass::SetState(const YDBase::YDString& name)
{
    // The first state found stays; a later call changes nothing.
    if (m_state.Get())
        return;
    m_state = MaterialStateManager::GetInstance().GetState(name);
}

void MaterialPass::SetRequiredStreams(const std::vector<YDBase::YDString>& semantics)
{
    // The position in this table is the Direct3D declaration usage number. The null entries at 5
    // and 10 hold the places of TEXCOORD and COLOR, which carry an index and are handled after the
    // loop.
    static const char16_t* const kUsageNames[] = {u"POSITION",   u"BLENDWEIGHT", u"BLENDINDICES", u"NORMAL",
                                                  u"PSIZE",      nullptr,        u"TANGENT",      u"BINORMAL",
                                                  u"TESSFACTOR", u"POSITIONT",   nullptr,         u"FOG",
                                                  u"DEPTH",      u"SAMPLE"};
    for (const YDBase::YDString& semantic : semantics)
    {
        bool named = false;
        for (uint32_t usage = 0; usage < std::size(kUsageNames) && !named; ++usage)
        {
            if (kUsageNames[usage] && semantic.EqualsNoCase(kUsageNames[usage]))
            {
                m_requiredStreams.SetUsage(usage);
                named = true;
            }
        }
        if (named)
            continue;
        // The rest of the name becomes the index: TEXCOORD12 gives 12 and plain COLOR gives 0. A
        // name that matches nothing is skipped without an error.
        if (semantic.Length() >= 5 && semantic.HeadEqualsNoCase(u"COLOR", 5))
            m_requiredStreams.SetColour(StreamIndex(semantic, 5));
        else if (semantic.Length() >= 8 && semantic.HeadEqualsNoCase(u"TEXCOORD", 8))
            m_requiredStreams.SetTexCoord(StreamIndex(semantic, 8));
    }
}

// The pass takes ownership and deletes the parameter in its destructor.
void MaterialPass::AddArtParameter(MaterialArtParameter* parameter)
{
    if (parameter)
        m_artParameters.push_back(parameter);
}

// Ownership passes to the pass here as well. The split at 32 puts usage 44 in the view list and
// usage 18, or an unset 0, in the object list.
void MaterialPass::AddParameter(MaterialParam* parameter)
{
    if (!parameter)
        return;
    (parameter->GetUsage() >= 32 ? m_viewParameters : m_objectParameters).push_back(parameter);
}

DeviceStateEntry* MaterialPass::FindDeviceState(uint32_t state)
{
    return m_state.Get() ? m_state->FindDeviceState(state) : nullptr;
}

void MaterialPass::CollectResources(DeviceMemoryCollector& collector)
{
    if (m_vertexShader.Get())
        m_vertexShader->CollectResources(collector);
    if (m_pixelShader.Get())
        m_pixelShader->CollectResources(collector);
}

// Validate can only clear m_valid and never sets it, so a failure noted earlier, such as a shader
// the device refused, still shows in the result.
bool MaterialPass::Validate()
{
    if (m_vertexShaderName.IsEmpty() || m_pixelShaderName.IsEmpty())
        m_valid = false;
    if (!m_state.Get() || !m_state->IsValid())
        m_valid = false;
    for (size_t i = 0; i < m_artParameters.size(); ++i)
    {
        MaterialArtParameter* a = m_artParameters[i];
        if (!a)
            continue;
        if (!a->Validate())
            m_valid = false;
        // Starting at i + 1 compares each pair once. Two art parameters with the same name make
        // the pass invalid, whatever their kinds.
        for (size_t k = i + 1; k < m_artParameters.size(); ++k)
        {
            MaterialArtParameter* b = m_artParameters[k];
            if (!b)
                continue;
            if (a->GetNameId() == b->GetNameId())
                m_valid = false;
            // The casts are valid only because both kinds were tested first. Effect textures are
            // not compared for shared samplers.
            if (a->GetKind() == kParamTexture && b->GetKind() == kParamTexture &&
                static_cast<MaterialArtTexture*>(a)->SharesSampler(*static_cast<MaterialArtTexture*>(b)))
                m_valid = false;
        }
    }
    return m_valid;
}

bool MaterialPass::LoadVertexShader()
{
    return LoadPassShader(m_vertexShader, m_vertexDriverShader, m_vertexShaderName, m_valid,
                          [](const YDBase::YDString& name)
                          { return MaterialShaderManager::GetInstance().GetVertexShader(name); });
}

bool MaterialPass::LoadPixelShader()
{
    return LoadPassShader(m_pixelShader, m_pixelDriverShader, m_pixelShaderName, m_valid,
                          [](const YDBase::YDString& name)
                          { return MaterialShaderManager::GetInstance().GetPixelShader(name); });
}

bool MaterialPass::Load()
{
    const bool vertex = LoadVertexShader();
    const bool pixel = LoadPixelShader();
    // Both loads have already run at this point, so a bad pixel shader is noted even when the
    // vertex shader failed. Build is reached only when both were loaded by this call.
    if (!vertex || !pixel)
        return false;
    Build();
    return true;
}

// The driver shaders are fetched again from the shaders held, because Build looks up every handle
// and register through these two pointers. A shader that is not held gives null, in which no
// constant is found.
void MaterialPass::Rebuild()
{
    m_vertexDriverShader = m_vertexShader.Get() ? m_vertexShader->GetDriverShader() : nullptr;
    m_pixelDriverShader = m_pixelShader.Get() ? m_pixelShader->GetDriverShader() : nullptr;
    Build();
}

void MaterialPass::DeleteCreatedParameters()
{
    // This list points at objects the next line deletes, so it is emptied first.
    m_createdResourceParameters.clear();
    DeleteParameters(m_createdParameters);
}

bool MaterialPass::ResolveUsageParameter(MaterialParam& parameter, GraphicsDriver* driver)
{
    const std::string name = NarrowName(parameter.GetName());
    // A texture is looked up by sampler name in the pixel shader alone. It gets no stage handles,
    // so IsUsedIn stays false for it and the block layout passes over it.
    if (parameter.GetKind() == kParamTexture)
    {
        const int32_t index = PassSamplerIndex(driver, m_pixelDriverShader, parameter.GetSamplerName());
        if (index < 0)
            return false;
        if (index != parameter.GetSamplerIndex())
            parameter.SetSamplerIndex(static_cast<int16_t>(index));
        return true;
    }
    // Both handles are written afresh, null included, so a rebuild does not keep a handle from an
    // earlier shader.
    parameter.stages[MaterialParam::VertexStage].handle = PassConstantHandle(driver, m_vertexDriverShader, name);
    parameter.stages[MaterialParam::PixelStage].handle = PassConstantHandle(driver, m_pixelDriverShader, name);
    if (parameter.IsUsedIn(MaterialParam::VertexStage))
        TakeConstantRecord(parameter, MaterialParam::VertexStage, m_vertexDriverShader, name);
    // The pixel stage must come second: both calls write the same columnMajor and floatReference,
    // and the later one stands.
    if (parameter.IsUsedIn(MaterialParam::PixelStage))
        TakeConstantRecord(parameter, MaterialParam::PixelStage, m_pixelDriverShader, name);
    return parameter.IsUsedIn(MaterialParam::VertexStage) || parameter.IsUsedIn(MaterialParam::PixelStage);
}

// Returns null when the shaders do not use the art parameter; otherwise the caller owns the
// result. Handles and registers are filled in here, so Build can lay the parameter out without
// resolving it again.
MaterialParam* MaterialPass::CreateArtShaderParameter(const MaterialArtParameter& art, GraphicsDriver* driver)
{
    const YDBase::YDString name = art.GetName();
    const std::string narrow = NarrowName(name);
    switch (art.GetKind())
    {
    case kParamTexture:
    {
        const auto& texture = static_cast<const MaterialArtTexture&>(art);
        int32_t index = texture.GetSamplerIndex();
        // A sampler index given by the art parameter is used as it is; the shader is asked by name
        // only when there is none.
        if (index == MaterialArtTexture::kNoSampler)
            index = PassSamplerIndex(driver, m_pixelDriverShader, texture.GetSamplerName());
        if (index < 0)
            return nullptr;
        return CreateTextureParam(name, texture.GetSamplerName(), static_cast<int16_t>(index));
    }
    case kParamFloat:
    case kParamVector4:
    case kParamVector4Array:
    case kParamMatrix:
    {
        const void* vertexHandle = PassConstantHandle(driver, m_vertexDriverShader, narrow);
        const void* pixelHandle = PassConstantHandle(driver, m_pixelDriverShader, narrow);
        // Tested before anything is created, so there is nothing to free on this way out. One
        // stage reading the constant is enough.
        if (!vertexHandle && !pixelHandle)
            return nullptr;
        MaterialParam* parameter = art.GetKind() == kParamFloat     ? CreateFloatParam(name)
                                   : art.GetKind() == kParamVector4 ? CreateVector4Param(name)
                                   : art.GetKind() == kParamMatrix  ? CreateMatrixParam(name)
                                                                    : CreateVector4ArrayRefParam(name);
        parameter->stages[MaterialParam::VertexStage].handle = vertexHandle;
        parameter->stages[MaterialParam::PixelStage].handle = pixelHandle;
        if (vertexHandle)
            TakeConstantRecord(*parameter, MaterialParam::VertexStage, m_vertexDriverShader, narrow);
        if (pixelHandle)
            TakeConstantRecord(*parameter, MaterialParam::PixelStage, m_pixelDriverShader, narrow);
        return parameter;
    }
    case kParamEffectTexture:
    {
        const auto& texture = static_cast<const MaterialArtEffectTexture&>(art);
        Renderer::FrameBufferEffect* effect = Renderer::FindLibraryEffect(texture.GetEffectName());
        // The search goes from effect to resource to render target, and a miss at any step ends
        // with no parameter. A back-buffer resource has no texture slot of its own here; its index
        // selects a preallocated target.
        Renderer::FrameBufferResource* resource = effect ? effect->FindResource(texture.GetResourceName()) : nullptr;
        Renderer::FBRenderTargetResource* target = nullptr;
        if (resource && resource->type == Renderer::FBResourceRenderTarget)
            target = static_cast<Renderer::FBRenderTargetResource*>(resource);
        else if (resource && resource->type == Renderer::FBResourceBackbuffer)
            target = Renderer::GetPreallocatedTarget(static_cast<Renderer::FBBackbufferResource*>(resource)->index);
        if (!target)
            return nullptr;
        int32_t index = texture.GetSamplerIndex();
        if (index == MaterialArtTexture::kNoSampler)
            index = PassSamplerIndex(driver, m_pixelDriverShader, texture.GetSamplerName());
        if (index < 0)
            return nullptr;
        auto* parameter = static_cast<MaterialTextureParamRef*>(
            CreateTextureRefParam(name, texture.GetSamplerName(), static_cast<int16_t>(index), kUsageEffectTexture));
        // The resource's slot, not its texture now: a render texture made again is still found.
        parameter->SetReference(&target->texture);
        // Bind asks for a block, but a texture writes nothing to it, so an empty one will do. The
        // call gives the parameter its texture before the first Apply.
        ShaderConstantBlock unused;
        parameter->Bind(&target->texture, 0, unused);
        return parameter;
    }
    default:
        // Kinds without a case, colour and reference among them, get no parameter from art data.
        return nullptr;
    }
}

// Usage parameters are resolved first, then split into lists, and the layout comes last because it
// needs the handles and register counts of all parameters. Everything derived is cleared and made
// again, so the method can be repeated.
void MaterialPass::Build()
{
    GraphicsDriver* driver = GetMaterialDriverForCurrentThread();
    m_vertexRanges.clear();
    m_pixelRanges.clear();
    DeleteCreatedParameters();

    for (std::vector<MaterialParam*>* usage : {&m_objectParameters, &m_viewParameters})
    {
        // The index moves on only when a parameter stays, since erase shifts the next one into the
        // same place.
        for (size_t i = 0; i < usage->size();)
        {
            MaterialParam* parameter = (*usage)[i];
            if (ResolveUsageParameter(*parameter, driver))
            {
                ++i;
                continue;
            }
            // A dropped parameter is still owned by the pass and lives until the destructor, so
            // pointers to it remain valid.
            m_droppedParameters.push_back(parameter);
            usage->erase(usage->begin() + static_cast<std::ptrdiff_t>(i));
        }
    }

    m_usageResourceParameters.clear();
    m_usageValueParameters.clear();
    // View parameters go first, so Render binds them ahead of the object parameters.
    for (const std::vector<MaterialParam*>* usage : {&m_viewParameters, &m_objectParameters})
        for (MaterialParam* parameter : *usage)
            (parameter->IsValueKind() ? m_usageValueParameters : m_usageResourceParameters).push_back(parameter);

    for (const MaterialArtParameter* art : m_artParameters)
    {
        if (!art)
            continue;
        MaterialParam* parameter = CreateArtShaderParameter(*art, driver);
        if (!parameter)
            continue;
        m_createdParameters.push_back(parameter);
        // Textures are listed apart because Render has to apply them at each draw; created value
        // parameters act through the block alone.
        if (art->GetKind() == kParamTexture || art->GetKind() == kParamEffectTexture)
            m_createdResourceParameters.push_back(parameter);
    }

    std::vector<MaterialParam*> all = m_createdParameters;
    all.insert(all.end(), m_objectParameters.begin(), m_objectParameters.end());
    all.insert(all.end(), m_viewParameters.begin(), m_viewParameters.end());
    // Reset once for both stages, as they share one block: if the vertex stage takes 20 registers,
    // the pixel stage starts at offset 20. A constant read by both stages gets a place in each
    // part.
    m_constantRegisterCount = 0;
    LayOutStage(all, MaterialParam::VertexStage, m_vertexRanges);
    LayOutStage(all, MaterialParam::PixelStage, m_pixelRanges);
}

// Works in three steps on one stage: sort the parameters, give each value parameter its place in
// the block, then merge neighbours into upload ranges. The sort changes the caller's list, which
// is harmless as the next stage sorts it again.
void MaterialPass::LayOutStage(std::vector<MaterialParam*>& parameters, int stage,
                               std::vector<ShaderConstantRange>& ranges)
{
    // std::less gives a total order over unrelated pointers, which the built-in comparison does
    // not promise and std::sort needs.
    const std::less<const MaterialParam*> byAddress;
    std::sort(parameters.begin(), parameters.end(),
              [stage, &byAddress](const MaterialParam* a, const MaterialParam* b)
              {
                  const bool usedA = a->IsUsedIn(stage), usedB = b->IsUsedIn(stage);
                  // Value parameters the stage reads come first, by register number; used
                  // resources follow and unused parameters come last. The last two groups take no
                  // room, so address order is enough for them.
                  if (usedA != usedB)
                      return usedA;
                  if (!usedA)
                      return byAddress(a, b);
                  const bool valueA = a->IsValueKind(), valueB = b->IsValueKind();
                  if (valueA != valueB)
                      return valueA;
                  if (!valueA)
                      return byAddress(a, b);
                  return a->stages[stage].registerIndex < b->stages[stage].registerIndex;
              });

    for (MaterialParam* parameter : parameters)
    {
        if (!parameter->IsUsedIn(stage) || !parameter->IsValueKind())
            continue;
        // The offset is capped at 0xFFFE so that it never equals the kNone mark.
        parameter->stages[stage].blockOffset = static_cast<uint16_t>(std::min<uint32_t>(m_constantRegisterCount, 0xFFFE));
        m_constantRegisterCount += parameter->stages[stage].registerCount;
    }

    bool open = false;
    ShaderConstantRange current;
    for (const MaterialParam* parameter : parameters)
    {
        const MaterialParamStage& place = parameter->stages[stage];
        // A constant the table does not describe has no registers to fill.
        if (!parameter->IsUsedIn(stage) || !parameter->IsValueKind() || place.registerCount == 0 ||
            place.registerIndex == MaterialParamStage::kNone)
            continue;
        // Offsets were given out in this same order, so parameters whose registers follow on are
        // also adjacent in the block. With 4 registers at 0, 1 at 4 and 1 at 8, the offsets are 0,
        // 4 and 5; the result is one range of 5 from register 0 and one of 1 from register 8.
        if (open && place.registerIndex == current.firstRegister + current.registerCount)
        {
            current.registerCount += place.registerCount;
            continue;
        }
        if (open)
            ranges.push_back(current);
        current = {place.blockOffset, place.registerIndex, place.registerCount, true};
        open = true;
    }
    // The loop stores a range only when the next one starts, so the last is still open here.
    if (open)
        ranges.push_back(current);
}

void MaterialPass::ApplyParameter(MaterialParam& parameter, ShaderConstantBlock& block)
{
    // The result is ignored, so a parameter with nothing to bind does not stop the draw.
    parameter.Apply(m_vertexDriverShader, m_pixelDriverShader, block, GetMaterialDriverForCurrentThread());
}

bool MaterialPass::ApplyState()
{
    if (m_overrideState.Get())
    {
        // An override serves one call only. It is copied to a local because the member is reset
        // before the state is applied; the next call uses the pass's own state again.
        MaterialStatePointer state = m_overrideState;
        m_overrideState.Reset();
        return state->Apply(m_pixelShader);
    }
    return m_state.Get() && m_state->Apply(m_pixelShader);
}

bool MaterialPass::Render(Batch* batch, Renderer::RenderContext& context, uint32_t drawArgument,
                          ShaderConstantBlock& block, uint32_t)
{
    // Created value parameters are not bound in this method; for them the upload sends what the
    // block already holds.
    for (MaterialParam* parameter : m_createdResourceParameters)
        ApplyParameter(*parameter, block);
    // Advanced before the binders run, so one that reads the counter sees this draw's number.
    // After 0xFFFFFFFE comes 0, so 0xFFFFFFFF is never a draw number.
    g_materialDrawCounter = g_materialDrawCounter + 1 == 0xFFFFFFFFu ? 0 : g_materialDrawCounter + 1;
    for (MaterialParam* parameter : m_usageResourceParameters)
        if (BindFromRenderContext(*parameter, context, block))
            ApplyParameter(*parameter, block);
    // Value parameters need no Apply: the binder is given the block, and the upload below carries
    // their values.
    for (MaterialParam* parameter : m_usageValueParameters)
        BindFromRenderContext(*parameter, context, block);
    if (m_pixelShader.Get())
        m_pixelShader->Bind();
    if (m_vertexShader.Get())
        m_vertexShader->Bind();
    // Failing here or for want of a driver skips the upload and the draw, but the textures and
    // shaders set above stay set.
    if (!ApplyState())
        return false;
    GraphicsDriver* driver = GetMaterialDriverForCurrentThread();
    if (!driver)
        return false;
    // The upload has to follow every bind above, or the draw would use the previous constants.
    block.Upload(*driver);
    driver->DrawBatch(batch, drawArgument, 0xFFFFFFFFu, nullptr, nullptr);
    return true;
}

MaterialEffectPass::~MaterialEffectPass()
{
    // Only the effect is deleted; the stage lists hold pointers obtained from it and own nothing.
    delete m_effect;
}

bool MaterialEffectPass::SetEffect(const YDBase::YDString& fileName)
{
    Renderer::FrameBufferEffectList loaded;
    loaded.LoadFile(fileName, true);
    Renderer::FrameBufferEffect* effect = nullptr;
    for (size_t i = 0; i < loaded.Size(); ++i)
        if (loaded.At(i)->id.EqualsNoCase(fileName))
        {
            // Taking the effect out of the list first keeps it from being deleted by DeleteAll
            // with the rest.
            effect = loaded.TakeAt(i);
            break;
        }
    loaded.DeleteAll();
    // Returning before the old effect is touched leaves the pass as it was when the file has no
    // effect of that name.
    if (!effect)
        return false;
    delete m_effect;
    m_effect = effect;
    // Both lists point at stages of the effect just replaced, so stages chosen by name must be
    // added again after a new effect is set.
    m_stages.clear();
    m_namedStages.clear();
    m_effect->UpdateResources(Renderer::FBEventStart);
    m_stages.reserve(m_effect->StageCount());
    return true;
}

// The stage goes into two lists: m_stages is what Render runs, and m_namedStages remembers the
// choice for UseAllStages. False means that no effect is set or that it has no such stage.
bool MaterialEffectPass::AddStage(const YDBase::YDString& stageName)
{
    Renderer::FrameBufferStage* stage = m_effect ? m_effect->FindStage(stageName) : nullptr;
    if (!stage)
        return false;
    m_stages.push_back(stage);
    m_namedStages.push_back(stage);
    return true;
}

bool MaterialEffectPass::UseAllStages()
{
    if (!m_effect)
        return false;
    // Stages chosen by name stay the pass's choice; without any the whole effect runs.
    if (!m_namedStages.empty())
    {
        m_stages = m_namedStages;
        return true;
    }
    m_stages.clear();
    for (uint32_t i = 0; i < m_effect->StageCount(); ++i)
        m_stages.push_back(m_effect->GetStage(i));
    return true;
}

bool MaterialEffectPass::Load()
{
    // Validity depends only on an effect being set; one without stages is valid and draws nothing.
    m_valid = UseAllStages();
    return m_valid;
}

// The batch, context and block are not used, and the result is true whatever the stages do.
bool MaterialEffectPass::Render(Batch*, Renderer::RenderContext&, uint32_t, ShaderConstantBlock&, uint32_t)
{
    for (Renderer::FrameBufferStage* stage : m_stages)
        stage->Run();
    return true;
}
}

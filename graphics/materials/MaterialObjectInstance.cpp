/*
 * Draws a batch with a shared MaterialObject plus the values this instance sets for itself. Render
 * picks a delegate instance, an override semantic or the current semantic, then for each pass of
 * the active technique prepares a constant block, binds the parameters and renders. Binding takes
 * the instance's own value first and the object's otherwise. Values are stored by parameter number
 * in one table per type, and all but the textures sit behind providers that hold a copy or refer
 * to the caller's data. OpacityOverride works on the same float table and forces device states
 * onto the first pass. A failed pass switches the instance to a replacement object.
 */
#include "graphics/materials/MaterialObjectInstance.h"

#include "base/globals/GraphicsNames.h"
#include "graphics/driver/Texture.h"
#include "graphics/driver/textures/EngineTexture.h"
#include "graphics/driver/textures/TextureManager.h"
#include "graphics/materials/Material.h"
#include "graphics/materials/MaterialArtParameter.h"
#include "graphics/materials/MaterialManager.h"
#include "graphics/materials/MaterialParam.h"
#include "graphics/materials/MaterialParameterNames.h"
#include "graphics/materials/MaterialPass.h"
#include "graphics/materials/MaterialTechnique.h"
#include "graphics/materials/ShaderConstantBlock.h"
#include "graphics/renderer/RendererSettings.h"
#include "resources/manager/ResourceManager.h"

#include <cmath>
#include <cstring>

namespace Graphics
{
namespace
{
// Null for a null semantic, so callers need only one test before they use the passes.
MaterialTechnique* ActiveTechniqueOf(const MaterialSemantic* semantic)
{
    return semantic ? semantic->GetActiveTechnique() : nullptr;
}

YDBase::YDString NameOfId(int32_t id)
{
    return MaterialParameterNames::GetInstance().GetName(id);
}
}

// ---- Opacity override

void OpacityOverride::Acquire(uint32_t owner)
{
    // Clearing and then shrinking asks for the memory of the former owner's list to be given back,
    // not just for its size to become 0.
    m_renderStates.clear();
    m_renderStates.shrink_to_fit();
    // A null m_builtFor makes the next Refresh build the pass states again from the new owner's
    // list. AddRenderState does the same after each addition.
    m_builtFor = nullptr;
    m_owner = owner;
    m_dirty = false;
}

void OpacityOverride::AddRenderState(uint32_t state, uint32_t value)
{
    m_renderStates.push_back({state, value});
    m_builtFor = nullptr;
}

bool OpacityOverride::SetOpacity(uint32_t owner, float opacity)
{
    // Only the owner named in Acquire may change the opacity; a call from another one has no
    // effect and returns false.
    if (owner != m_owner)
        return false;
    // A negative opacity keeps the present value but still marks the override dirty:
    // SetOpacity(owner, -1.0f) turns on the forced states without touching the multiplier.
    if (opacity >= 0.0f)
        SetOpacityValue(opacity);
    m_dirty = true;
    return true;
}

float* OpacityOverride::FindOpacityValue()
{
    // The pointer leads into the instance's float provider and is kept to save a lookup per draw.
    // Whatever removes or redirects that provider must call ForgetOpacityValue, or the pointer
    // goes stale. A miss is not remembered, so the next call looks again.
    if (!m_opacityValue && m_instance)
        m_opacityValue = m_instance->GetFloatParameter(YDBase::YDString(Globals::OpacityMultiplierParameter));
    return m_opacityValue;
}

void OpacityOverride::SetOpacityValue(float value)
{
    if (!m_instance)
        return;
    if (float* current = FindOpacityValue())
    {
        *current = value;
        return;
    }
    // Reached only when the instance has no such float yet. It is created by value because the
    // address given is that of this call's own argument, which is gone on return; the pointer
    // cached next is the provider's.
    m_instance->SetFloatParameter(YDBase::YDString(Globals::OpacityMultiplierParameter), &value, false);
    m_opacityValue = m_instance->GetFloatParameter(YDBase::YDString(Globals::OpacityMultiplierParameter));
}

void OpacityOverride::Release()
{
    m_owner = kFree;
    m_dirty = false;
    // The float stays in the instance's table and goes back to 1, the neutral value of a
    // multiplier.
    if (float* current = FindOpacityValue())
        *current = 1.0f;
}

void OpacityOverride::Refresh()
{
    if (!m_instance || !m_dirty)
        return;
    // The pass states belong to one semantic, so switching the instance's semantic makes them be
    // built again.
    if (m_builtFor != m_instance->GetCurrentSemantic())
        BuildPassStates();
    // Still null when there are no forced states or no current semantic; the override then does
    // not count as applied.
    if (!m_builtFor)
        return;
    // m_dirty stays set, so as long as the override is held the states are put on the passes again
    // before each draw that uses the current semantic. The passes belong to the technique, not to
    // this instance.
    for (PassState& entry : m_passStates)
        if (entry.pass)
            entry.pass->SetOverrideState(entry.state);
    m_applied = true;
}

void OpacityOverride::BuildPassStates()
{
    if (!m_instance || m_renderStates.empty())
        return;
    // Noted before the checks below, so a semantic without technique or passes counts as built and
    // is not tried again on each draw.
    m_builtFor = m_instance->GetCurrentSemantic();
    if (!m_builtFor)
        return;
    m_passStates.clear();
    // A semantic without a technique draws nothing, so there is nothing to force either.
    MaterialTechnique* technique = ActiveTechniqueOf(m_builtFor);
    if (!technique || technique->GetPasses().empty())
        return;
    // Only the first pass blends with the forced states; later passes draw over it unchanged.
    m_passStates.resize(1);
    PassState& entry = m_passStates[0];
    entry.pass = technique->GetPasses()[0];
    if (!entry.pass->GetState().Get())
        return;
    // The forced values go into a clone, which leaves the pass's own state as it was.
    entry.pass->GetState()->Clone(entry.state);
    MaterialState* clone = entry.state.Get();
    if (!clone)
        return;
    for (const DeviceStateEntry& forced : m_renderStates)
    {
        // A state the clone already lists gets the forced value in place; one it lacks is
        // appended, so a forced state does not end up listed twice.
        if (DeviceStateEntry* existing = clone->FindDeviceState(forced.state))
            existing->value = forced.value;
        else
            clone->AppendDeviceStateEntry(forced);
    }
}

// ---- Construction and the material object

MaterialObjectInstance::MaterialObjectInstance(const MaterialObjectPointer& materialObject)
{
    SetMaterialObject(materialObject);
}

MaterialObjectInstance::~MaterialObjectInstance() = default;

void MaterialObjectInstance::SetMaterialObject(const MaterialObjectPointer& materialObject)
{
    MaterialObjectPointer object = materialObject;
    // An absent or invalid object is replaced by the fallback object. Even that may be missing,
    // which is why the other methods test m_materialObject before they use it.
    if (!object.Get() || !object->IsValid())
        object = MaterialObjectManager::GetInstance().GetMaterialObject(YDBase::YDString(Globals::FallbackMaterialObject));
    m_materialObject = object;
    // The old semantic belonged to the previous object's material, so it is replaced together with
    // the object. A choice made with SetSemantic is lost and has to be made again.
    m_currentSemantic = object.Get() ? object->GetDefaultSemantic() : nullptr;
}

YDBase::YDString MaterialObjectInstance::GetMaterialObjectName() const
{
    return m_materialObject.Get() ? m_materialObject->GetName() : YDBase::YDString();
}

Material* MaterialObjectInstance::GetMaterial() const
{
    return m_materialObject.Get() ? m_materialObject->GetMaterial().Get() : nullptr;
}

uint32_t MaterialObjectInstance::GetMaterialId() const
{
    const Material* material = GetMaterial();
    return material ? material->GetId() : 0;
}

bool MaterialObjectInstance::HasLightmaps() const
{
    return m_materialObject.Get() && m_materialObject->HasLightmaps();
}

// ---- Semantics

bool MaterialObjectInstance::SetSemantic(const YDBase::YDString& name)
{
    // The present semantic stays when the material does not know the name.
    MaterialSemantic* semantic = FindSemantic(name);
    if (!semantic)
        return false;
    m_currentSemantic = semantic;
    return true;
}

const std::vector<MaterialSemantic*>& MaterialObjectInstance::GetSemantics() const
{
    // Static because a reference is returned: a local empty list would be gone before the caller
    // could read it.
    static const std::vector<MaterialSemantic*> kNone;
    const Material* material = GetMaterial();
    return material ? material->GetSemantics() : kNone;
}

MaterialSemantic* MaterialObjectInstance::FindSemantic(const YDBase::YDString& name) const
{
    const Material* material = GetMaterial();
    return material ? material->FindSemantic(name) : nullptr;
}

MaterialSemantic* MaterialObjectInstance::FindSemanticById(int32_t nameId) const
{
    const Material* material = GetMaterial();
    return material ? material->FindSemanticById(nameId) : nullptr;
}

bool MaterialObjectInstance::HasSemanticId(int32_t nameId) const
{
    for (const MaterialSemantic* semantic : GetSemantics())
        if (semantic && semantic->GetNameId() == nameId)
            return true;
    return false;
}

uint64_t MaterialObjectInstance::GetClassMask() const
{
    return m_currentSemantic ? m_currentSemantic->GetClassMask() : 0;
}

void MaterialObjectInstance::SetOverrideSemantic(MaterialSemantic* semantic, uint32_t oneShot)
{
    m_overrideSemantic = semantic;
    // Only the value 1 makes the override last for a single draw; with another value it stays
    // until it is set again. A null semantic clears both fields.
    m_overrideSemanticOneShot = semantic ? oneShot : 0;
}

void MaterialObjectInstance::SetOverrideInstance(MaterialObjectInstance* instance, uint32_t oneShot)
{
    // Delegating to itself would draw forever.
    if (instance == this)
        return;
    m_overrideInstance = instance;
    m_overrideInstanceOneShot = instance ? oneShot : 0;
}

// ---- Parameters

template <class T>
MaterialObjectInstance::IParameterValueProvider<T>* MaterialObjectInstance::SetProvider(ProviderMap<T>& map, int32_t id,
                                                                                        T* value, bool byReference,
                                                                                        bool& created)
{
    created = false;
    auto found = map.find(id);
    if (found != map.end())
    {
        // A provider that exists keeps its kind: byReference counts only when the entry is
        // created. To change from a copy to a reference or back, remove the parameter first.
        found->second->SetValue(value);
        return found->second.get();
    }
    std::unique_ptr<IParameterValueProvider<T>> provider;
    if (byReference)
        provider = std::make_unique<ParameterValueProvider<T, ParameterAccessByReference<T>>>(value);
    else
        provider = std::make_unique<ParameterValueProvider<T, ParameterAccessByValue<T>>>(value);
    // Tells the caller that the entry is new; SetVector4fArrayParameter fills up only new arrays.
    created = true;
    return map.emplace(id, std::move(provider)).first->second.get();
}

template <class T>
T* MaterialObjectInstance::FindValue(const ProviderMap<T>& map, const YDBase::YDString& name)
{
    // FindId does not enter the name, so asking for an unknown parameter leaves the registry as it
    // was. The setters use GetId, since they need a number to store under.
    const int32_t id = MaterialParameterNames::GetInstance().FindId(name);
    if (id == MaterialParameterNames::kNoId)
        return nullptr;
    auto found = map.find(id);
    // The pointer comes from the provider and must not be used after the parameter is removed.
    return found != map.end() ? found->second->GetValue() : nullptr;
}

template <class T>
void MaterialObjectInstance::RemoveProvider(ProviderMap<T>& map, const YDBase::YDString& name)
{
    const int32_t id = MaterialParameterNames::GetInstance().FindId(name);
    if (id != MaterialParameterNames::kNoId)
        map.erase(id);
}

void MaterialObjectInstance::SetFloatParameter(const YDBase::YDString& name, float* value, bool byReference)
{
    if (!value)
        return;
    bool created = false;
    IParameterValueProvider<float>* provider =
        SetProvider(m_floats, MaterialParameterNames::GetInstance().GetId(name), value, byReference, created);
    // A by-reference opacity may have been pointed elsewhere: the override finds it again.
    if (provider->IsByReference() && name == Globals::OpacityMultiplierParameter)
        m_opacityOverride.ForgetOpacityValue();
}

void MaterialObjectInstance::SetVector4fParameter(const YDBase::YDString& name, Math::VectorUA4f* value,
                                                  bool byReference)
{
    if (!value)
        return;
    bool created = false;
    SetProvider(m_vectors, MaterialParameterNames::GetInstance().GetId(name), value, byReference, created);
}

void MaterialObjectInstance::SetMatrix4x4fParameter(const YDBase::YDString& name, Math::Matrix4x4f* value,
                                                    bool byReference)
{
    if (!value)
        return;
    bool created = false;
    SetProvider(m_matrices, MaterialParameterNames::GetInstance().GetId(name), value, byReference, created);
}

void MaterialObjectInstance::SetVector4fArrayParameter(const YDBase::YDString& name, Vector4fArray* value,
                                                       bool byReference)
{
    if (!value)
        return;
    bool created = false;
    IParameterValueProvider<Vector4fArray>* provider =
        SetProvider(m_vectorArrays, MaterialParameterNames::GetInstance().GetId(name), value, byReference, created);
    // Only a new copy is filled up. An array held by reference is the caller's and must not be
    // resized here, and setting an existing entry again leaves its length as given.
    if (!created || byReference || !m_materialObject.Get())
        return;
    // The object's longer array fills in the elements the caller did not give.
    const std::vector<Math::Vector4f>* defaults = m_materialObject->GetVector4fArrayParameter(name);
    Vector4fArray& copy = *provider->GetValue();
    const int32_t given = copy.Size();
    // Nothing to add when the object's array is not longer than the given one.
    if (!defaults || defaults->size() <= static_cast<size_t>(given))
        return;
    copy.Resize(static_cast<int32_t>(defaults->size()));
    // With 2 given elements and 5 in the object, the copy grows to 5 and elements 2, 3 and 4 come
    // from the object; the given 0 and 1 stay.
    for (size_t i = static_cast<size_t>(given); i < defaults->size(); ++i)
        copy[static_cast<int64_t>(i)] = Math::VectorUA4f((*defaults)[i]);
}

void MaterialObjectInstance::SetTextureParameter(const YDBase::YDString& name, const MaterialTexturePointer& texture)
{
    // An empty pointer is ignored and does not clear the entry; RemoveTextureParameter does that.
    if (!texture.Get())
        return;
    m_textures[MaterialParameterNames::GetInstance().GetId(name)] = texture;
}

void MaterialObjectInstance::SetTextureParameterByName(const YDBase::YDString& name,
                                                       const YDBase::YDString& resourceName)
{
    m_textures[MaterialParameterNames::GetInstance().GetId(name)] =
        TexManager::TextureManager::GetInstance()->GetTexture(resourceName, 0, true);
}

void MaterialObjectInstance::SetLightmapOffsetAndScale(Math::VectorUA4f* value)
{
    SetVector4fParameter(YDBase::YDString(Globals::LightmapOffsetAndScaleParameter), value, false);
}

bool MaterialObjectInstance::HasParameter(const YDBase::YDString& name) const
{
    // Asks only for the instance's own values: a parameter that just the material object sets
    // gives false.
    return GetFloatParameter(name) || GetVector4fParameter(name) || GetVector4fArrayParameter(name) ||
           GetMatrix4x4fParameter(name) || GetTextureParameter(name);
}

void MaterialObjectInstance::SetFloatParameter(const YDBase::YDString& name, float value)
{
    SetFloatParameter(name, &value, false);
}

void MaterialObjectInstance::SetVector4fParameter(const YDBase::YDString& name, const Math::Vector4f& value)
{
    // The provider table holds the VectorUA4f type, so the value is converted into a local first
    // and its address passed on.
    Math::VectorUA4f copy(value);
    SetVector4fParameter(name, &copy, false);
}

bool MaterialObjectInstance::ReadVectorArray(const YDBase::YDString& name, std::vector<Math::Vector4f>& out) const
{
    // The instance's array wins even when it is empty: the result is then true with an empty list.
    // If neither side has the array, the output is left untouched.
    if (const Vector4fArray* own = GetVector4fArrayParameter(name))
    {
        out.clear();
        for (int32_t i = 0; i < own->Size(); ++i)
            out.push_back((*own)[i].ToAligned());
        return true;
    }
    const MaterialObject* object = m_materialObject.Get();
    const std::vector<Math::Vector4f>* shared = object ? object->GetVector4fArrayParameter(name) : nullptr;
    if (!shared)
        return false;
    out = *shared;
    return true;
}

float* MaterialObjectInstance::GetFloatParameter(const YDBase::YDString& name) const
{
    return FindValue(m_floats, name);
}

Math::VectorUA4f* MaterialObjectInstance::GetVector4fParameter(const YDBase::YDString& name) const
{
    return FindValue(m_vectors, name);
}

Vector4fArray* MaterialObjectInstance::GetVector4fArrayParameter(const YDBase::YDString& name) const
{
    return FindValue(m_vectorArrays, name);
}

Math::Matrix4x4f* MaterialObjectInstance::GetMatrix4x4fParameter(const YDBase::YDString& name) const
{
    return FindValue(m_matrices, name);
}

const MaterialTexturePointer* MaterialObjectInstance::GetTextureParameter(const YDBase::YDString& name) const
{
    // Textures have no provider, so the table is searched directly; the result points at the entry
    // itself.
    const int32_t id = MaterialParameterNames::GetInstance().FindId(name);
    if (id == MaterialParameterNames::kNoId)
        return nullptr;
    auto found = m_textures.find(id);
    return found != m_textures.end() ? &found->second : nullptr;
}

void MaterialObjectInstance::RemoveFloatParameter(const YDBase::YDString& name)
{
    // The override's cached opacity points into the provider about to go.
    if (name == Globals::OpacityMultiplierParameter)
        m_opacityOverride.ForgetOpacityValue();
    RemoveProvider(m_floats, name);
}

void MaterialObjectInstance::RemoveVector4fParameter(const YDBase::YDString& name)
{
    RemoveProvider(m_vectors, name);
}

void MaterialObjectInstance::RemoveVector4fArrayParameter(const YDBase::YDString& name)
{
    RemoveProvider(m_vectorArrays, name);
}

void MaterialObjectInstance::RemoveMatrix4x4fParameter(const YDBase::YDString& name)
{
    RemoveProvider(m_matrices, name);
}

void MaterialObjectInstance::RemoveTextureParameter(const YDBase::YDString& name)
{
    const int32_t id = MaterialParameterNames::GetInstance().FindId(name);
    if (id != MaterialParameterNames::kNoId)
        m_textures.erase(id);
}

// Adds the other instance's values to those already here: parameters the other one lacks are kept.
// Numbers are turned back into names because the setters take names.
void MaterialObjectInstance::CopyParametersFrom(const MaterialObjectInstance& other)
{
    if (&other == this)
        return;
    for (const auto& [id, texture] : other.m_textures)
        SetTextureParameter(NameOfId(id), texture);
    for (const auto& [id, provider] : other.m_vectors)
        if (!provider->IsByReference())
            SetVector4fParameter(NameOfId(id), provider->GetValue(), false);
    for (const auto& [id, provider] : other.m_vectorArrays)
        if (!provider->IsByReference())
            SetVector4fArrayParameter(NameOfId(id), provider->GetValue(), false);
    for (const auto& [id, provider] : other.m_floats)
        if (!provider->IsByReference())
            SetFloatParameter(NameOfId(id), provider->GetValue(), false);
    for (const auto& [id, provider] : other.m_matrices)
        if (!provider->IsByReference())
            SetMatrix4x4fParameter(NameOfId(id), provider->GetValue(), false);
}

// ---- Texture variants

namespace
{
// Whether a texture of that name (without extension) is there to load, in any of the kinds a
// name without extension is tried as.
bool VariantTextureExists(const YDBase::YDString& name)
{
    YDResMan::ResourceManager& resources = YDResMan::ResourceManager::Instance();
    // One kind that exists is enough, so the search stops at the first hit.
    for (const char16_t* extension : Globals::TextureExtensions)
        if (resources.ResourceExists(name + extension))
            return true;
    return false;
}
}

// Walks the object's textures and gives the instance the variant of each where one exists. An
// empty variant, or the material option being off, takes the instance back to the object's
// textures.
void MaterialObjectInstance::SetTextureVariant(const YDBase::YDString& variant)
{
    if (!m_materialObject.Get())
        return;
    const bool useVariant = !variant.IsEmpty() && Renderer::GetMaterialOption();
    // Held for the walk: the instance's own table changes, the object's does not.
    const MaterialObjectPointer object = m_materialObject;
    for (const auto& [id, texture] : object->GetTextureParameters())
    {
        const YDBase::YDString* own = useVariant ? object->GetTextureResourceName(id) : nullptr;
        if (own && !own->IsEmpty())
        {
            // The name without its extension: the variant is looked for in every image kind.
            const int32_t dot = own->Find(u'.');
            // The name is cut at its first dot: "wall.dds" with the variant "red" gives
            // "wall_red", and "wall.a.dds" gives the same.
            const YDBase::YDString named = (dot >= 0 ? own->Left(dot) : *own) + u"_" + variant;
            if (VariantTextureExists(named))
            {
                SetTextureParameterByName(NameOfId(id), named);
                // Skips the erase below, which would remove the texture just set.
                continue;
            }
        }
        // Without a value of its own the instance draws with the object's texture.
        m_textures.erase(id);
    }
}

// ---- Light maps

void MaterialObjectInstance::ApplyLightmaps(const YDBase::YDString& name)
{
    if (!m_materialObject.Get())
        return;
    // The records are copied: setting a texture never touches the object, but the object may be
    // swapped by a later call.
    const std::vector<MaterialLightmapRecord> records = m_materialObject->GetLightmapRecords();
    const bool composed = !name.IsEmpty() && Renderer::GetMaterialOption();
    for (const MaterialLightmapRecord& record : records)
    {
        YDBase::YDString texture;
        // With the prefix "lm_", the name "room1" and the suffix ".dds" this gives "lm_room1.dds".
        // Without a name, or with the option off, the record's default texture is used if it has
        // one.
        if (composed)
            texture = record.prefix + name + record.suffix;
        else if (record.defaultTextureNameId != MaterialParameterNames::kNoId)
            texture = NameOfId(record.defaultTextureNameId);
        // Nothing to draw with for this record: a texture set earlier stays in place.
        if (texture.IsEmpty())
            continue;
        const YDBase::YDString parameter = NameOfId(record.parameterNameId);
        // A record under the general light-map name is meant for the light-map texture parameter;
        // other records name their parameter themselves.
        if (parameter == Globals::LightmapRecordName)
            SetTextureParameterByName(YDBase::YDString(Globals::LightmapTextureParameter), texture);
        else
            SetTextureParameterByName(parameter, texture);
    }
}

// Takes a complete texture name, where ApplyLightmaps puts one together from prefix and suffix. It
// serves the first record that carries the light-map texture parameter and leaves the others
// alone.
void MaterialObjectInstance::ApplyLightmap(const YDBase::YDString& textureName)
{
    if (!m_materialObject.Get())
        return;
    for (const MaterialLightmapRecord& record : m_materialObject->GetLightmapRecords())
    {
        const YDBase::YDString parameter = NameOfId(record.parameterNameId);
        if (parameter != Globals::LightmapTextureParameter)
            continue;
        YDBase::YDString texture;
        if (!textureName.IsEmpty() && Renderer::GetMaterialOption())
            texture = textureName;
        else if (record.defaultTextureNameId != MaterialParameterNames::kNoId)
            texture = NameOfId(record.defaultTextureNameId);
        if (!texture.IsEmpty())
            SetTextureParameterByName(parameter, texture);
        // Ends the search at the first matching record, even if that one gave no texture.
        return;
    }
}

// ---- Drawing

void MaterialObjectInstance::PrepareConstantBlock(MaterialPass& pass, uint32_t passIndex)
{
    // Blocks are made on demand and kept for later draws: pass index 2 on an empty list creates
    // blocks 0, 1 and 2. This must run before BindParameters, which uses the block at that index
    // without a test.
    while (m_constantBlocks.size() < static_cast<size_t>(passIndex) + 1)
        m_constantBlocks.push_back(std::make_unique<ShaderConstantBlock>());
    m_constantBlocks[passIndex]->Prepare(pass);
}

void MaterialObjectInstance::BindParameters(MaterialPass& pass, uint32_t passIndex)
{
    // After a failed pass the instance no longer binds anything, neither its own values nor the
    // object's.
    if (!m_ownParameters)
        return;
    ShaderConstantBlock& block = *m_constantBlocks[passIndex];
    for (MaterialParam* parameter : pass.GetCreatedParameters())
    {
        const int32_t id = parameter->GetNameId();
        const void* value = nullptr;
        uint32_t size = 0;
        switch (parameter->GetKind())
        {
        case kParamTexture:
            if (auto found = m_textures.find(id); found != m_textures.end())
            {
                // The value is the address of the table entry, so an entry counts as the
                // instance's own even if the pointer in it is empty.
                value = &found->second;
                size = sizeof(MaterialTexturePointer);
            }
            break;
        case kParamFloat:
            if (auto found = m_floats.find(id); found != m_floats.end())
            {
                value = found->second->GetValue();
                size = sizeof(float);
            }
            break;
        case kParamVector4:
            if (auto found = m_vectors.find(id); found != m_vectors.end())
            {
                value = found->second->GetValue();
                size = sizeof(Math::VectorUA4f);
            }
            break;
        case kParamVector4Array:
            if (auto found = m_vectorArrays.find(id); found != m_vectorArrays.end())
            {
                const Vector4fArray* array = found->second->GetValue();
                // An empty array counts as no value, and the object's array is bound instead.
                if (array && !array->IsEmpty())
                {
                    value = array->Data();
                    // The size is in bytes and covers the whole array: 3 elements give three times
                    // the size of one vector.
                    size = static_cast<uint32_t>(array->Size()) * sizeof(Math::VectorUA4f);
                }
            }
            break;
        case kParamMatrix:
            if (auto found = m_matrices.find(id); found != m_matrices.end())
            {
                value = found->second->GetValue();
                size = sizeof(Math::Matrix4x4f);
            }
            break;
        default:
            break;
        }
        // The instance's value goes first. Only a parameter without one is left to the object,
        // which may have none either, and then the parameter keeps its default.
        if (value)
            parameter->Bind(value, size, block);
        else if (m_materialObject.Get())
            m_materialObject->BindParameter(*parameter, block);
    }
}

void MaterialObjectInstance::FallBackAfterFailedPass()
{
    // The switch happens once. A failure of the replacement object itself ends here, so it is not
    // fetched again on each draw.
    if (!m_ownParameters)
        return;
    SetMaterialObject(MaterialObjectManager::GetInstance().GetMaterialObject(
        YDBase::YDString(Globals::FailedMaterialObjectReplacement)));
    // Cleared after the swap; SetMaterialObject does not set it again, so giving the instance
    // another object does not by itself bring the binding back.
    m_ownParameters = false;
}

bool MaterialObjectInstance::Render(Batch* batch, Renderer::RenderContext& context, uint32_t drawArgument)
{
    return RenderAtDepth(batch, context, drawArgument, 0);
}

bool MaterialObjectInstance::RenderAtDepth(Batch* batch, Renderer::RenderContext& context, uint32_t drawArgument,
                                           int depth)
{
    // A delegate draws in place of this instance, with its own object, values and overrides. This
    // instance's override semantic is not looked at, so a one-shot semantic is not used up by such
    // a draw.
    if (m_overrideInstance)
    {
        MaterialObjectInstance* delegate = m_overrideInstance;
        // A chain that comes back on itself (A to B to A) ends here instead of recursing on.
        const bool result =
            depth + 1 < kMaxDelegationDepth && delegate->RenderAtDepth(batch, context, drawArgument, depth + 1);
        if (m_overrideInstanceOneShot == 1)
        {
            m_overrideInstance = nullptr;
            m_overrideInstanceOneShot = 0;
        }
        return result;
    }

    MaterialSemantic* semantic = nullptr;
    uint32_t flags = 0;
    const bool usesOverrideSemantic = m_overrideSemantic != nullptr;
    // An override semantic bypasses the opacity override: no forced states are refreshed, a zero
    // opacity does not skip the draw, and flags stays 0.
    if (usesOverrideSemantic)
        semantic = m_overrideSemantic;
    else
    {
        // Must come before the applied test below, since Refresh is what marks the override as
        // applied.
        if (m_opacityOverride.IsDirty())
            m_opacityOverride.Refresh();
        semantic = m_currentSemantic;
        if (m_opacityOverride.IsApplied())
        {
            const float* opacity = m_opacityOverride.GetOpacityValue();
            // Only an opacity of exactly 0 skips the draw. Apart from what a delegate returns,
            // this is the one case that gives true; a normal draw ends with false.
            if (opacity && *opacity == 0.0f)
                return true;
            flags = 1;
        }
    }
    MaterialTechnique* technique = ActiveTechniqueOf(semantic);
    if (technique)
    {
        const std::vector<MaterialPass*>& passes = technique->GetPasses();
        for (uint32_t i = 0; i < passes.size(); ++i)
        {
            MaterialPass& pass = *passes[i];
            PrepareConstantBlock(pass, i);
            BindParameters(pass, i);
            if (!pass.Render(batch, context, drawArgument, *m_constantBlocks[i], flags))
            {
                FallBackAfterFailedPass();
                // The loop must stop here: the swap may have let go of the old object, and with it
                // the technique whose passes are being walked.
                break;
            }
        }
    }
    // A one-shot semantic is used up by this draw even if it had no technique or a pass failed.
    if (usesOverrideSemantic && m_overrideSemanticOneShot == 1)
    {
        m_overrideSemantic = nullptr;
        m_overrideSemanticOneShot = 0;
    }
    return false;
}

bool MaterialObjectInstance::RenderPass(Batch* batch, Renderer::RenderContext& context, uint32_t drawArgument,
                                        MaterialPass* pass, uint32_t passIndex)
{
    // Once the instance has lost its own parameters, the given pass no longer belongs to its
    // material, so the replacement is drawn through Render with its own passes.
    if (!m_ownParameters)
        return Render(batch, context, drawArgument);
    if (!pass)
        return false;
    PrepareConstantBlock(*pass, passIndex);
    BindParameters(*pass, passIndex);
    // The flags are 0: a single pass is drawn without regard to the opacity override.
    const bool ok = pass->Render(batch, context, drawArgument, *m_constantBlocks[passIndex], 0);
    if (!ok)
        FallBackAfterFailedPass();
    return ok;
}

void MaterialObjectInstance::SetShaderControlBoolean(uint32_t index, bool asFloat, bool value)
{
    if (index >= kShaderControlSlots)
        return;
    if (asFloat)
    {
        const float number = value ? 1.0f : 0.0f;
        // Copies the bits of the float into the integer slot: true is stored as the pattern of
        // 1.0f, not as the integer 1. The shader must read the slot as the type it was set with.
        std::memcpy(&m_shaderControl[index], &number, sizeof number);
    }
    else
        m_shaderControl[index] = value ? 1u : 0u;
}

void MaterialObjectInstance::GetShaderControlBooleans(const void*& data, uint32_t& byteSize) const
{
    // Points at the instance's own array and covers all slots, also those never set. The data is
    // valid only as long as the instance, and later changes show through it.
    data = m_shaderControl;
    byteSize = sizeof m_shaderControl;
}

// ---- Accounting

void MaterialObjectInstance::GetMemoryFootprint(uint32_t& systemBytes, uint32_t& extraBytes)
{
    // An estimate from fixed sizes per entry: 2 textures, 3 vectors and 1 float give 224 + 8 + 60
    // + 8 = 300 bytes. Matrices, vector arrays and constant blocks do not enter into it.
    systemBytes = 224 + 4 * static_cast<uint32_t>(m_textures.size()) + 20 * static_cast<uint32_t>(m_vectors.size()) +
                  8 * static_cast<uint32_t>(m_floats.size());
    extraBytes = 0;
}

void MaterialObjectInstance::CollectResources(DeviceMemoryCollector& collector)
{
    // Override instances can form a ring. The flag makes a call that comes back to this instance
    // return at once instead of recursing without end.
    if (m_collecting)
        return;
    m_collecting = true;
    if (m_materialObject.Get())
        m_materialObject->CollectResources(collector);
    if (m_currentSemantic)
        m_currentSemantic->CollectResources(collector);
    if (m_overrideSemantic)
        m_overrideSemantic->CollectResources(collector);
    if (m_overrideInstance)
        m_overrideInstance->CollectResources(collector);
    for (auto& [id, texture] : m_textures)
        if (Texture* engineTexture = texture.Get())
            if (TextureInternal* device = engineTexture->GetDeviceTexture())
                device->ReportDeviceMemory(collector);
    m_collecting = false;
}
}

/*
 * Holds the parameter values of one material object and supplies them to shader parameters at bind
 * time. Values live in one map per kind, keyed by the numeric id of the parameter name, so binding
 * needs no string work. A loader sets the library first, then the values; Validate then walks the
 * active techniques of that library and fills in defaults for parameters that have no value.
 * Reload reads the file into a second object, exchanges the contents and validates again, so
 * pointers to this object stay good while its values change.
 */
#include "graphics/materials/MaterialObject.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/IGraphicsInternal.h"
#include "base/globals/GraphicsNames.h"
#include "graphics/driver/textures/EngineTexture.h"
#include "graphics/driver/textures/TextureManager.h"
#include "graphics/materials/MaterialArtParameter.h"
#include "graphics/materials/MaterialManager.h"
#include "graphics/materials/MaterialObjectBuilderXML2.h"
#include "graphics/materials/MaterialParam.h"
#include "graphics/materials/MaterialParameterNames.h"
#include "graphics/materials/MaterialPass.h"
#include "graphics/materials/MaterialTechnique.h"

namespace Graphics
{
namespace
{
int32_t MaterialObjectNameId(const YDBase::YDString& name)
{
    return MaterialParameterNames::GetInstance().GetId(name);
}

// The value getters use this lookup, which can answer kNoId for a name without an id; the setters
// go through GetId because they need an id to store under.
int32_t MaterialObjectFindId(const YDBase::YDString& name)
{
    return MaterialParameterNames::GetInstance().FindId(name);
}

// Returns a pointer into the map's own storage, or null for an unknown name or a missing value.
// The pointer must not be kept across Reload or ClearParameters, which destroy the stored values.
template <class Map>
const typename Map::mapped_type* FindMaterialObjectValue(const Map& map, const YDBase::YDString& name)
{
    const int32_t id = MaterialObjectFindId(name);
    if (id == MaterialParameterNames::kNoId)
        return nullptr;
    const auto found = map.find(id);
    return found == map.end() ? nullptr : &found->second;
}
}

MaterialObject::MaterialObject(GraphicsDriver* driver) : m_driver(driver)
{
}

MaterialObject::~MaterialObject() = default;

void MaterialObject::GetMemoryFootprint(uint32_t& systemBytes, uint32_t& videoBytes)
{
    systemBytes = 344 + 2 * m_name.Length() + 4 * static_cast<uint32_t>(m_textures.size()) +
                  8 * static_cast<uint32_t>(m_floats.size()) + 8 * static_cast<uint32_t>(m_matrices.size()) +
                  64 * static_cast<uint32_t>(m_lightmaps.capacity());
    // Each array counts 4 bytes plus 16 for each vector, so an array of three adds 52.
    for (const auto& [id, values] : m_vectorArrays)
        systemBytes += 4 + 16 * static_cast<uint32_t>(values.size());
    // Textures count here only as small map entries; their video bytes are given to the collector
    // in CollectResources.
    videoBytes = 0;
}

void MaterialObject::CollectResources(DeviceMemoryCollector& collector)
{
    if (Material* material = m_material.Get())
        material->CollectResources(collector);
    if (m_defaultSemantic)
        m_defaultSemantic->CollectResources(collector);
    for (auto& [id, texture] : m_textures)
        if (Texture* t = texture.Get())
        {
            uint32_t bytes = 0;
            uint32_t video = 0;
            t->GetMemoryFootprint(bytes, video);
            collector.Add(t, video);
        }
}

// Setting the library also replaces the default semantic, with null if no library was found, so a
// particular semantic has to be chosen after this call. GetMaterial may answer with the fallback
// library.
void MaterialObject::SetMaterial(const YDBase::YDString& libraryName)
{
    m_material = MaterialManager::GetInstance().GetMaterial(libraryName, m_driver);
    m_defaultSemantic = m_material.Get() ? m_material->GetDefaultSemantic() : nullptr;
}

void MaterialObject::SetDefaultSemantic(MaterialSemantic* semantic)
{
    // Null is ignored, so a failed semantic lookup leaves the library's default in force.
    if (semantic)
        m_defaultSemantic = semantic;
}

void MaterialObject::SetFloatParameter(const YDBase::YDString& name, float value)
{
    m_floats[MaterialObjectNameId(name)] = value;
}

void MaterialObject::SetVector4fParameter(const YDBase::YDString& name, const Math::Vector4f& value)
{
    m_vectors[MaterialObjectNameId(name)] = value;
}

void MaterialObject::SetVector4fArrayParameter(const YDBase::YDString& name, const std::vector<Math::Vector4f>& values)
{
    m_vectorArrays[MaterialObjectNameId(name)] = values;
}

void MaterialObject::SetMatrix4x4fParameter(const YDBase::YDString& name, const Math::Matrix4x4f& value)
{
    m_matrices[MaterialObjectNameId(name)] = std::make_unique<Math::Matrix4x4f>(value);
}

void MaterialObject::SetTextureParameter(const YDBase::YDString& name, const MaterialTexturePointer& texture)
{
    const int32_t id = MaterialObjectNameId(name);
    m_textures[id] = texture;
    // A texture set directly has no known resource name, so a name left from an earlier
    // SetTextureParameterByName is removed rather than kept beside the wrong texture.
    m_textureNames.erase(id);
}

void MaterialObject::SetTextureParameterByName(const YDBase::YDString& name, const YDBase::YDString& resourceName)
{
    // The texture goes in first because SetTextureParameter erases the name stored under this id;
    // recording the name before the call would lose it.
    SetTextureParameter(name, TexManager::TextureManager::GetInstance()->GetTexture(resourceName));
    // Kept for the texture variants, which are named after it.
    m_textureNames[MaterialObjectNameId(name)] = resourceName;
}

void MaterialObject::SetSoundType(const YDBase::YDString& name, int32_t soundType)
{
    m_soundTypes[MaterialObjectNameId(name)] = soundType;
}

// Records are appended without a check for duplicates, so adding the same parameter twice gives
// two records.
void MaterialObject::AddLightmap(const YDBase::YDString& parameterName, const YDBase::YDString& textureName)
{
    MaterialLightmapRecord record;
    record.parameterNameId = MaterialObjectNameId(parameterName);
    if (TexManager::LowerCaseTextureName(textureName) == u"lm.dds")
    {
        // Until the area's own light map is there the surface is drawn with a visible placeholder
        // while rendering, and black before (nothing of it would show).
        const bool rendering = Ydrin::GetGraphics().IsRenderingEnabled();
        record.defaultTextureNameId =
            MaterialObjectNameId(YDBase::YDString(rendering ? Globals::MissingTexture : Globals::BlackTexture));
    }
    // The name is split at the dot, which stays with the suffix: "lm.dds" gives "lm" and ".dds".
    // Without a dot the whole name is the prefix and the suffix stays empty.
    const int dot = textureName.Find(u'.');
    if (dot < 0)
    {
        record.prefix = textureName;
    }
    else
    {
        record.prefix = textureName.Left(static_cast<uint32_t>(dot));
        record.suffix = textureName.Mid(static_cast<uint32_t>(dot));
    }
    m_lightmaps.push_back(std::move(record));
}

bool MaterialObject::HasTextureParameter(const YDBase::YDString& name) const
{
    return m_textures.count(MaterialObjectNameId(name)) != 0;
}

bool MaterialObject::HasVector4fParameter(const YDBase::YDString& name) const
{
    return m_vectors.count(MaterialObjectNameId(name)) != 0;
}

bool MaterialObject::HasVector4fArrayParameter(const YDBase::YDString& name) const
{
    return m_vectorArrays.count(MaterialObjectNameId(name)) != 0;
}

bool MaterialObject::HasFloatParameter(const YDBase::YDString& name) const
{
    return m_floats.count(MaterialObjectNameId(name)) != 0;
}

bool MaterialObject::HasMatrix4x4fParameter(const YDBase::YDString& name) const
{
    return m_matrices.count(MaterialObjectNameId(name)) != 0;
}

const MaterialTexturePointer* MaterialObject::GetTextureParameter(const YDBase::YDString& name) const
{
    // A missing texture gives the address of this shared empty pointer, so callers always get a
    // valid address and test the texture pointer itself. The other getters answer null instead.
    static const MaterialTexturePointer kNoTexture;
    const MaterialTexturePointer* found = FindMaterialObjectValue(m_textures, name);
    return found ? found : &kNoTexture;
}

const float* MaterialObject::GetFloatParameter(const YDBase::YDString& name) const
{
    return FindMaterialObjectValue(m_floats, name);
}

const Math::Vector4f* MaterialObject::GetVector4fParameter(const YDBase::YDString& name) const
{
    return FindMaterialObjectValue(m_vectors, name);
}

const std::vector<Math::Vector4f>* MaterialObject::GetVector4fArrayParameter(const YDBase::YDString& name) const
{
    return FindMaterialObjectValue(m_vectorArrays, name);
}

const Math::Matrix4x4f* MaterialObject::GetMatrix4x4fParameter(const YDBase::YDString& name) const
{
    // The map holds owning pointers, so the lookup yields the address of the owner and one more
    // step reaches the matrix.
    const std::unique_ptr<Math::Matrix4x4f>* found = FindMaterialObjectValue(m_matrices, name);
    return found ? found->get() : nullptr;
}

const int32_t* MaterialObject::GetSoundType(const YDBase::YDString& name) const
{
    return FindMaterialObjectValue(m_soundTypes, name);
}

// Looks up the value of the parameter's own kind by id and passes its address and byte size to
// Bind. An id present only under another kind does not match.
void MaterialObject::BindParameter(MaterialParam& parameter, ShaderConstantBlock& block) const
{
    const int32_t id = parameter.GetNameId();
    const void* value = nullptr;
    uint32_t size = 0;
    switch (parameter.GetKind())
    {
    case kParamTexture:
        if (const auto found = m_textures.find(id); found != m_textures.end())
        {
            // The address of the counted pointer is passed, not the texture itself, which is why
            // the size is that of the pointer object.
            value = &found->second;
            size = sizeof(MaterialTexturePointer);
        }
        break;
    case kParamFloat:
        if (const auto found = m_floats.find(id); found != m_floats.end())
        {
            value = &found->second;
            size = sizeof(float);
        }
        break;
    case kParamVector4:
        if (const auto found = m_vectors.find(id); found != m_vectors.end())
        {
            value = &found->second;
            size = sizeof(Math::Vector4f);
        }
        break;
    case kParamVector4Array:
        if (const auto found = m_vectorArrays.find(id); found != m_vectorArrays.end())
        {
            value = found->second.data();
            // The size follows the stored array, at 16 bytes a vector: three vectors give 48.
            size = 16 * static_cast<uint32_t>(found->second.size());
        }
        break;
    case kParamMatrix:
        if (const auto found = m_matrices.find(id); found != m_matrices.end())
        {
            value = found->second.get();
            size = sizeof(Math::Matrix4x4f);
        }
        break;
    case kParamEffectTexture:
        // The parameter keeps the effect's texture it refers to.
        return;
    default:
        break;
    }
    // Parameters without a value here, and kinds not handled above, arrive with null and size 0,
    // so Bind has to be called for them as well.
    parameter.Bind(value, size, block);
}

// Fills in a value for each art parameter this object lacks and leaves existing values alone. The
// result is false only when a vector array has neither a value here nor a default; the remaining
// parameters are still processed.
bool MaterialObject::EnsureParameters(const std::vector<MaterialArtParameter*>& artParameters)
{
    bool result = true;
    // Because a value already present is kept, walking backwards makes the last entry win when two
    // share a name and kind.
    for (auto at = artParameters.rbegin(); at != artParameters.rend(); ++at)
    {
        const MaterialArtParameter* art = *at;
        if (!art)
            continue;
        const int32_t id = art->GetNameId();
        const YDBase::YDString name = art->GetName();
        switch (art->GetKind())
        {
        case kParamTexture:
            // A texture without a default is simply left out and does not fail the check, unlike a
            // vector array.
            if (!m_textures.count(id) && art->HasValue())
            {
                const auto& texture = static_cast<const MaterialArtTexture&>(*art);
                SetTextureParameterByName(name, MaterialParameterNames::GetInstance().GetName(texture.GetTextureNameId()));
            }
            break;
        case kParamFloat:
            // A float without a default becomes 0, so that binding finds a value for it.
            if (!m_floats.count(id))
                m_floats[id] = art->HasValue() ? *static_cast<const MaterialArtFloat&>(*art).GetValuePointer() : 0.0f;
            break;
        case kParamVector4:
            if (!m_vectors.count(id))
            {
                const auto& vector = static_cast<const MaterialArtVector4f&>(*art);
                // A default is used only if it has exactly one element; with none or several the
                // vector is default-constructed.
                m_vectors[id] = art->HasValue() && vector.GetElements().size() == 1 ? vector.GetElements().front()
                                                                                   : Math::Vector4f();
            }
            break;
        case kParamVector4Array:
            if (!m_vectorArrays.count(id))
            {
                if (!art->HasValue())
                {
                    result = false;
                    // This leaves the switch only, so the loop goes on with the other parameters.
                    break;
                }
                // The library reader has cut longer defaults to the declared count already, so
                // that this only reads the shared pass; a short default grows with zeros.
                const auto& vector = static_cast<const MaterialArtVector4f&>(*art);
                std::vector<Math::Vector4f> values = vector.GetElements();
                // With a declared count of 4 and a default of 2 vectors, two more are added at the
                // end. The resize works on a copy, since the pass and its defaults are shared
                // between material objects.
                values.resize(vector.GetElementCount());
                m_vectorArrays[id] = std::move(values);
            }
            break;
        case kParamMatrix:
            if (!m_matrices.count(id))
                m_matrices[id] = std::make_unique<Math::Matrix4x4f>(
                    art->HasValue() ? static_cast<const MaterialArtMatrix4x4f&>(*art).GetMatrix()
                                    : Math::Matrix4x4f::Identity());
            break;
        default:
            break;
        }
    }
    return result;
}

// Beyond checking, this fills the parameter maps, so it has to run after the library and the
// file's own values are set. It only ever clears m_valid: an object already marked invalid returns
// false before any defaults are added.
bool MaterialObject::Validate()
{
    Material* material = m_material.Get();
    if (!material || !material->IsValid())
        m_valid = false;
    if (!m_valid)
        return false;
    const std::vector<MaterialSemantic*>& semantics = material->GetSemantics();
    // Semantics and passes are walked from last to first, so where passes give different defaults
    // for one name and kind, the later pass decides. Only active techniques count, and a semantic
    // without one is skipped.
    for (auto semantic = semantics.rbegin(); semantic != semantics.rend(); ++semantic)
    {
        MaterialTechnique* technique = (*semantic)->GetActiveTechnique();
        if (!technique)
            continue;
        const std::vector<MaterialPass*>& passes = technique->GetPasses();
        for (auto pass = passes.rbegin(); pass != passes.rend(); ++pass)
            if (!EnsureParameters((*pass)->GetArtParameters()))
            {
                m_valid = false;
                // This ends the passes of the current semantic only; the remaining semantics still
                // get their defaults, although the result is already false.
                break;
            }
    }
    return m_valid;
}

void MaterialObject::Reload()
{
    // The file is read into a separate object first, so a failed read returns below with all
    // current values untouched.
    MaterialObjectPointer fresh = ReadMaterialObjectFile(m_name, m_driver);
    MaterialObject* other = fresh.Get();
    if (!other)
        return;
    // The old values are dropped before the swaps, so defaults filled in by an earlier Validate do
    // not survive into the new set. The name, driver and library pointer are not exchanged.
    ClearParameters();
    m_textures.swap(other->m_textures);
    m_textureNames.swap(other->m_textureNames);
    m_vectorArrays.swap(other->m_vectorArrays);
    m_vectors.swap(other->m_vectors);
    m_floats.swap(other->m_floats);
    m_soundTypes.swap(other->m_soundTypes);
    m_matrices.swap(other->m_matrices);
    m_lightmaps.swap(other->m_lightmaps);
    // The fresh object's semantic belongs to the same library, which the manager keeps.
    if (other->m_defaultSemantic)
        m_defaultSemantic = other->m_defaultSemantic;
    other->ClearParameters();
    // The exchanged maps may lack parameters that the active techniques use, for instance after a
    // technique was reselected, so the defaults are filled in again.
    Validate();
}

// Empties the values, texture names, sound types and light map records; the library, the default
// semantic and the validity flag are left as they are.
void MaterialObject::ClearParameters()
{
    m_matrices.clear();
    m_textures.clear();
    m_textureNames.clear();
    m_vectorArrays.clear();
    m_vectors.clear();
    m_floats.clear();
    m_soundTypes.clear();
    m_lightmaps.clear();
}
}

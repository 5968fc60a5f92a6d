#pragma once
// Graphics::MaterialObject, a surface: one material library and the values its surface draws with
// (textures, floats, vectors, vector arrays, matrices, sound types, light-map records and the
// default semantic). It is read from a ".mao" file (MaterialObjectBuilderXML2) or filled by the
// model readers, kept by the material object manager's weak cache while something holds it, and
// drawn through per-object instances that fall back to its values for every parameter they do not
// set themselves.
//
// Parameter names are the numbers of the parameter-name registry. An object is built and validated
// on the thread that reads it; afterwards the drawing threads only read it, and Reload refreshes
// it between frames. Validation only reads the library's passes: their art parameters are made
// fit for it when the library is read.

#include "base/math/Matrix4x4f.h"
#include "base/math/Vector4f.h"
#include "base/text/YDString.h"
#include "base/threads/SynchSafePointer.h"
#include "graphics/driver/MemoryFootprint.h"
#include "graphics/materials/Material.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace Graphics
{
class GraphicsDriver;
class MaterialArtParameter;
class MaterialObject;
class MaterialParam;
class ShaderConstantBlock;
class Texture;

using MaterialObjectPointer = Multithreading::TypedSynchSafePointer<MaterialObject>;
using MaterialTexturePointer = Multithreading::TypedSynchSafePointer<Texture>;

// A light-map texture the instance finds by name: prefix and suffix of the file name around its
// first ".", and for the placeholder name "lm.dds" the texture drawn until a real one is there.
struct MaterialLightmapRecord
{
    int32_t parameterNameId = -1;
    YDBase::YDString prefix;
    YDBase::YDString suffix;
    int32_t defaultTextureNameId = -1;
};

class MaterialObject final : public IMemoryFootprint, public Multithreading::SynchSafePointerList<MaterialObject>
{
public:
    explicit MaterialObject(GraphicsDriver* driver = nullptr);
    ~MaterialObject() override;

    void GetMemoryFootprint(uint32_t& systemBytes, uint32_t& videoBytes) override;
    // The library's resources, the default semantic's, then every texture.
    virtual void CollectResources(DeviceMemoryCollector& collector);

    // The material manager's library of that name; its default semantic becomes the object's.
    void SetMaterial(const YDBase::YDString& libraryName);
    const MaterialPointer& GetMaterial() const { return m_material; }
    // Ignores none.
    void SetDefaultSemantic(MaterialSemantic* semantic);
    MaterialSemantic* GetDefaultSemantic() const { return m_defaultSemantic; }
    void SetOverride(const YDBase::YDString& text) { m_override = text; }
    const YDBase::YDString& GetOverride() const { return m_override; }
    void SetName(const YDBase::YDString& name) { m_name = name; }
    const YDBase::YDString& GetName() const { return m_name; }
    GraphicsDriver* GetDriver() const { return m_driver; }
    bool IsValid() const { return m_valid; }

    void SetFloatParameter(const YDBase::YDString& name, float value);
    void SetVector4fParameter(const YDBase::YDString& name, const Math::Vector4f& value);
    void SetVector4fArrayParameter(const YDBase::YDString& name, const std::vector<Math::Vector4f>& values);
    void SetMatrix4x4fParameter(const YDBase::YDString& name, const Math::Matrix4x4f& value);
    void SetTextureParameter(const YDBase::YDString& name, const MaterialTexturePointer& texture);
    // The texture manager's texture of that resource name (loaded in the background when allowed).
    void SetTextureParameterByName(const YDBase::YDString& name, const YDBase::YDString& resourceName);
    void SetSoundType(const YDBase::YDString& name, int32_t soundType);
    // A texture the instance finds per object (Globals::LightmapTextureParameter and the like).
    void AddLightmap(const YDBase::YDString& parameterName, const YDBase::YDString& textureName);

    // These enter the name in the registry.
    bool HasTextureParameter(const YDBase::YDString& name) const;
    bool HasVector4fParameter(const YDBase::YDString& name) const;
    bool HasVector4fArrayParameter(const YDBase::YDString& name) const;
    bool HasFloatParameter(const YDBase::YDString& name) const;
    bool HasMatrix4x4fParameter(const YDBase::YDString& name) const;
    // These only look the name up. A texture that is absent reads as an empty pointer.
    const MaterialTexturePointer* GetTextureParameter(const YDBase::YDString& name) const;
    const float* GetFloatParameter(const YDBase::YDString& name) const;
    const Math::Vector4f* GetVector4fParameter(const YDBase::YDString& name) const;
    const std::vector<Math::Vector4f>* GetVector4fArrayParameter(const YDBase::YDString& name) const;
    const Math::Matrix4x4f* GetMatrix4x4fParameter(const YDBase::YDString& name) const;
    const int32_t* GetSoundType(const YDBase::YDString& name) const;
    // Every value by parameter number, for copying a whole object's values onto an instance.
    const std::map<int32_t, MaterialTexturePointer>& GetTextureParameters() const { return m_textures; }
    // The resource name a texture parameter was set by; null for one set by reference.
    const YDBase::YDString* GetTextureResourceName(int32_t id) const
    {
        const auto found = m_textureNames.find(id);
        return found != m_textureNames.end() ? &found->second : nullptr;
    }
    const std::map<int32_t, std::vector<Math::Vector4f>>& GetVector4fArrayParameters() const { return m_vectorArrays; }
    const std::map<int32_t, Math::Vector4f>& GetVector4fParameters() const { return m_vectors; }
    const std::map<int32_t, float>& GetFloatParameters() const { return m_floats; }
    const std::map<int32_t, std::unique_ptr<Math::Matrix4x4f>>& GetMatrix4x4fParameters() const { return m_matrices; }

    bool HasLightmaps() const { return !m_lightmaps.empty(); }
    const std::vector<MaterialLightmapRecord>& GetLightmapRecords() const { return m_lightmaps; }

    // The object's own value of the shader parameter, or none (the parameter keeps its default).
    void BindParameter(MaterialParam& parameter, ShaderConstantBlock& block) const;
    // Gives the object every value a pass's art parameters ask for that it lacks; false when a
    // vector array has no default to give.
    bool EnsureParameters(const std::vector<MaterialArtParameter*>& artParameters);
    // Invalid without a valid material, or when a pass of an active technique lacks a value.
    bool Validate();
    // Reads the object's file again and takes over its values; the material stays.
    void Reload();
    void ClearParameters();

private:
    MaterialPointer m_material;
    bool m_valid = true;
    YDBase::YDString m_name;
    YDBase::YDString m_override;
    GraphicsDriver* m_driver;
    MaterialSemantic* m_defaultSemantic = nullptr;
    std::map<int32_t, MaterialTexturePointer> m_textures;
    std::map<int32_t, YDBase::YDString> m_textureNames;
    std::map<int32_t, std::vector<Math::Vector4f>> m_vectorArrays;
    std::map<int32_t, Math::Vector4f> m_vectors;
    std::map<int32_t, float> m_floats;
    std::map<int32_t, int32_t> m_soundTypes;
    std::map<int32_t, std::unique_ptr<Math::Matrix4x4f>> m_matrices;
    std::vector<MaterialLightmapRecord> m_lightmaps;
};
}

#pragma once
// Graphics::MaterialParam and its classes: one shader constant or texture sampler of a material
// pass. A pass's build (MaterialPass::Build) finds each parameter in the constant tables of its
// two shaders and gives it, per stage, the constant's handle, register, register count and place
// in the pass's constant block; a parameter that neither shader reads is dropped there.
//
// Value kinds (float, vector, vector array, colour, matrix) copy their value into the constant
// block when bound, at most the registers the shader declares; the block uploads the values of a
// draw in a few contiguous ranges. Resource kinds act when applied: a texture parameter binds its
// texture to its sampler, a reference parameter uploads engine data (bone palette, shadow block,
// atmosphere) straight from where the engine keeps it, and never takes room in the block.
//
// Usage codes (0 none) name the engine value a parameter receives: 32 and above per view, 1 to 31
// per object. Parameters belong to the thread that submits the frame and take no lock.

#include "base/math/Color4f.h"
#include "base/math/Matrix4x4f.h"
#include "base/math/Vector4f.h"
#include "base/text/YDString.h"
#include "base/threads/SynchSafePointer.h"
#include "graphics/driver/MemoryFootprint.h"
#include "graphics/materials/MaterialArtParameter.h"

#include <cstdint>
#include <string>

namespace Graphics
{
class GraphicsDriver;
class Shader;
class ShaderConstantBlock;
class Texture;

using TexturePointer = Multithreading::TypedSynchSafePointer<Texture>;

// Usage codes whose engine data is uploaded straight as float registers by a reference parameter.
enum MaterialParamUsage : uint32_t
{
    kUsageBonePalette = 18,
    kUsageEffectTexture = 20,
    kUsageShadowData = 25,
    kUsageSkyParameters = 44,
    kUsageCloudParameters = 45,
    kUsageFogParameters = 46,
    kUsageWaterFogParameters = 47,
};

// What a parameter is in one shader stage. A stage whose handle is null does not read it.
struct MaterialParamStage
{
    static constexpr uint16_t kNone = 0xFFFF;

    const void* handle = nullptr;
    // In four-float registers from the start of the pass's block.
    uint16_t blockOffset = kNone;
    uint16_t registerIndex = kNone;
    uint16_t registerCount = 0;
};

class MaterialParam : public IMemoryFootprint
{
public:
    enum Stage : int
    {
        VertexStage = 0,
        PixelStage = 1,
    };

    ~MaterialParam() override = default;
    MaterialParam(const MaterialParam&) = delete;
    MaterialParam& operator=(const MaterialParam&) = delete;

    void GetMemoryFootprint(uint32_t& systemBytes, uint32_t& videoBytes) override;
    virtual int16_t GetSamplerIndex() const { return -1; }
    virtual void SetSamplerIndex(int16_t /*index*/) {}
    virtual const std::string& GetSamplerName() const;
    // Acts on the driver for the resource kinds; the value kinds have nothing to do. False when
    // there is nothing to bind (no texture, no source).
    virtual bool Apply(Shader* vertexShader, Shader* pixelShader, ShaderConstantBlock& block, GraphicsDriver* driver);
    virtual int32_t GetKind() const = 0;
    virtual const void* GetReference() const { return nullptr; }
    // Takes the value: the value kinds copy it into the block, the resource kinds keep it.
    virtual void Bind(const void* value, uint32_t byteSize, ShaderConstantBlock& block) = 0;
    virtual const void* GetValuePointer() const { return nullptr; }
    virtual uint32_t GetValueSize() const { return 0; }

    void SetName(const YDBase::YDString& name);
    YDBase::YDString GetName() const;
    int32_t GetNameId() const { return m_nameId; }
    uint32_t GetUsage() const { return m_usage; }
    void SetUsage(uint32_t usage) { m_usage = usage; }
    bool IsValueKind() const { return IsValueParameterKind(GetKind()); }
    bool IsUsedIn(int stage) const { return stages[stage].handle != nullptr; }

    MaterialParamStage stages[2];
    // The shader declares the constant as a column-major matrix (the pixel stage's word wins).
    bool columnMajor = false;
    // A reference parameter whose constant lies in the float registers.
    bool floatReference = false;

protected:
    MaterialParam(const YDBase::YDString& name, uint32_t usage);
    virtual uint32_t ObjectSize() const = 0;

private:
    int32_t m_nameId = -1;
    uint32_t m_usage = 0;
};

// A single value kept in the parameter: float (1), vector (2), colour (4) or matrix (5).
template <class Value>
class TemplateShaderParam : public MaterialParam
{
public:
    TemplateShaderParam(const YDBase::YDString& name, uint32_t usage);

    int32_t GetKind() const override;
    // Keeps min(byteSize, value size) bytes and writes the value; a column-major matrix goes in
    // transposed.
    void Bind(const void* value, uint32_t byteSize, ShaderConstantBlock& block) override;
    const void* GetValuePointer() const override { return &m_value; }
    uint32_t GetValueSize() const override { return sizeof(Value); }
    const Value& GetValue() const { return m_value; }

protected:
    uint32_t ObjectSize() const override { return sizeof(*this); }

    Value m_value;
};

// The plain form with a pointer to where its value lives (float and vector only).
template <class Value>
class TemplateShaderParamRef final : public TemplateShaderParam<Value>
{
public:
    using TemplateShaderParam<Value>::TemplateShaderParam;

    const void* GetReference() const override { return m_reference; }
    void SetReference(const void* reference) { m_reference = reference; }

private:
    uint32_t ObjectSize() const override { return sizeof(*this); }

    const void* m_reference = nullptr;
};

// An array of four-float vectors (3), written from the caller's data; the shader's register count
// cuts it.
class MaterialParamVector4Array : public MaterialParam
{
public:
    MaterialParamVector4Array(const YDBase::YDString& name, uint32_t usage) : MaterialParam(name, usage) {}
    int32_t GetKind() const override { return kParamVector4Array; }
    void Bind(const void* value, uint32_t byteSize, ShaderConstantBlock& block) override;

protected:
    uint32_t ObjectSize() const override { return sizeof(*this); }
};

// The array a pass makes for a vector art parameter with more than one element.
class MaterialParamVector4ArrayRef final : public MaterialParamVector4Array
{
public:
    using MaterialParamVector4Array::MaterialParamVector4Array;

private:
    uint32_t ObjectSize() const override { return sizeof(*this); }
};

// Engine data by address (7): the source stays where the engine keeps it.
class MaterialParamRef final : public MaterialParam
{
public:
    MaterialParamRef(const YDBase::YDString& name, uint32_t usage) : MaterialParam(name, usage) {}
    int32_t GetKind() const override { return kParamReference; }
    const void* GetReference() const override { return m_source; }
    void Bind(const void* value, uint32_t byteSize, ShaderConstantBlock& block) override;
    // The bone palette, shadow block and atmosphere go straight to float registers, cut to each
    // stage's register count; other data through the shaders' own constant setters.
    bool Apply(Shader* vertexShader, Shader* pixelShader, ShaderConstantBlock& block, GraphicsDriver* driver) override;
    uint32_t GetSourceSize() const { return m_size; }

private:
    uint32_t ObjectSize() const override { return sizeof(*this); }

    const void* m_source = nullptr;
    uint32_t m_size = 0;
};

// A texture bound to a sampler (0). Bind takes a TexturePointer; the parameter holds the texture
// counted, so a texture a material instance lets go of is not drawn from after it is gone.
class MaterialTextureParam : public MaterialParam
{
public:
    MaterialTextureParam(const YDBase::YDString& name, const std::string& samplerName, int16_t samplerIndex,
                         uint32_t usage);

    int16_t GetSamplerIndex() const override { return m_samplerIndex; }
    void SetSamplerIndex(int16_t index) override { m_samplerIndex = index; }
    const std::string& GetSamplerName() const override { return m_samplerName; }
    int32_t GetKind() const override { return kParamTexture; }
    void Bind(const void* value, uint32_t byteSize, ShaderConstantBlock& block) override;
    // Sets the texture's device texture on the sampler; false without a texture.
    bool Apply(Shader* vertexShader, Shader* pixelShader, ShaderConstantBlock& block, GraphicsDriver* driver) override;
    Texture* GetTexture() const { return m_texture.Get(); }

protected:
    uint32_t ObjectSize() const override { return sizeof(*this); }

private:
    int16_t m_samplerIndex;
    std::string m_samplerName;
    TexturePointer m_texture;
};

// A texture of a frame-buffer effect resource (8): the reference is that resource's texture slot,
// read at every Apply, so that a render texture made again after a device reset is the one drawn.
class MaterialTextureParamRef final : public MaterialTextureParam
{
public:
    using MaterialTextureParam::MaterialTextureParam;

    int32_t GetKind() const override { return kParamEffectTexture; }
    bool Apply(Shader* vertexShader, Shader* pixelShader, ShaderConstantBlock& block, GraphicsDriver* driver) override;
    const void* GetReference() const override { return m_reference; }
    void SetReference(const TexturePointer* reference) { m_reference = reference; }

private:
    uint32_t ObjectSize() const override { return sizeof(*this); }

    const TexturePointer* m_reference = nullptr;
};

// The factories of the library reader and of the pass build, one per class.
MaterialParam* CreateFloatParam(const YDBase::YDString& name, uint32_t usage = 0);
MaterialParam* CreateVector4Param(const YDBase::YDString& name, uint32_t usage = 0);
MaterialParam* CreateColourParam(const YDBase::YDString& name, uint32_t usage = 0);
MaterialParam* CreateMatrixParam(const YDBase::YDString& name, uint32_t usage = 0);
MaterialParam* CreateFloatRefParam(const YDBase::YDString& name, uint32_t usage = 0);
MaterialParam* CreateVector4RefParam(const YDBase::YDString& name, uint32_t usage = 0);
MaterialParam* CreateVector4ArrayParam(const YDBase::YDString& name, uint32_t usage = 0);
MaterialParam* CreateVector4ArrayRefParam(const YDBase::YDString& name, uint32_t usage = 0);
MaterialParam* CreateReferenceParam(const YDBase::YDString& name, uint32_t usage = 0);
MaterialParam* CreateTextureParam(const YDBase::YDString& name, const std::string& samplerName, int16_t samplerIndex,
                                  uint32_t usage = 0);
MaterialParam* CreateTextureRefParam(const YDBase::YDString& name, const std::string& samplerName,
                                     int16_t samplerIndex, uint32_t usage = 0);
}

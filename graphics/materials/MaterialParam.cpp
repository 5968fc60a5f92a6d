/*
 * Implements the parameter classes a material pass holds and the factories that create them. The
 * value kinds write their data into the pass's constant block in Bind, while the reference and
 * texture kinds only remember their source there and reach the driver in Apply. For these two,
 * Apply works on what the last Bind left and returns false when that is nothing. Names are kept as
 * registry numbers rather than strings.
 */
#include "graphics/materials/MaterialParam.h"

#include "graphics/driver/GraphicsDriver.h"
#include "graphics/driver/textures/EngineTexture.h"
#include "graphics/materials/MaterialParameterNames.h"
#include "graphics/materials/ShaderConstantBlock.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace Graphics
{
MaterialParam::MaterialParam(const YDBase::YDString& name, uint32_t usage) : m_usage(usage)
{
    SetName(name);
}

// ObjectSize is virtual so that each concrete class reports its own sizeof. Memory held elsewhere,
// such as a long sampler name or the bound texture, is not part of the figure.
void MaterialParam::GetMemoryFootprint(uint32_t& systemBytes, uint32_t& videoBytes)
{
    systemBytes = ObjectSize();
    videoBytes = 0;
}

const std::string& MaterialParam::GetSamplerName() const
{
    // The method returns a reference, so the empty string has to outlive the call.
    static const std::string none;
    return none;
}

bool MaterialParam::Apply(Shader*, Shader*, ShaderConstantBlock&, GraphicsDriver*)
{
    return true;
}

void MaterialParam::SetName(const YDBase::YDString& name)
{
    m_nameId = MaterialParameterNames::GetInstance().GetId(name);
}

// Returns a copy and takes the registry's lock; comparing GetNameId is the cheap way to compare
// names.
YDBase::YDString MaterialParam::GetName() const
{
    return MaterialParameterNames::GetInstance().GetName(m_nameId);
}

namespace
{
// The primary template has no body, so a value type without a specialisation here fails to build
// instead of getting a wrong kind.
template <class Value>
constexpr int32_t TemplateKind();
template <>
constexpr int32_t TemplateKind<float>()
{
    return kParamFloat;
}
template <>
constexpr int32_t TemplateKind<Math::Vector4f>()
{
    return kParamVector4;
}
template <>
constexpr int32_t TemplateKind<Math::Color4f>()
{
    return kParamColour;
}
template <>
constexpr int32_t TemplateKind<Math::Matrix4x4f>()
{
    return kParamMatrix;
}

template <class Value>
Value InitialTemplateValue()
{
    return Value{};
}
template <>
Math::Vector4f InitialTemplateValue<Math::Vector4f>()
{
    // The fourth component starts at 1, and a short Bind leaves it alone: binding 12 bytes holding
    // 2, 3, 4 to a new vector gives 2, 3, 4, 1.
    return {0.0f, 0.0f, 0.0f, 1.0f};
}
}

template <class Value>
TemplateShaderParam<Value>::TemplateShaderParam(const YDBase::YDString& name, uint32_t usage)
    : MaterialParam(name, usage), m_value(InitialTemplateValue<Value>())
{
}

template <class Value>
int32_t TemplateShaderParam<Value>::GetKind() const
{
    return TemplateKind<Value>();
}

template <class Value>
void TemplateShaderParam<Value>::Bind(const void* value, uint32_t byteSize, ShaderConstantBlock& block)
{
    // A null value keeps the stored one and still writes it to the block. A caller may also pass
    // the parameter's own GetValuePointer to write it again; the copy is skipped then because
    // memcpy must not be given overlapping memory.
    if (value && value != &m_value)
        std::memcpy(&m_value, value, std::min<uint32_t>(byteSize, sizeof(Value)));
    if constexpr (std::is_same_v<Value, Math::Matrix4x4f>)
    {
        if (columnMajor)
        {
            // The transpose goes to a local, so m_value keeps the caller's layout and a second
            // Bind of the stored value does not transpose it twice.
            const Math::Matrix4x4f transposed = m_value.Transpose();
            block.Write(*this, &transposed, sizeof transposed);
            return;
        }
    }
    block.Write(*this, &m_value, sizeof(Value));
}

// The member bodies are in this source file, so other sources can link only against the types
// instantiated here.
template class TemplateShaderParam<float>;
template class TemplateShaderParam<Math::Vector4f>;
template class TemplateShaderParam<Math::Color4f>;
template class TemplateShaderParam<Math::Matrix4x4f>;

void MaterialParamVector4Array::Bind(const void* value, uint32_t byteSize, ShaderConstantBlock& block)
{
    // Nothing is kept in the parameter, so GetValuePointer stays null for arrays.
    block.Write(*this, value, byteSize);
}

void MaterialParamRef::Bind(const void* value, uint32_t byteSize, ShaderConstantBlock&)
{
    // Only the address is kept: the data must stay alive and in place until Apply has read it.
    m_source = value;
    m_size = value ? byteSize : 0;
}

bool MaterialParamRef::Apply(Shader* vertexShader, Shader* pixelShader, ShaderConstantBlock&, GraphicsDriver* driver)
{
    if (!m_source || !driver)
        return false;
    switch (GetUsage())
    {
    case kUsageBonePalette:
    case kUsageShadowData:
    case kUsageSkyParameters:
    case kUsageCloudParameters:
    case kUsageFogParameters:
    case kUsageWaterFogParameters:
    {
        const auto* data = static_cast<const float*>(m_source);
        // A register is four floats, 16 bytes, and an incomplete last one is left out. The smaller
        // count is sent below: 1000 bytes make 62 registers, and a shader that declares 48 gets
        // 48.
        const uint32_t registers = m_size / 16;
        const MaterialParamStage& vertex = stages[VertexStage];
        const MaterialParamStage& pixel = stages[PixelStage];
        if (vertex.handle && vertex.registerIndex != MaterialParamStage::kNone)
            driver->SetVertexShaderConstantF(vertex.registerIndex, data,
                                             std::min<uint32_t>(registers, vertex.registerCount));
        if (pixel.handle && pixel.registerIndex != MaterialParamStage::kNone)
            driver->SetPixelShaderConstantF(pixel.registerIndex, data, std::min<uint32_t>(registers, pixel.registerCount));
        break;
    }
    default:
        // Here the full source size is passed on, and each stage is addressed by its handle
        // instead of a register number.
        if (stages[VertexStage].handle)
            driver->SetShaderValue(vertexShader, stages[VertexStage].handle, m_source, m_size);
        if (stages[PixelStage].handle)
            driver->SetShaderValue(pixelShader, stages[PixelStage].handle, m_source, m_size);
        break;
    }
    return true;
}

MaterialTextureParam::MaterialTextureParam(const YDBase::YDString& name, const std::string& samplerName,
                                           int16_t samplerIndex, uint32_t usage)
    : MaterialParam(name, usage), m_samplerIndex(samplerIndex), m_samplerName(samplerName)
{
}

void MaterialTextureParam::Bind(const void* value, uint32_t, ShaderConstantBlock&)
{
    // The value is the address of a TexturePointer, not of a Texture; a null address lets go of
    // the texture held so far.
    if (const auto* texture = static_cast<const TexturePointer*>(value))
        m_texture.Assign(texture->Get());
    else
        m_texture.Reset();
}

bool MaterialTextureParam::Apply(Shader*, Shader*, ShaderConstantBlock&, GraphicsDriver* driver)
{
    Texture* texture = m_texture.Get();
    if (!texture || !driver || m_samplerIndex < 0)
        return false;
    // A background load may be putting the device texture in.
    texture->LockTexture();
    TextureInternal* deviceTexture = texture->GetDeviceTexture();
    texture->UnlockTexture();
    driver->SetTexture(deviceTexture, static_cast<uint32_t>(m_samplerIndex));
    return true;
}

bool MaterialTextureParamRef::Apply(Shader* vertexShader, Shader* pixelShader, ShaderConstantBlock& block,
                                    GraphicsDriver* driver)
{
    // Binding again picks up whatever texture the slot holds now. Without a reference, the texture
    // last bound is used. The block is only passed along, as a texture Bind does not write to it.
    if (m_reference)
        Bind(m_reference, 0, block);
    return MaterialTextureParam::Apply(vertexShader, pixelShader, block, driver);
}

// Each factory returns an object made with new, which the caller owns and must delete.
MaterialParam* CreateFloatParam(const YDBase::YDString& name, uint32_t usage)
{
    return new TemplateShaderParam<float>(name, usage);
}
MaterialParam* CreateVector4Param(const YDBase::YDString& name, uint32_t usage)
{
    return new TemplateShaderParam<Math::Vector4f>(name, usage);
}
MaterialParam* CreateColourParam(const YDBase::YDString& name, uint32_t usage)
{
    return new TemplateShaderParam<Math::Color4f>(name, usage);
}
MaterialParam* CreateMatrixParam(const YDBase::YDString& name, uint32_t usage)
{
    return new TemplateShaderParam<Math::Matrix4x4f>(name, usage);
}
MaterialParam* CreateFloatRefParam(const YDBase::YDString& name, uint32_t usage)
{
    return new TemplateShaderParamRef<float>(name, usage);
}
MaterialParam* CreateVector4RefParam(const YDBase::YDString& name, uint32_t usage)
{
    return new TemplateShaderParamRef<Math::Vector4f>(name, usage);
}
MaterialParam* CreateVector4ArrayParam(const YDBase::YDString& name, uint32_t usage)
{
    return new MaterialParamVector4Array(name, usage);
}
MaterialParam* CreateVector4ArrayRefParam(const YDBase::YDString& name, uint32_t usage)
{
    return new MaterialParamVector4ArrayRef(name, usage);
}
MaterialParam* CreateReferenceParam(const YDBase::YDString& name, uint32_t usage)
{
    return new MaterialParamRef(name, usage);
}
MaterialParam* CreateTextureParam(const YDBase::YDString& name, const std::string& samplerName, int16_t samplerIndex,
                                  uint32_t usage)
{
    return new MaterialTextureParam(name, samplerName, samplerIndex, usage);
}
// The new parameter has no reference yet; SetReference must be called before it follows a slot.
MaterialParam* CreateTextureRefParam(const YDBase::YDString& name, const std::string& samplerName,
                                     int16_t samplerIndex, uint32_t usage)
{
    return new MaterialTextureParamRef(name, samplerName, samplerIndex, usage);
}
}

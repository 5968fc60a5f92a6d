#pragma once
// Graphics::MaterialArtParameter and its kinds: a tunable value of a material as its library
// writes it (a texture, a float, one or more four-float vectors, a matrix, or a texture taken from
// a frame-buffer effect), with its default and limits. A pass builds one shader parameter from
// each art parameter that one of its shaders reads (MaterialPass::Build). The reader calls, in
// order: SetSamplerName, SetSamplerIndex, SetName, SetDefault, SetMin, SetMax, Validate.

#include "base/math/Matrix4x4f.h"
#include "base/math/Vector4f.h"
#include "base/text/YDString.h"
#include "graphics/driver/MemoryFootprint.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Graphics
{
// Parameter kinds, shared by art and shader parameters. 1 to 5 are the value kinds, which take
// four-float constant registers; 0, 7 and 8 act on the device when applied instead.
enum MaterialParameterKind : int32_t
{
    kParamTexture = 0,
    kParamFloat = 1,
    kParamVector4 = 2,
    kParamVector4Array = 3,
    kParamColour = 4,
    kParamMatrix = 5,
    kParamReference = 7,
    kParamEffectTexture = 8,
};

// The whitespace-separated numbers of a material value text; a word that does not start as a number
// counts as 0, as the material tools read it.
std::vector<float> ReadMaterialFloats(const YDBase::YDString& text);

inline bool IsValueParameterKind(int32_t kind)
{
    return kind >= kParamFloat && kind <= kParamMatrix;
}

class MaterialArtParameter : public IMemoryFootprint
{
public:
    ~MaterialArtParameter() override = default;

    void GetMemoryFootprint(uint32_t& systemBytes, uint32_t& videoBytes) override;
    virtual int32_t GetKind() const = 0;
    virtual void SetSamplerIndex(int16_t /*index*/) {}
    virtual void SetSamplerName(const YDBase::YDString& /*name*/) {}
    virtual void SetDefault(const YDBase::YDString& /*text*/) {}
    virtual void SetMin(const YDBase::YDString& /*text*/) {}
    virtual void SetMax(const YDBase::YDString& /*text*/) {}
    // A parameter without a name is invalid; the flag only ever goes to false.
    virtual bool Validate();

    // Keeps the name's number in the process's parameter-name registry.
    void SetName(const YDBase::YDString& name);
    YDBase::YDString GetName() const;
    int32_t GetNameId() const { return m_nameId; }
    bool HasValue() const { return m_hasValue != 0; }
    bool IsValid() const { return m_valid; }

protected:
    MaterialArtParameter() = default;
    virtual uint32_t ObjectSize() const = 0;

    uint32_t m_hasValue = 0;
    int32_t m_nameId = 0;
    bool m_valid = true;
};

class MaterialArtFloat final : public MaterialArtParameter
{
public:
    int32_t GetKind() const override { return kParamFloat; }
    void SetDefault(const YDBase::YDString& text) override;
    void SetMin(const YDBase::YDString& text) override;
    void SetMax(const YDBase::YDString& text) override;
    // Also needs minimum <= default <= maximum.
    bool Validate() override;

    float GetMin() const { return m_minimum; }
    float GetMax() const { return m_maximum; }
    const float* GetValuePointer() const { return &m_default; }

private:
    uint32_t ObjectSize() const override { return sizeof(*this); }

    float m_default = 1.0f;
    float m_minimum = 0.0f;
    float m_maximum = 1.0f;
};

class MaterialArtVector4f final : public MaterialArtParameter
{
public:
    // An array once the library gives it more than one element.
    int32_t GetKind() const override { return m_elementCount <= 1 ? kParamVector4 : kParamVector4Array; }
    // Whitespace-separated floats, four to an element, until the text is used up (a short last
    // group is filled with zeros).
    void SetDefault(const YDBase::YDString& text) override;

    void SetElementCount(uint32_t count) { m_elementCount = count; }
    // A default longer than the element count is cut to it (the library reader does this once,
    // so that material objects validating against the pass only read it).
    void CutToElementCount()
    {
        if (m_elements.size() > m_elementCount)
            m_elements.resize(m_elementCount);
    }
    uint32_t GetElementCount() const { return m_elementCount; }
    const std::vector<Math::Vector4f>& GetElements() const { return m_elements; }

private:
    uint32_t ObjectSize() const override { return sizeof(*this); }

    uint32_t m_elementCount = 0;
    std::vector<Math::Vector4f> m_elements;
};

class MaterialArtMatrix4x4f final : public MaterialArtParameter
{
public:
    int32_t GetKind() const override { return kParamMatrix; }
    // 16 whitespace-separated floats in storage order; fewer leave the rest as they were.
    void SetDefault(const YDBase::YDString& text) override;
    const Math::Matrix4x4f& GetMatrix() const { return m_matrix; }

private:
    uint32_t ObjectSize() const override { return sizeof(*this); }

    Math::Matrix4x4f m_matrix;
};

class MaterialArtTexture : public MaterialArtParameter
{
public:
    static constexpr int16_t kNoSampler = -1;

    int32_t GetKind() const override { return kParamTexture; }
    void SetSamplerIndex(int16_t index) override { m_samplerIndex = index; }
    void SetSamplerName(const YDBase::YDString& name) override;
    // The first texture name given is kept (as a registered name); later ones are ignored.
    void SetDefault(const YDBase::YDString& text) override;

    // Both name the same fixed sampler.
    bool SharesSampler(const MaterialArtTexture& other) const
    {
        return m_samplerIndex != kNoSampler && m_samplerIndex == other.m_samplerIndex;
    }
    int16_t GetSamplerIndex() const { return m_samplerIndex; }
    const std::string& GetSamplerName() const { return m_samplerName; }
    int32_t GetTextureNameId() const { return m_textureNameId; }

protected:
    uint32_t ObjectSize() const override { return sizeof(*this); }

private:
    int16_t m_samplerIndex = kNoSampler;
    std::string m_samplerName;
    int32_t m_textureNameId = -1;
};

class MaterialArtEffectTexture final : public MaterialArtTexture
{
public:
    int32_t GetKind() const override { return kParamEffectTexture; }
    void SetEffectName(const YDBase::YDString& name) { m_effectName = name; }
    void SetResourceName(const YDBase::YDString& name) { m_resourceName = name; }
    const YDBase::YDString& GetEffectName() const { return m_effectName; }
    const YDBase::YDString& GetResourceName() const { return m_resourceName; }

private:
    uint32_t ObjectSize() const override { return sizeof(*this); }

    YDBase::YDString m_effectName;
    YDBase::YDString m_resourceName;
};
}

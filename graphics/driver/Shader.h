#pragma once
// Graphics::Shader: a pixel or vertex shader of the driver, made from compiled shader code (or,
// where a compiler exists, from a source file). Each shader reads the constant table of its code
// once into its parameter table; callers find parameters by name (ASCII case ignored) and set
// their values, which the shader packs into constant registers and writes to the device. A
// parameter handle stays valid for the shader's life; a null handle or null data writes nothing.
//
// Graphics::RenderFX wraps an effect made from effect data in memory.

#include "graphics/driver/Token.h"

#include <cstdint>

namespace D3DDriver
{
class ShaderConstantList;
}

namespace Graphics
{
class DeviceMemoryCollector;

class Shader : public General::Token
{
public:
    static constexpr int32_t kPixelShaderKind = 1;
    static constexpr int32_t kVertexShaderKind = 2;

    virtual int32_t GetShaderKind() { return m_shaderKind; }
    // The handle of the first parameter of that name, or null.
    virtual const void* FindParameter(const char* name) = 0;
    virtual void SetParameter(const void* parameter, const void* data, uint32_t byteSize) = 0;
    virtual void SetBool(const void* parameter, bool value) = 0;
    // 64 bytes.
    virtual void SetMatrix(const void* parameter, const void* matrix) = 0;
    // 16 bytes.
    virtual void SetVector(const void* parameter, const void* vector) = 0;
    virtual void SetFloat(const void* parameter, const void* value) = 0;
    // Has a device shader and is not released by a device reset.
    virtual bool IsValid() = 0;
    // The parameter's first register (a sampler's sampler index), or -1.
    virtual int32_t GetRegisterIndex(const char* name) = 0;
    virtual void ReportDeviceMemory(DeviceMemoryCollector& collector) = 0;
    // The non-sampler constants of the code's table (register set, first register, count, matrix
    // order), which material passes lay their constant blocks out from; null without a table.
    virtual const D3DDriver::ShaderConstantList* GetConstantDescription() { return nullptr; }

protected:
    explicit Shader(int32_t kind) : m_shaderKind(kind) {}

    const int32_t m_shaderKind;
};

class PixelShader : public Shader
{
protected:
    PixelShader() : Shader(kPixelShaderKind) {}
};

class VertexShader : public Shader
{
protected:
    VertexShader() : Shader(kVertexShaderKind) {}
};

class RenderFX
{
public:
    virtual ~RenderFX() = default;
};
}

#pragma once
// The Direct3D shaders and effects: D3DDriver::D3DPixelShader and D3DDriver::D3DVertexShader,
// a device shader with the parameter table and constant list read from its code and a copy of
// the code for re-creation after a device reset; D3DDriver::D3DRenderFX, an effect.
//  - Values are packed into a register block of the calling thread's own (PackShaderValue) and
//    written straight to the device: float and integer parameters write at most their register
//    count; pixel shaders write boolean parameters unpacked (size / 4 registers) and ignore the
//    typed setters on parameters that are not float parameters; vertex shaders write the typed
//    setters to float registers whatever the parameter's set. Samplers are never written.
//  - Code the device refuses leaves a shader without a device shader, a code copy or parameters;
//    code whose constant table cannot be read (a bad offset in it) leaves one without parameters.
//    Each is one log line. A shader compiled from a file has no device shader here: there is no
//    shader compiler.
//  - Destroying a shader makes the state cache forget it, then releases the one reference the
//    shader holds.

#include "graphics/driver/D3DResetable.h"
#include "graphics/driver/Shader.h"
#include "graphics/driver/ShaderParameters.h"
#include "platform/d3d9/D3D9.h"

#include <string>
#include <vector>

struct ID3DXBuffer;
struct ID3DXEffect;

namespace D3DDriver
{
class StateCache;

template <class Base, class DeviceShader>
class D3DShaderCommon : public Base, public D3DResetable
{
public:
    ~D3DShaderCommon() override;

    const void* FindParameter(const char* name) override { return m_parameters.Find(name); }
    void SetParameter(const void* parameter, const void* data, uint32_t byteSize) override;
    void SetMatrix(const void* parameter, const void* matrix) override { SetTyped(parameter, matrix, 64); }
    void SetVector(const void* parameter, const void* vector) override { SetTyped(parameter, vector, 16); }
    void SetFloat(const void* parameter, const void* value) override { SetTyped(parameter, value, 4); }
    bool IsValid() override { return !IsReleased() && m_shader; }
    int32_t GetRegisterIndex(const char* name) override;
    void ReportDeviceMemory(Graphics::DeviceMemoryCollector& collector) override;

    void ReleaseDeviceObjects(IDirect3DDevice9* device) override;
    void OnResetDevice(IDirect3DDevice9* device) override;

    const ShaderConstantList& GetConstantList() const { return m_constantList; }
    const ShaderConstantList* GetConstantDescription() override { return &m_constantList; }
    const ShaderParameterTable& GetParameters() const { return m_parameters; }
    // The register index of a parameter handle, or -1 for none.
    int32_t GetParameterRegister(const void* parameter) const;
    DeviceShader* GetDeviceShader() const { return m_shader; }
    const std::vector<uint8_t>& GetCodeCopy() const { return m_codeCopy; }
    bool IsCompiledFromFile() const { return m_compiledFromFile; }
    const std::string& GetEntryPoint() const { return m_entryPoint; }
    const std::string& GetProfile() const { return m_profile; }

    // From compiled code: the device shader, a copy of the code and its constant table.
    D3DShaderCommon(D3DGraphicsDriver& driver, IDirect3DDevice9* device, StateCache& cache, const void* code);
    // Compiled from a source file (no compiler here: the shader stays without a device shader).
    D3DShaderCommon(D3DGraphicsDriver& driver, IDirect3DDevice9* device, StateCache& cache, const char16_t* fileName,
                    const char16_t* entryPoint, const char16_t* profile);

protected:
    void CreateFromCode(const DWORD* code);
    void CompileFromFile(const char16_t* fileName, const char16_t* entryPoint, const char16_t* profile);
    const char16_t* Name() const;
    // The float/integer/boolean writes of a packed or raw block.
    virtual void WriteFloat(uint32_t start, const void* data, uint32_t count) = 0;
    virtual void WriteInteger(uint32_t start, const void* data, uint32_t count) = 0;
    virtual void WriteBoolean(const ShaderParameter& parameter, const void* data, uint32_t byteSize) = 0;
    virtual void SetTyped(const void* parameter, const void* data, uint32_t byteSize) = 0;
    // The parameter behind a handle of this shader, or null.
    const ShaderParameter* ParameterOf(const void* handle) const;
    // Packs and writes min(packed, count) registers through `write`.
    template <class Write>
    void PackAndWrite(const ShaderParameter& parameter, const void* data, uint32_t byteSize, Write write);

    ID3DXBuffer* m_compileOutput = nullptr;
    DeviceShader* m_shader = nullptr;
    IDirect3DDevice9* m_device;
    StateCache& m_stateCache;
    ShaderParameterTable m_parameters;
    std::string m_entryPoint;
    std::string m_profile;
    bool m_compiledFromFile = false;
    std::vector<uint8_t> m_codeCopy;
    ShaderConstantList m_constantList;
};

class D3DPixelShader final : public D3DShaderCommon<Graphics::PixelShader, IDirect3DPixelShader9>
{
public:
    using D3DShaderCommon::D3DShaderCommon;

    // One boolean register holding the value, whatever the parameter's packing.
    void SetBool(const void* parameter, bool value) override;

private:
    void WriteFloat(uint32_t start, const void* data, uint32_t count) override;
    void WriteInteger(uint32_t start, const void* data, uint32_t count) override;
    void WriteBoolean(const ShaderParameter& parameter, const void* data, uint32_t byteSize) override;
    void SetTyped(const void* parameter, const void* data, uint32_t byteSize) override;
};

class D3DVertexShader final : public D3DShaderCommon<Graphics::VertexShader, IDirect3DVertexShader9>
{
public:
    using D3DShaderCommon::D3DShaderCommon;

    // The value as 4 bytes through the packing path.
    void SetBool(const void* parameter, bool value) override;

private:
    void WriteFloat(uint32_t start, const void* data, uint32_t count) override;
    void WriteInteger(uint32_t start, const void* data, uint32_t count) override;
    void WriteBoolean(const ShaderParameter& parameter, const void* data, uint32_t byteSize) override;
    void SetTyped(const void* parameter, const void* data, uint32_t byteSize) override;
};

class D3DRenderFX final : public Graphics::RenderFX
{
public:
    explicit D3DRenderFX(ID3DXEffect* effect) : m_effect(effect) {}
    ~D3DRenderFX() override;
    D3DRenderFX(const D3DRenderFX&) = delete;
    D3DRenderFX& operator=(const D3DRenderFX&) = delete;

    ID3DXEffect* GetEffect() const { return m_effect; }

private:
    ID3DXEffect* m_effect;
};
}

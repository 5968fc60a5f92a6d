/*
 * Builds device shaders from compiled code or a source file and routes parameter values to the
 * state cache. The shared template owns the shader, its code copy and its parameter table; the
 * pixel and vertex classes supply the register writes. A setter turns its handle into a parameter
 * of this shader, packs the value where needed and passes it to the matching write. Around a
 * device reset only the device shader goes: it is made again from the code copy, while the
 * parameter table stays as it was.
 */
#include "graphics/driver/D3DShader.h"

#include "base/log/Log.h"
#include "graphics/driver/D3DGraphicsDriver.h"
#include "graphics/driver/MemoryFootprint.h"
#include "graphics/driver/StateCache.h"
#include "platform/d3d9/D3DX9Shader.h"

#include <cstring>

namespace D3DDriver
{
namespace
{
// Each UTF-16 code unit becomes its low byte.
std::string D3DShaderNarrow(const char16_t* text)
{
    std::string narrow;
    // ASCII text such as "main" passes unchanged, a unit like 0x0141 becomes 0x41, and a null
    // pointer gives an empty string.
    for (; text && *text; ++text)
        narrow.push_back(static_cast<char>(*text & 0xFF));
    return narrow;
}

// The two overloads differ only in the shader type, which lets the template create either kind
// with the same call. A null device or null code fails here without reaching the device, and
// leaves the output pointer as it was.
HRESULT D3DShaderMake(IDirect3DDevice9* device, const DWORD* code, IDirect3DPixelShader9** shader)
{
    return device && code ? device->CreatePixelShader(code, shader) : D3DERR_INVALIDCALL;
}

HRESULT D3DShaderMake(IDirect3DDevice9* device, const DWORD* code, IDirect3DVertexShader9** shader)
{
    return device && code ? device->CreateVertexShader(code, shader) : D3DERR_INVALIDCALL;
}
}

// The device pointer is kept without a reference of its own. The state cache is held by reference
// and must outlive the shader, because the destructor still calls it.
template <class Base, class DeviceShader>
D3DShaderCommon<Base, DeviceShader>::D3DShaderCommon(D3DGraphicsDriver& driver, IDirect3DDevice9* device,
                                                     StateCache& cache, const void* code)
    : D3DResetable(driver), m_device(device), m_stateCache(cache)
{
    CreateFromCode(static_cast<const DWORD*>(code));
}

template <class Base, class DeviceShader>
D3DShaderCommon<Base, DeviceShader>::D3DShaderCommon(D3DGraphicsDriver& driver, IDirect3DDevice9* device,
                                                     StateCache& cache, const char16_t* fileName,
                                                     const char16_t* entryPoint, const char16_t* profile)
    : D3DResetable(driver), m_device(device), m_stateCache(cache)
{
    CompileFromFile(fileName, entryPoint, profile);
}

template <class Base, class DeviceShader>
D3DShaderCommon<Base, DeviceShader>::~D3DShaderCommon()
{
    // The cache may still hold the device shader as bound or requested: it lets go first, then
    // the one reference this shader holds goes.
    if (m_shader)
    {
        m_stateCache.Forget(m_shader);
        m_shader->Release();
    }
    if (m_compileOutput)
        m_compileOutput->Release();
}

template <class Base, class DeviceShader>
const char16_t* D3DShaderCommon<Base, DeviceShader>::Name() const
{
    return this->m_shaderKind == Graphics::Shader::kPixelShaderKind ? u"pixel shader" : u"vertex shader";
}

template <class Base, class DeviceShader>
void D3DShaderCommon<Base, DeviceShader>::CreateFromCode(const DWORD* code)
{
    const HRESULT made = D3DShaderMake(m_device, code, &m_shader);
    UINT size = 0;
    // GetFunction with a null buffer returns only the byte size of the code. The incoming pointer
    // carries no length, so without that size no copy could be made, and the shader is given up.
    if (FAILED(made) || !m_shader || FAILED(m_shader->GetFunction(nullptr, &size)) || size == 0)
    {
        if (m_shader)
            m_shader->Release();
        m_shader = nullptr;
        QM_LOG(Graphics, u"The device refused the code of a %ls (0x%08X): it has no device shader and no parameters",
               Name(), static_cast<uint32_t>(made));
        return;
    }
    // The table is read from the copy, whose length the device measured, never from the caller's
    // code past its end.
    m_codeCopy.assign(reinterpret_cast<const uint8_t*>(code), reinterpret_cast<const uint8_t*>(code) + size);
    ID3DXConstantTable* table = nullptr;
    const HRESULT read =
        D3DXGetShaderConstantTable(reinterpret_cast<const DWORD*>(m_codeCopy.data()), &table);
    // The device shader and the code copy are kept at this point, so the shader can still be bound
    // and made again after a reset; only its parameter lookups find nothing.
    if (FAILED(read) || !table)
    {
        QM_LOG(Graphics, u"The constant table of a %ls of %u bytes cannot be read (0x%08X): it has no parameters",
               Name(), size, static_cast<uint32_t>(read));
        return;
    }
    // Both lists are filled before the table is released below. If the parameter build stops
    // early, the entries read up to then stay in use.
    m_constantList.Build(*table);
    if (!m_parameters.Build(*table))
        QM_LOG(Graphics, u"The constant table of a %ls ends at a constant without a readable description (%u read)",
               Name(), static_cast<uint32_t>(m_parameters.GetParameters().size()));
    table->Release();
}

template <class Base, class DeviceShader>
void D3DShaderCommon<Base, DeviceShader>::CompileFromFile(const char16_t* fileName, const char16_t* entryPoint,
                                                          const char16_t* profile)
{
    // D3DX takes the file name as wide text but the entry point and profile as narrow strings. The
    // members keep them for the getters, whether or not compiling succeeds.
    m_entryPoint = D3DShaderNarrow(entryPoint);
    m_profile = D3DShaderNarrow(profile);
    m_compiledFromFile = true;
    ID3DXBuffer* errors = nullptr;
    ID3DXConstantTable* table = nullptr;
    const HRESULT compiled = D3DXCompileShaderFromFileW(fileName, nullptr, nullptr, m_entryPoint.c_str(),
                                                        m_profile.c_str(), D3DXSHADER_DEBUG, &m_compileOutput,
                                                        &errors, &table);
    if (errors)
        errors->Release();
    // The table and the code are handled separately, so parameters are filled in from any table
    // returned, even if no device shader follows.
    if (table)
    {
        m_parameters.Build(*table);
        table->Release();
    }
    if (FAILED(compiled) || !m_compileOutput)
    {
        if (m_compileOutput)
            m_compileOutput->Release();
        m_compileOutput = nullptr;
        QM_LOG(Graphics, u"A %ls compiled from a file (entry \"%hs\", profile \"%hs\") has no code (0x%08X)", Name(),
               m_entryPoint.c_str(), m_profile.c_str(), static_cast<uint32_t>(compiled));
        return;
    }
    const auto* code = static_cast<const DWORD*>(m_compileOutput->GetBufferPointer());
    // The code is copied only once the device has accepted it. An empty copy tells OnResetDevice
    // that there is nothing to make again, so refused code is not tried after each reset.
    if (SUCCEEDED(D3DShaderMake(m_device, code, &m_shader)) && m_shader)
        m_codeCopy.assign(reinterpret_cast<const uint8_t*>(code),
                          reinterpret_cast<const uint8_t*>(code) + m_compileOutput->GetBufferSize());
    else
        m_shader = nullptr;
}

// A handle is the address of an entry in this shader's table. Ownership is checked before the
// cast, so a handle from another shader becomes null and the setters ignore it instead of writing
// to the wrong registers.
template <class Base, class DeviceShader>
const ShaderParameter* D3DShaderCommon<Base, DeviceShader>::ParameterOf(const void* handle) const
{
    return m_parameters.Owns(handle) ? static_cast<const ShaderParameter*>(handle) : nullptr;
}

template <class Base, class DeviceShader>
int32_t D3DShaderCommon<Base, DeviceShader>::GetRegisterIndex(const char* name)
{
    const ShaderParameter* parameter = m_parameters.Find(name);
    return parameter ? parameter->registerIndex : -1;
}

template <class Base, class DeviceShader>
int32_t D3DShaderCommon<Base, DeviceShader>::GetParameterRegister(const void* handle) const
{
    const ShaderParameter* parameter = ParameterOf(handle);
    return parameter ? parameter->registerIndex : -1;
}

template <class Base, class DeviceShader>
template <class Write>
void D3DShaderCommon<Base, DeviceShader>::PackAndWrite(const ShaderParameter& parameter, const void* data,
                                                       uint32_t byteSize, Write write)
{
    ShaderRegisterBlock block;
    const uint32_t packed = PackShaderValue(parameter, data, byteSize, block);
    // The smaller count wins: a value packed into 4 registers for a parameter that has 3 writes 3,
    // which keeps the next parameter's registers intact. A negative register count is raised to 0
    // before the cast; as unsigned, -1 would become 4294967295 and lift the limit.
    const uint32_t count = std::min<uint32_t>(packed, static_cast<uint32_t>(std::max(parameter.registerCount, 0)));
    if (count > 0)
        write(static_cast<uint32_t>(parameter.registerIndex), block.data(), count);
}

template <class Base, class DeviceShader>
void D3DShaderCommon<Base, DeviceShader>::SetParameter(const void* handle, const void* data, uint32_t byteSize)
{
    const ShaderParameter* parameter = ParameterOf(handle);
    if (!parameter || !data)
        return;
    // The register set read from the constant table, not the caller, picks the write. Sampler
    // parameters reach the default case and are dropped.
    switch (parameter->registerSet)
    {
    case ShaderParameter::FloatSet:
        PackAndWrite(*parameter, data, byteSize,
                     [this](uint32_t start, const void* block, uint32_t count) { WriteFloat(start, block, count); });
        break;
    case ShaderParameter::IntegerSet:
        PackAndWrite(*parameter, data, byteSize,
                     [this](uint32_t start, const void* block, uint32_t count) { WriteInteger(start, block, count); });
        break;
    case ShaderParameter::BooleanSet: WriteBoolean(*parameter, data, byteSize); break;
    default: break;
    }
}

template <class Base, class DeviceShader>
void D3DShaderCommon<Base, DeviceShader>::ReportDeviceMemory(Graphics::DeviceMemoryCollector& collector)
{
    // Every shader with a device shader counts its code, not only those compiled from a file.
    if (m_shader)
        collector.Add(m_shader, m_codeCopy.size());
}

// The cache forgets the pointer before the reference goes, so it cannot keep a shader that no
// longer exists. Clearing the member makes a second call, and the destructor's own release, do
// nothing. The code copy stays for OnResetDevice.
template <class Base, class DeviceShader>
void D3DShaderCommon<Base, DeviceShader>::ReleaseDeviceObjects(IDirect3DDevice9*)
{
    if (!m_shader)
        return;
    m_stateCache.Forget(m_shader);
    m_shader->Release();
    m_shader = nullptr;
}

template <class Base, class DeviceShader>
void D3DShaderCommon<Base, DeviceShader>::OnResetDevice(IDirect3DDevice9* device)
{
    // A shader that still has its device object is not made twice, and one without a code copy has
    // nothing to be made from.
    if (m_shader || m_codeCopy.empty())
        return;
    m_device = device;
    if (FAILED(D3DShaderMake(device, reinterpret_cast<const DWORD*>(m_codeCopy.data()), &m_shader)) || !m_shader)
    {
        m_shader = nullptr;
        QM_LOG(Graphics, u"A %ls could not be made again after the device reset; it stays released", Name());
        MarkReleased();
    }
}

// The template bodies are visible only in this source file, so these two lines provide the members
// that other files link to. A further shader kind needs its own line here.
template class D3DShaderCommon<Graphics::PixelShader, IDirect3DPixelShader9>;
template class D3DShaderCommon<Graphics::VertexShader, IDirect3DVertexShader9>;

// ---- Pixel shaders

void D3DPixelShader::WriteFloat(uint32_t start, const void* data, uint32_t count)
{
    // The count is in registers, not floats: start 5 with count 4 covers registers 5 to 8, which
    // is 16 floats.
    m_stateCache.SetPixelShaderConstantF(start, static_cast<const float*>(data), count);
}

void D3DPixelShader::WriteInteger(uint32_t start, const void* data, uint32_t count)
{
    m_stateCache.SetPixelShaderConstantI(start, static_cast<const int*>(data), count);
}

void D3DPixelShader::WriteBoolean(const ShaderParameter& parameter, const void* data, uint32_t byteSize)
{
    // The caller's data is read as an array of 4-byte BOOLs, one for each register: 12 bytes write
    // 3 registers, and fewer than 4 bytes write none.
    if (byteSize >= 4)
        m_stateCache.SetPixelShaderConstantB(static_cast<uint32_t>(parameter.registerIndex),
                                             static_cast<const BOOL*>(data), byteSize / 4);
}

// SetMatrix, SetVector and SetFloat arrive here with 64, 16 and 4 bytes. On an integer or boolean
// parameter they do nothing.
void D3DPixelShader::SetTyped(const void* handle, const void* data, uint32_t byteSize)
{
    const ShaderParameter* parameter = ParameterOf(handle);
    if (parameter && parameter->registerSet == ShaderParameter::FloatSet)
        SetParameter(handle, data, byteSize);
}

void D3DPixelShader::SetBool(const void* handle, bool value)
{
    const ShaderParameter* parameter = ParameterOf(handle);
    if (!parameter)
        return;
    // The register write reads a 4-byte BOOL, so the one-byte bool is widened first; passing its
    // address directly would read past it.
    const BOOL word = value ? TRUE : FALSE;
    m_stateCache.SetPixelShaderConstantB(static_cast<uint32_t>(parameter->registerIndex), &word, 1);
}

// ---- Vertex shaders

void D3DVertexShader::WriteFloat(uint32_t start, const void* data, uint32_t count)
{
    m_stateCache.SetVertexShaderConstantF(start, static_cast<const float*>(data), count);
}

void D3DVertexShader::WriteInteger(uint32_t start, const void* data, uint32_t count)
{
    m_stateCache.SetVertexShaderConstantI(start, static_cast<const int*>(data), count);
}

void D3DVertexShader::WriteBoolean(const ShaderParameter& parameter, const void* data, uint32_t byteSize)
{
    PackAndWrite(parameter, data, byteSize, [this](uint32_t start, const void* block, uint32_t count) {
        m_stateCache.SetVertexShaderConstantB(start, static_cast<const BOOL*>(block), count);
    });
}

// This calls PackAndWrite directly because SetParameter would choose the write by register set. A
// matrix set on an integer parameter thus lands in float registers, starting at that parameter's
// index and limited to its register count.
void D3DVertexShader::SetTyped(const void* handle, const void* data, uint32_t byteSize)
{
    // Float registers whatever the parameter's set.
    const ShaderParameter* parameter = ParameterOf(handle);
    if (parameter && parameter->registerSet != ShaderParameter::SamplerSet)
        PackAndWrite(*parameter, data, byteSize,
                     [this](uint32_t start, const void* block, uint32_t count) { WriteFloat(start, block, count); });
}

// Unlike the pixel version this goes through SetParameter, so the parameter's set decides which
// registers receive the value. The 4 is the size of the BOOL.
void D3DVertexShader::SetBool(const void* handle, bool value)
{
    const BOOL word = value ? TRUE : FALSE;
    SetParameter(handle, &word, 4);
}

// ---- Effects

D3DRenderFX::~D3DRenderFX()
{
    // The constructor stores the effect without AddRef, so this releases the reference handed over
    // by the creator. Copying is deleted because two owners would release it twice.
    if (m_effect)
        m_effect->Release();
}
}

/*
 * Checks compiled shader code, turns it into driver shaders, and binds and releases them. Create
 * first drops the previous driver shader, then measures an aligned copy of the code and passes it
 * to the CreateDriverShader of the derived class. The result sits in one atomic pointer that Bind,
 * IsValid and CollectResources read, and that may be null at any time.
 */
#include "graphics/materials/MaterialShader.h"

#include "base/log/Log.h"
#include "graphics/driver/GraphicsDriver.h"
#include "graphics/driver/Shader.h"
#include "graphics/materials/MaterialDrivers.h"

#include <cstring>
#include <vector>

namespace Graphics
{
namespace
{
std::atomic<uint32_t> g_materialShaderSerials{0};

constexpr uint32_t kShaderEndToken = 0x0000FFFF;
constexpr uint32_t kShaderCommentToken = 0xFFFE;
}

// Walks from token to token, so an end value inside a comment or operand is skipped where lengths
// are known. For words FFFE0200, 0001FFFE, one comment word, 0000FFFF, the walk visits indices 1
// and 3 and returns 16.
uint32_t MeasureCompiledShaderCode(const uint32_t* words, uint32_t size)
{
    const uint32_t count = size / 4;
    if (!words || count == 0)
        return 0;
    const uint32_t kind = words[0] >> 16;
    if (kind != 0xFFFE && kind != 0xFFFF)
        return 0;
    const uint32_t major = (words[0] >> 8) & 0xFF;
    uint64_t at = 1;
    while (at < count)
    {
        const uint32_t token = words[at];
        if (token == kShaderEndToken)
            return static_cast<uint32_t>((at + 1) * 4);
        // Comments come first because their length has 15 bits from bit 16: 0x0002FFFE advances
        // three words. From major version 2, bits 24 to 27 count the words after an instruction;
        // below that, the walk goes word by word.
        if ((token & 0xFFFF) == kShaderCommentToken)
            at += 1 + ((token >> 16) & 0x7FFF);
        else if (major >= 2)
            at += 1 + ((token >> 24) & 0x0F);
        else
            ++at;
    }
    return 0;
}

MaterialShader::MaterialShader(const YDBase::YDString& name, int32_t type)
    : m_name(name), m_driver(GetMaterialDirect3DDriver()), m_type(type),
      m_serial(g_materialShaderSerials.fetch_add(1, std::memory_order_relaxed))
{
}

MaterialShader::~MaterialShader()
{
    // Finds null when the derived destructor has already released the shader.
    ReleaseDriverShader();
}

void MaterialShader::GetMemoryFootprint(uint32_t& systemBytes, uint32_t& videoBytes)
{
    const uint32_t codeSize = GetCodeSize();
    systemBytes = static_cast<uint32_t>(sizeof(*this)) + 2 * m_name.Length() + codeSize;
    videoBytes = codeSize;
}

bool MaterialShader::IsValid()
{
    Shader* shader = GetDriverShader();
    if (!shader || !shader->IsValid())
        m_valid.store(false, std::memory_order_relaxed);
    return m_valid.load(std::memory_order_relaxed);
}

bool MaterialShader::Create(const void* code, uint32_t size)
{
    ReleaseDriverShader();
    m_codeSize.store(size, std::memory_order_relaxed);
    // The driver reads code up to its end token without a length: it gets an aligned copy that is
    // known to end within the file's bytes.
    std::vector<uint32_t> words((size + 3) / 4, 0);
    // A size of 10 gives three words, the last padded with zeros, but only the two whole words are
    // measured.
    if (code && size)
        std::memcpy(words.data(), code, size);
    if (MeasureCompiledShaderCode(words.data(), size) == 0)
    {
        QM_LOG(Graphics, u"Shader \"%ls\": its %u bytes are no complete shader code; it has no driver shader",
               m_name.c_str(), size);
        // True despite the missing driver shader; callers learn of it through IsValid.
        return true;
    }
    if (m_driver)
        m_driverShader.store(CreateDriverShader(words.data()), std::memory_order_release);
    return true;
}

void MaterialShader::ReleaseDriverShader()
{
    // The exchange hands the pointer to one caller only, so it is destroyed once.
    Shader* shader = m_driverShader.exchange(nullptr, std::memory_order_acq_rel);
    if (!shader)
        return;
    GraphicsDriver* submission = GetMaterialSubmissionDriver();
    if (GraphicsDriver* driver = submission ? submission : m_driver)
        driver->DestroyShader(shader);
}

void MaterialShader::CollectResources(DeviceMemoryCollector& collector)
{
    if (Shader* shader = GetDriverShader())
        shader->ReportDeviceMemory(collector);
}

MaterialPixelShader::~MaterialPixelShader()
{
    ReleaseDriverShader();
}

bool MaterialPixelShader::Bind()
{
    GraphicsDriver* driver = GetMaterialDriverForCurrentThread();
    if (!driver)
        return false;
    // A null shader is passed on too, and Bind still returns true.
    driver->SetPixelShader(static_cast<PixelShader*>(GetDriverShader()));
    return true;
}

Shader* MaterialPixelShader::CreateDriverShader(const void* code)
{
    // Needs a non-null driver, which Create checks before calling.
    return GetDriver()->CreatePixelShader(code);
}

MaterialVertexShader::~MaterialVertexShader()
{
    ReleaseDriverShader();
}

bool MaterialVertexShader::Bind()
{
    GraphicsDriver* driver = GetMaterialDriverForCurrentThread();
    if (!driver)
        return false;
    driver->SetVertexShader(static_cast<VertexShader*>(GetDriverShader()));
    return true;
}

Shader* MaterialVertexShader::CreateDriverShader(const void* code)
{
    return GetDriver()->CreateVertexShader(code);
}
}

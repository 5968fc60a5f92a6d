/*
 * Collects device and sampler states, works out which sampler registers they touch for a given
 * pixel shader, and leaves the driver's state calls to MaterialStateManager. Apply is the entry
 * point at draw time: it takes the calling thread's driver, resolves the samplers if the shader
 * has changed, then passes the weak self pointer on. Resolution has to come first, because the
 * manager reads the registers and the used-sampler mask that it leaves behind.
 */
#include "graphics/materials/MaterialState.h"

#include "graphics/driver/GraphicsDriver.h"
#include "graphics/materials/MaterialDrivers.h"
#include "graphics/materials/MaterialShader.h"
#include "graphics/materials/MaterialStateManager.h"
#include "graphics/materials/MaterialStateVocabulary.h"

#include <atomic>

namespace Graphics
{
namespace
{
std::atomic<uint32_t> g_materialStateSerials{0};
}

// The serial tells apart two states that occupy the same address one after the other;
// MaterialStateManager compares it along with the pointer.
MaterialState::MaterialState(GraphicsDriver* driver)
    : m_driver(driver), m_serial(g_materialStateSerials.fetch_add(1, std::memory_order_relaxed))
{
}

MaterialState::~MaterialState() = default;

MaterialStatePointer MaterialState::Create(GraphicsDriver* driver)
{
    MaterialStatePointer counted(new MaterialState(driver));
    // The counted pointer keeps the count above zero while the self pointer stops counting.
    counted->m_self = counted;
    counted->m_self.DropReference();
    return counted;
}

void MaterialState::GetMemoryFootprint(uint32_t& systemBytes, uint32_t& videoBytes)
{
    systemBytes = static_cast<uint32_t>(sizeof(*this)) + 2 * m_name.Length() +
                  8 * static_cast<uint32_t>(m_deviceStates.size()) +
                  static_cast<uint32_t>(sizeof(SamplerStateEntry) * m_samplerStates.size());
    videoBytes = 0;
}

void MaterialState::AddDeviceState(const YDBase::YDString& stateName, const YDBase::YDString& valueText)
{
    const int32_t state = GetDeviceStateIndex(stateName);
    const uint32_t value = GetDeviceStateValue(valueText);
    if (state < 0 || value == kMaterialStateUnknown)
        return;
    m_deviceStates.push_back(DeviceStateEntry{static_cast<uint32_t>(state), value});
}

void MaterialState::AddSamplerState(int32_t stage, const YDBase::YDString& stateName,
                                    const YDBase::YDString& valueText, const YDBase::YDString& samplerName)
{
    SamplerStateEntry entry;
    if (!samplerName.IsEmpty())
    {
        // With a name given, the stage is ignored even if it is valid; ResolveSamplers finds the
        // register later.
        entry.byName = true;
        entry.samplerName = samplerName.ToNarrow().c_str();
    }
    else
    {
        // The restoration keeps its defaults and flags for registers 0 to 15 only.
        if (stage < 0 || stage >= static_cast<int32_t>(kMaterialSamplerRegisters))
            return;
        entry.samplerRegister = static_cast<uint32_t>(stage);
    }
    const int32_t state = GetSamplerStateIndex(stateName);
    if (state < 0)
        return;
    entry.state = static_cast<uint32_t>(state);
    entry.value = GetSamplerStateValue(valueText);
    m_samplerStates.push_back(std::move(entry));
}

// The result points into the vector, so appending another device entry may invalidate it.
DeviceStateEntry* MaterialState::FindDeviceState(uint32_t state)
{
    for (DeviceStateEntry& entry : m_deviceStates)
        if (entry.state == state)
            return &entry;
    return nullptr;
}

// The copied entries bring along the registers already found per shader serial, but the last
// resolved shader is not copied. The clone's first successful Apply therefore runs
// ResolveSamplers, which reuses those registers without a driver lookup. The clone has its own
// serial and is not entered in the manager's cache.
void MaterialState::Clone(MaterialStatePointer& out) const
{
    out = Create(GetMaterialDirect3DDriver());
    out->m_name = m_name;
    out->m_deviceStates = m_deviceStates;
    out->m_samplerStates = m_samplerStates;
}

void MaterialState::ResolveSamplers(MaterialPixelShader& shader)
{
    m_resolvedShader = MaterialPixelShaderPointer(&shader);
    // Weak, so that a state does not keep its last pixel shader alive. Once that shader has gone,
    // the next Apply resolves again.
    m_resolvedShader.DropReference();
    const uint32_t serial = shader.GetSerialNumber();
    uint16_t used = 0;
    for (auto entry = m_samplerStates.rbegin(); entry != m_samplerStates.rend(); ++entry)
    {
        if (!entry->byName)
        {
            // One bit a register: fixed register 0 and a name resolved to register 3 give 0x0001 |
            // 0x0008 = 0x0009.
            used |= static_cast<uint16_t>(1u << entry->samplerRegister);
            continue;
        }
        auto cached = entry->resolvedBySerial.find(serial);
        if (cached == entry->resolvedBySerial.end())
        {
            const int32_t index = m_driver ? m_driver->GetShaderSamplerIndex(shader.GetDriverShader(),
                                                                             entry->samplerName.c_str())
                                           : -1;
            // 0xFFFF marks a sampler that was not found, so only indices up to 0xFFFE are stored
            // as registers. A failed lookup is cached too and not repeated for this shader serial.
            const uint16_t resolved = index < 0 || index > 0xFFFE ? kUnresolvedSampler : static_cast<uint16_t>(index);
            cached = entry->resolvedBySerial.emplace(serial, resolved).first;
        }
        entry->resolvedRegister = cached->second;
        // A register past 15 is outside the restoration's arrays: the entry is skipped when applied.
        if (entry->resolvedRegister < kMaterialSamplerRegisters)
            used |= static_cast<uint16_t>(1u << entry->resolvedRegister);
    }
    m_usedSamplers = used;
}

bool MaterialState::Apply(const MaterialPixelShaderPointer& pixelShader)
{
    m_driver = GetMaterialDriverForCurrentThread();
    MaterialPixelShader* shader = pixelShader.Get();
    if (!m_driver || !shader)
        return false;
    MaterialPixelShader* resolved = m_resolvedShader.Get();
    if (!resolved || resolved->GetSerialNumber() != shader->GetSerialNumber())
        ResolveSamplers(*shader);
    MaterialStateManager::GetInstance().Apply(m_self);
    return true;
}
}

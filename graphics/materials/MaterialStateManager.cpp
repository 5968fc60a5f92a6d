/*
 * Loads material states by name, caches them weakly, and sends a state to the driver while putting
 * back what the state before it had changed. The constructor turns the default state file into two
 * tables of default values, with a bit for each default that exists. Apply keeps two sets of
 * flags, one for the state being applied and one for its predecessor, and compares them to find
 * the values to restore. m_cacheLock covers only the cache; the tables and flags are used without
 * a lock.
 */
#include "graphics/materials/MaterialStateManager.h"

#include "base/globals/GraphicsNames.h"
#include "graphics/driver/GraphicsDriver.h"
#include "graphics/materials/MaterialDrivers.h"
#include "graphics/materials/MaterialFileName.h"
#include "graphics/materials/MaterialManagerInstance.h"
#include "graphics/materials/MaterialStateBuilderXML2.h"
#include "resources/manager/ResourceHandle.h"
#include "resources/xml/XMLParser.h"

#include <atomic>
#include <bit>
#include <string>

namespace Graphics
{
namespace
{
constexpr uint32_t kMaterialStateReadPriority = 3;

MaterialManagerInstance<MaterialStateManager> g_stateManager;

// The state read from the file, or null when the file is missing or does not parse.
MaterialStatePointer ReadMaterialStateFile(const YDBase::YDString& fileName, GraphicsDriver* driver)
{
    YDResMan::ResourceHandle resource = YDResMan::RequestContentAndWait(fileName, kMaterialStateReadPriority);
    MaterialStatePointer state;
    if (resource.IsEmpty())
        return state;
    XMLParser2::XMLParser* parser = XMLParser2::CreateParser(resource.GetData(), resource.GetSize());
    if (!parser)
        return state;
    parser->SetFileName(fileName);
    {
        // The inner scope ends the builder before the parser it was given is destroyed.
        MaterialStateBuilderXML2 builder(parser, driver);
        if (parser->Parse())
            builder.GetResult(state);
    }
    XMLParser2::DestroyParser(parser);
    return state;
}
}

MaterialStateManager& MaterialStateManager::GetInstance()
{
    return g_stateManager.Get([] { return new MaterialStateManager(); });
}

MaterialStateManager* MaterialStateManager::Find()
{
    return g_stateManager.Find();
}

void MaterialStateManager::DestroyInstance()
{
    g_stateManager.Destroy();
}

MaterialStateManager::MaterialStateManager()
{
    // Everything starts as having no default, so the early returns below, for a missing driver or
    // default state, leave a manager with nothing to restore.
    m_deviceDefaults.fill(kNoDefault);
    m_samplerDefaults.fill(kNoDefault);
    // Set before GetState, which passes m_driver on to the state it builds.
    m_driver = GetMaterialDirect3DDriver();
    if (!m_driver)
        return;
    m_defaultState = GetState(YDBase::YDString(Globals::DefaultMaterialStateFile));
    MaterialState* defaults = m_defaultState.Get();
    if (!defaults)
        return;
    for (const DeviceStateEntry& entry : defaults->GetDeviceStates())
        if (entry.state < m_deviceDefaults.size())
        {
            m_deviceDefaults[entry.state] = entry.value;
            m_deviceHasDefault |= uint64_t{1} << entry.state;
        }
    // Entries by name are left out, because there is no pixel shader here to resolve them against.
    for (const SamplerStateEntry& entry : defaults->GetSamplerStates())
        if (!entry.byName)
        {
            // Twelve slots a register, packed 64 to a word: register 5, state 7 is slot 67, which
            // is bit 3 of word 1. Apply uses the same layout.
            const uint32_t slot = entry.samplerRegister * 12 + entry.state;
            m_samplerDefaults[slot] = entry.value;
            m_samplerHasDefault[slot / 64] |= uint64_t{1} << (slot % 64);
        }
    // A default written as the marker itself counts as none.
    for (uint32_t i = 0; i < m_deviceDefaults.size(); ++i)
        if (m_deviceDefaults[i] == kNoDefault)
            m_deviceHasDefault &= ~(uint64_t{1} << i);
    for (uint32_t slot = 0; slot < kSamplerSlots; ++slot)
        if (m_samplerDefaults[slot] == kNoDefault)
            m_samplerHasDefault[slot / 64] &= ~(uint64_t{1} << (slot % 64));
}

MaterialStateManager::~MaterialStateManager() = default;

void MaterialStateManager::GetMemoryFootprint(uint32_t& systemBytes, uint32_t& videoBytes)
{
    systemBytes = static_cast<uint32_t>(sizeof(*this)) +
                  static_cast<uint32_t>(std::char_traits<char16_t>::length(Globals::MaterialStateExtension)) +
                  static_cast<uint32_t>(std::char_traits<char16_t>::length(Globals::DefaultMaterialStateFile));
    videoBytes = 0;
    // Counted copies are taken under the lock and asked for their sizes after it, so the states
    // cannot go meanwhile and the reports do not block the cache.
    std::vector<MaterialStatePointer> live;
    {
        std::lock_guard<std::mutex> guard(m_cacheLock);
        for (const auto& entry : m_cache)
            if (MaterialState* state = entry->Get())
                live.emplace_back(state);
    }
    for (const MaterialStatePointer& state : live)
    {
        uint32_t bytes = 0;
        uint32_t video = 0;
        state->GetMemoryFootprint(bytes, video);
        systemBytes += bytes;
        videoBytes += video;
    }
}

void MaterialStateManager::PurgeCache()
{
    std::lock_guard<std::mutex> guard(m_cacheLock);
    for (size_t i = m_cache.size(); i-- > 0;)
        if (!m_cache[i]->Get())
            m_cache.erase(m_cache.begin() + static_cast<std::ptrdiff_t>(i));
}

size_t MaterialStateManager::GetCacheSize()
{
    std::lock_guard<std::mutex> guard(m_cacheLock);
    return m_cache.size();
}

// The caller must hold m_cacheLock; the result is counted, so it outlasts the lock.
MaterialStatePointer MaterialStateManager::FindLoaded(const YDBase::YDString& name)
{
    for (const auto& entry : m_cache)
        if (MaterialState* state = entry->Get(); state && state->GetName() == name)
            return MaterialStatePointer(state);
    return MaterialStatePointer();
}

MaterialStatePointer MaterialStateManager::GetState(const YDBase::YDString& name)
{
    {
        std::lock_guard<std::mutex> guard(m_cacheLock);
        if (MaterialStatePointer found = FindLoaded(name); found.Get())
            return found;
    }
    // Read outside the lock, so that other names are served meanwhile; whoever appends first
    // gives the name its state.
    const YDBase::YDString fileName = MaterialFileNameOrDefault(
        name, Globals::MaterialStateExtension,
        YDBase::YDString(Globals::DefaultMaterialStateFile) + Globals::MaterialStateExtension);
    MaterialStatePointer state = ReadMaterialStateFile(fileName, m_driver);
    if (!state.Get())
        return state;
    // FindLoaded searches by this name, so the requested one must replace a different name from
    // the file; otherwise each request would read the file again and add another entry. Done
    // before other threads can see the state.
    if (!(state->GetName() == name))
        state->SetName(name);
    std::lock_guard<std::mutex> guard(m_cacheLock);
    if (MaterialStatePointer found = FindLoaded(name); found.Get())
        return found;
    auto weak = std::make_unique<MaterialStatePointer>(state);
    weak->DropReference();
    m_cache.push_back(std::move(weak));
    return state;
}

void MaterialStateManager::Apply(const MaterialStatePointer& statePointer)
{
    const MaterialState* state = statePointer.Get();
    if (!state)
        return;
    // Part of the comparison because the same state can land on other registers with another pixel
    // shader.
    const int32_t mask = state->GetUsedSamplers();
    const auto isCurrent = [&]
    {
        return m_currentState == state && m_currentSerial == state->GetSerialNumber() && m_currentMask == mask;
    };
    if (!isCurrent())
    {
        // The set in use becomes the previous one and the other is cleared for the new state, so
        // the last state's changes stay readable for the restoration below.
        m_currentFlags ^= 1;
        m_deviceFlags[m_currentFlags] = 0;
        m_samplerFlags[m_currentFlags].fill(0);
    }
    GraphicsDriver* driver = GetMaterialDriverForCurrentThread();
    if (!driver)
        return;
    // Forgetting the current state makes the next isCurrent false, so while alphaMaximum is on
    // even an unchanged state is sent in full. -1 cannot equal a mask, which lies within 0 to
    // 65535.
    if (alphaMaximum)
    {
        m_currentState = nullptr;
        m_currentMask = -1;
    }
    if (isCurrent())
        return;
    m_currentState = state;
    m_currentSerial = state->GetSerialNumber();
    m_currentMask = mask;

    uint64_t& deviceFlags = m_deviceFlags[m_currentFlags];
    std::array<uint64_t, kSamplerWords>& samplerFlags = m_samplerFlags[m_currentFlags];
    for (const DeviceStateEntry& entry : state->GetDeviceStates())
    {
        // Entries appended by hand may name any number: only the 51 states have a flag.
        if (entry.state < m_deviceDefaults.size())
        {
            const uint64_t bit = uint64_t{1} << entry.state;
            // A set bit means that the value differs from the default or that there is none; the
            // restoration masks out the second case. With several entries for one state the last
            // decides, here as in the driver.
            deviceFlags = m_deviceDefaults[entry.state] != entry.value ? deviceFlags | bit : deviceFlags & ~bit;
        }
        driver->SetRenderState(entry.state, entry.value);
    }
    for (const SamplerStateEntry& entry : state->GetSamplerStates())
    {
        const uint32_t samplerRegister = entry.byName ? entry.resolvedRegister : entry.samplerRegister;
        if (samplerRegister >= kMaterialSamplerRegisters)
            continue;
        const uint32_t slot = samplerRegister * 12 + entry.state;
        const uint64_t bit = uint64_t{1} << (slot % 64);
        uint64_t& word = samplerFlags[slot / 64];
        word = m_samplerDefaults[slot] != entry.value ? word | bit : word & ~bit;
        driver->SetSamplerState(static_cast<int32_t>(samplerRegister), entry.state, entry.value);
    }

    // Back to the default: what the previous state changed, this one leaves alone, and has one.
    const int previous = m_currentFlags ^ 1;
    // With flags 0x94 before (states 2, 4 and 7), 0x10 now (state 4) and defaults for 0x14 (2 and
    // 4), 0x94 & ~0x10 & 0x14 = 0x04: only state 2 goes back. Each round handles the lowest set
    // bit and clears it.
    for (uint64_t restore = m_deviceFlags[previous] & ~deviceFlags & m_deviceHasDefault; restore != 0;
         restore &= restore - 1)
    {
        const auto i = static_cast<uint32_t>(std::countr_zero(restore));
        driver->SetRenderState(i, m_deviceDefaults[i]);
    }
    for (size_t w = 0; w < kSamplerWords; ++w)
        for (uint64_t restore = m_samplerFlags[previous][w] & ~samplerFlags[w] & m_samplerHasDefault[w]; restore != 0;
             restore &= restore - 1)
        {
            // Undoes the slot packing: word 1, bit 3 is slot 67, so 67 / 12 gives register 5 and
            // 67 % 12 gives state 7.
            const auto slot = static_cast<uint32_t>(w * 64 + std::countr_zero(restore));
            driver->SetSamplerState(static_cast<int32_t>(slot / 12), slot % 12, m_samplerDefaults[slot]);
        }

    if (alphaMaximum)
    {
        // Sent last, so that these four values win over both the entries and the restored
        // defaults.
        driver->SetRenderState(47, 1);
        driver->SetRenderState(50, 50);
        driver->SetRenderState(48, 9);
        driver->SetRenderState(49, 9);
    }
}

void MaterialStateManager::ReleaseDefaultState()
{
    // The manager's own reference has to go first, or the purge would still find the default state
    // alive. Its values were copied into the tables by the constructor, so Apply can go on
    // restoring them.
    m_defaultState.Reset();
    PurgeCache();
}
}

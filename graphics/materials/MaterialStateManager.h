#pragma once
// Graphics::MaterialStateManager: the process's cache of material states by name, and the one
// place that applies them. Applying sets only what the state asks for and puts back to their
// defaults the states that the previously applied state had changed and this one does not set,
// so that a state leaves the device with exactly its own settings over the defaults of
// "DefaultState.sta". A device or sampler state without a default is never put back.
//
// Names are compared exactly. A name that breaks the material file-name rule gives the default
// state file's contents under the requested name; a file that is missing or does not parse gives
// null, caches nothing and is tried again at the next request.
//
// Threads: states are asked for on whatever thread builds materials; the cache has its own lock,
// under which a search and the append of what it did not find are one step, so one name always
// gives one state while that state lives. Applying (and the alpha-maximum flag) belongs to the
// thread that submits the frame and takes no lock.

#include "base/text/YDString.h"
#include "graphics/driver/MemoryFootprint.h"
#include "graphics/materials/MaterialState.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace Graphics
{
class GraphicsDriver;

class MaterialStateManager final : public IMemoryFootprint
{
public:
    static constexpr uint32_t kNoDefault = 0x7FFFFFFF;
    static constexpr uint32_t kSamplerSlots = kMaterialSamplerRegisters * 12;

    // Made on first use: the Direct3D driver of that moment, and with it the default state.
    static MaterialStateManager& GetInstance();
    // The process's manager when it was made, else null (makes none).
    static MaterialStateManager* Find();
    // Ends the process's manager (tests; the next GetInstance makes a new one).
    static void DestroyInstance();

    ~MaterialStateManager() override;
    MaterialStateManager(const MaterialStateManager&) = delete;
    MaterialStateManager& operator=(const MaterialStateManager&) = delete;

    // Own size, the lengths of the extension and of the default state's name, and every cached
    // state's report.
    void GetMemoryFootprint(uint32_t& systemBytes, uint32_t& videoBytes) override;
    // Removes the entries whose state has gone, from the last to the first.
    void PurgeCache();

    MaterialStatePointer GetState(const YDBase::YDString& name);
    // The state through its self pointer, with its used-samplers mask as last resolved.
    void Apply(const MaterialStatePointer& state);
    // Lets go of the default state and purges; the defaults read from it stay.
    void ReleaseDefaultState();

    // Switched by a scene around its visibility pass: each apply sends everything and ends with
    // separate alpha blending at BLENDOP_MAX.
    bool alphaMaximum = false;

    GraphicsDriver* GetDriver() const { return m_driver; }
    uint32_t GetDeviceDefault(uint32_t state) const { return m_deviceDefaults[state]; }
    uint32_t GetSamplerDefault(uint32_t samplerRegister, uint32_t state) const
    {
        return m_samplerDefaults[samplerRegister * 12 + state];
    }
    size_t GetCacheSize();

private:
    MaterialStateManager();

    MaterialStatePointer FindLoaded(const YDBase::YDString& name);

    std::mutex m_cacheLock;
    // Weak pointers, in load order; each is held through its own allocation so that growing the
    // array does not re-register them.
    std::vector<std::unique_ptr<MaterialStatePointer>> m_cache;
    MaterialStatePointer m_defaultState;
    // The state applied last, known by address and serial number (a new state at a freed one's
    // address has another serial), so that applying takes no lock.
    const MaterialState* m_currentState = nullptr;
    uint32_t m_currentSerial = 0;
    int32_t m_currentMask = -1;
    GraphicsDriver* m_driver = nullptr;
    std::array<uint32_t, 51> m_deviceDefaults{};
    std::array<uint32_t, kSamplerSlots> m_samplerDefaults{};
    // Bit sets over the 51 device states and the 192 sampler slots: which have a default, and the
    // current and previous flags (set when the state applied gives that state a value other than
    // its default).
    static constexpr size_t kSamplerWords = kSamplerSlots / 64;
    uint64_t m_deviceHasDefault = 0;
    std::array<uint64_t, kSamplerWords> m_samplerHasDefault{};
    uint64_t m_deviceFlags[2]{};
    std::array<uint64_t, kSamplerWords> m_samplerFlags[2]{};
    int m_currentFlags = 0;
};
}

#pragma once
// Graphics::MaterialState: the fixed-function part of a pass, a named list of device states and
// sampler states with their values (the engine numbers of MaterialStateVocabulary.h), read from a
// material state file (MaterialStateBuilderXML2) and applied before the pass draws.
//
// A sampler entry addresses either a fixed sampler register (0 to 15) or, by name, the register
// that the pixel shader being drawn with gives a named sampler. Named samplers are resolved again
// whenever the state is applied with another pixel shader than last time; each entry keeps what
// it found per shader serial number, so going back to a shader costs no further lookup.
//
// A state is filled once (by the builder or Clone) and then only read, apart from the entries that
// FindDeviceState hands out for writing (the depth pre-pass sets its colour-write mask that way).
// Applying runs on the thread that submits the frame, unlocked: the resolution and the manager's
// restoration assume one submitting thread. States are held through safe pointers: a counted one
// keeps the state alive, the state's own self pointer is weak.

#include "base/text/YDString.h"
#include "base/threads/SynchSafePointer.h"
#include "graphics/driver/MemoryFootprint.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Graphics
{
class GraphicsDriver;
class MaterialPixelShader;
class MaterialState;

using MaterialStatePointer = Multithreading::TypedSynchSafePointer<MaterialState>;
using MaterialPixelShaderPointer = Multithreading::TypedSynchSafePointer<MaterialPixelShader>;

inline constexpr uint32_t kMaterialSamplerRegisters = 16;
inline constexpr uint16_t kUnresolvedSampler = 0xFFFF;

struct DeviceStateEntry
{
    uint32_t state = 0;
    uint32_t value = 0;
};

struct SamplerStateEntry
{
    uint32_t samplerRegister = 0;
    uint32_t state = 0;
    uint32_t value = 0;
    bool byName = false;
    uint16_t resolvedRegister = kUnresolvedSampler;
    // Pixel-shader serial number to the register found for the name there.
    std::map<uint32_t, uint16_t> resolvedBySerial;
    std::string samplerName;
};

class MaterialState final : public IMemoryFootprint, public Multithreading::SynchSafePointerList<MaterialState>
{
public:
    // A new, valid, empty state with the next serial number, held by the counted pointer returned;
    // its self pointer is weak.
    static MaterialStatePointer Create(GraphicsDriver* driver);

    ~MaterialState() override;

    // Bytes: own size, twice the name length, 8 a device entry and the size of each sampler entry.
    void GetMemoryFootprint(uint32_t& systemBytes, uint32_t& videoBytes) override;

    void SetName(const YDBase::YDString& name) { m_name = name; }
    const YDBase::YDString& GetName() const { return m_name; }
    bool IsValid() const { return m_valid; }
    void SetValid(bool valid) { m_valid = valid; }
    uint32_t GetSerialNumber() const { return m_serial; }

    // Appended when both the state name and the value are known (a value that reads as all ones
    // counts as unknown).
    void AddDeviceState(const YDBase::YDString& stateName, const YDBase::YDString& valueText);
    // With a sampler name the entry is by name; otherwise the register is the stage, which must
    // lie within 0 to 15. Dropped for an unknown state name or a missing or outside register.
    void AddSamplerState(int32_t stage, const YDBase::YDString& stateName, const YDBase::YDString& valueText,
                         const YDBase::YDString& samplerName);
    // Unchanged, without any lookup.
    void AppendDeviceStateEntry(const DeviceStateEntry& entry) { m_deviceStates.push_back(entry); }
    // The first device entry of that state, writable, or null.
    DeviceStateEntry* FindDeviceState(uint32_t state);

    const std::vector<DeviceStateEntry>& GetDeviceStates() const { return m_deviceStates; }
    const std::vector<SamplerStateEntry>& GetSamplerStates() const { return m_samplerStates; }
    // Bit r: the state sets a sampler state on register r (rebuilt by each resolution).
    uint16_t GetUsedSamplers() const { return m_usedSamplers; }
    const MaterialStatePointer& GetSelf() const { return m_self; }
    GraphicsDriver* GetDriver() const { return m_driver; }

    // A new state with the Direct3D driver, the same name and entries, into `out`.
    void Clone(MaterialStatePointer& out) const;

    // Resolves the named samplers for the pixel shader when it is not the one they were last
    // resolved for, then lets the manager apply the state with restoration of the defaults. False,
    // and nothing set, when the calling thread has no driver or no pixel shader is given.
    bool Apply(const MaterialPixelShaderPointer& pixelShader);

private:
    explicit MaterialState(GraphicsDriver* driver);

    void ResolveSamplers(MaterialPixelShader& shader);

    YDBase::YDString m_name;
    bool m_valid = true;
    std::vector<DeviceStateEntry> m_deviceStates;
    std::vector<SamplerStateEntry> m_samplerStates;
    GraphicsDriver* m_driver;
    uint32_t m_serial;
    uint16_t m_usedSamplers = 0;
    MaterialPixelShaderPointer m_resolvedShader;
    MaterialStatePointer m_self;
};
}

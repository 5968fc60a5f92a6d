#pragma once
// YD::PureResourceHelper: the handler of one resource type, chosen by the extension of a
// resource's name, that turns freshly read bytes into an object of its type (a texture from a
// ".dds", for example) the first time the data is used.
//
// One handler object per extension lives in a process-wide table. Registering a handler for an
// extension that has one deletes the old handler first; registering null only removes it. The
// table owns its handlers.

#include <cstdint>

namespace YDBase
{
class YDString;
}

namespace YDResMan
{
class Resource;
}

namespace YD
{
class PureResourceHelper
{
public:
    virtual ~PureResourceHelper() = default;

    // Converts the bytes. On success it may store a replacement object (and its size) in the out
    // arguments; the entry uses it in place of the bytes when KeepsSource is false.
    virtual bool Process(uint8_t* data, uint32_t size, YDResMan::Resource* entry, uint8_t** outData,
                         uint32_t* outSize) = 0;
    // Frees what Process produced.
    virtual void Release(uint8_t* data, uint32_t size, YDResMan::Resource* entry) = 0;
    // True when the entry keeps the bytes that were read and ignores the handler's output.
    virtual bool KeepsSource() const { return true; }

    // The table. Extensions are the text after a name's last dot, compared exactly (resource
    // names are lower-case, so handlers register lower-case extensions).
    static void Register(const YDBase::YDString& extension, PureResourceHelper* helper);
    // The handler of a resource name's extension, or null.
    static PureResourceHelper* FindForName(const YDBase::YDString& name);
    // Deletes every handler (shutdown).
    static void UnregisterAll();
};
}

#pragma once
// YDResMan::ResourceHandle: the counted hold on a resource entry through which all code keeps a
// resource. Copying adds a reference, destroying or releasing drops one; the last release
// unloads the entry (and cancels its read when it is still waiting). And the two request
// functions through which code asks for a resource by name.

#include "base/text/YDString.h"

#include <cstdint>

namespace YDResMan
{
class Resource;

class ResourceHandle
{
public:
    ResourceHandle() = default;
    // Takes over a reference that the caller already holds (as GetResource hands it out).
    explicit ResourceHandle(Resource* entry) : m_entry(entry) {}
    ResourceHandle(const ResourceHandle& other);
    ResourceHandle(ResourceHandle&& other) noexcept : m_entry(other.m_entry) { other.m_entry = nullptr; }
    ResourceHandle& operator=(const ResourceHandle& other);
    ResourceHandle& operator=(ResourceHandle&& other) noexcept;
    ~ResourceHandle() { Release(); }

    bool IsEmpty() const { return m_entry == nullptr; }
    Resource* GetEntry() const { return m_entry; }

    // The entry's state; 0 for an empty handle.
    int32_t GetState() const;
    // The data once loaded (after the type handler); null when empty, not loaded or failed.
    uint8_t* GetData() const;
    // The loaded size; 0 for an empty handle.
    uint32_t GetSize() const;
    YDBase::YDString GetName() const;
    // The source's name (a category-prefixed path); empty when none.
    YDBase::YDString GetSourceName() const;
    // True when the source's name ends in ".rim" (any case).
    bool IsFromRIM() const;
    bool LockSource() const;
    bool UnlockSource() const;
    // Drops the reference and empties the handle.
    void Release();
    // Yields while the entry is loading; true when it ends loaded, otherwise releases the handle.
    bool WaitUntilLoaded();

private:
    Resource* m_entry = nullptr;
};

// Asks for the resource; never waits. An empty name gives an empty handle.
ResourceHandle RequestResource(const YDBase::YDString& name, uint32_t priority);
// Asks for the resource and waits for its load: an empty handle when it is missing or failed.
// Where the game layer says so (the update thread in modes 0 and 1) the file is read at once on
// this thread with priority 1 and the handle is returned loaded or failed.
ResourceHandle RequestResourceAndWait(const YDBase::YDString& name, uint32_t priority);
// The same for a reader of content: a resource that is there but does not load (an empty file,
// a failed read) gives an empty handle as a missing one does, and is logged with its name.
ResourceHandle RequestContentAndWait(const YDBase::YDString& name, uint32_t priority);

// Whether requests from the calling thread read at once: installed by the game layer, which
// answers for the update thread while the game is in mode 0 or 1. Null (the default): never.
using SynchronousRequestCheck = bool (*)();
void SetSynchronousRequestCheck(SynchronousRequestCheck check);
}

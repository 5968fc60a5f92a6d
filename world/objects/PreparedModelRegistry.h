#pragma once
// PreparedModelRegistry: renderable objects built ahead of need (a party member's model made while
// the game loads) under a key, for the animated model that will show them. An object taken from it
// is marked in use and stays the registry's: when the model lets go of it, it comes back here
// (marked free again) instead of being deleted.
//
// Any thread: a model may let go of an object wherever it is deleted from.

#include "base/text/YDString.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace Graphics
{
class IBaseObject;
}

class PreparedModelRegistry
{
public:
    static PreparedModelRegistry& Get();

    PreparedModelRegistry() = default;
    ~PreparedModelRegistry();
    PreparedModelRegistry(const PreparedModelRegistry&) = delete;
    PreparedModelRegistry& operator=(const PreparedModelRegistry&) = delete;

    // Files the object under the key (the registry owns it); a null object is ignored.
    void Add(const YDBase::YDString& key, std::unique_ptr<Graphics::IBaseObject> object, int32_t value);
    // The free object of the key, marked in use; null when there is none.
    Graphics::IBaseObject* Take(const YDBase::YDString& key, int32_t* value = nullptr);
    // Whether the registry owns the object; the answer marks it free again. The caller must not
    // delete an object it answers true for.
    bool GiveBack(const Graphics::IBaseObject* object);
    bool IsInUse(const Graphics::IBaseObject* object);
    size_t GetCount();
    // Deletes every object not in use.
    void ClearFree();

private:
    struct Entry
    {
        YDBase::YDString key;
        std::unique_ptr<Graphics::IBaseObject> object;
        int32_t value = 0;
        bool inUse = false;
    };
    std::mutex m_lock;
    std::vector<Entry> m_entries;
};

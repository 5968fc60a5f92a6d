#include "messages/core/Message.h"

#include "base/containers/YDHashMap.h"
#include "base/threads/Mutex.h"
#include "base/threads/ScopedLock.h"

namespace Messages
{
namespace
{
// Records are registered from whichever thread first uses a message class.
struct TypeRegistry
{
    Multithreading::Mutex lock{true};
    YDBase::YDHashMap<YDBase::YDString, const MessageTypeRecord*> byName;
    YDBase::YDHashMap<const MessageTypeRecord*, YDBase::YDString> names;
};

TypeRegistry& Registry()
{
    // Never destroyed: records of function-local statics may be destroyed after it otherwise.
    static TypeRegistry* const registry = new TypeRegistry();
    return *registry;
}
}

MessageTypeRecord::MessageTypeRecord(const char16_t* className) : m_name(className)
{
    TypeRegistry& registry = Registry();
    Multithreading::ScopedLock guard(registry.lock);
    if (registry.byName.Insert(m_name, this))
        registry.names.Insert(this, m_name);
}

MessageTypeRecord::~MessageTypeRecord()
{
    TypeRegistry& registry = Registry();
    Multithreading::ScopedLock guard(registry.lock);
    if (registry.names.Remove(this))
        registry.byName.Remove(m_name);
}

const MessageTypeRecord* MessageTypeRecord::Find(const YDBase::YDString& className)
{
    TypeRegistry& registry = Registry();
    Multithreading::ScopedLock guard(registry.lock);
    const MessageTypeRecord* const* record = registry.byName.Find(className);
    return record ? *record : nullptr;
}

YDBase::YDString MessageTypeRecord::GetRegisteredName(const MessageTypeRecord* record)
{
    TypeRegistry& registry = Registry();
    Multithreading::ScopedLock guard(registry.lock);
    const YDBase::YDString* name = registry.names.Find(record);
    return name ? *name : YDBase::YDString();
}

Message::~Message() = default;
}

#include "messages/smartdata/MemberNames.h"

#include "base/containers/YDHashMap.h"
#include "base/hash/Crc32.h"
#include "base/text/YDString.h"
#include "messages/smartdata/NullAttribute.h"

#include <memory>
#include <mutex>
#include <shared_mutex>

namespace SmartData
{
namespace
{
struct NameTable
{
    std::shared_mutex lock;
    // Each name on the heap of its own: the map moves its entries as it grows, the names must not.
    YDBase::YDHashMap<uint32_t, std::unique_ptr<YDBase::YDString>> names;
};

NameTable& Names()
{
    // Never destroyed: static objects may still look names up while the process ends.
    static NameTable* const table = new NameTable();
    return *table;
}
}

void RegisterMemberNameGlobal(const YDBase::YDString& name, uint32_t id)
{
    NameTable& table = Names();
    {
        std::shared_lock read(table.lock);
        if (table.names.Contains(id))
            return;
    }
    auto copy = std::make_unique<YDBase::YDString>(name);
    std::unique_lock write(table.lock);
    table.names.Insert(id, std::move(copy));
}

const YDBase::YDString& FindMemberName(uint32_t id)
{
    NameTable& table = Names();
    std::shared_lock read(table.lock);
    const std::unique_ptr<YDBase::YDString>* name = table.names.Find(id);
    return name ? **name : EmptyName();
}

uint32_t MemberIdOf(const YDBase::YDString& name)
{
    return Crc32Wide(name.c_str(), name.Length());
}

uint32_t MemberIdOf(const char16_t* name)
{
    return Crc32Wide(name);
}
}

#include "resources/manager/PureResourceHelper.h"

#include "base/containers/YDHashMap.h"
#include "base/text/YDString.h"
#include "base/threads/Mutex.h"
#include "base/threads/ScopedLock.h"
#include "resources/types/ResourceTypes.h"

namespace YD
{
namespace
{
// Handlers are registered at start-up by the systems that own the types (the texture manager for
// "dds") and looked up on every first use of a loaded resource.
struct HelperTable
{
    // The table owns its handlers: those still registered when the process ends go with it.
    ~HelperTable()
    {
        for (auto& entry : byExtension)
            delete entry.value;
    }
    Multithreading::Mutex lock{true};
    YDBase::YDHashMap<YDBase::YDString, PureResourceHelper*> byExtension;
};

HelperTable& Table()
{
    static HelperTable table;
    return table;
}
}

void PureResourceHelper::Register(const YDBase::YDString& extension, PureResourceHelper* helper)
{
    HelperTable& table = Table();
    Multithreading::ScopedLock guard(table.lock);
    if (PureResourceHelper** old = table.byExtension.Find(extension))
    {
        if (*old == helper)
            return;
        delete *old;
        table.byExtension.Remove(extension);
    }
    if (helper)
        table.byExtension.Insert(extension, helper);
}

PureResourceHelper* PureResourceHelper::FindForName(const YDBase::YDString& name)
{
    const YDBase::YDString extension = YDResMan::GetNameExtension(name);
    if (extension.IsEmpty())
        return nullptr;
    HelperTable& table = Table();
    Multithreading::ScopedLock guard(table.lock);
    PureResourceHelper** helper = table.byExtension.Find(extension);
    return helper ? *helper : nullptr;
}

void PureResourceHelper::UnregisterAll()
{
    HelperTable& table = Table();
    Multithreading::ScopedLock guard(table.lock);
    for (auto& entry : table.byExtension)
        delete entry.value;
    table.byExtension.Clear();
}
}

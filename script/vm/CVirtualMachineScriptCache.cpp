/*
 * Turns script names into background requests and holds the handles that come back until they are
 * cleared.
 */
#include "script/vm/CVirtualMachineScriptCache.h"

#include "script/vm/CVirtualMachine.h"

namespace
{
// Background priority: the module asks for these ahead of need.
constexpr uint32_t PreloadPriority = 2;
}

CVirtualMachineScriptCache::CVirtualMachineScriptCache(const YDBase::YDString& compiledExtension)
    : m_extension(compiledExtension)
{
}

void CVirtualMachineScriptCache::Preload(const YDBase::YDString& name)
{
    if (!CVirtualMachine::IsScriptName(name))
        return;
    YDResMan::ResourceHandle handle = YDResMan::RequestResource(name + m_extension, PreloadPriority);
    // Only real handles are kept, so the count can be lower than the names asked for.
    if (!handle.IsEmpty())
        m_handles.push_back(std::move(handle));
}

void CVirtualMachineScriptCache::Clear()
{
    m_handles.clear();
}

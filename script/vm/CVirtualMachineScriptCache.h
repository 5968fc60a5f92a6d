#pragma once
// CVirtualMachineScriptCache: keeps the compiled scripts a module lists resident, so that a run
// finds them loaded instead of waiting for the file. Loading a script never consults it; its
// handles only hold the resources.

#include "base/text/YDString.h"
#include "resources/manager/ResourceHandle.h"

#include <vector>

class CVirtualMachineScriptCache
{
public:
    explicit CVirtualMachineScriptCache(const YDBase::YDString& compiledExtension);

    // Requests name + compiled extension without waiting and keeps the handle when there is one.
    // A name that cannot be a script name is not requested.
    void Preload(const YDBase::YDString& name);
    void Clear();
    size_t GetCount() const { return m_handles.size(); }

private:
    YDBase::YDString m_extension;
    std::vector<YDResMan::ResourceHandle> m_handles;
};

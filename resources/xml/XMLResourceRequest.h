#pragma once
// How the XML layer asks for a resource by name: the one call into the resource manager that it
// makes. The manager installs its request function at start-up; until it has (and in programs that
// have no resource manager, such as the tools), a request from resources finds nothing and the
// builder has no parser.

#include <cstdint>
#include <memory>

namespace YDBase
{
class YDString;
}

namespace XMLParser2
{
// Keeps a requested resource loaded while its bytes are parsed in place; dropping it releases the
// resource.
class IResourceHold
{
public:
    virtual ~IResourceHold() = default;
    virtual const uint8_t* GetData() = 0;
    virtual uint32_t GetSize() = 0;
};

// Requests the resource and waits for its load; null when there is no such resource or its load
// failed.
using ResourceRequestFunction = std::unique_ptr<IResourceHold> (*)(const YDBase::YDString& name, int priority);

// Null removes the function. Set once at start-up, before any parse.
void SetResourceRequestFunction(ResourceRequestFunction function);

std::unique_ptr<IResourceHold> RequestResourceAndWait(const YDBase::YDString& name, int priority);
}

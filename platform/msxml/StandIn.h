#pragma once
// The test control of the XML document stand-in (MsXml.h). Engine code never uses it.
// Process-wide and safe to call from any thread.

#include <cstdint>

namespace MsXmlStandIn
{
namespace Control
{
// The next `count` document creations fail (0 clears the request).
void FailNextCreations(uint32_t count);
// Documents and elements alive now, of every document.
uint32_t LiveObjects();
}
}

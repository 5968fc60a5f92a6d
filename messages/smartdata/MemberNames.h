#pragma once
// The process-wide member-name table: member id (the CRC of a name) to the name, so that the name of
// an id can be shown. The first name registered for an id stays.
//
// Names are registered by constructors on the update thread and read by the interface, which runs
// on the render thread while the loading screen is shown; the table is locked for that, and a name
// once registered stays at the same address for the rest of the run.

#include <cstdint>

namespace YDBase
{
class YDString;
}

namespace SmartData
{
void RegisterMemberNameGlobal(const YDBase::YDString& name, uint32_t id);
// The registered name, or the empty string.
const YDBase::YDString& FindMemberName(uint32_t id);
// The member id of a name: the CRC-32 of its UTF-16 characters, case-sensitive.
uint32_t MemberIdOf(const YDBase::YDString& name);
uint32_t MemberIdOf(const char16_t* name);
}

#pragma once
// The one rule for the ids of add-ins and offers. Those ids come from files and replies that other
// programs write, and become folder, resource-layer and talk-table names, so an id that could
// leave its folder or that the file system would read as a pattern or a device is refused here,
// before any of that happens. Nothing else checks such ids for paths of its own.

#include "base/text/YDString.h"

namespace OnlineContent
{
// A safe path component (YDFileAccess::IsSafePathComponent) holding none of * ? " < > | and no
// control character.
bool IsValidContentUid(const YDBase::YDString& uid);
}

#pragma once
// YDFileAccess::ImageMetadata: the key/value texts the program keeps in its own screenshots and
// portraits (JPGFileAccess.h writes and reads them). Apart, so that the code handing metadata to a
// file writer need not include the file classes.

#include "base/text/YDString.h"

#include <map>

namespace YDFileAccess
{
using ImageMetadata = std::map<YDBase::YDString, YDBase::YDString>;
}

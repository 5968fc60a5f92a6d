#pragma once
// The name forms of modules, packages and archives: a module name reduced to the resource name of
// its campaign file, the A-to-Z folding that campaign and package names are compared by, and the
// check that a name from the command line or a campaign file may become a folder name.

#include "base/text/YDString.h"

namespace ModuleNames
{
// ASCII A to Z lower-cased; everything else kept.
YDBase::YDString LowerAZ(const YDBase::YDString& text);
// Equal after A-to-Z folding.
bool EqualsFolded(const YDBase::YDString& a, const YDBase::YDString& b);
// The name lower-cased (A to Z) with every character but a-z, 0-9, apostrophe, underscore and
// hyphen dropped.
YDBase::YDString ResourceNameOf(const YDBase::YDString& name);
// ResourceNameOf(name) + ".cif".
YDBase::YDString CampaignFileName(const YDBase::YDString& name);
// The name with every space removed (the base name of a package's talk tables).
YDBase::YDString WithoutSpaces(const YDBase::YDString& name);
// Whether the name may be used as one folder of a path; logs the refusal with `what`.
bool IsUsableFolderName(const YDBase::YDString& name, const char16_t* what);
}

#pragma once
// Stands in for the shell's folder query of the user's personal (documents) folder: the folder of
// $XDG_DOCUMENTS_DIR when it is set, else the documents folder that the user's "user-dirs.dirs" names
// (in $XDG_CONFIG_HOME or ~/.config), else "Documents" in the home folder ($HOME, or the account's
// home when HOME is unset). The folder is given without a trailing separator, as the shell gives it.
// Left out: every other shell folder and the query flags.

#include <string>

namespace Win32
{
// False when no home folder can be found.
bool GetPersonalFolder(std::u16string& folder);
}

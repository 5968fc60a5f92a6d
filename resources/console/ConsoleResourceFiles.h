#pragma once
// Serves the developer console's files (".cns" resources, "Startup" among them) from the resource
// manager, so that any source that holds such a file, an override folder included, can supply it.

namespace YDResMan
{
// Hands the console its file reader; the application calls it once the resource manager exists.
void InstallConsoleFileReader();
}

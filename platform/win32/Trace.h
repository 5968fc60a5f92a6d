#pragma once
// The platform layers' trace for tests of the real program. When the environment setting
// QM_PLATFORM_TRACE names a file, each observable event of the layers (a window created, shown,
// hidden or destroyed, a message box, a program started, the cursor changed) appends one line
// there: "<event>: <details>". Without the setting nothing is written. The game's own log is
// never used for this; it keeps the system's own lines.
//
// The file is opened for appending on first use and kept open; each line is one write, so lines
// of different threads never interleave. A FIFO works too, so a test can block on the next line
// instead of polling a file.

#include <string_view>

namespace Win32
{
// Appends "<event>: <details>\n" when the trace is on. Line breaks inside the details become blanks.
void TraceEvent(std::string_view event, std::string_view details);
void TraceEvent(std::string_view event, std::u16string_view details);

// Closes the trace file, so that the next event opens the file the setting names then.
void ResetTrace();
}

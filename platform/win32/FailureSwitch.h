#pragma once
// Services made to fail on purpose, so that the failure paths of start-up can be tested on the
// real program: the environment setting QM_PLATFORM_FAIL holds a comma-separated list of service
// names (for example "physics,graphics"); a layer whose service is listed reports that it cannot
// start, the way the real interface would on a machine without it. Names match without regard
// to ASCII case; blanks around them are ignored. Without the setting every service starts.

#include <string_view>

namespace Win32
{
bool IsServiceFailing(std::string_view service);
}

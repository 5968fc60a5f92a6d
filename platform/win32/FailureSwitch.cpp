/*
 * Looks a service name up in a comma-separated list from the environment, read anew on each call,
 * so a changed setting counts from the next call.
 */
#include "platform/win32/FailureSwitch.h"

#include "platform/win32/WideText.h"

#include <cstdlib>

namespace Win32
{
bool IsServiceFailing(std::string_view service)
{
    const char* setting = std::getenv("QM_PLATFORM_FAIL");
    // An empty name is refused first, or it would equal the empty entry in "physics,,graphics".
    if (!setting || service.empty())
        return false;
    std::string_view rest(setting);
    while (!rest.empty())
    {
        const size_t comma = rest.find(',');
        std::string_view name = rest.substr(0, comma);
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        while (!name.empty() && (name.front() == ' ' || name.front() == '\t'))
            name.remove_prefix(1);
        while (!name.empty() && (name.back() == ' ' || name.back() == '\t'))
            name.remove_suffix(1);
        if (EqualsNoCase(name, service))
            return true;
    }
    return false;
}
}

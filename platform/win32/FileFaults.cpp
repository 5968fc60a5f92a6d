/*
 * Decides from two pattern lists, one for writes and one for reads, whether a path's file name is
 * to fail. Each list is filled from its environment setting on the first query, unless a setter
 * gave it a text before. Both lists share one mutex.
 */
#include "platform/win32/FileFaults.h"

#include "platform/win32/WideText.h"

#include <cstdlib>
#include <mutex>

namespace Win32
{
namespace
{
// One set of patterns, read from its environment setting on first use.
struct FaultPatterns
{
    explicit FaultPatterns(const char* name) : setting(name) {}
    const char* setting;
    // The setters set this too, even for an empty text, so that the environment cannot bring
    // faults back later.
    bool initialised = false;
    std::string patterns;
};

struct FaultState
{
    std::mutex lock;
    FaultPatterns write{"QM_FILE_WRITE_FAIL"};
    FaultPatterns read{"QM_FILE_READ_FAIL"};
};

FaultState& State()
{
    static FaultState state;
    return state;
}

// On a mismatch the last '*' takes one more character and matching resumes behind it. With
// "x.y.das" and "*.das" the first '.' fits but 'y' is not 'd', so the star grows until it covers
// "x.y" and the rest fits.
bool Matches(std::string_view name, std::string_view pattern)
{
    size_t n = 0;
    size_t p = 0;
    size_t star = std::string_view::npos;
    size_t resume = 0;
    while (n < name.size())
    {
        if (p < pattern.size() && pattern[p] == '*')
        {
            star = p++;
            resume = n;
        }
        else if (p < pattern.size() && (pattern[p] == '?' || FoldAscii(pattern[p]) == FoldAscii(name[n])))
        {
            ++p;
            ++n;
        }
        else if (star != std::string_view::npos)
        {
            p = star + 1;
            n = ++resume;
        }
        else
        {
            return false;
        }
    }
    // Stars left over match nothing at all; any other leftover, as in "save?" for "save", is a
    // mismatch.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

void SetFault(FaultPatterns& which, std::string_view patterns)
{
    FaultState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    which.initialised = true;
    which.patterns.assign(patterns);
}

bool IsFaulted(FaultPatterns& which, const std::string& nativePath)
{
    FaultState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    if (!which.initialised)
    {
        which.initialised = true;
        if (const char* setting = std::getenv(which.setting))
            which.patterns = setting;
    }
    if (which.patterns.empty())
        return false;
    const size_t slash = nativePath.find_last_of('/');
    const std::string_view name =
        slash == std::string::npos ? std::string_view(nativePath) : std::string_view(nativePath).substr(slash + 1);
    std::string_view rest(which.patterns);
    while (!rest.empty())
    {
        const size_t comma = rest.find(',');
        std::string_view pattern = rest.substr(0, comma);
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        while (!pattern.empty() && pattern.front() == ' ')
            pattern.remove_prefix(1);
        while (!pattern.empty() && pattern.back() == ' ')
            pattern.remove_suffix(1);
        // A stray comma leaves an empty pattern, which would match the empty name of a path ending
        // in '/'.
        if (!pattern.empty() && Matches(name, pattern))
            return true;
    }
    return false;
}
}

void SetWriteFault(std::string_view patterns)
{
    SetFault(State().write, patterns);
}

bool IsWriteFaulted(const std::string& nativePath)
{
    return IsFaulted(State().write, nativePath);
}

void SetReadFault(std::string_view patterns)
{
    SetFault(State().read, patterns);
}

bool IsReadFaulted(const std::string& nativePath)
{
    return IsFaulted(State().read, nativePath);
}
}

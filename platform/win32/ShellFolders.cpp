#include "platform/win32/ShellFolders.h"

#include "platform/win32/WideText.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace Win32
{
bool GetPersonalFolder(std::u16string& folder)
{
    std::string path;
    if (const char* docs = std::getenv("XDG_DOCUMENTS_DIR"); docs && *docs)
    {
        path = docs;
    }
    else
    {
        std::string home;
        if (const char* h = std::getenv("HOME"); h && *h)
        {
            home = h;
        }
        else
        {
            passwd pw;
            passwd* found = nullptr;
            std::vector<char> buffer(16384);
            if (::getpwuid_r(::getuid(), &pw, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
                home = found->pw_dir;
        }
        if (home.empty())
            return false;
        path = home + "/Documents";
    }
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    folder = FromUtf8(path);
    return true;
}
}

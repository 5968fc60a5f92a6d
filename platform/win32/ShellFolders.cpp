#include "platform/win32/ShellFolders.h"

#include "platform/win32/WideText.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <vector>

namespace Win32
{
namespace
{
// The documents folder named by the user's "user-dirs.dirs" (XDG_DOCUMENTS_DIR="$HOME/..." or an
// absolute path, one per line, "#" comments); empty when the file does not name one.
std::string DocumentsFromUserDirs(const std::string& home)
{
    std::string configHome;
    if (const char* c = std::getenv("XDG_CONFIG_HOME"); c && *c == '/')
        configHome = c;
    else
        configHome = home + "/.config";
    std::ifstream in(configHome + "/user-dirs.dirs");
    std::string line;
    const std::string key = "XDG_DOCUMENTS_DIR=";
    while (std::getline(in, line))
    {
        if (line.compare(0, key.size(), key) != 0)
            continue;
        std::string value = line.substr(key.size());
        if (value.size() < 2 || value.front() != '"' || value.back() != '"')
            return {};
        value = value.substr(1, value.size() - 2);
        if (value.compare(0, 5, "$HOME") == 0)
            value = home + value.substr(5);
        // Only an absolute path counts; "$HOME" alone would name the home folder itself, which
        // the file uses to switch the folder off.
        if (value.empty() || value.front() != '/' || value == home || value == home + "/")
            return {};
        return value;
    }
    return {};
}
}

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
        path = DocumentsFromUserDirs(home);
        if (path.empty())
            path = home + "/Documents";
    }
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    folder = FromUtf8(path);
    return true;
}
}

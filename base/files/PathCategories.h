#pragma once
// PathCategories: the process's list of path categories, pairs of a category name and a folder.
// A path written as a category name, a colon and a rest ("OVERRIDE:foo.dds") stands for the rest
// in that folder. The application registers its categories at start-up; the core services own
// the one list (YDBase::GetPathCategories).
//
// Names are kept sorted in code-unit order and compared exactly. Folders are stored as
// registered, normally with a trailing backslash. The list may be changed while other threads
// expand paths (texture quality changes at run time), so every operation takes its lock.

#include "base/text/YDString.h"

#include <memory>
#include <utility>
#include <vector>

namespace Multithreading
{
class Mutex;
}

class PathCategories
{
public:
    PathCategories();
    ~PathCategories();
    PathCategories(const PathCategories&) = delete;
    PathCategories& operator=(const PathCategories&) = delete;

    // False when the name is empty or already registered (the first folder stays).
    bool Add(const YDBase::YDString& name, const YDBase::YDString& folder);
    // False when the name is empty or not registered.
    bool Remove(const YDBase::YDString& name);
    // The folder of exactly this name; empty for an empty or unknown name.
    YDBase::YDString GetFolder(const YDBase::YDString& name) const;
    // The path with its category prefix replaced by the folder; the rest after the first colon
    // is lower-cased (A-Z only). Without a colon the path is returned unchanged; an unknown
    // category keeps its prefix and colon.
    YDBase::YDString ExpandPath(const YDBase::YDString& path) const;

    int Count() const;

private:
    std::vector<std::pair<YDBase::YDString, YDBase::YDString>> m_entries;
    std::unique_ptr<Multithreading::Mutex> m_lock;
};

namespace YDFileAccess
{
// The longest name that IsSafePathComponent accepts, in UTF-16 characters.
constexpr uint32_t kMaxPathComponentLength = 128;

// Whether a name taken from data (a save slot, a hero folder, an add-in or a module name) can be
// used as one component of a path without leaving the folder it is put in: not empty, at most
// kMaxPathComponentLength characters and at most 255 bytes as a file name, no "\", "/", ":" or
// NUL, and neither "." nor "..".
bool IsSafePathComponent(const YDBase::YDString& name);

// Whether a relative path taken from data stays inside the folder it is put in: not empty, no
// leading "\" or "/", no ":" and no ".." component.
bool StaysInsideFolder(const YDBase::YDString& rest);
}

/*
 * Lists folders, filters listings by wildcard, and deletes, tests or moves paths. FindFiles reads
 * a whole folder and leaves matching and sorting to SelectFiles, which never touches the disk;
 * DeleteFolderTree lists through FindFiles and calls itself for sub-folders.
 */
#include "resources/manager/FolderListing.h"

#include "platform/win32/Files.h"

#include <algorithm>

namespace YDFileAccess
{
namespace
{
// Only A to Z are folded; other letters, accented ones included, must match exactly.
char16_t FoldCase(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

// Wildcard match with backtracking over the last "*"; linear in practice for file names.
bool MatchesPattern(const char16_t* name, const char16_t* pattern)
{
    const char16_t* star = nullptr;
    const char16_t* resume = nullptr;
    while (*name)
    {
        if (*pattern == u'*')
        {
            star = pattern++;
            resume = name;
        }
        else if (*pattern == u'?' || (*pattern && FoldCase(*pattern) == FoldCase(*name)))
        {
            ++pattern;
            ++name;
        }
        else if (star)
        {
            // The last star takes one more character and matching resumes after it. With "*.tga"
            // and "a.b.tga" the first dot fits but "b" is not "t", so the star grows until the
            // second dot.
            pattern = star + 1;
            name = ++resume;
        }
        else
        {
            return false;
        }
    }
    // The name is used up here: "ab" fits "ab*", but not "ab?", which needs one more character.
    while (*pattern == u'*')
        ++pattern;
    return *pattern == 0;
}

YDBase::YDString JoinPath(const YDBase::YDString& folder, const YDBase::YDString& name)
{
    if (folder.IsEmpty())
        return name;
    const char16_t last = folder[folder.Length() - 1];
    if (last == u'\\' || last == u'/')
        return folder + name;
    return folder + u"\\" + name;
}
}

bool FindFiles(const YDBase::YDString& folder, const YDBase::YDString& pattern, std::vector<FileListEntry>& out,
               bool sort)
{
    std::vector<FileListEntry> items;
    // Listed into a local vector, so a failure leaves the caller's list unchanged.
    if (!ListFolder(folder, items))
        return false;
    SelectFiles(items, pattern, out, sort);
    return true;
}

void SelectFiles(const std::vector<FileListEntry>& listing, const YDBase::YDString& pattern,
                 std::vector<FileListEntry>& out, bool sort)
{
    // Earlier contents stay in place: with 3 entries already there, sorting starts at index 3.
    const size_t first = out.size();
    const bool all = pattern.IsEmpty() || pattern == u"*";
    for (const FileListEntry& item : listing)
    {
        if (all || MatchesPattern(item.name.c_str(), pattern.c_str()))
            out.push_back(item);
    }
    if (sort)
        std::sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(), FileListEntryLess);
}

bool DeleteFolderTree(const YDBase::YDString& folder, bool deleteFiles, bool removeFolder, bool deleteFilesBelow,
                      bool removeFoldersBelow)
{
    std::vector<FileListEntry> items;
    if (!FindFiles(folder, u"*", items, false))
        return false;
    for (const FileListEntry& item : items)
    {
        const YDBase::YDString path = JoinPath(folder, item.name);
        if (item.isLink)
        {
            // A link, even to a folder, is removed as the file it is; its target stays.
            if (deleteFiles && !DeleteFile(path))
                return false;
        }
        else if (item.isFolder)
        {
            // The two flags are passed twice, for the sub-folder itself and for those under it, so
            // all deeper levels are treated alike.
            if ((deleteFilesBelow || removeFoldersBelow) &&
                !DeleteFolderTree(path, deleteFilesBelow, removeFoldersBelow, deleteFilesBelow, removeFoldersBelow))
                return false;
        }
        else if (deleteFiles && !DeleteFile(path))
        {
            return false;
        }
    }
    // Comes last because a folder must be empty to be removed.
    return !removeFolder || RemoveDirectory(folder);
}

bool PathExists(const YDBase::YDString& path)
{
    return Win32::PathExists(path.c_str());
}

bool MoveFolder(const YDBase::YDString& from, const YDBase::YDString& to, bool exchange)
{
    return Win32::MovePath(from.c_str(), to.c_str(), exchange);
}
}

#pragma once
// Folder utilities of the resource layer: listing a folder's items by a name pattern, and
// deleting a folder tree.

#include "base/files/FileAccess.h"

#include <vector>

namespace YDFileAccess
{
// Appends one entry per item of the folder whose name matches the pattern ("*" and "?" wildcards,
// ASCII case ignored; "*" for all). With `sort` the new entries are ordered by name ignoring case,
// then size, then last-write time. False, with the list unchanged, when the folder cannot be
// listed.
bool FindFiles(const YDBase::YDString& folder, const YDBase::YDString& pattern, std::vector<FileListEntry>& out,
               bool sort);
// What FindFiles gives for a pattern, taken from a listing of the whole folder (FindFiles with "*"
// and without sorting), so that a caller with several patterns for one folder lists it once.
void SelectFiles(const std::vector<FileListEntry>& listing, const YDBase::YDString& pattern,
                 std::vector<FileListEntry>& out, bool sort);

// Deletes the folder's files (deleteFiles) and removes the folder (removeFolder, once everything
// in it went); sub-folders are visited when either of the last two flags is set and treated with
// those flags. A link is deleted as a file, whatever it points at: the tree never reaches past its
// own folders. Stops at the first failure; true when everything succeeded.
bool DeleteFolderTree(const YDBase::YDString& folder, bool deleteFiles, bool removeFolder, bool deleteFilesBelow,
                      bool removeFoldersBelow);

// Whether a file or folder of that path exists (a link counts by what it points at).
bool PathExists(const YDBase::YDString& path);

// Renames a folder (or file) within one file system. With `exchange` and an existing target, the
// two swap places in one step (the caller then deletes what now lies at `from`); otherwise the
// target must not exist.
bool MoveFolder(const YDBase::YDString& from, const YDBase::YDString& to, bool exchange);
}

/*
 * Serves FMOD's open, close, read and seek callbacks from the engine's own file access. Open
 * checks the requested name, resolves it to a path and hands the kit a heap record as the handle;
 * read and seek work on that record, and close deletes it. The record keeps the position the kit
 * expects apart from where the file object really stands, so a failed seek cannot shift later
 * reads. Read and seek change both under the record's lock.
 */
#include "FMOD/FMODFileSystem.h"

#include "base/files/FileAccess.h"
#include "base/files/PathCategories.h"
#include "base/log/Log.h"
#include "base/core/CoreServices.h"
#include "base/threads/Semaphore.h"

#include <algorithm>
#include <memory>

namespace YdrinPrivate
{
namespace
{
constexpr int32_t kFileOk = 0;
constexpr int32_t kFileEof = 22;
constexpr int32_t kFileNotFound = 23;
constexpr int32_t kFileInvalidParam = 37;

struct FMODFileRecord
{
    std::unique_ptr<YDFileAccess::FileAccess> file;
    uint32_t position = 0;
    uint32_t size = 0;
    // Where the file object stands (-1: not known, after a seek that failed); a read seeks
    // only when it differs from the record's position.
    int64_t filePosition = 0;
    // One permit, so it works as a mutex. Each path between Wait and Release must reach the
    // Release, or the next read or seek on this handle blocks.
    Multithreading::Semaphore lock{1, 1};
};

void FileSystemRefuse(const YDBase::YDString& name, const char16_t* why)
{
    YDBase::LogMessage("FMODInterface", __LINE__, YDBase::LogKind::Audio, u"Refused to open %ls: %ls", name.c_str(),
                       why);
}

// The rest of a path split into its parts, "." dropped and ".." taking back the part before it;
// false when ".." would climb above where the rest starts.
bool FileSystemNormalise(const YDBase::YDString& rest, YDBase::YDString& out)
{
    std::vector<YDBase::YDString> parts;
    uint32_t at = 0;
    const uint32_t length = rest.length();
    // `<=` lets the last part through when it ends at `length`; an empty part, as after a trailing
    // slash, is dropped. "a/b/../c" ends as "a\c".
    while (at <= length)
    {
        uint32_t end = at;
        while (end < length && rest[end] != u'/' && rest[end] != u'\\')
            ++end;
        const YDBase::YDString part = rest.Mid(at, end - at);
        if (part == u"..")
        {
            if (parts.empty())
                return false;
            parts.pop_back();
        }
        else if (!part.IsEmpty() && part != u".")
            parts.push_back(part);
        at = end + 1;
    }
    out.clear();
    for (size_t i = 0; i < parts.size(); ++i)
    {
        if (i)
            out += u"\\";
        out += parts[i];
    }
    // A path that cancels itself out, such as "a/..", fails too, since no file name is left.
    return !out.IsEmpty();
}

// The path to open for a name the kit asks for; false (logged) for a refused name.
bool FileSystemPath(const YDBase::YDString& name, YDBase::YDString& path)
{
    // An empty name is turned down without a log line.
    if (name.IsEmpty())
        return false;
    if (name[0] == u'/' || name[0] == u'\\')
    {
        FileSystemRefuse(name, u"an absolute path");
        return false;
    }
    const int colon = name.Find(u':');
    // A colon at index 1 is read as a drive, so a category of one letter can never be reached.
    if (colon == 1)
    {
        FileSystemRefuse(name, u"a drive letter");
        return false;
    }
    YDBase::YDString rest;
    if (colon < 0)
    {
        if (!FileSystemNormalise(name, path))
        {
            FileSystemRefuse(name, u"it leaves the working folder");
            return false;
        }
        return true;
    }
    const YDBase::YDString category = name.Left(static_cast<uint32_t>(colon));
    const PathCategories* categories = YDBase::GetPathCategories();
    if (colon == 0 || !categories || categories->GetFolder(category).IsEmpty())
    {
        FileSystemRefuse(name, u"an unknown path category");
        return false;
    }
    const YDBase::YDString tail = name.Mid(static_cast<uint32_t>(colon) + 1);
    // The leading separator has to be tested here, because FileSystemNormalise drops empty parts
    // and would take "/x" as "x". A second colon is refused as well.
    if (tail.Find(u':') >= 0 || tail.IsEmpty() || tail[0] == u'/' || tail[0] == u'\\' ||
        !FileSystemNormalise(tail, rest))
    {
        FileSystemRefuse(name, u"it leaves its category's folder");
        return false;
    }
    path = categories->ExpandPath(category + u":" + rest);
    return true;
}
}

int32_t FMODFileOpen(const char* name, int32_t, uint32_t* fileSize, void** handle, void** userData)
{
    if (!name)
        return kFileNotFound;
    if (!fileSize || !handle)
        return kFileInvalidParam;
    YDBase::YDString wide;
    wide.AssignNarrow(name);
    YDBase::YDString path;
    if (!FileSystemPath(wide, path))
        return kFileNotFound;
    // The unique_ptr frees the record on the early return below; after release() the handle is the
    // only pointer to it.
    auto record = std::make_unique<FMODFileRecord>();
    record->file = std::make_unique<YDFileAccess::FileAccess>(path, YDFileAccess::kGenericRead,
                                                              YDFileAccess::kOpenExisting, -1);
    if (!record->file->IsOpen())
        return kFileNotFound;
    const int64_t size = record->file->GetSize();
    // A negative size becomes 0, and a file too large for 32 bits is reported as UINT32_MAX, so
    // reads stop there.
    record->size = static_cast<uint32_t>(std::clamp<int64_t>(size, 0, UINT32_MAX));
    *fileSize = record->size;
    *handle = record.release();
    if (userData)
        *userData = reinterpret_cast<void*>(kFMODFileUserData);
    return kFileOk;
}

int32_t FMODFileClose(void* handle, void*)
{
    if (!handle)
        return kFileInvalidParam;
    // The lock is not taken here, so no read or seek may still be running on the handle.
    delete static_cast<FMODFileRecord*>(handle);
    return kFileOk;
}

int32_t FMODFileRead(void* handle, void* buffer, uint32_t sizeBytes, uint32_t* bytesRead, void*)
{
    if (!handle)
        return kFileInvalidParam;
    if (!bytesRead)
        return kFileOk;
    auto* record = static_cast<FMODFileRecord*>(handle);
    record->lock.Wait(-1);
    // Every read starts at the record's position: a seek that failed on the file object leaves
    // the file elsewhere, and the next read must still give the bytes the record says come next.
    uint32_t got = 0;
    // The inner min keeps the unsigned subtraction from wrapping. With size 100 and position 90, a
    // request for 32 bytes wants 10.
    const uint32_t want = std::min(sizeBytes, record->size - std::min(record->position, record->size));
    if (want > 0 && buffer && record->filePosition != int64_t(record->position))
        record->filePosition = record->file->Seek(YDFileAccess::kSeekBegin, record->position);
    if (want > 0 && buffer && record->filePosition == int64_t(record->position))
    {
        got = static_cast<uint32_t>(record->file->Read(buffer, 1, want));
        record->filePosition += got;
    }
    record->position += got;
    *bytesRead = got;
    record->lock.Release();
    // A short read still delivers its bytes: the 10 of 32 above come back with kFileEof. A null
    // buffer or a failed seek gives the same code with 0 bytes, while a request for 0 bytes is
    // kFileOk.
    return got < sizeBytes ? kFileEof : kFileOk;
}

int32_t FMODFileSeek(void* handle, uint32_t position, void*)
{
    if (!handle)
        return kFileInvalidParam;
    auto* record = static_cast<FMODFileRecord*>(handle);
    record->lock.Wait(-1);
    int32_t result = kFileEof;
    // Seeking to the very end counts as end of file: with size 100, 99 is accepted and 100 is not.
    // In an empty file even 0 is refused.
    if (position < record->size)
    {
        record->filePosition = record->file->Seek(YDFileAccess::kSeekBegin, position);
        // On failure `position` keeps its old value while `filePosition` holds what Seek returned,
        // and that mismatch makes the next read seek back first.
        if (record->filePosition == int64_t(position))
        {
            record->position = position;
            result = kFileOk;
        }
    }
    record->lock.Release();
    return result;
}
}

// The resource manager's folder rescans and the record of what they changed: a content refresh
// asks which files below its folders were added, removed or modified, so that it rebuilds only
// what depends on them. Every change of a folder source's scan (an explicit rescan, one that its
// watch triggered, new sub-folders) compares the folder tree's files before and after and keeps
// the changed names until RescanFolders hands them out.

#include "base/threads/ScopedLock.h"
#include "resources/manager/DirectorySource.h"
#include "resources/manager/ResourceManager.h"
#include "resources/manager/ResourceSource.h"
#include "resources/types/ResourceTypes.h"

#include <algorithm>

namespace YDResMan
{
namespace
{
using Multithreading::ScopedLock;

// Sub-folder sources nest as deep as the folders on disk; a link loop must not recurse forever.
constexpr int32_t kMaxFolderDepth = 64;

bool BeginsWithAny(const YDBase::YDString& name, const ResourceManager::NameList& prefixes)
{
    for (const YDBase::YDString& prefix : prefixes)
    {
        if (!prefix.IsEmpty() && name.Length() >= prefix.Length() && name.Left(prefix.Length()) == prefix)
            return true;
    }
    return false;
}

bool IsRescannable(ResourceSource* source)
{
    return source->IsLoaded() && !source->IsDisabled() &&
           (source->GetKind() == SourceKindFolder || source->GetKind() == SourceKindFolderTree);
}
}

void ResourceManager::CollectFolderListing(DirectorySource* folder, const YDBase::YDString& below, int32_t depth,
                                           FolderListing& out)
{
    for (const DirectorySource::ScannedFile& file : folder->GetScannedFiles())
    {
        const YDBase::YDString lower = LowerCaseName(file.name);
        out[below + lower] = ListedFile{lower, file.size, file.lastWriteTime};
    }
    if (depth >= kMaxFolderDepth)
        return;
    const YDBase::YDDynArray<YDBase::YDString> children = folder->GetChildSourceNames();
    for (const YDBase::YDString& childName : children)
    {
        auto* child = dynamic_cast<DirectorySource*>(FindListedSource(childName));
        if (!child || child == folder || child->IsDisabled())
            continue;
        // The child's name is the parent's followed by the sub-folder's own and a separator.
        const YDBase::YDString relative = childName.Mid(folder->GetName().Length());
        CollectFolderListing(child, below + LowerCaseName(relative), depth + 1, out);
    }
}

void ResourceManager::ApplyFolderChange(DirectorySource* folder, void (*change)(DirectorySource& folder))
{
    ScopedLock guard(m_sourceLock);
    FolderListing before;
    CollectFolderListing(folder, YDBase::YDString(), 0, before);
    change(*folder);
    FolderListing after;
    if (IsListed(folder))
        CollectFolderListing(folder, YDBase::YDString(), 0, after);

    std::set<YDBase::YDString>* changes = nullptr;
    const auto record = [&](const YDBase::YDString& name) {
        if (!changes)
            changes = &m_folderChanges[folder->GetName()];
        changes->insert(name);
    };
    for (const auto& [path, file] : before)
    {
        const auto now = after.find(path);
        if (now == after.end() || now->second.size != file.size || now->second.lastWriteTime != file.lastWriteTime)
            record(file.lowerName);
    }
    for (const auto& [path, file] : after)
    {
        if (before.find(path) == before.end())
            record(file.lowerName);
    }
}

void ResourceManager::RescanFolder(DirectorySource* folder)
{
    ApplyFolderChange(folder, [](DirectorySource& source) {
        ResourceManager& manager = Instance();
        // New files may bring type keys that the source was not listed under.
        manager.UnregisterTypeKeys(&source);
        source.Rescan();
        manager.RegisterTypeKeys(&source);
    });
}

std::unique_ptr<ResourceManager::NameList> ResourceManager::RescanFolders(const NameList& prefixes)
{
    ScopedLock rescanGuard(m_rescanLock);
    // The manager's lock before any source's, as the per-frame step takes them: the other order
    // deadlocks against a lookup.
    ScopedLock guard(m_sourceLock);
    const std::vector<ResourceSource*> sources = m_sources;
    std::vector<DirectorySource*> matched;
    for (ResourceSource* source : sources)
    {
        if (!IsListed(source) || !IsRescannable(source) || !BeginsWithAny(source->GetName(), prefixes))
            continue;
        if (auto* folder = dynamic_cast<DirectorySource*>(source))
            matched.push_back(folder);
    }
    // A tree's sub-folders are its own sources, named below it: its rescan renews them (and may
    // delete the old ones), so they are picked out before anything is rescanned and left to it.
    std::vector<DirectorySource*> tops;
    for (DirectorySource* folder : matched)
    {
        const YDBase::YDString& name = folder->GetName();
        const bool belowAnother = std::any_of(matched.begin(), matched.end(), [&](DirectorySource* other) {
            const YDBase::YDString& otherName = other->GetName();
            return other != folder && other->GetKind() == SourceKindFolderTree && name.Length() > otherName.Length() &&
                   name.Left(otherName.Length()) == otherName;
        });
        if (!belowAnother)
            tops.push_back(folder);
    }
    for (DirectorySource* folder : tops)
    {
        if (IsListed(folder) && !folder->IsDisabled())
            RescanFolder(folder);
    }

    auto changed = std::make_unique<NameList>();
    std::set<YDBase::YDString> names;
    for (auto it = m_folderChanges.begin(); it != m_folderChanges.end();)
    {
        if (!BeginsWithAny(it->first, prefixes))
        {
            ++it;
            continue;
        }
        names.insert(it->second.begin(), it->second.end());
        it = m_folderChanges.erase(it);
    }
    for (const YDBase::YDString& name : names)
        changed->Add(name);
    return changed;
}
}

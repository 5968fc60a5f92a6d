/*
 * Keeps a campaign's archives as a tree of named nodes and loads or unloads them branch by branch.
 * Load builds the tree from the campaign file; LoadBranch only queues nodes, and repeated Update
 * calls move them from m_toLoad through m_loading to m_loaded once earlier unloads have finished
 * or timed out. The nodes keep no load state of their own but ask the resource manager for that of
 * each archive. The manager's lists hold plain pointers into the tree, which owns the nodes, so
 * they must be emptied before nodes are destroyed.
 */
#include "client/RIMTreeManager.h"

#include "base/files/PathCategories.h"
#include "base/core/CoreServices.h"
#include "base/log/Log.h"
#include "client/module/CampaignFileView.h"
#include "client/module/ModuleNames.h"
#include "messages/core/RimMessages.h"
#include "resources/manager/ResourceManager.h"
#include "resources/manager/ResourceSource.h"

#include <algorithm>

namespace
{
// Fields of the campaign file: the tree itself, and within each node its archives, its children
// and its name.
constexpr uint32_t kLabelTree = 3290;
constexpr uint32_t kLabelArchives = 3291;
constexpr uint32_t kLabelChildren = 3292;
constexpr uint32_t kLabelName = 3293;
// Environment folders are searched after the campaign's own layers and the packages.
constexpr uint32_t kEnvironmentPriority = 100007;

YDResMan::ResourceManager& Resources()
{
    return YDResMan::ResourceManager::Instance();
}

bool Contains(const std::vector<RIMTreeNode*>& list, const RIMTreeNode* node)
{
    return std::find(list.begin(), list.end(), node) != list.end();
}

void Remove(std::vector<RIMTreeNode*>& list, const RIMTreeNode* node)
{
    list.erase(std::remove(list.begin(), list.end(), node), list.end());
}

void AppendOnce(std::vector<RIMTreeNode*>& list, RIMTreeNode* node)
{
    if (!Contains(list, node))
        list.push_back(node);
}
}

// --- RIMTreeNode ---

RIMTreeNode::~RIMTreeNode()
{
    // The node's own archives go first; clearing the children then runs this same destructor for
    // each of them.
    Unload();
    m_children.clear();
}

// "den" becomes "den.rim"; an empty name stays empty instead of turning into a bare extension.
YDBase::YDString RIMTreeNode::ArchivePath(const YDBase::YDString& archive)
{
    return archive.IsEmpty() ? YDBase::YDString() : archive + u".rim";
}

// Only leaves are returned. The node itself is tried first, then a direct child by key, then each
// subtree in depth. An inner node with the wanted name does not end the search.
RIMTreeNode* RIMTreeNode::Find(const YDBase::YDString& name)
{
    if (IsLeaf() && m_name.EqualsNoCase(name))
        return this;
    if (const auto found = m_children.find(name); found != m_children.end() && found->second->IsLeaf())
        return found->second.get();
    for (auto& [key, child] : m_children)
    {
        if (RIMTreeNode* leaf = child->Find(name))
            return leaf;
    }
    return nullptr;
}

// Breadth first, with out itself as the queue: A with children B and C, and D below B, gives A, B,
// C, D. Entries already in out are left alone, and the loop goes by index because push_back may
// move the vector's storage.
void RIMTreeNode::CollectBranch(std::vector<RIMTreeNode*>& out)
{
    const size_t first = out.size();
    out.push_back(this);
    for (size_t i = first; i < out.size(); ++i)
    {
        for (auto& [key, child] : out[i]->m_children)
            out.push_back(child.get());
    }
}

// A node without archives counts as loaded.
bool RIMTreeNode::AllLoaded() const
{
    for (const YDBase::YDString& archive : m_archives)
    {
        if (Resources().GetSourceState(ArchivePath(archive)) != YDResMan::ResourceManager::RIMLoaded)
            return false;
    }
    return true;
}

// Settled means that no archive is still pending, not that all succeeded. With one loaded, one
// failed and one loading it returns false with one path in failed; once the third has loaded it
// returns true with that same path. Paths are appended, so callers pass an empty array.
bool RIMTreeNode::Settled(YDBase::YDDynArray<YDBase::YDString>& failed) const
{
    bool settled = true;
    for (const YDBase::YDString& archive : m_archives)
    {
        const YDBase::YDString path = ArchivePath(archive);
        const int32_t state = Resources().GetSourceState(path);
        if (state == YDResMan::ResourceManager::RIMLoaded)
            continue;
        // A failed load that ran on another thread has already taken its source, and the error
        // state with it: the manager keeps the failure for those who wait.
        if (state == YDResMan::ResourceManager::RIMFailed || Resources().HasRIMLoadFailed(path))
            failed.Add(path);
        else
            settled = false;
    }
    return settled;
}

bool RIMTreeNode::AnyFailed() const
{
    YDBase::YDDynArray<YDBase::YDString> failed;
    // The result is ignored on purpose: a failure counts even while other archives are still
    // loading.
    Settled(failed);
    return failed.Size() != 0;
}

// The add-in form applies only to a tree's root, where the add-in folder is set. Otherwise a loose
// layout file decides: if there is one, its folder is used, else the "ENV:" alias. The returned
// string names the source when it is added and when it is removed.
YDBase::YDString RIMTreeNode::GetEnvironmentFolder(const YDBase::YDString& archive) const
{
    if (!m_addInFolder.IsEmpty() && !m_parent)
    {
        const PathCategories* categories = YDBase::GetPathCategories();
        YDBase::YDString folder = categories ? categories->GetFolder(YDBase::YDString(u"ADDINS_ENV")) : YDBase::YDString();
        if (folder.IsEmpty())
            folder = u"\\core\\env\\";
        return m_addInFolder + folder + archive + u"\\";
    }
    YDBase::YDString layout = archive + u".arl";
    // Cuts the four characters of ".arl", so "den.arl" gives "den\".
    if (Resources().FindLooseFile(layout))
        return layout.Left(layout.Length() - 4) + u"\\";
    return YDBase::YDString(u"ENV:") + archive + u"\\";
}

// Requests every archive not already loading or loaded. If one is refused, those requested by this
// call are released again, while archives that were there before are left alone.
bool RIMTreeNode::StartLoad()
{
    YDBase::YDDynArray<YDBase::YDString> requested;
    for (const YDBase::YDString& archive : m_archives)
    {
        const YDBase::YDString path = ArchivePath(archive);
        const int32_t state = Resources().GetSourceState(path);
        if (state == YDResMan::ResourceManager::RIMLoading || state == YDResMan::ResourceManager::RIMLoaded)
            continue;
        // The environment folder is added before the archive is requested, and taken back at once
        // if the request is refused.
        Resources().AddSource(GetEnvironmentFolder(archive), YDResMan::SourceKindFolderTree, kEnvironmentPriority);
        if (!Resources().LoadRIM(path, true, nullptr, nullptr, -1, 0, 0))
        {
            QM_LOG(Error, u"Modules: the archive \"%ls\" of \"%ls\" could not be requested", path.c_str(), m_name.c_str());
            Resources().RemoveSource(GetEnvironmentFolder(archive));
            // What this start asked for goes with it, so that a failed node holds nothing.
            for (const YDBase::YDString& earlier : requested)
                ReleaseArchive(earlier);
            return false;
        }
        requested.Add(archive);
        // Listeners are told when the request is accepted, not when the archive has finished
        // loading.
        if (m_owner)
            m_owner->NotifyRimLoaded(archive);
    }
    return true;
}

void RIMTreeNode::ReleaseArchive(const YDBase::YDString& archive)
{
    // Listeners hear of it before the archive is let go, in the same order as in Unload.
    if (m_owner)
        m_owner->NotifyRimUnloaded(archive);
    Resources().UnloadRIM(ArchivePath(archive));
    Resources().RemoveSource(GetEnvironmentFolder(archive));
}

// Meant to be called again until it returns true. For a loaded archive the first call asks the
// resource manager to let go and returns false; a later call that finds it no longer registered
// removes its environment folder.
bool RIMTreeNode::Unload()
{
    bool done = true;
    for (const YDBase::YDString& archive : m_archives)
    {
        const YDBase::YDString path = ArchivePath(archive);
        if (!Resources().IsRIMRegistered(path))
        {
            Resources().RemoveSource(GetEnvironmentFolder(archive));
            continue;
        }
        switch (Resources().GetSourceState(path))
        {
        // Known but not loaded, so there is nothing to wait for and only the folder has to go.
        case YDResMan::ResourceManager::RIMRegistered:
            Resources().RemoveSource(GetEnvironmentFolder(archive));
            break;
        case YDResMan::ResourceManager::RIMLoading:
        case YDResMan::ResourceManager::RIMLoaded:
            if (m_owner)
                m_owner->NotifyRimUnloaded(archive);
            Resources().UnloadRIM(path);
            done = false;
            break;
        default:
            // The error state: a failed archive never changes state again, and one already asked
            // to go stays in it until its last entry is released. Waiting for either would hold
            // every load behind it, so it counts as gone.
            QM_LOG(Warning, u"Modules: the archive \"%ls\" failed or is going; it is not waited for", path.c_str());
            Resources().RemoveSource(GetEnvironmentFolder(archive));
            break;
        }
    }
    return done;
}

// --- RIMTreeManager ---

RIMTreeManager::~RIMTreeManager()
{
    Clear();
}

// Fills a node and recurses into its children. budget is shared by the whole tree and counts every
// child read, duplicates included, but not the root. Reaching the depth limit cuts only that
// subtree and returns true, so siblings are still read; running out of budget returns false, which
// stops every level above.
bool RIMTreeManager::ReadNode(RIMTreeNode& node, const GFF4StructView& view, int32_t depth, int32_t& budget)
{
    node.m_name = view.GetStringByLabel(kLabelName, YDBase::YDString());
    for (const YDBase::YDString& archive : CampaignFileView::GetStringList(view, kLabelArchives))
        node.m_archives.Add(archive);
    if (depth >= RIMTreeNode::kMaxDepth)
    {
        if (!CampaignFileView::GetStructList(view, kLabelChildren).empty())
            QM_LOG(Error, u"Modules: the archive tree below \"%ls\" is too deep; the rest is not read", node.m_name.c_str());
        return true;
    }
    for (const GFF4StructView& element : CampaignFileView::GetStructList(view, kLabelChildren))
    {
        if (--budget < 0)
        {
            QM_LOG(Error, u"Modules: the archive tree has more than %d nodes; the rest is not read", RIMTreeNode::kMaxNodes);
            return false;
        }
        auto child = std::make_unique<RIMTreeNode>(this, &node);
        const bool more = ReadNode(*child, element, depth + 1, budget);
        // Copied before the child is moved into the map. The first child of a name wins.
        const YDBase::YDString key = child->m_name;
        if (node.m_children.find(key) == node.m_children.end())
            node.m_children.emplace(key, std::move(child));
        else
            child->m_archives.Clear(); // a duplicate holds nothing: its destructor must not unload the first's
        // Tested only after the child has been stored, so a tree cut short keeps what was read so
        // far.
        if (!more)
            return false;
    }
    return true;
}

// A campaign tree replaces the current one, while add-in trees are collected beside it. Returns
// false when the file has no tree or the same campaign tree is already in place.
bool RIMTreeManager::Load(const GFF4StructView& campaign, const YDBase::YDString* addInFolder)
{
    const GFF4StructView tree = CampaignFileView::GetStruct(campaign, kLabelTree);
    if (tree.IsEmpty())
        return false;
    if (!addInFolder && m_root)
    {
        // Keeping the existing nodes also keeps their loaded archives and any pointers to them.
        if (tree.GetStringByLabel(kLabelName, YDBase::YDString()).EqualsNoCase(m_root->GetName()))
            return false;
        // This drops the add-in trees too, so they have to be loaded after the campaign's tree.
        Clear();
    }
    auto root = std::make_unique<RIMTreeNode>(this, nullptr);
    if (addInFolder)
        root->m_addInFolder = *addInFolder;
    int32_t budget = RIMTreeNode::kMaxNodes;
    ReadNode(*root, tree, 0, budget);
    if (addInFolder)
        m_addInRoots.push_back(std::move(root));
    else
        m_root = std::move(root);
    return true;
}

void RIMTreeManager::Clear()
{
    if (!m_root && m_addInRoots.empty())
        return;
    m_loaded.clear();
    m_loading.clear();
    m_toLoad.clear();
    m_toUnload.clear();
    m_root.reset();
    m_addInRoots.clear();
}

// The campaign's tree comes first, then the add-ins' in the order they were loaded, so a campaign
// area hides an add-in area of the same name.
RIMTreeNode* RIMTreeManager::FindNode(const YDBase::YDString& name)
{
    if (m_root)
    {
        if (RIMTreeNode* leaf = m_root->Find(name))
            return leaf;
    }
    for (auto& root : m_addInRoots)
    {
        if (RIMTreeNode* leaf = root->Find(name))
            return leaf;
    }
    return nullptr;
}

// Nothing is requested here; the next Update that gets past the unloads starts the nodes. Only the
// given node is tested, but members already loaded do no harm, since StartLoad skips their
// archives.
void RIMTreeManager::LoadBranch(RIMTreeNode* node)
{
    if (!node || IsLoading(node) || IsLoaded(node))
        return;
    std::vector<RIMTreeNode*> branch;
    node->CollectBranch(branch);
    for (RIMTreeNode* member : branch)
        AppendOnce(m_toLoad, member);
}

bool RIMTreeManager::UnloadBranch(RIMTreeNode* node)
{
    if (!node || (!IsLoaded(node) && !IsLoading(node)))
        return false;
    std::vector<RIMTreeNode*> branch;
    node->CollectBranch(branch);
    for (RIMTreeNode* member : branch)
    {
        Remove(m_loaded, member);
        // A node left while it loads is no longer waited for: once its archives are gone it would
        // never count as loaded, and Update would never report the next group in place.
        Remove(m_loading, member);
        member->Unload();
        // Queued even if Unload is already done; the next Update then finds it finished and drops
        // it.
        AppendOnce(m_toUnload, member);
    }
    return true;
}

// Unloads come first, and no load starts while one is pending, until the summed seconds reach
// kUnloadWaitSeconds. True means that nothing is loading any more.
bool RIMTreeManager::Update(float seconds)
{
    for (size_t i = 0; i < m_toUnload.size();)
    {
        if (m_toUnload[i]->Unload())
            m_toUnload.erase(m_toUnload.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
    if (!m_toUnload.empty())
    {
        m_unloadWait += seconds;
        if (m_unloadWait < kUnloadWaitSeconds)
            return false;
        QM_LOG(Warning, u"Modules: %d archive groups did not unload in time; loading goes on",
               static_cast<int32_t>(m_toUnload.size()));
        // The nodes are only no longer waited for; their archives have already been asked to go.
        m_toUnload.clear();
    }
    m_unloadWait = 0.0f;

    for (RIMTreeNode* node : m_toLoad)
    {
        // A node whose start fails leaves the queue without entering m_loading, so it is not tried
        // again until its branch is requested anew.
        if (node->StartLoad())
            AppendOnce(m_loading, node);
    }
    m_toLoad.clear();

    for (size_t i = 0; i < m_loading.size();)
    {
        RIMTreeNode* node = m_loading[i];
        // A failed archive is not retried: the node is done once the others have loaded.
        YDBase::YDDynArray<YDBase::YDString> failed;
        // A node without archives settles at once, so a pure grouping node passes from m_toLoad to
        // m_loaded in a single call.
        const bool done = node->Settled(failed);
        if (done)
        {
            for (const YDBase::YDString& path : failed)
                QM_LOG(Error, u"Modules: the archive \"%ls\" of \"%ls\" failed to load; the group goes on without it",
                       path.c_str(), node->GetName().c_str());
            AppendOnce(m_loaded, node);
            m_loading.erase(m_loading.begin() + static_cast<std::ptrdiff_t>(i));
        }
        else
            ++i;
    }
    return m_loading.empty();
}

// True also for a node that settled with failed archives; AnyFailed tells the two apart.
bool RIMTreeManager::IsLoaded(const RIMTreeNode* node) const
{
    return Contains(m_loaded, node);
}

bool RIMTreeManager::IsLoading(const RIMTreeNode* node) const
{
    return Contains(m_loading, node);
}

bool RIMTreeManager::IsQueuedForUnload(const RIMTreeNode* node) const
{
    return Contains(m_toUnload, node);
}

// The message carries the bare archive name, without ".rim".
void RIMTreeManager::NotifyRimLoaded(const YDBase::YDString& archive)
{
    Notify(RimLoadedMessage(archive));
}

void RIMTreeManager::NotifyRimUnloaded(const YDBase::YDString& archive)
{
    Notify(RimUnloadedMessage(archive));
}

#pragma once
// RIMTreeManager and RIMTreeNode: the tree of a campaign's area archives. The root names the
// campaign, its children are the groups (area lists) and the leaves the areas; every node lists
// the RIM archives it needs. Entering an area loads its group's branch and unloads the group that
// was active; the loads are background reads of the resource manager, and Update, called every
// frame by whoever waits, reports when everything asked for is in place. Every archive that
// starts loading or is unloaded is announced to the observers (the talk tables among them).
//
// Everything here runs on the update thread; the resource manager guards its own lists.

#include "base/containers/YDDynArray.h"
#include "base/text/YDString.h"
#include "messages/core/Observer.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class GFF4StructView;
class RIMTreeManager;

class RIMTreeNode
{
public:
    // A tree read from a file is bounded: deeper nodes and nodes past the count are not read.
    static constexpr int32_t kMaxDepth = 16;
    static constexpr int32_t kMaxNodes = 4096;

    RIMTreeNode(RIMTreeManager* owner, RIMTreeNode* parent) : m_parent(parent), m_owner(owner) {}
    ~RIMTreeNode();
    RIMTreeNode(const RIMTreeNode&) = delete;
    RIMTreeNode& operator=(const RIMTreeNode&) = delete;

    // The leaf of that name in this subtree (this node included), or null.
    RIMTreeNode* Find(const YDBase::YDString& name);
    bool IsLeaf() const { return m_children.empty(); }
    // Every archive of the node has loaded (a node without archives has).
    bool AllLoaded() const;
    // Some archive of the node failed to load, on whichever thread it was read.
    bool AnyFailed() const;
    // Every archive has loaded or failed (on whichever thread it was read); `failed` receives the
    // paths of those that failed.
    bool Settled(YDBase::YDDynArray<YDBase::YDString>& failed) const;
    // Mounts the environment folders and asks for the archives; false when a request failed,
    // after giving back what this call had asked for.
    bool StartLoad();
    // One pass of unloading; true once no archive of the node is left.
    bool Unload();
    YDBase::YDString GetEnvironmentFolder(const YDBase::YDString& archive) const;

    const YDBase::YDString& GetName() const { return m_name; }
    RIMTreeNode* GetParent() const { return m_parent; }
    const std::map<YDBase::YDString, std::unique_ptr<RIMTreeNode>>& GetChildren() const { return m_children; }
    const YDBase::YDDynArray<YDBase::YDString>& GetArchives() const { return m_archives; }
    const YDBase::YDString& GetAddInFolder() const { return m_addInFolder; }

    // The node, its children and theirs, each once, breadth first.
    void CollectBranch(std::vector<RIMTreeNode*>& out);

private:
    friend class RIMTreeManager;
    static YDBase::YDString ArchivePath(const YDBase::YDString& archive);
    void ReleaseArchive(const YDBase::YDString& archive);

    YDBase::YDString m_name;
    std::map<YDBase::YDString, std::unique_ptr<RIMTreeNode>> m_children;
    YDBase::YDDynArray<YDBase::YDString> m_archives;
    RIMTreeNode* m_parent;
    RIMTreeManager* m_owner;
    YDBase::YDString m_addInFolder;
};

class RIMTreeManager : public Messages::Observable
{
public:
    // Unloads still pending after this much update time are no longer waited for.
    static constexpr float kUnloadWaitSeconds = 10.0f;

    RIMTreeManager() = default;
    ~RIMTreeManager() override;
    RIMTreeManager(const RIMTreeManager&) = delete;
    RIMTreeManager& operator=(const RIMTreeManager&) = delete;

    // Reads the tree under label 3290 of the struct: the campaign's own (addInFolder null) or an
    // add-in's. A campaign tree with the current root's name (ignoring case) keeps the current one
    // and returns false.
    bool Load(const GFF4StructView& campaign, const YDBase::YDString* addInFolder);
    void Clear();
    // The leaf of that name: the campaign tree first, then the add-in trees in order.
    RIMTreeNode* FindNode(const YDBase::YDString& name);
    void LoadBranch(RIMTreeNode* node);
    bool UnloadBranch(RIMTreeNode* node);
    // True when nothing is left loading.
    bool Update(float seconds);
    bool IsLoaded(const RIMTreeNode* node) const;
    bool IsLoading(const RIMTreeNode* node) const;
    bool IsQueuedForUnload(const RIMTreeNode* node) const;
    void NotifyRimLoaded(const YDBase::YDString& archive);
    void NotifyRimUnloaded(const YDBase::YDString& archive);

    RIMTreeNode* GetRoot() const { return m_root.get(); }
    int32_t GetAddInRootCount() const { return static_cast<int32_t>(m_addInRoots.size()); }
    float GetUnloadWait() const { return m_unloadWait; }

private:
    bool ReadNode(RIMTreeNode& node, const GFF4StructView& view, int32_t depth, int32_t& budget);

    std::unique_ptr<RIMTreeNode> m_root;
    std::vector<RIMTreeNode*> m_loaded;
    std::vector<RIMTreeNode*> m_loading;
    std::vector<RIMTreeNode*> m_toLoad;
    std::vector<RIMTreeNode*> m_toUnload;
    float m_unloadWait = 0.0f;
    std::vector<std::unique_ptr<RIMTreeNode>> m_addInRoots;
};

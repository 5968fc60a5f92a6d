#pragma once
// ModuleResourceManager: mounts and unmounts the resource layers of one campaign at a time: the
// campaign's own folders (read-only and writable), the content packages its campaign file lists,
// and through the add-in manager the layers of the add-ins that extend it; around that it reloads
// what depends on the visible resources (rule tables, audio event projects, the packages' talk
// tables, the interface's atlases) and records the campaign as the option `LastCampaign`. It is
// also the tree of the campaign's area archives (RIMTreeManager) with the group that was last
// activated.
//
// Mounting runs under one process-wide recursive lock, on the caller's thread or as a
// LoadModuleResourcesTask on the streaming thread. A background mount only mounts layers: the
// option, the rules and the talk tables belong to the update thread, which finishes them at its
// next mount request of the same campaign. Every name that becomes a folder (the campaign and each
// package) must be one path component; others are refused and logged.

#include "base/text/YDString.h"
#include "base/threads/Task.h"
#include "client/RIMTreeManager.h"

#include <cstdint>
#include <vector>

namespace Multithreading
{
class Mutex;
}

struct CampaignLoadRequest
{
    YDBase::YDString name;
    bool background = false;
    bool loadRules = false;
    bool refreshAtlases = false;
};

class ModuleResourceManager final : public RIMTreeManager
{
public:
    // Priorities of the layers; lower ones are searched first.
    static constexpr uint32_t kPackageBase = 70003;
    static constexpr uint32_t kPackageStride = 100;

    // The lock that serialises every mount.
    static Multithreading::Mutex& CampaignLock();

    // The campaign layer folder of a path category ("CAMP_DATA" -> "\data\"); the category's
    // registered folder, or the built-in one when it is not registered.
    static YDBase::YDString CategoryFolder(const char16_t* category);
    // "MODULES:" + name, "WRITE_MODULES:" + name, or the add-in's module folder.
    static YDBase::YDString ModulePath(const YDBase::YDString& name, bool writable);
    static YDBase::YDString PackagePath(const YDBase::YDString& name) { return YDBase::YDString(u"PACKAGES:") + name; }
    // "textures\high\" or "textures\medium\" (patch: "textures\patch_high\") for a TexturePack value.
    static YDBase::YDString TextureFolder(int32_t texturePack, bool patch);
    // The current TexturePack value (2 when there is no options object).
    static int32_t CurrentTexturePack();

    ModuleResourceManager() = default;
    ~ModuleResourceManager() override;

    void LoadCampaign(const CampaignLoadRequest& request);
    // A mount on another thread than the update thread (the background task's): layers only.
    void MountOffUpdateThread(const YDBase::YDString& name);
    int32_t UnloadCampaign();
    // Replaces every package's two texture layers by those of the new TexturePack value.
    void SwapPackageTextures(int32_t oldValue, int32_t newValue);
    bool IsPackageLoaded(const YDBase::YDString& name) const;
    bool GetLinkedName(YDBase::YDString& out) const;
    bool ActivateArea(const YDBase::YDString& areaName);

    YDBase::YDString GetMountedCampaignName() const;
    bool IsMounted() const;
    bool AreRulesLoaded() const;
    std::vector<YDBase::YDString> GetPackages() const;
    RIMTreeNode* GetActiveGroup() const { return m_activeGroup; }
    // Whether a background mount left its update-thread work undone.
    bool HasDeferredWork() const;
    // Older name of UnloadCampaign kept for the game layer's shutdown.
    void UnmountCampaign() { UnloadCampaign(); }

private:
    struct Layer
    {
        YDBase::YDString name;
        int32_t removalRank = 0;
    };

    void DoLoad(const CampaignLoadRequest& request, bool onUpdateThread);
    void Mount(const YDBase::YDString& name, bool onUpdateThread);
    void MountPackage(const YDBase::YDString& package, int32_t index, int32_t texturePack);
    void AddLayer(std::vector<Layer>& layers, const YDBase::YDString& name, int32_t kind, uint32_t priority, bool watch,
                  int32_t removalRank);
    static void RemoveLayers(std::vector<Layer>& layers);
    void RunUpdateThreadWork();
    void ReloadRuleTables();

    YDBase::YDString m_campaign;
    RIMTreeNode* m_activeGroup = nullptr;
    bool m_mounted = false;
    bool m_rulesLoaded = false;
    bool m_deferredWork = false;
    std::vector<YDBase::YDString> m_packages;
    // The names as they were mounted, so that unmounting removes exactly those whatever changed
    // in between (locale, texture quality).
    std::vector<Layer> m_campaignLayers;
    std::vector<std::vector<Layer>> m_packageLayers;
};

// Mounts a campaign on the streaming thread; it deletes itself when it has run.
class LoadModuleResourcesTask final : public Multithreading::Task
{
public:
    // Null manager: the game layer's.
    explicit LoadModuleResourcesTask(const YDBase::YDString& name, ModuleResourceManager* manager = nullptr);
    Multithreading::TaskResult Run(float budgetSeconds) override;

private:
    YDBase::YDString m_name;
    ModuleResourceManager* m_manager;
};

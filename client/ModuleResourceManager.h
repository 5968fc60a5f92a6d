#pragma once
// ModuleResourceManager: the owner of the running campaign's resource layers and of the tree of
// its area archives (RIMTreeManager). The talk table watches the tree: a module archive that
// loads or unloads brings or takes its talk table. Mounting a campaign and the tree's branches
// come with module loading; until then nothing is mounted.

#include "base/text/YDString.h"
#include "messages/core/Observer.h"

// The tree of area archives; observers hear of each archive that loads or unloads.
class RIMTreeManager : public Messages::Observable
{
public:
    RIMTreeManager() = default;
    RIMTreeManager(const RIMTreeManager&) = delete;
    RIMTreeManager& operator=(const RIMTreeManager&) = delete;
};

class ModuleResourceManager final : public RIMTreeManager
{
public:
    // The campaign whose layers are mounted; empty when none is.
    const YDBase::YDString& GetMountedCampaignName() const { return m_campaign; }
    void UnmountCampaign() { m_campaign = YDBase::YDString(); }

private:
    YDBase::YDString m_campaign;
};

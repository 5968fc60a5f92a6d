/*
 * Loads one sound project into the kit and works on its groups: it preloads wave data, measures
 * memory and reads group properties. LoadProject has to succeed first, because the other
 * operations fail while m_project is null. The bank owns that project until its destructor
 * releases it, or until DetachFromKit drops the pointer because the renderer goes first.
 */
#include "FMOD/ContentBank.h"

#include "FMOD/ContentRenderer_FMOD.h"

#include <string>

namespace YdrinPrivate
{
namespace
{
bool BankLoadGroup(FMOD::EventGroup* group, bool samplesOnly)
{
    return group &&
           group->loadEventData(samplesOnly ? FMOD::kResourceSamples : FMOD::kResourceStreamsAndSamples,
                                FMOD::kModeBlocking) == FMOD::kOk;
}
}

// The count is a plain tally: reaching zero deletes nothing, so the bank's lifetime is its owner's
// affair.
CContentBank::~CContentBank()
{
    m_pools.clear();
    m_lastVariants.clear();
    --m_references;
}

CContentBank_FMOD::CContentBank_FMOD(CContentRenderer_FMOD* renderer) : CContentBank(renderer) {}

// After DetachFromKit the pointer is null, so a bank that outlives its renderer makes no call into
// a released kit.
CContentBank_FMOD::~CContentBank_FMOD()
{
    if (m_project)
        m_project->release();
    m_project = nullptr;
}

// The project is dropped without a release because the event system that holds it is about to be
// released. The base call clears the renderer pointer, which also makes a later LoadProject fail.
void CContentBank_FMOD::DetachFromKit()
{
    m_project = nullptr;
    CContentBank::DetachFromKit();
}

// A bank named "ui" loads "ui.fev". A second call fails while a project is held, and m_project
// changes on success alone.
bool CContentBank_FMOD::LoadProject()
{
    auto* renderer = static_cast<CContentRenderer_FMOD*>(GetRenderer());
    std::string file;
    if (!renderer || !renderer->IsEventSystemInitialised() || m_project || !KitNarrowName(m_name, file))
        return false;
    file += ".fev";
    FMOD::EventProject* project = nullptr;
    if (LoadSoundProject(*renderer->GetEventSystem(), file.c_str(), &project) != FMOD::kOk || !project)
        return false;
    m_project = project;
    return true;
}

bool CContentBank_FMOD::PrecacheGroup(const YDBase::YDString& groupName, bool samplesOnly)
{
    std::string name;
    FMOD::EventGroup* group = nullptr;
    return m_project && KitNarrowName(groupName, name) &&
           m_project->getGroup(name.c_str(), false, &group) == FMOD::kOk && BankLoadGroup(group, samplesOnly);
}

// Stops at the first group that fails; groups loaded before it stay loaded. A project without
// groups succeeds.
bool CContentBank_FMOD::PrecacheProject(bool samplesOnly)
{
    int32_t count = 0;
    if (!m_project || m_project->getNumGroups(&count) != FMOD::kOk)
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        FMOD::EventGroup* group = nullptr;
        if (m_project->getGroupByIndex(i, false, &group) != FMOD::kOk || !BankLoadGroup(group, samplesOnly))
            return false;
    }
    return true;
}

int32_t CContentBank_FMOD::GetProjectMemoryKB()
{
    uint32_t bytes = 0;
    if (!m_project || m_project->getMemoryUsed(&bytes) != FMOD::kOk)
        return -1;
    // Whole kilobytes, rounded down: 1023 bytes give 0 and 1536 give 1.
    return int32_t(bytes >> 10);
}

bool CContentBank_FMOD::GetGroupProperty(const YDBase::YDString& groupName, const YDBase::YDString& propertyName,
                                         SoundPropertyValue& out)
{
    std::string group;
    std::string property;
    FMOD::EventGroup* found = nullptr;
    FMOD::PropertyValue value;
    if (!m_project || !KitNarrowName(groupName, group) || !KitNarrowName(propertyName, property) ||
        m_project->getGroup(group.c_str(), false, &found) != FMOD::kOk || !found ||
        found->getProperty(property.c_str(), &value) != FMOD::kOk)
        return false;
    // Reached after each lookup has succeeded, so a failed call leaves `out` as the caller had it.
    out = CopyKitProperty(value);
    return true;
}
}

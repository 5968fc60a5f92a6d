/*
 * Keeps a creature's cooldown entries in two lists that may share an entry: the known ones and the
 * running ones. Start, Remove and Tick move entries between them, and an entry is deleted only
 * once it is in neither list. Deleting it unbinds its instances through BindCooldown.
 */
#include "world/objects/AbilityCooldowns.h"

#include "world/objects/AbilityInstance.h"

#include <algorithm>
#include <new>

AbilityCooldown::~AbilityCooldown()
{
    // Each unbind takes the instance out of the list.
    while (!m_binders.empty())
        m_binders.back()->BindCooldown(nullptr);
}

void AbilityCooldown::AddBinder(AbilityInstance* instance)
{
    // Null and repeated instances are ignored, so an instance is listed at most once however often
    // it is added.
    if (instance && std::find(m_binders.begin(), m_binders.end(), instance) == m_binders.end())
        m_binders.push_back(instance);
}

void AbilityCooldown::RemoveBinder(AbilityInstance* instance)
{
    std::erase(m_binders, instance);
}

AbilityCooldowns::~AbilityCooldowns()
{
    // An entry can be in both lists, so the running ones are added only if not known; otherwise
    // they would be deleted twice.
    std::vector<AbilityCooldown*> all = m_known;
    for (AbilityCooldown* entry : m_running)
    {
        if (!IsKnown(entry))
            all.push_back(entry);
    }
    // The lists are emptied first so that they hold no deleted pointers while the entry
    // destructors call into instances.
    m_known.clear();
    m_running.clear();
    for (AbilityCooldown* entry : all)
        delete entry;
}

AbilityCooldown* AbilityCooldowns::FindIn(const std::vector<AbilityCooldown*>& set, int32_t abilityId,
                                         const YDBase::YDString& source)
{
    for (AbilityCooldown* entry : set)
    {
        // The same ability from two sources has two separate entries; the source is compared
        // without regard to case.
        if (entry->GetAbilityId() == abilityId && entry->GetSource().EqualsNoCase(source))
            return entry;
    }
    return nullptr;
}

AbilityCooldown* AbilityCooldowns::Find(int32_t abilityId, const YDBase::YDString& source) const
{
    if (AbilityCooldown* known = FindIn(m_known, abilityId, source))
        return known;
    return FindIn(m_running, abilityId, source);
}

bool AbilityCooldowns::IsKnown(const AbilityCooldown* entry) const
{
    return std::find(m_known.begin(), m_known.end(), entry) != m_known.end();
}

bool AbilityCooldowns::IsRunning(const AbilityCooldown* entry) const
{
    return std::find(m_running.begin(), m_running.end(), entry) != m_running.end();
}

AbilityCooldown* AbilityCooldowns::GetOrCreate(int32_t abilityId, const YDBase::YDString& source)
{
    AbilityCooldown* entry = Find(abilityId, source);
    if (!entry)
    {
        entry = new (std::nothrow) AbilityCooldown(abilityId, source);
        if (!entry)
            return nullptr;
    }
    // An entry that was removed while still running is found again here and becomes known once
    // more, with its remaining time intact.
    if (!IsKnown(entry))
        m_known.push_back(entry);
    return entry;
}

void AbilityCooldowns::Start(int32_t abilityId, float seconds, const YDBase::YDString& source)
{
    // Only known entries can start, so a removed one that is still running out is not restarted.
    AbilityCooldown* entry = FindIn(m_known, abilityId, source);
    if (!entry)
        return;
    // Not-a-number counts as no time at all, like a negative time.
    const float duration = seconds > 0.0f ? seconds : 0.0f;
    entry->SetDuration(duration);
    entry->RemainingTime().SetValue(duration);
    // Even a zero duration starts at 1 and joins the running list; the next Tick sets the fraction
    // to 0 and takes it out.
    entry->Fraction().SetValue(1.0f);
    if (!IsRunning(entry))
        m_running.push_back(entry);
}

void AbilityCooldowns::Remove(int32_t abilityId, const YDBase::YDString& source)
{
    AbilityCooldown* entry = FindIn(m_known, abilityId, source);
    if (!entry)
        return;
    std::erase(m_known, entry);
    // A running entry outlives its removal, and Tick deletes it when its time is up.
    if (!IsRunning(entry))
        Delete(entry);
}

void AbilityCooldowns::Delete(AbilityCooldown* entry)
{
    // The entry's destructor unbinds the instances that still publish its attributes.
    delete entry;
}

void AbilityCooldowns::Tick(float seconds)
{
    // Entries that run out are gathered first and taken out after the walk, keeping the order of
    // those that go on running.
    std::vector<AbilityCooldown*> finished;
    for (AbilityCooldown* entry : m_running)
    {
        // Clamped at 0 so a long step cannot go negative: 4 seconds left of 10 with a step of 1
        // gives 3 and a fraction of 0.3, while a step of 5 gives 0 and finishes the entry.
        const float remaining = std::max(entry->RemainingTime().Value() - seconds, 0.0f);
        entry->RemainingTime().SetValue(remaining);
        const float duration = entry->GetDuration();
        entry->Fraction().SetValue(duration > 0.0f ? remaining / duration : 0.0f);
        if (!(remaining > 0.0f))
            finished.push_back(entry);
    }
    if (finished.empty())
        return;
    // Finished entries leave the list before any is deleted, so m_running never holds a dangling
    // pointer.
    std::erase_if(m_running, [&](AbilityCooldown* entry) {
        return std::find(finished.begin(), finished.end(), entry) != finished.end();
    });
    for (AbilityCooldown* entry : finished)
    {
        // Known entries stay alive at zero, ready for the next Start.
        if (!IsKnown(entry))
            Delete(entry);
    }
}

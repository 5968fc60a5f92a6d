/*
 * Publishes an ability instance's attributes by name, ties it to at most one cooldown entry and
 * defers its deletion to the end of the frame. The tie runs both ways, the instance pointing to
 * the entry and the entry listing the instance, so BindCooldown and the destructor always undo
 * both sides.
 */
#include "world/objects/AbilityInstance.h"

#include "base/app/YDWinApp.h"
#include "messages/smartdata/MemberNames.h"
#include "world/objects/Ability.h"
#include "world/objects/AbilityCooldown.h"

#include <new>

AbilityInstance::AbilityInstance()
{
    DeclareAttribute(u"AbilityTemplate", abilityTemplate);
    DeclareAttribute(u"Status", status);
    DeclareAttribute(u"IsError", isError);
    DeclareAttribute(u"Error", error);
    DeclareAttribute(u"IsWarning", isWarning);
    DeclareAttribute(u"Warning", warning);
    DeclareAttribute(u"SourceItem", sourceItem);
    DeclareAttribute(u"SourceItemTag", sourceItemTag);
    DeclareAttribute(u"SourceItemName", sourceItemName);
    DeclareAttribute(u"RefTemplate", refTemplate);
    DeclareAttribute(u"ItemIcon", itemIcon);
    DeclareAttribute(u"PendingActivation", pendingActivation);
}

AbilityInstance::~AbilityInstance()
{
    // The entry may outlive the instance (a frame's deletion list): it must not keep a pointer to it.
    if (m_cooldown)
        m_cooldown->RemoveBinder(this);
}

int32_t AbilityInstance::GetAbilityId() const
{
    const Ability* record = abilityTemplate.Value();
    return record ? static_cast<int32_t>(record->id.Value()) : -1;
}

void AbilityInstance::BindCooldown(AbilityCooldown* entry)
{
    // The old pair of members goes first, because the new entry's attributes are declared under
    // the same two names.
    if (m_cooldown)
    {
        RemoveMember(SmartData::MemberIdOf(u"CooldownTime"));
        RemoveMember(SmartData::MemberIdOf(u"CooldownPercentage"));
        m_cooldown->RemoveBinder(this);
    }
    m_cooldown = entry;
    if (entry)
    {
        entry->AddBinder(this);
        DeclareAttribute(u"CooldownTime", entry->RemainingTime());
        DeclareAttribute(u"CooldownPercentage", entry->Fraction());
    }
}

void AbilityInstance::ClearSource()
{
    // The tag, names and icon stay, so the slot can still be drawn and AddAbility finds this
    // instance again by its tag.
    sourceItem.SetValue(0xFFFFFFFFu);
    status.SetValue(0u);
    pendingActivation.SetValue(0);
}

void DeleteAbilityInstanceAtEndOfFrame(AbilityInstance* instance)
{
    if (!instance)
        return;
    YDWinApp* app = YDWinApp::Get();
    auto* entry = app ? new (std::nothrow) Destroyer::DestroyerHelper<AbilityInstance>(instance) : nullptr;
    // Reached without an application and also when the helper cannot be allocated; deleting now
    // avoids a leak.
    if (!entry)
    {
        delete instance;
        return;
    }
    app->AddEndOfFrameDeletion(entry);
}

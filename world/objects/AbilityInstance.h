#pragma once
// AbilityInstance: one creature's copy of an ability, as the quickbar and the ability screens show
// it: the ability's record, the item it comes from, the result of the last quick-slot check and,
// while one is bound, the cooldown.
//
// An instance taken out of its holder during a frame may still be read by other code of the same
// frame, so it is deleted at the end of the frame through the application's deletion list.
//
// Update thread only.

#include "base/app/Destroyer.h"
#include "messages/smartdata/AttributeTypes.h"

#include <cstdint>

#include "world/objects/Ability.h"
class AbilityCooldown;

class AbilityInstance final : public SmartData::SmartObject
{
public:
    // "Error" and "Warning" without a cause.
    static constexpr uint32_t NoMessage = 0xFFFFFFFFu;
    // "Status" of a switch request that changed nothing.
    static constexpr uint32_t UnchangedStatus = 0x80000000u;

    AbilityInstance();
    ~AbilityInstance() override;

    // The ability id of the record, -1 without one.
    int32_t GetAbilityId() const;

    // Publishes the entry's attributes as "CooldownTime" and "CooldownPercentage" in place of the
    // previous entry's; null unbinds. The entry is not owned; it knows its instances and unbinds
    // them before it is deleted.
    void BindCooldown(AbilityCooldown* entry);
    AbilityCooldown* GetCooldown() const { return m_cooldown; }
    // For an item ability whose item is gone but which stays on a quick slot.
    void ClearSource();

    SmartData::ObjectPointerAttribute<Ability> abilityTemplate{nullptr};
    SmartData::UIntAttribute status{0u};
    SmartData::IntAttribute isError{0};
    SmartData::UIntAttribute error{NoMessage};
    SmartData::IntAttribute isWarning{0};
    SmartData::UIntAttribute warning{NoMessage};
    SmartData::ObjectIdAttribute sourceItem{0xFFFFFFFFu};
    SmartData::StringAttribute sourceItemTag;
    SmartData::StringAttribute sourceItemName;
    SmartData::StringAttribute refTemplate;
    SmartData::StringAttribute itemIcon;
    SmartData::IntAttribute pendingActivation{0};

private:
    AbilityCooldown* m_cooldown = nullptr;
};

// Wraps the instance in a deletion entry at the back of the application's list; without an
// application (no frame to wait for) it is deleted at once.
void DeleteAbilityInstanceAtEndOfFrame(AbilityInstance* instance);

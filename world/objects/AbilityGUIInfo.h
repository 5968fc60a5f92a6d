#pragma once
// AbilityGUIInfo: one ability's place in the ability screens' grid, with the state it is drawn in
// (1 known, 2 can be learnt, 3 neither). The ability set makes them when it rebuilds its chains.
//
// Update thread only.

#include "messages/smartdata/AttributeTypes.h"
#include "world/objects/Ability.h"
#include "world/objects/AbilityInstance.h"

class AbilityGUIInfo final : public SmartData::SmartObject
{
public:
    AbilityGUIInfo();
    ~AbilityGUIInfo() override;

    SmartData::ObjectPointerAttribute<Ability> abilityTemplate{nullptr};
    SmartData::IntAttribute row{0};
    SmartData::IntAttribute column{0};
    SmartData::IntAttribute displayState{0};
    SmartData::ObjectPointerAttribute<AbilityInstance> abilityInstance{nullptr};
};

#pragma once
// Ability: the shared description of one ability, built once per ability id from the rules and
// kept by the process-wide ability-record cache (AbilitySet.h). Instances and grid entries point at
// it; the interface steps through them into its members.
//
// Update thread only.

#include "messages/smartdata/AttributeTypes.h"

#include <cstdint>

class Ability final : public SmartData::SmartObject
{
public:
    Ability();
    ~Ability() override;

    SmartData::UIntAttribute id{0u};
    SmartData::UIntAttribute abilityType{0u};
    SmartData::UIntAttribute useType{0u};
    SmartData::UIntAttribute showInChargen{0u};
    SmartData::BoolAttribute requiresCombatTraining{false};
    SmartData::StringAttribute name;
    SmartData::StringAttribute icon;
    SmartData::UIntAttribute conditions{0u};
    SmartData::UIntAttribute conditionMode{0u};
    SmartData::FloatAttribute cooldown{0.0f};
    SmartData::FloatAttribute cost{0.0f};
    SmartData::FloatAttribute costUpkeep{0.0f};
    SmartData::FloatAttribute costPerHit{0.0f};
    SmartData::ObjectPointerAttribute<Ability> prereqAbility{nullptr};
    SmartData::IntAttribute prereqAbilityId{-1};
    SmartData::IntAttribute prereqLevel{0};
    SmartData::IntAttribute prereqAttributeId{-1};
    SmartData::IntAttribute prereqAttributeValue{-1};
    SmartData::IntAttribute speed{0};
    SmartData::IntAttribute guiType{-1};
    SmartData::IntAttribute nameStrRef{-1};
    SmartData::IntAttribute descStrRef{-1};
    SmartData::IntAttribute tooltipStrRef{-1};
    SmartData::IntAttribute rank{0};
};

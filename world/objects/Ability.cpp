/*
 * Makes the ability's attribute members known to the SmartObject base by passing each to
 * DeclareAttribute with its name. The defaults come from the member initializers in the header,
 * which run before the constructor body, so each attribute already holds its value when declared.
 */
#include "world/objects/Ability.h"

Ability::Ability()
{
    DeclareAttribute(u"ID", id);
    DeclareAttribute(u"AbilityType", abilityType);
    DeclareAttribute(u"UseType", useType);
    DeclareAttribute(u"ShowInChargen", showInChargen);
    DeclareAttribute(u"RequiresCombatTraining", requiresCombatTraining);
    DeclareAttribute(u"Name", name);
    DeclareAttribute(u"Icon", icon);
    DeclareAttribute(u"Conditions", conditions);
    DeclareAttribute(u"ConditionMode", conditionMode);
    DeclareAttribute(u"Cooldown", cooldown);
    DeclareAttribute(u"Cost", cost);
    DeclareAttribute(u"CostUpkeep", costUpkeep);
    DeclareAttribute(u"CostPerHit", costPerHit);
    // The prerequisite is declared both as a pointer and as an id, two separate attributes that
    // start as null and -1.
    DeclareAttribute(u"PrereqAbility", prereqAbility);
    DeclareAttribute(u"PrereqAbilityID", prereqAbilityId);
    DeclareAttribute(u"PrereqLevel", prereqLevel);
    DeclareAttribute(u"PrereqAttributeID", prereqAttributeId);
    DeclareAttribute(u"PrereqAttributeValue", prereqAttributeValue);
    DeclareAttribute(u"Speed", speed);
    DeclareAttribute(u"GUIType", guiType);
    DeclareAttribute(u"NameStrRef", nameStrRef);
    DeclareAttribute(u"DescStrRef", descStrRef);
    DeclareAttribute(u"TooltipStrRef", tooltipStrRef);
    DeclareAttribute(u"Rank", rank);
}

Ability::~Ability() = default;

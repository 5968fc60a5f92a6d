/*
 * Publishes the five attributes of one grid cell by name; the members declared in the class hold
 * the values.
 */
#include "world/objects/AbilityGUIInfo.h"

#include "world/objects/Ability.h"
#include "world/objects/AbilityInstance.h"

AbilityGUIInfo::AbilityGUIInfo()
{
    DeclareAttribute(u"AbilityTemplate", abilityTemplate);
    DeclareAttribute(u"Row", row);
    DeclareAttribute(u"Column", column);
    DeclareAttribute(u"DisplayState", displayState);
    DeclareAttribute(u"AbilityInstance", abilityInstance);
}

AbilityGUIInfo::~AbilityGUIInfo() = default;

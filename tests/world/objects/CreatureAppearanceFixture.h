/*
 * Builds a creature with its fakes already in place for tests that inherit CreatureLook.
 * LookServices installs itself when constructed and puts the earlier services back when destroyed.
 * The members of CreatureLook are built from top to bottom, so the rules and services stand before
 * the creature, and the references to its model and appearance are bound last.
 */
#pragma once
// A creature with a recording model, rules tables and appearance services that answer from sets.

#include "ItemRulesFake.h"
#include "ObjectTransformFakes.h"

#include "world/objects/CCCreature.h"
#include "world/objects/creature/Appearance.h"
#include "world/objects/creature/AppearanceServices.h"

#include <set>
#include <string>

namespace ObjectFakes
{
struct LookServices final : AppearanceServices
{
    LookServices() { previous = Install(this); }
    ~LookServices() override { Install(previous); }

    bool ResourceExists(const YDBase::YDString& name) override { return resources.count(Narrow(name)) != 0; }
    YDBase::YDString GetItemModelName(int32_t baseItem, int32_t) override
    {
        // Base item 7 in the weapon tests thus gives sword, while 0 gives an empty name.
        return baseItem > 0 ? YDBase::YDString(u"sword") : YDBase::YDString();
    }
    bool IsGoreShown() override { return gore; }

    std::set<std::string> resources;
    bool gore = true;
    AppearanceServices* previous = nullptr;
};

struct CreatureLook
{
    World world;
    TableRules rules;
    LookServices services;
    CCCreature creature{InvalidObjectId};
    Model& model = GiveModel(creature);
    CAppearance& appearance = *creature.GetAppearance();

    void NamePart(int32_t part, const char16_t* name) { appearance.GetPart(part)->name = YDBase::YDString(name); }
};
}

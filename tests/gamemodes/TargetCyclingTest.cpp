// Target cycling through the cycling messages of the explore family, with the active camera a
// pinhole at the rig's pose over an 800 x 600 window: the objects of the player's area that the
// filters accept, left to right, without wrapping; what never enters the list; the radius changed
// through its token path; and equal screen columns in object id order.

#include "tests/gamemodes/InWorldModesFixture.h"

#include "gamemodes/GameModeExplore.h"
#include "gamemodes/camera/GameCamera.h"
#include "gamemodes/targeting/TargetIterator.h"
#include "messages/MessageCatalogue.h"
#include "messages/core/Message.h"
#include "messages/core/MessageManager.h"
#include "messages/smartdata/AttributeTypes.h"
#include "messages/smartdata/MemberNames.h"
#include "messages/smartdata/TokenManager.h"
#include "world/items/CCItem.h"
#include "world/objects/creature/CreatureComponents.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace InWorldModesTest
{
using Math::Vector3f;

class TargetCycling : public InWorldModes
{
protected:
    void SetUp() override
    {
        InWorldModes::SetUp();
        // The explore mode's first entry registers its handlers. The fixed mode then leaves the rig
        // where the test puts it (the switch cleared its behaviours); the pose is copied at the
        // frame's end.
        Enter(GameModeNumber::Explore);
        Enter(GameModeNumber::Fixed);
        Rig().position = {0.0f, 0.0f, 1.0f};
        Rig().orientation = Math::Quaternion();
        Rig().fov = 60.0f;
        Modes().Update(0.0f);
        Take();
    }

    GameModeExplore& explore() { return ModeOf<GameModeExplore>(GameModeNumber::Explore); }
    ObjectId Current() const { return GameModeExplore::GetFamilyState().currentTargetId; }
    // A cycling message made from its text, as a key binding makes it, sent to the explore mode.
    ObjectId Cycle(const char16_t* text)
    {
        std::unique_ptr<Messages::Message> message(
            MessageCatalogue::GetInputCatalogue().MessageFromText(YDBase::YDString(text)));
        EXPECT_TRUE(message) << Narrow(YDBase::YDString(text));
        EXPECT_TRUE(message && Messages::Send(*message, &explore()));
        return Current();
    }
    std::vector<ObjectId> Listed(TargetFilter filter)
    {
        AreaObjectsIterator cycle(InvalidObjectId, filter, explore());
        std::vector<ObjectId> ids;
        cycle.Gather(ids);
        return ids;
    }
    CCItem& MakeItem(const Vector3f& at)
    {
        items.push_back(std::make_unique<CCItem>(InvalidObjectId));
        CCItem& item = *items.back();
        item.SetPosition(at, true);
        item.SetAnimatedModel(std::make_unique<Model>());
        area->AddObject(item.GetId(), false);
        return item;
    }
    void TearDown() override
    {
        items.clear();
        InWorldModes::TearDown();
    }
    std::vector<std::unique_ptr<CCItem>> items;
};

TEST_F(TargetCycling, StepsLeftToRightWithoutWrappingAndStartsAtTheLeftmost)
{
    // Ten units ahead of the camera; the hero stands under it, out of view.
    const ObjectId right = Make({3.0f, 10.0f, 1.0f}).GetId();
    const ObjectId left = Make({-3.0f, 10.0f, 1.0f}).GetId();
    const ObjectId middle = Make({0.0f, 10.0f, 1.0f}).GetId();

    const struct
    {
        const char16_t* message;
        ObjectId expected;
    } steps[] = {
        {u"SelectNextCreatureTarget", left},       {u"SelectNextCreatureTarget", middle},
        {u"SelectNextCreatureTarget", right},      {u"SelectNextCreatureTarget", right},
        {u"SelectPreviousCreatureTarget", middle}, {u"SelectPreviousCreatureTarget", left},
        {u"SelectPreviousCreatureTarget", left},
    };
    for (const auto& s : steps)
        EXPECT_EQ(Cycle(s.message), s.expected) << Narrow(YDBase::YDString(s.message));
    EXPECT_EQ(GameModeExplore::GetClassAttributes().pendingTargetId.Value(), static_cast<uint32_t>(left))
        << "the result becomes the pending target";

    // A target that leaves the view starts both directions again at the leftmost.
    Cycle(u"SelectNextCreatureTarget");
    ASSERT_EQ(Current(), middle);
    ModelOf(*CCCreature::Find(middle)).hidden = true;
    EXPECT_EQ(Cycle(u"SelectPreviousCreatureTarget"), left);
    GameModeExplore::GetFamilyState().currentTargetId = middle;
    EXPECT_EQ(Cycle(u"SelectNextCreatureTarget"), left);
}

TEST_F(TargetCycling, ALoneCandidateIsChosenBothWaysAndNoneClearsTheTarget)
{
    const ObjectId only = Make({1.0f, 8.0f, 1.0f}).GetId();
    EXPECT_EQ(Cycle(u"SelectPreviousCreatureTarget"), only);
    EXPECT_EQ(Cycle(u"SelectNextCreatureTarget"), only);
    EXPECT_EQ(Cycle(u"SelectPreviousCreatureTarget"), only);

    CCCreature::Find(only)->SetActive(false);
    EXPECT_EQ(Cycle(u"SelectNextCreatureTarget"), InvalidObjectId);
}

TEST_F(TargetCycling, OnlyActiveShownObjectsInRangeAndInTheWindowAreListed)
{
    const ObjectId seen = Make({0.0f, 10.0f, 1.0f}).GetId();
    const struct
    {
        const char* what;
        Vector3f at;
        void (*spoil)(CCCreature&);
    } excluded[] = {
        {"inactive", {1.0f, 10.0f, 1.0f}, [](CCCreature& c) { c.SetActive(false); }},
        {"model not loaded", {2.0f, 10.0f, 1.0f}, [](CCCreature& c) { ModelOf(c).loaded = false; }},
        {"model hidden", {-1.0f, 10.0f, 1.0f}, [](CCCreature& c) { ModelOf(c).hidden = true; }},
        {"beyond the radius", {0.0f, 40.5f, 1.0f}, nullptr},
        {"left of the window", {-8.5f, 10.0f, 1.0f}, nullptr},
        {"above the window", {0.0f, 10.0f, 7.0f}, nullptr},
        {"behind the camera", {0.0f, -10.0f, 1.0f}, nullptr},
    };
    for (const auto& e : excluded)
    {
        CCCreature& creature = Make(e.at);
        if (e.spoil)
            e.spoil(creature);
    }
    EXPECT_EQ(Listed(&CreatureTargetFilter), std::vector<ObjectId>{seen});

    // The radius is the shared attribute: raised through the token path, the next step reaches
    // farther. The path names the combat mode's object, built last, which shares it.
    SmartData::IAttribute* radius =
        SmartData::TokenManager::GetInstance().Resolve(YDBase::YDString(u"GameModeExplore.TargetRadius"));
    ASSERT_NE(radius, nullptr);
    SmartData::FloatAttribute wider{41.0f};
    radius->CopyFrom(wider);
    EXPECT_EQ(Listed(&CreatureTargetFilter).size(), 2u);
}

TEST_F(TargetCycling, TheFiltersTellCreaturesFromObjectsThatAClickActsOn)
{
    // The player fights, so a party member cannot be addressed (kind -1); an item is picked up
    // (kind 7); a creature with nothing to say offers nothing.
    hero->GetCombatState()->state = 1;
    CCCreature& member = Make({-2.0f, 10.0f, 1.0f});
    party->AddActiveMember(member.GetId());
    const ObjectId item = MakeItem({2.0f, 10.0f, 1.0f}).GetId();
    const ObjectId bystander = Make({0.0f, 10.0f, 1.0f}).GetId();
    ASSERT_EQ(explore().GetPrimaryActionKind(&member), GameModeExplore::ActionNotNow);

    EXPECT_EQ(Listed(&ActionTargetFilter), (std::vector<ObjectId>{member.GetId(), item}));
    EXPECT_EQ(Listed(&UsableObjectFilter), std::vector<ObjectId>{item});
    EXPECT_EQ(Listed(&CreatureTargetFilter), (std::vector<ObjectId>{member.GetId(), bystander}));
    EXPECT_EQ(Cycle(u"SelectNextHostileTarget"), member.GetId());
    EXPECT_EQ(Cycle(u"SelectNextUsableObject"), item);
}

TEST_F(TargetCycling, ObjectsInOneScreenColumnAreSteppedInIdOrder)
{
    // One above the other: the same column, whatever their depth.
    const ObjectId first = Make({0.0f, 10.0f, 2.0f}).GetId();
    const ObjectId second = Make({0.0f, 12.0f, 0.0f}).GetId();
    ASSERT_LT(first, second);
    ASSERT_EQ(GetScreenX(*CCCreature::Find(first)), GetScreenX(*CCCreature::Find(second)));
    EXPECT_TRUE(CompareScreenX(*CCCreature::Find(first), *CCCreature::Find(second)));
    EXPECT_FALSE(CompareScreenX(*CCCreature::Find(second), *CCCreature::Find(first)));
    EXPECT_EQ(Cycle(u"SelectNextCreatureTarget"), first);
    EXPECT_EQ(Cycle(u"SelectNextCreatureTarget"), second);
    EXPECT_EQ(Cycle(u"SelectPreviousCreatureTarget"), first);
}
}

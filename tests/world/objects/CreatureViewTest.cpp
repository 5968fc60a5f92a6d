// The creature's views for the interface: class ranks, the effect list, the level-up flag, the
// portrait values from a save header, folded ability headers and the arrays' member access.

#include "ObjectTransformFakes.h"
#include "tests/support/CreaturePropertyFake.h"

#include "messages/core/Observer.h"
#include "messages/smartdata/MemberNames.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "world/actions/CGameEffect.h"
#include "world/objects/CCCreature.h"
#include "world/objects/PortraitRenderer.h"
#include "world/objects/creature/CreatureServices.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace CreatureViewTestLocal
{
namespace
{
// Counts messages and ignores what they say, so a test learns how often an observable spoke but
// not what changed.
struct Counter final : Messages::Observer
{
    void OnNotify(const Messages::Message&) override { ++count; }
    int count = 0;
};

// Installs itself as the creature services on construction and puts the previous ones back on
// destruction, so nested installs have to end in reverse order.
struct Services final : CreatureServices
{
    Services() { previous = Install(this); }
    ~Services() override { Install(previous); }
    bool HasPlayerParty() override { return true; }
    bool IsInPlayerParty(ObjectId) override { return inParty; }
    // Keeps each call in order with its flag, so a test can check both how many reports were made
    // and what they said.
    void SetPartyCanLevelUp(ObjectId creature, bool flag) override { told.emplace_back(creature, flag); }
    const GFF4Struct* GetCurrentSaveHeader() override { return header; }
    // The elapsed time is simply the effect's own time value. No clock runs, and a test moves time
    // forward with SetTime.
    int32_t GetEffectElapsed(const CGameEffect& effect) override { return effect.GetTime(); }
    // Any nonzero flags value counts as hostile here; AddEffect writes 1 or 0 to choose.
    bool IsEffectConsideredHostile(const CGameEffect& effect) override { return effect.GetFlags() != 0; }

    bool inParty = true;
    std::vector<std::pair<ObjectId, bool>> told;
    const GFF4Struct* header = nullptr;
    CreatureServices* previous = nullptr;
};

// Member order matters: the world and the services exist before the creature is built, and the
// creature is destroyed first, while both are still in place.
struct CreatureView : testing::Test
{
    ObjectFakes::World world;
    Services services;
    CCCreature creature{InvalidObjectId};

    // Appends one effect and hands its ownership to the creature's list. The views are not rebuilt
    // here, so a test calls RebuildEffectList or UpdateEffectList itself.
    void AddEffect(int32_t ability, int32_t duration, int32_t elapsed, int32_t type = 1, bool hostile = false)
    {
        auto effect = std::make_unique<CGameEffect>(type);
        effect->SetAbilityId(ability);
        effect->SetDuration(duration);
        effect->SetTime(elapsed);
        effect->SetFlags(hostile ? 1 : 0);
        creature.GetEffectList()->Add(std::move(effect));
    }
};

TEST_F(CreatureView, ClassRanksAreSetChangedAndRemovedWithOneNotificationEach)
{
    Counter counter;
    // Watches the array member as a whole, so adding, changing and removing a rank all land in one
    // count.
    counter.Watch(creature.GetAttributeTable()->GetMember(SmartData::MemberIdOf(u"ClassRanks"))->GetObservable());

    // Class 4 and class 7 each gain an entry; the third call overwrites the rank of class 4 from 2
    // to 5 in place, which is why the size stays 2.
    creature.SetClassRank(4, 2);
    creature.SetClassRank(7, 1);
    creature.SetClassRank(4, 5);
    EXPECT_EQ(creature.GetClassRank(4), 5u);
    EXPECT_EQ(creature.GetClassRank(7), 1u);
    ASSERT_EQ(creature.GetClassRanks().Size(), 2);
    EXPECT_EQ(creature.GetClassRanks()[0]->GetClassId(), 4u) << "in order of first assignment";

    // Rank 0 removes the entry of class 4. Class 9 never had one, so the size drops from 2 to 1
    // and not further.
    creature.SetClassRank(4, 0);
    creature.SetClassRank(9, 0);
    EXPECT_EQ(creature.GetClassRank(4), 0u);
    ASSERT_EQ(creature.GetClassRanks().Size(), 1);
    // Three assignments and two calls with rank 0 make five notifications.
    EXPECT_EQ(counter.count, 5) << "a rank of 0 for a class without an entry still notifies";
}

TEST_F(CreatureView, EffectListHoldsOneViewPerAbilityFromItsFirstEffect)
{
    // Ability 10 appears twice with different timings. Its view has to use the first: 200 - 50 =
    // 150 remaining, and 150 / 200 = 0.75. The later effect of 1000 must not show.
    AddEffect(10, 200, 50, 1, true);
    AddEffect(20, 0, 30);
    AddEffect(10, 1000, 0);
    creature.RebuildEffectList();

    const auto& views = creature.GetEffectViews();
    ASSERT_EQ(views.Size(), 2);
    EXPECT_EQ(views[0]->GetAbilityId(), 10u);
    EXPECT_EQ(views[0]->RemainingTime().Value(), 150);
    EXPECT_FLOAT_EQ(views[0]->RemainingPercent().Value(), 0.75f);
    EXPECT_TRUE(views[0]->IsConsideredHostile().Value());
    // A duration of 0 gives 0 percent instead of a division by zero, while the remaining time is
    // not clamped: 0 - 30 = -30.
    EXPECT_EQ(views[1]->RemainingPercent().Value(), 0.0f) << "no duration";
    EXPECT_EQ(views[1]->RemainingTime().Value(), -30);
    EXPECT_EQ(CCCreature::FindEffectView(20, views), views[1]);
    EXPECT_EQ(CCCreature::FindEffectView(99, views), nullptr);

    // The refresh follows the timing of the first effect and adds no view for a new ability.
    creature.GetEffectList()->At(0)->SetTime(100);
    AddEffect(30, 10, 0);
    // Kept to prove that the refresh updates the existing view object instead of replacing it, so
    // a pointer held across UpdateEffectList still works.
    EffectGUIInfo* first = views[0];
    creature.UpdateEffectList();
    ASSERT_EQ(creature.GetEffectViews().Size(), 2);
    EXPECT_EQ(creature.GetEffectViews()[0], first);
    // The duration is still 200 and the elapsed time is now 100, which leaves 100.
    EXPECT_EQ(first->RemainingTime().Value(), 100);
}

TEST(CreatureEffectHostility, AnEffectIsHostileWhenItsCreatorsGroupIsHostileToTheParty)
{
    ObjectFakes::World world;
    // Answers the party queries and leaves IsEffectConsideredHostile to the base class, whose rule
    // is what this test checks.
    struct Factions final : CreatureServices
    {
        Factions() { previous = Install(this); }
        ~Factions() override { Install(previous); }
        bool IsInPlayerParty(ObjectId id) override { return id == member; }
        // Group 2 is the party's enemy.
        int32_t GetPartyRelation(int32_t group) override { return group == 2 ? 1 : 0; }
        ObjectId member = InvalidObjectId;
        CreatureServices* previous = nullptr;
    } factions;
    // InvalidObjectId is passed for all three creatures, yet the cases below tell them apart by
    // GetId, so the expected results rest on each creature having an id of its own.
    CCCreature enemy{InvalidObjectId};
    enemy.SetGroupId(2);
    CCCreature neutral{InvalidObjectId};
    neutral.SetGroupId(3);
    CCCreature member{InvalidObjectId};
    // The member shares group 2 with the enemy, so the test fails if the group relation is asked
    // without looking at party membership first.
    member.SetGroupId(2);
    factions.member = member.GetId();
    struct Case
    {
        const char* what;
        ObjectId creator;
        bool hostile;
    };
    // The last two cases cover a creator that cannot be looked up, once because the id is invalid
    // and once because the world holds no such object. Both have to come out as not hostile.
    const Case cases[] = {
        {"an enemy's", enemy.GetId(), true},
        {"a neutral's", neutral.GetId(), false},
        {"a party member's, whatever its group", member.GetId(), false},
        {"one without a creator", InvalidObjectId, false},
        {"one whose creator is gone", ObjectId(0x7FFF0001), false},
    };
    for (const Case& c : cases)
    {
        CGameEffect effect(1);
        effect.SetCreatorId(c.creator);
        // The qualified name picks the base version of this method directly; the virtual queries
        // it makes still reach the overrides in Factions.
        EXPECT_EQ(factions.CreatureServices::IsEffectConsideredHostile(effect), c.hostile) << c.what;
    }
}

TEST_F(CreatureView, SummonerIsTheCreatorOfTheOnlySummonEffect)
{
    EXPECT_EQ(creature.GetSummonerId(), InvalidObjectId) << "not summoned";
    creature.SetSummoned(true);
    // Adds one more summon effect at each call, with the same summoner, so the second call changes
    // nothing but the number of effects.
    auto summon = [&] {
        auto effect = std::make_unique<CGameEffect>(CCCreature::SummonEffectType);
        // The summoner is read from object slot 0 of the effect; the effect's creator id is not
        // set here.
        effect->SetObjectId(0, 77);
        creature.GetEffectList()->Add(std::move(effect));
    };
    summon();
    EXPECT_EQ(creature.GetSummonerId(), 77u);
    // Both effects name 77, yet the answer becomes invalid: what counts is that there is exactly
    // one summon effect, not that they agree.
    summon();
    EXPECT_EQ(creature.GetSummonerId(), InvalidObjectId) << "two summon effects";
}

TEST_F(CreatureView, CanLevelUpFollowsThePointsAndTellsTheParty)
{
    std::vector<CreatureProperty*>& own = creature.GetStats()->GetProperties().GetOwnProperties();
    // Fills indices 0 to 36 with null, so a property that is not placed is found as a null pointer
    // and not past the end.
    own.resize(37, nullptr);
    // 34 is missing and counts 0.
    QmTest::CreaturePropertyFake& points = QmTest::PlaceProperty(own, 35, 1, 2.0f, 2.0f);

    creature.UpdateCanLevelUp();
    EXPECT_TRUE(creature.CanLevelUp());
    EXPECT_TRUE(creature.HasPointsToSpend());
    // The points have not changed since the first update, so the flag stays true and no second
    // report may be sent.
    creature.UpdateCanLevelUp();
    ASSERT_EQ(services.told.size(), 1u) << "an unchanged flag tells nobody";
    EXPECT_EQ(services.told[0], std::make_pair(creature.GetId(), true));

    // The property is changed through the reference kept above; the creature notices at the next
    // UpdateCanLevelUp.
    points.base = points.current = 0.0f;
    services.inParty = false;
    creature.UpdateCanLevelUp();
    EXPECT_FALSE(creature.CanLevelUp());
    EXPECT_FALSE(creature.HasPointsToSpend());
    // The fall back to false is reported too, although IsInPlayerParty now answers no: the log
    // grows from one entry to two.
    ASSERT_EQ(services.told.size(), 2u);
    EXPECT_FALSE(services.told[1].second);
}

TEST_F(CreatureView, PortraitValuesComeFromTheFieldsTheSaveHeaderHolds)
{
    PortraitProperties& portrait = *creature.GetPortraitProperties();
    // Pins the default first, because the same 0.6 is expected again at the end for the field the
    // header lacks.
    EXPECT_EQ(portrait.GetFramingValue(2), 0.6f);

    GFF4Document document;
    // The definition has to be complete before it becomes the root and the schema is applied; the
    // struct fetched afterwards can then take values for these fields.
    GFF4StructDefinition header(YDBase::FourCC("SGHD"));
    for (uint32_t field : {16332u, 16333u, 16334u, 16335u, 16337u, 16338u})  // no 16336
        header.AddField(field, GFF4::Float);
    ASSERT_EQ(document.SetRootStructDefinition(header), 0);
    ASSERT_TRUE(document.ApplySchema());
    GFF4Struct root = document.GetRootStruct();
    // Numbers the fields in list order, so each result below names its source: 16332 to 16335 hold
    // 1 to 4, 16337 holds 5 and 16338 holds 6.
    float value = 1.0f;
    for (uint32_t field : {16332u, 16333u, 16334u, 16335u, 16337u, 16338u})
        root.SetFloatField(field, value++);
    services.header = &root;

    creature.LoadPortraitProperties();
    EXPECT_EQ(portrait.GetFramingValue(0), 0.0f) << "only player characters take the header's values";

    // LoadPortraitProperties is not called again; with character type 1 the header's values arrive
    // through the calls made from here on.
    creature.SetCharType(1);
    EXPECT_TRUE(creature.GetPortraitRenderer()) << "no renderer is installed: nothing to refresh";
    EXPECT_EQ(creature.GetPortraitRendererObject(), nullptr);
    EXPECT_EQ(portrait.GetFramingValue(0), 1.0f);
    EXPECT_EQ(portrait.GetFramingValue(1), 2.0f);
    EXPECT_EQ(portrait.GetFramingValue(2), 0.6f) << "field 16336 is missing";
    EXPECT_EQ(portrait.GetFramingValue(3), 5.0f);
    EXPECT_EQ(portrait.GetFramingValue(4), 6.0f);
    // Tint and pose come from 16334 and 16335, between the framing fields, so the framing values
    // skip from 2 to 5.
    EXPECT_EQ(portrait.GetTint(), 3.0f);
    EXPECT_EQ(portrait.GetPoseValue(), 4.0f);
}

TEST_F(CreatureView, PortraitRendererIsMadeOnceAndRefreshedOnEveryRequest)
{
    // One sum checks both the number of calls and their arguments: a call with all three flags set
    // adds 1 and any other adds 100, so a total of 2 means two correct calls.
    struct Renderer final : IPortraitRenderer
    {
        bool Refresh(bool a, bool b, bool c) override
        {
            refreshes += (a && b && c) ? 1 : 100;
            return true;
        }
        int refreshes = 0;
    };
    // A static local can be used by the lambda without a capture. It outlives one run of the test,
    // hence the reset to 0 before use.
    static int made = 0;
    made = 0;
    const PortraitRendererFactory previous = InstallPortraitRendererFactory([](CCCreature&) {
        ++made;
        return std::unique_ptr<IPortraitRenderer>(new Renderer());
    });
    creature.GetPortraitRenderer();
    creature.GetPortraitRenderer();
    // Puts the factory back before the checks, so a failing one cannot leave it installed. The
    // renderer already made stays with the creature.
    InstallPortraitRendererFactory(previous);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(static_cast<Renderer*>(creature.GetPortraitRendererObject())->refreshes, 2);
}

TEST_F(CreatureView, UnfoldingAHeaderRemovesEveryCopyOfItsIdFromItsKindsList)
{
    // Builds the complete array and assigns it in one step, replacing whatever the list held.
    auto fill = [](SmartData::ShortArrayAttribute& list, std::vector<int16_t> ids) {
        YDBase::YDDynArray<SmartData::ShortAttribute> values;
        for (int16_t id : ids)
            values.Add(SmartData::ShortAttribute(id));
        list.SetValue(values);
    };
    auto ids = [](SmartData::ShortArrayAttribute& list) {
        std::vector<int16_t> out;
        for (const auto& element : list.Value())
            out.push_back(element.Value());
        return out;
    };
    // Id 5 stands twice in the skill list and once in the talent list, so the test sees both that
    // every copy goes and that the other kind's list is left alone.
    fill(creature.GetMinimizedSkillHeaders(), {5, 8, 5, 9});
    fill(creature.GetMinimizedTalentHeaders(), {5});

    // The second argument selects the list. Kind 3 reaches the skills: both copies of 5 go, and 8
    // and 9 keep their order.
    EXPECT_TRUE(creature.HandleMessage(ShowAbilityHeaderMessage(5, 3)));
    EXPECT_EQ(ids(creature.GetMinimizedSkillHeaders()), (std::vector<int16_t>{8, 9}));
    EXPECT_EQ(ids(creature.GetMinimizedTalentHeaders()), (std::vector<int16_t>{5}));

    // An id that is not in the list changes nothing, but the message still counts as handled.
    EXPECT_TRUE(creature.HandleMessage(ShowAbilityHeaderMessage(4, 1)));
    EXPECT_EQ(ids(creature.GetMinimizedTalentHeaders()), (std::vector<int16_t>{5})) << "absent id";
    EXPECT_TRUE(creature.HandleMessage(ShowAbilityHeaderMessage(5, 0)));
    EXPECT_TRUE(ids(creature.GetMinimizedTalentHeaders()).empty());
}

TEST(CreatureViewArrays, MemberNamesAndTestsOfAnArrayOfViews)
{
    ObjectFakes::World world;
    // The count is static and read when a creature is built, so it is set just before the
    // constructor and returned to 0 right after, to keep later creatures without views.
    CCCreature::SetPropertyViewCount(12);
    CCCreature creature(InvalidObjectId);
    CCCreature::SetPropertyViewCount(0);
    SmartData::IAttribute& views = *creature.GetAttributeTable()->GetMember(SmartData::MemberIdOf(u"Attributes"));

    // Two names held at once stay apart.
    const YDBase::YDString eleven = views.GetMemberName(11);
    // Index 12 is past the end, as valid indices run from 0 to 11, yet it gets a name: naming does
    // not check the range, HasMember does.
    const YDBase::YDString twelve = views.GetMemberName(12);
    EXPECT_EQ(eleven, YDBase::YDString(u"11"));
    EXPECT_EQ(twelve, YDBase::YDString(u"12"));
    EXPECT_TRUE(views.HasMember(11));
    EXPECT_FALSE(views.HasMember(12)) << "past the end";

    // A path reaches one value of one view.
    creature.GetAttributeViews()[3]->Total().SetValue(7.5f);
    SmartData::IAttribute* view = views.GetMember(3);
    ASSERT_NE(view, nullptr);
    // Reads through the generic attribute interface what was written through the typed view, so
    // both have to reach the same value.
    EXPECT_EQ(view->GetMember(SmartData::MemberIdOf(u"Total"))->AsFloat(), 7.5f);
}
}
}

// The creature's own game events, its stealth switch, AI level, leash, idle and retaliation timers,
// countdown and pool entry, over frames of the world clock.
#include "CreatureEventFixture.h"

#include "base/math/CrtRandom.h"
#include "script/data/ScriptVarTable.h"

#include <gtest/gtest.h>

#include <limits>
#include <tuple>

namespace CreatureEventTestLocal
{
namespace
{
using namespace CreatureWorld;

// The area is built after the Fixture base and destroyed before it. Creatures that a test keeps in
// local variables go earlier still, at the end of the test body, so they do not outlive the area
// they stand in.
struct CreatureEvents : testing::Test, Fixture
{
    Area area;
};

TEST_F(CreatureEvents, MessageEventShowsTheCreaturesMessageAndNothingElse)
{
    auto creature = MakeCreature(&area);
    creature->SetMessageStringId(4711);
    creature->HandleAIEvent(CCCreature::MessageEvent, InvalidObjectId, nullptr, 0, 0);
    ASSERT_EQ(creatures.messages.size(), 1u);
    EXPECT_EQ(creatures.messages[0], std::make_pair(63227u, 4711u));
}

TEST_F(CreatureEvents, DestroyEventSparesThePlayersCharacterOnly)
{
    // release() hands the creature over as a raw pointer, because event 11 may delete it and a
    // unique_ptr would then free it a second time. The character with type 1 survives the event,
    // so the test deletes it itself further down.
    auto* hero = MakeCreature(&area).release();
    hero->SetCharType(1);
    // The id is copied before the event: afterwards only the registry may be asked, since the
    // pointer can be dangling. Lookup answers 0 for a registered id and something else for one
    // that is gone.
    const ObjectId heroId = hero->GetId();
    hero->HandleAIEvent(11, InvalidObjectId, nullptr, 0, 0);
    CGameObject* found = nullptr;
    EXPECT_EQ(ObjectRegistry::Lookup(heroId, found), 0);
    delete hero;

    auto* other = MakeCreature(&area).release();
    const ObjectId otherId = other->GetId();
    other->HandleAIEvent(11, InvalidObjectId, nullptr, 0, 0);
    EXPECT_NE(ObjectRegistry::Lookup(otherId, found), 0);
}

TEST_F(CreatureEvents, AddCreatureEventPlacesTheNamedCreatureInThisOnesArea)
{
    auto creature = MakeCreature(&area);
    auto other = MakeCreature(nullptr);
    // The event handler takes over this block and releases it, so the test must not delete it.
    // Floats 0 to 2 hold the position and object id 0 the creature to place.
    auto* data = new CDataArrays();
    data->SetFloat(0, 3.0f);
    data->SetFloat(1, 4.0f);
    data->SetFloat(2, 0.5f);
    data->SetObjectId(0, other->GetId());
    creature->HandleAIEvent(CCCreature::AddCreatureEvent, InvalidObjectId, data, 0, 0);
    EXPECT_EQ(other->GetAreaId(), area.GetId());
    EXPECT_EQ(other->GetPositionValue(), Math::Vector3f(3.0f, 4.0f, 0.5f));

    // Without an area, or for an id that names no creature, the data is only released.
    auto stray = MakeCreature(nullptr);
    auto* unused = new CDataArrays();
    unused->SetObjectId(0, creature->GetId());
    stray->HandleAIEvent(CCCreature::AddCreatureEvent, InvalidObjectId, unused, 0, 0);
    EXPECT_EQ(creature->GetAreaId(), area.GetId());
}

TEST_F(CreatureEvents, LeashSignalsEventNinetySevenOncePerExit)
{
    auto creature = MakeCreature(&area, {5.0f, 0.0f, 0.0f});
    creature->SetLeash({0.0f, 0.0f, 0.0f}, 5.0f);
    // One frame here is 500 ms. A look at the leash needs more than 2000 ms gathered by earlier
    // calls: five calls make 2500, so the sixth looks. Twelve calls therefore bring a second look,
    // which must not post again for a creature still outside.
    const auto frames = [&](int count) {
        for (int i = 0; i < count; ++i)
            creature->CheckLeash(500);
    };
    // Standing on the radius counts as inside.
    frames(12);
    EXPECT_FALSE(creature->IsOutsideLeash());
    EXPECT_TRUE(creatures.posted.empty());

    creature->SetPosition({5.01f, 0.0f, 0.0f}, true);
    frames(12);
    ASSERT_EQ(creatures.posted.size(), 1u);
    EXPECT_EQ(creatures.posted[0].eventId, 10);
    EXPECT_EQ(creatures.posted[0].scriptEventType, CCCreature::LeashEventType);
    EXPECT_EQ(creatures.posted[0].caller, creature->GetId());
    EXPECT_EQ(creatures.posted[0].target, creature->GetId());

    creature->SetPosition({1.0f, 0.0f, 0.0f}, true);
    // Six calls are enough for one look, which has to notice the return before the next exit can
    // be signalled again.
    frames(6);
    EXPECT_FALSE(creature->IsOutsideLeash());
    creature->SetPosition({0.0f, 9.0f, 0.0f}, true);
    frames(6);
    EXPECT_EQ(creatures.posted.size(), 2u);

    // A radius of 0 switches the leash off.
    creature->SetLeash({0.0f, 0.0f, 0.0f}, 0.0f);
    creature->SetPosition({1.0f, 0.0f, 0.0f}, true);
    frames(12);
    // The creature is back within 5 units of the centre, yet the answer stays as the last exit
    // left it: with the leash off no look updates it.
    EXPECT_TRUE(creature->IsOutsideLeash());
}

TEST_F(CreatureEvents, IdleTimerTakesItsBaseFromTheRowForTheCreaturesSide)
{
    // Each base is twice the one before, so the result shows which row was read. Game mode 3 takes
    // row 15 ahead of party and hostility, then party membership takes row 12, hostility row 13,
    // and the remaining case row 14.
    creatures.SetTimer(12, 1000.0f);
    creatures.SetTimer(13, 2000.0f);
    creatures.SetTimer(14, 4000.0f);
    creatures.SetTimer(15, 8000.0f);
    auto creature = MakeCreature(&area);
    struct Case
    {
        int32_t mode;
        bool inParty;
        bool hostile;
        int32_t base;
    };
    for (const Case& c : {Case{3, true, true, 8000}, Case{1, true, true, 1000}, Case{1, false, true, 2000},
                          Case{1, false, false, 4000}})
    {
        game.mode = c.mode;
        creatures.party.clear();
        if (c.inParty)
            creatures.party.insert(creature->GetId());
        creatures.hostile = c.hostile;
        creature->UpdateHostility();
        // The shared generator and the local state start from the same seed, so one Step predicts
        // the draw inside ResetIdleTimer. For base 1000 the result is 1000 plus a remainder below
        // 500 plus 250, hence 1250 to 1749. Another draw in between would break the match.
        YDBase::CrtRandom::Seed(77);
        uint32_t state = 77;
        const int32_t expected = c.base + YDBase::CrtRandom::Step(state) % (c.base / 2) + 250;
        creature->ResetIdleTimer(250);
        EXPECT_EQ(creature->GetIdleTimer(), expected) << c.base;
    }

    // A base of 1 ms leaves no random range; a missing base leaves the extra time alone.
    creatures.SetTimer(14, 1.0f);
    game.mode = 1;
    creatures.party.clear();
    creatures.hostile = false;
    creature->UpdateHostility();
    // 1 / 2 is 0 in integers and a remainder by 0 is undefined, so the draw has to be left out: 1
    // + 40 gives 41.
    creature->ResetIdleTimer(40);
    EXPECT_EQ(creature->GetIdleTimer(), 41);
    creatures.rules.floats.clear();
    creature->ResetIdleTimer(40);
    EXPECT_EQ(creature->GetIdleTimer(), 40);
}

TEST_F(CreatureEvents, RetaliationTimerStartsOnlyAcrossThePartyLine)
{
    // The fraction is cut off, not rounded: 3000.9 gives a timer of 3000.
    creatures.SetTimer(11, 3000.9f);
    auto member = MakeCreature(&area);
    member->SetInParty(true);
    // The frame step takes IsInParty from the party's list.
    creatures.party.insert(member->GetId());
    auto stranger = MakeCreature(&area);
    auto friendOfParty = MakeCreature(&area);
    creatures.party.insert(friendOfParty->GetId());

    member->ResetRetaliationTimer(friendOfParty->GetId(), false);
    EXPECT_EQ(member->GetRetaliationTimer(), 0);
    member->ResetRetaliationTimer(stranger->GetId(), false);
    EXPECT_EQ(member->GetRetaliationTimer(), 3000);
    stranger->ResetRetaliationTimer(friendOfParty->GetId(), false);
    EXPECT_EQ(stranger->GetRetaliationTimer(), 3000);

    // A running timer is kept unless forced; the frames count it down.
    creatures.SetTimer(11, 5000.0f);
    // The row now says 5000, so a timer still at 3000 proves that the running one was kept.
    member->ResetRetaliationTimer(stranger->GetId(), false);
    EXPECT_EQ(member->GetRetaliationTimer(), 3000);
    member->AIUpdate(1.0f);
    EXPECT_EQ(member->GetRetaliationTimer(), 2000);
    member->ResetRetaliationTimer(stranger->GetId(), true);
    EXPECT_EQ(member->GetRetaliationTimer(), 5000);
}

TEST_F(CreatureEvents, StealthSetsTheSoundLevelsAndReappliesThemWhileLoading)
{
    systems.audio.stealthLevel = 0.25f;
    auto creature = MakeCreature(&area);
    creature->SetInParty(true);
    creature->SetThrottleAccumulator(0.3f);
    creature->SetStealthMode(1);
    EXPECT_EQ(creature->GetStealthMode(), 1);
    EXPECT_EQ(creature->GetThrottleAccumulator(), -1.0f);
    for (int32_t i = 0; i < CCCreature::SoundInstanceCount; ++i)
        EXPECT_EQ(creature->GetSoundLevel(i), 0.25f);
    EXPECT_TRUE(creature->AreSoundParametersDirty());
    ASSERT_EQ(systems.online.telemetry.size(), 1u);
    EXPECT_EQ(systems.online.telemetry[0].group, 0x47414D45u);
    EXPECT_EQ(systems.online.telemetry[0].id, 0x47535448u);
    EXPECT_EQ(systems.online.telemetry[0].text, "1");

    // The same mode again changes nothing outside loading...
    systems.audio.stealthLevel = 0.5f;
    // The audio fake now offers 0.5, so a level still at 0.25 shows that it was not read again.
    creature->SetStealthMode(1);
    EXPECT_EQ(creature->GetSoundLevel(0), 0.25f);
    // ...and re-applies the levels, without telemetry, while loading.
    game.mode = 9;
    creature->SetStealthMode(1);
    EXPECT_EQ(creature->GetSoundLevel(3), 0.5f);
    EXPECT_EQ(systems.online.telemetry.size(), 1u);

    game.mode = 1;
    creature->SetStealthMode(0);
    EXPECT_EQ(creature->GetSoundLevel(0), 0.0f);
}

TEST_F(CreatureEvents, AILevelFollowsPlayerPartyCombatAndArea)
{
    auto player = MakeCreature(&area);
    auto creature = MakeCreature(&area);
    game.player = player->GetId();
    player->UpdateAILevel();
    EXPECT_EQ(creatures.levels[player->GetId()], 4);

    // Model mode 0 raises the combat level by 2; a dead creature's is one below.
    struct Case
    {
        float health;
        int32_t combat;
        bool inParty;
        int32_t level;
    };
    // Living creatures: combat state 0 gives level 1 and state 1 gives level 2, each plus 2, so 3
    // and 4. Dead ones get no such raise but lose one: 1 - 1 = 0 and 2 - 1 = 1. Party membership
    // leaves the living result at 3.
    for (const Case& c : {Case{30.0f, 0, false, 3}, Case{0.0f, 0, false, 0}, Case{30.0f, 1, false, 4},
                          Case{0.0f, 1, true, 1}, Case{30.0f, 0, true, 3}})
    {
        Health health(*creature, c.health);
        creature->GetCombatState()->state = c.combat;
        creatures.party.clear();
        if (c.inParty)
            creatures.party.insert(creature->GetId());
        creature->UpdateAILevel();
        EXPECT_EQ(creatures.levels[creature->GetId()], c.level) << c.health << " " << c.combat;
    }

    Area elsewhere;
    auto distant = MakeCreature(&elsewhere);
    distant->UpdateAILevel();
    EXPECT_EQ(creatures.levels[distant->GetId()], -1);
}

TEST_F(CreatureEvents, CountdownPoolEntryAndIdleness)
{
    auto creature = MakeCreature(&area);
    // Answers true when nothing is set to count. With 100 set it answers false and the ticks count
    // from there.
    EXPECT_TRUE(creature->StartCountdown());
    creature->SetCountdown(100);
    EXPECT_FALSE(creature->StartCountdown());
    creature->TickCountdown(60);
    EXPECT_EQ(creature->GetCountdown(), 40);
    // 40 - 60 leaves -20. The second of these ticks changes nothing, because a countdown that is
    // already below zero is not lowered further.
    creature->TickCountdown(60);
    creature->TickCountdown(60);
    EXPECT_EQ(creature->GetCountdown(), -20);

    EXPECT_FALSE(creature->IsPoolWaiting());
    EXPECT_TRUE(creature->GetPoolName().empty());
    creature->SetPoolWaiting(true);
    EXPECT_FALSE(creature->HasPoolEntry());
    creature->CreatePoolEntry(YDBase::YDString(u"guards"));
    // The first entry stays: a second call does not rename it.
    creature->CreatePoolEntry(YDBase::YDString(u"other"));
    EXPECT_TRUE(creature->IsPoolWaiting());
    EXPECT_EQ(std::string(creature->GetPoolName().ToNarrow().c_str()), "guards");
    creature->SetPoolWaiting(false);
    EXPECT_FALSE(creature->IsPoolWaiting());

    creature->SetShown(true);
    EXPECT_TRUE(creature->IsIdle());
    game.player = creature->GetId();
    creature->GetCombatState()->state = 1;
    EXPECT_FALSE(creature->IsIdle());
    game.mode = 4;
    game.inScene.insert(creature->GetId());
    EXPECT_TRUE(creature->IsInActiveConversation());
}

TEST_F(CreatureEvents, ScriptedBaseAnimationFallsBackToALoopAndIgnoresUnusableCells)
{
    auto creature = MakeCreature(&area);
    ObjectFakes::Model& model = ObjectFakes::GiveModel(*creature);
    // Animation 30 is the one marked as looping, so the chain of fallbacks 612, 611, 30 ends
    // there.
    model.animations[30].loops = true;
    game.animations[612].fallback = 611;
    game.animations[611].fallback = 30;
    ScriptVarTable& variables = creature->GetVariables();
    for (const char16_t* name : {u"flags_0", u"flags_1", u"flags_2", u"flags_3"})
        variables.SetInt(ScriptVarTable::Name(YDBase::YDString(name)), 0, true, false);
    // 6 has the bits 2 and 4 set, and the step needs both. The 2 written further down keeps one of
    // them, so the table is then left unread.
    variables.SetInt(ScriptVarTable::Name(YDBase::YDString(u"flags_1")), 6, true, false);
    variables.SetInt(ScriptVarTable::Name(YDBase::YDString(u"flags_3")), 2, true, false);
    const std::tuple<int32_t, int32_t, uint32_t> cell{170, 2, 0x52be3c5eu};

    struct Case
    {
        float cell;
        uint32_t base;
    };
    // 612.9 truncates to 612, which falls back twice to the loop 30; cells that name no int, or a
    // negative id, change nothing.
    for (const Case& c : {Case{612.9f, 30u}, Case{std::numeric_limits<float>::quiet_NaN(), 0u},
                          Case{std::numeric_limits<float>::infinity(), 0u}, Case{3.0e9f, 0u}, Case{-4.0f, 0u}})
    {
        model.base = 0;
        // Converting NaN, infinity or 3.0e9, which is above the int32 maximum of 2147483647, to an
        // int is undefined in C++. The cell therefore has to be checked as a float before it is
        // cut to an id.
        creatures.rules.floats[cell] = c.cell;
        creature->ApplyScriptedBaseAnimation();
        EXPECT_EQ(model.base, c.base) << c.cell;
    }

    // Without both flag bits nothing is read.
    creatures.rules.floats[cell] = 612.0f;
    variables.SetInt(ScriptVarTable::Name(YDBase::YDString(u"flags_1")), 2, true, false);
    model.base = 0;
    creature->ApplyScriptedBaseAnimation();
    EXPECT_EQ(model.base, 0u);
}
}
}

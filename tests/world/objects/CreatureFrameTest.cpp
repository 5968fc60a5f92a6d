// The creature's frame step and AI step over explicit frame times: the throttle by detail level,
// which steps run where, the corpse timeline with its list, loot container and destruction, health
// crossing zero, the perception scan and group changes, deactivating party members and the combat
// target pointer.
#include "CreatureEventFixture.h"
#include "ItemContainerFake.h"
#include "ObjectTransformFakes.h"

#include "tests/support/Gff32TestFiles.h"
#include "tests/support/ScriptFolder.h"
#include "world/actions/CGameEffect.h"
#include "world/areas/PathAgent.h"
#include "world/movement/MovementAnimController.h"
#include "world/items/CCAreaOfEffectObject.h"
#include "world/items/CCItem.h"
#include "world/items/Equipment.h"
#include "world/items/Inventory.h"
#include "world/items/ItemRules.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace CreatureFrameTestLocal
{
namespace
{
using namespace CreatureWorld;

constexpr int32_t LeashEvent = CCCreature::LeashEventType;
constexpr int32_t CoinBaseItem = 17;

// Owns the creatures and their hit points for one test. Make builds a living or dead creature,
// MakeCorpse adds the death pose that lets it decay, and the tests then call the frame step, the
// AI step or a single step directly with chosen times.
struct CreatureFrame : testing::Test, Fixture
{
    Area area;
    // Held by pointer, so the references Make hands out stay valid while the vectors grow.
    std::vector<std::unique_ptr<CCCreature>> made;
    std::vector<std::unique_ptr<Health>> healths;

    // The list of decaying corpses is static and outlives a test. It is emptied on both sides, so
    // no ids of destroyed creatures reach the next test.
    CreatureFrame() { CCCreature::GetDecayingCorpses().clear(); }
    ~CreatureFrame() override
    {
        // Each Health refers to its creature, so the healths go first. The corpse list is cleared
        // last, when no creature of the test is left that could add to it.
        healths.clear();
        made.clear();
        CCCreature::GetDecayingCorpses().clear();
    }
    CCCreature& Make(float health = 30.0f, const Math::Vector3f& at = {0.0f, 0.0f, 0.0f})
    {
        made.push_back(MakeCreature(&area, at));
        healths.push_back(std::make_unique<Health>(*made.back(), health));
        return *made.back();
    }
    // Finds the entry by the creature's address. A creature made with MakeCreature alone has none,
    // and the throw ends the test with an error instead of returning a wrong object.
    Health& HealthOf(const CCCreature& creature)
    {
        for (auto& health : healths)
        {
            if (&health->creature == &creature)
                return *health;
        }
        throw std::logic_error("no health");
    }
    CCCreature& MakeCorpse()
    {
        CCCreature& corpse = Make(0.0f);
        GiveDecayingDeathPose(corpse);
        return corpse;
    }
    int CountPosted(int32_t scriptEvent) const
    {
        int count = 0;
        for (const PostedEvent& event : creatures.posted)
            count += event.scriptEventType == scriptEvent ? 1 : 0;
        return count;
    }
};

TEST_F(CreatureFrame, TheThrottleSumsTheTimeByDetailLevelAndSparesPartyMembers)
{
    CCCreature& far = Make();
    far.SetModelMode(2);
    CCCreature& member = Make();
    member.SetModelMode(2);
    creatures.party.insert(member.GetId());

    // The first frame of each runs at once.
    far.AIUpdate(0.05f);
    member.AIUpdate(0.05f);
    std::vector<bool> farRan;
    // The sums are 0.05, 0.10, 0.15 and 0.20, and at model mode 2 only the last is enough, so the
    // fourth call runs and receives the whole 0.2 s. The party member has the same mode but runs
    // each time with its own 0.05 s.
    for (int i = 0; i < 4; ++i)
    {
        far.AIUpdate(0.05f);
        member.AIUpdate(0.05f);
        farRan.push_back(far.DidLastFrameStepRun());
        EXPECT_TRUE(member.DidLastFrameStepRun());
        EXPECT_FLOAT_EQ(member.GetLastFrameStepSeconds(), 0.05f);
    }
    EXPECT_EQ(farRan, (std::vector<bool>{false, false, false, true}));
    EXPECT_NEAR(far.GetLastFrameStepSeconds(), 0.2f, 1e-6f);
    EXPECT_TRUE(member.IsInParty()) << "the frame step takes the party's list";
}

TEST_F(CreatureFrame, LeashCountdownAndDecayRunWithTheAIStepOnly)
{
    CCCreature& creature = Make(30.0f, {10.0f, 0.0f, 0.0f});
    creature.SetLeash({0.0f, 0.0f, 0.0f}, 5.0f);
    creature.SetCountdown(1000);
    creature.StartCountdown();
    // Five seconds would cover both the leash interval and the 1000 ms countdown, so zero events
    // and an untouched countdown show that the frame step drives neither.
    for (int i = 0; i < 5; ++i)
        creature.AIUpdate(1.0f);
    EXPECT_EQ(CountPosted(LeashEvent), 0);
    EXPECT_EQ(creature.GetCountdown(), 1000);

    // The leash is looked at once more than 2000 ms have gathered.
    creature.GetTimeDelta()->elapsed = 2500;
    // The first AI step counts 1000 - 2500 = -1500 and only gathers the time for the leash. The
    // look comes in the second step, which finds 2500 ms waiting and posts the event.
    creature.UpdateBehaviour();
    EXPECT_EQ(CountPosted(LeashEvent), 0);
    EXPECT_EQ(creature.GetCountdown(), -1500);
    creature.UpdateBehaviour();
    EXPECT_EQ(CountPosted(LeashEvent), 1);

    // Without a game mode, or inactive, the AI step does nothing.
    for (const bool active : {true, false})
    {
        // Each pass takes away one condition: first the game mode, -1, with an active creature,
        // then the activity with mode 0. The elapsed 2500 ms are still set, so a step that did run
        // would change the 1000.
        creature.SetCountdown(1000);
        creature.StartCountdown();
        game.mode = active ? -1 : 0;
        creature.SetActive(active);
        creature.UpdateBehaviour();
        EXPECT_EQ(creature.GetCountdown(), 1000);
    }
}

TEST_F(CreatureFrame, ACorpseDecaysInTheFrameStepInTheWorldAndInTheAIStepOutOfIt)
{
    // Entering the world takes the effects again, so the death comes after it.
    CCCreature& corpse = Make(0.0f);
    corpse.SetInWorld(true);
    GiveDecayingDeathPose(corpse);
    // The AI step's 700 ms differ from the 1000 ms of the frame, so the timer shows which step
    // counted: 1000 + 700 = 1700 in the end.
    corpse.GetTimeDelta()->elapsed = 700;

    corpse.AIUpdate(1.0f);
    EXPECT_EQ(corpse.GetDeathTimer(), 1000);
    corpse.UpdateBehaviour();
    EXPECT_EQ(corpse.GetDeathTimer(), 1000) << "in the world the AI step leaves the timer";

    corpse.SetInWorld(false);
    corpse.AIUpdate(1.0f);
    EXPECT_EQ(corpse.GetDeathTimer(), 1000) << "out of the world the frame step leaves the timer";
    corpse.UpdateBehaviour();
    EXPECT_EQ(corpse.GetDeathTimer(), 1700);

    // A living creature, and dead ones whose death leaves no decaying corpse, count nothing: no
    // death pose, a pose without integer 3, or integer 3 on another effect (a lasting screen
    // shake, effect type 6).
    const auto withEffect = [&](int32_t type, int32_t duration, int32_t decaying) -> CCCreature& {
        CCCreature& dead = Make(0.0f);
        auto effect = std::make_unique<CGameEffect>(type);
        effect->SetDurationType(duration);
        effect->SetInt(CCCreature::DecayingCorpseInt, decaying);
        dead.GetEffectList()->Add(std::move(effect));
        return dead;
    };
    CCCreature& alive = Make();
    GiveDecayingDeathPose(alive);
    CCCreature& kept = Make(0.0f);
    CCCreature& plainPose = withEffect(7, EffectsManager::DurationProtected, 0);
    CCCreature& shaken = withEffect(6, EffectsManager::DurationPermanent, 1);
    for (CCCreature* creature : {&alive, &kept, &plainPose, &shaken})
    {
        creature->CorpseStep(5000);
        EXPECT_EQ(creature->GetDeathTimer(), 0);
    }
}

TEST_F(CreatureFrame, TheCorpseTimelineOfTheDefaultTimings)
{
    ObjectFakes::Container container;
    // The default timeline in ms: fading starts after 58000, the loot container is dealt with at
    // 58500 and the end is at 60000. Opacity is the time left over 2000: at 58499 that is 1501 /
    // 2000, about 0.75.
    CCCreature& corpse = MakeCorpse();
    corpse.SetLootContainerId(container.GetId());
    const std::vector<ObjectId>& corpses = CCCreature::GetDecayingCorpses();

    corpse.CorpseStep(58000);
    EXPECT_EQ(corpse.GetOpacity(), 1.0f) << "fully visible for 58 s";
    EXPECT_EQ(corpses, std::vector<ObjectId>{corpse.GetId()});
    corpse.CorpseStep(0);
    EXPECT_EQ(corpses.size(), 1u) << "listed once";

    corpse.CorpseStep(499);
    EXPECT_FLOAT_EQ(corpse.GetOpacity(), 1501.0f / 2000.0f);
    EXPECT_TRUE(corpses.empty()) << "a fading corpse leaves the list";
    EXPECT_FALSE(corpse.IsLootContainerDone());

    // 58500 leaves 1500 ms. The loot is settled and the destruction scheduled in this one step,
    // while the body is still fading.
    corpse.CorpseStep(1);
    EXPECT_TRUE(corpse.IsLootContainerDone()) << "1.5 s before the end";
    EXPECT_TRUE(corpse.IsDestroyScheduled());

    corpse.CorpseStep(1500);
    EXPECT_EQ(corpse.GetDeathTimer(), 60000);
    EXPECT_EQ(corpse.GetOpacity(), 0.0f);

    // A corpse that may not fade keeps its timer.
    CCCreature& kept = MakeCorpse();
    kept.SetCombatant(1);
    kept.CorpseStep(1000);
    EXPECT_EQ(kept.GetDeathTimer(), 0);
}

TEST_F(CreatureFrame, WithoutAContainerTheLootStepWaitsFifteenSeconds)
{
    CCCreature& corpse = MakeCorpse();
    // One ms short of 15000: the refusal leaves no mark, so the same call succeeds as soon as the
    // timer reaches the limit.
    corpse.SetDeathTimer(14999);
    EXPECT_FALSE(corpse.CreateLootContainer(false));
    EXPECT_FALSE(corpse.IsDestroyScheduled());
    corpse.SetDeathTimer(15000);
    EXPECT_TRUE(corpse.CreateLootContainer(false));
    EXPECT_TRUE(corpse.IsDestroyScheduled()) << "without a container the creature goes all the same";
    EXPECT_FALSE(corpse.CreateLootContainer(true)) << "once only";

    // A pooled creature is kept for its pool.
    CCCreature& pooled = MakeCorpse();
    pooled.CreatePoolEntry(u"pool");
    pooled.SetDeathTimer(20000);
    // 20000 is past the 15 seconds and the corpse is otherwise ready, so the refusal comes from
    // the pool entry, which passing true does not override.
    EXPECT_FALSE(pooled.CreateLootContainer(true));
}

TEST_F(CreatureFrame, TheContainerGetsTheDroppableItemsAndOneCoinStack)
{
    QmTest::ScriptFolder folder;
    Gff32Test::Builder gff;
    gff.Word(0, "BaseItem", GFF32::TypeINT, CoinBaseItem);
    const std::vector<uint8_t> bytes = gff.Write("UTI ");
    folder.Add("gen_im_copper.uti", std::string(bytes.begin(), bytes.end()));
    creatures.rules.ints[{ItemRules::BaseItemTable, CoinBaseItem, BaseItemColumn::StackSize}] = 1000000;

    // Money above 0 becomes one coin stack and leaves the purse at 0. With 0 or -5 no coin item is
    // made and the purse keeps its value.
    for (const int32_t money : {250, 0, -5})
    {
        SCOPED_TRACE(money);
        ObjectFakes::Container container;
        CCCreature& corpse = MakeCorpse();
        corpse.SetLootContainerId(container.GetId());
        auto item = [](const char16_t* tag, bool droppable) {
            auto made = std::make_unique<CCItem>(InvalidObjectId);
            made->SetTag(YDBase::YDString(tag));
            made->SetDroppable(droppable);
            return made;
        };
        // Ring and axe may drop, the heirloom may not. The axe is worn, not carried, so the loot
        // step has to go through the equipment as well as the inventory.
        corpse.GetInventory()->AddItem(item(u"ring", true));
        corpse.GetInventory()->AddItem(item(u"heirloom", false));
        corpse.GetEquipment()->PutItem(item(u"axe", true), Equipment::MainHand, -1);
        corpse.GetInventory()->GetMoney().Set(money);

        corpse.SetDeathTimer(60000);
        corpse.CorpseStep(0);
        ASSERT_TRUE(corpse.IsLootContainerDone());

        std::vector<std::string> tags;
        int coins = 0;
        for (CCItem* held : container.contents.GetItems())
        {
            if (held->GetBaseItem() == CoinBaseItem)
            {
                ++coins;
                EXPECT_EQ(held->GetStackSize(), money);
            }
            else
            {
                tags.push_back(ObjectFakes::Narrow(held->GetTag()));
            }
        }
        std::sort(tags.begin(), tags.end());
        EXPECT_EQ(tags, (std::vector<std::string>{"axe", "ring"}));
        EXPECT_EQ(coins, money > 0 ? 1 : 0);
        EXPECT_EQ(corpse.GetInventory()->GetMoney().GetTotal(), money > 0 ? 0 : money);
        ASSERT_NE(corpse.GetInventory()->FindItemByTag(YDBase::YDString(u"heirloom")), nullptr);
        EXPECT_TRUE(corpse.GetEquipment()->GetItems().empty());
    }
}

TEST_F(CreatureFrame, TheCorpseListDropsItsOldestOverTheLimit)
{
    // An option number, not a count: 0 stands for a limit of five corpses, while 7 further down
    // stands for none.
    creatures.corpseCount = 0;
    std::vector<CCCreature*> corpses;
    for (int i = 0; i < 7; ++i)
    {
        corpses.push_back(&MakeCorpse());
        CCCreature::GetDecayingCorpses().push_back(corpses.back()->GetId());
    }
    CCCreature& newest = MakeCorpse();
    // Seven are listed against a limit of five, so 7 - 5 = 2 leave from the front, where the
    // oldest are. The newest joins only after that, which leaves six entries, one over the limit.
    newest.CorpseStep(16);
    // Limit 5: the two oldest start fading and leave; the newest joins.
    const std::vector<ObjectId> expected{corpses[2]->GetId(), corpses[3]->GetId(), corpses[4]->GetId(),
                                         corpses[5]->GetId(), corpses[6]->GetId(), newest.GetId()};
    EXPECT_EQ(CCCreature::GetDecayingCorpses(), expected);
    EXPECT_TRUE(corpses[0]->IsCorpseFadeForced());
    EXPECT_TRUE(corpses[1]->IsCorpseFadeForced());
    EXPECT_FALSE(corpses[2]->IsCorpseFadeForced());
    // 57999 is one ms before the fade starts, so a dropped corpse fades out over the usual two
    // seconds from its next step on and does not vanish at once.
    EXPECT_EQ(corpses[0]->GetDeathTimer(), 60000 - 2000 - 1);

    // Ids of creatures that are gone leave the list as well, and any other option keeps none.
    creatures.corpseCount = 7;
    CCCreature::GetDecayingCorpses().insert(CCCreature::GetDecayingCorpses().begin(), 999999);
    // The id 999999 names no creature and must be dropped without being used. With no corpses
    // allowed the newest one leaves as well and is not listed again.
    newest.CorpseStep(16);
    EXPECT_TRUE(CCCreature::GetDecayingCorpses().empty());
}

TEST_F(CreatureFrame, HealthCrossingZeroRunsDeathAndRevivalOnce)
{
    CCCreature& creature = Make(5.0f);
    creature.GetPerceivedCreatures().insert(12345);
    Health& health = HealthOf(creature);
    creature.GetPoseState() = {3, 1, 2, true};

    // The new value must be in place before the call: OnHealthChanged is given the old one and
    // sets it against the current hit points. 5 to 0 is a death, 0 to -3 is no crossing, -3 to 10
    // is a revival.
    health.current = 0.0f;
    creature.OnHealthChanged(5.0f, true);
    EXPECT_TRUE(creature.GetPerceivedCreatures().empty());
    EXPECT_EQ(creature.GetPoseState().row, 0) << "the dead hold no pose";
    EXPECT_TRUE(creature.IsInDeathPose(false));
    const int32_t effects = creature.GetEffectList()->Count();

    health.current = -3.0f;
    creature.OnHealthChanged(0.0f, true);
    EXPECT_EQ(creature.GetEffectList()->Count(), effects) << "no branch runs between two dead values";

    // A revival restarts the timer and clears the dead-at-start variable.
    for (const char16_t* name : {u"a", u"b", u"c", u"d", u"dead_at_start"})
        creature.GetVariables().SetInt(ScriptVarTable::Name(name), 0, true, false);
    // The four names before it put dead_at_start at position 4, counting from 0, which is where
    // the check with GetIndexedIntVariable(4) reads it.
    creature.GetVariables().SetInt(ScriptVarTable::Name(u"dead_at_start"), 1, true, false);
    creature.SetDeathTimer(30000);
    health.current = 10.0f;
    creature.OnHealthChanged(-3.0f, true);
    EXPECT_EQ(creature.GetDeathTimer(), 0);
    EXPECT_EQ(creature.GetIndexedIntVariable(4), 0);
    EXPECT_FALSE(creature.IsInDeathPose(false));
}

TEST_F(CreatureFrame, AScanPerceivesVisibleAndFriendlyCreaturesAndOnlyListsThoseOutOfRange)
{
    CCCreature& self = Make();
    CCCreature& friendly = Make(30.0f, {10.0f, 0.0f, 0.0f});
    CCCreature& hostile = Make(30.0f, {20.0f, 0.0f, 0.0f});
    CCCreature& distant = Make(30.0f, {80.0f, 0.0f, 0.0f});
    CCCreature& dead = Make(0.0f, {5.0f, 0.0f, 0.0f});
    area.listed = {self.GetId(), friendly.GetId(), hostile.GetId(), distant.GetId(), dead.GetId()};
    creatures.hostilePairs.insert({self.GetId(), hostile.GetId()});
    game.player = self.GetId();
    creatures.partyRadius = 100.0f;

    // With the line of sight blocked, the friendly creature is perceived all the same and the
    // hostile one is not. The one at 80 units is only noted as known, and the dead one is passed
    // over.
    area.clearSweeps = false;
    EXPECT_TRUE(self.ScanPerception());
    EXPECT_EQ(self.GetPerceivedCreatures(), (std::set<ObjectId>{friendly.GetId()}));
    EXPECT_EQ(creatures.known, std::vector<ObjectId>{distant.GetId()});

    // Once the line is clear the hostile one is seen; the one perceived is not scanned again.
    area.clearSweeps = true;
    // Emptied so that the next scan's sweeps are counted alone: there is one, for the hostile
    // creature, since the friendly one is already perceived. It starts 1.8 above the ground.
    area.sweeps.clear();
    EXPECT_TRUE(self.ScanPerception());
    EXPECT_EQ(self.GetPerceivedCreatures(), (std::set<ObjectId>{friendly.GetId(), hostile.GetId()}));
    ASSERT_EQ(area.sweeps.size(), 1u);
    EXPECT_FLOAT_EQ(area.sweeps[0].from.z, 1.8f);
    EXPECT_FALSE(self.ScanPerception()) << "nothing new";
}

TEST_F(CreatureFrame, TheAIStepRefreshesPerceptionOnlyWhereTheGameModeAllowsIt)
{
    CCCreature& self = Make();
    CCCreature& friendly = Make(30.0f, {10.0f, 0.0f, 0.0f});
    area.listed = {self.GetId(), friendly.GetId()};
    for (const bool allowed : {false, true})
    {
        // The refusing pass comes first, because a creature once perceived stays in the set and
        // would spoil a later check for 0.
        game.perception = allowed;
        self.UpdateBehaviour();
        EXPECT_EQ(self.GetPerceivedCreatures().count(friendly.GetId()), allowed ? 1u : 0u) << allowed;
    }
}

TEST_F(CreatureFrame, AMoveTellsThePlayersPositionAndExtendsTheTrailUnlessForced)
{
    CCCreature& hero = Make();
    CCCreature& other = Make(30.0f, {5.0f, 0.0f, 0.0f});
    game.player = hero.GetId();
    game.playerMoves.clear();
    game.trails.clear();
    hero.SetPosition({1.0f, 0.0f, 0.0f}, false);
    other.SetPosition({6.0f, 0.0f, 0.0f}, false);
    // A forced placing (entering an area, a load) leaves no trail.
    hero.OnPositionChanged({1.0f, 0.0f, 0.0f}, true);
    // The hero's move and the forced call each report the player's position, so it appears twice.
    // Trails come from the two ordinary moves alone, one per creature, and the other creature
    // reports no player position.
    EXPECT_EQ(game.playerMoves, (std::vector<Math::Vector3f>{{1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}}));
    ASSERT_EQ(game.trails.size(), 2u);
    EXPECT_EQ(game.trails[0].first, hero.GetId());
    EXPECT_EQ(game.trails[1].first, other.GetId());
    EXPECT_EQ(game.trails[1].second, Math::Vector3f(6.0f, 0.0f, 0.0f));
}

TEST_F(CreatureFrame, APerceivedCreatureOutOfSightIsLostWithEvent26)
{
    CCCreature& self = Make();
    CCCreature& other = Make(30.0f, {10.0f, 0.0f, 0.0f});
    self.SetEventEnabled(CCCreature::LostPerceptionEventType, true);
    // Put in without a scan, so the test starts from a perceived creature. At 10 units it is kept;
    // at 90 it is dropped and the event posted.
    self.GetPerceivedCreatures().insert(other.GetId());
    self.SetPerceptionTimer(1000);
    self.UpdatePerception(16);
    EXPECT_EQ(CountPosted(CCCreature::LostPerceptionEventType), 0);

    other.SetPosition({90.0f, 0.0f, 0.0f}, true);
    self.UpdatePerception(16);
    EXPECT_TRUE(self.GetPerceivedCreatures().empty());
    EXPECT_EQ(CountPosted(CCCreature::LostPerceptionEventType), 1);
}

TEST_F(CreatureFrame, AGroupChangeFillsBothChangedLists)
{
    CCCreature& changer = Make();
    CCCreature& seen = Make(30.0f, {3.0f, 0.0f, 0.0f});
    CCCreature& watcher = Make(30.0f, {6.0f, 0.0f, 0.0f});
    CCCreature& bystander = Make(30.0f, {9.0f, 0.0f, 0.0f});
    area.listed = {changer.GetId(), seen.GetId(), watcher.GetId(), bystander.GetId()};
    // Groups are set while the perceived sets are still empty, so these calls put nothing on the
    // changed lists that are checked below.
    seen.SetGroupId(2);
    watcher.SetGroupId(2);
    bystander.SetGroupId(3);
    changer.GetPerceivedCreatures() = {seen.GetId(), bystander.GetId()};
    watcher.GetPerceivedCreatures() = {changer.GetId()};
    bystander.GetPerceivedCreatures() = {changer.GetId()};
    // Group 1 is hostile to group 2; group 3 is friends with both.
    creatures.hostileGroups.insert({1, 2});

    // The change works in both directions. The changer lists seen, which it perceives and which is
    // now hostile. The watcher, which perceives the changer and belongs to the hostile group,
    // lists the changer in turn. The bystander's group stays friendly, so neither side lists the
    // other.
    changer.SetGroupId(1);
    EXPECT_EQ(changer.GetGroupId(), 1);
    EXPECT_EQ(changer.GetChangedList(), std::vector<ObjectId>{seen.GetId()});
    EXPECT_EQ(watcher.GetChangedList(), std::vector<ObjectId>{changer.GetId()});
    EXPECT_TRUE(bystander.GetChangedList().empty());

    // The faction table's requeue lists the perceived members of a group.
    changer.RequeueGroupPerception(3);
    EXPECT_EQ(changer.GetChangedList(), (std::vector<ObjectId>{seen.GetId(), bystander.GetId()}));
}

TEST_F(CreatureFrame, DeactivatingAPartyMemberOnlyClearsItsHoldFlag)
{
    CCCreature& member = Make();
    creatures.party.insert(member.GetId());
    member.SetDeactivateAfterAnimation(true);
    member.SetActive(false);
    EXPECT_TRUE(member.IsActive());
    EXPECT_FALSE(member.GetDeactivateAfterAnimation());

    CCCreature& stranger = Make();
    stranger.SetActive(false);
    EXPECT_FALSE(stranger.IsActive());
    stranger.SetActive(true);
    EXPECT_TRUE(stranger.IsActive());
}

TEST_F(CreatureFrame, TheControllerMoveSlidesOnSteepGroundAndRetriesABlockedMove)
{
    CCCreature& creature = Make();
    creature.GetAppearance()->SetSize(0.4f, 1.8f);
    creature.CreateCharacterController();
    ASSERT_NE(area.physics.last, nullptr);
    Controller& controller = *area.physics.last;

    // Walkable ground: the move along the ground and a fall, against the creature's groups.
    creature.MoveWithCharacterController(0.1f, {1.0f, 0.0f, 0.0f});
    // The first part is target minus position, (1, 0, 0). The fall of 9.81 is added whole and not
    // scaled by the 0.1 s of the call.
    ASSERT_EQ(controller.displacements.size(), 1u);
    EXPECT_EQ(controller.displacements[0].move, Math::Vector3f(1.0f, 0.0f, -9.81f));
    EXPECT_EQ(controller.displacements[0].groups, CCCreature::ControllerMoveGroups);
    EXPECT_EQ(creature.GetSlideSpeed(), 0.0f);

    // Ground rising along +y more steeply than 60 degrees: the slide grows by 5 a second and pulls
    // down the slope (-y).
    area.slope = 2.0f;
    // The target is the spot the creature already stands on, so the recorded displacement holds
    // the slide and the fall and no walking.
    const Math::Vector3f here = creature.GetPositionValue();
    for (const float expected : {0.5f, 1.0f})
    {
        // Put back each time, since the slide may have carried the creature off. Speed grows by 5
        // * 0.1 = 0.5 per call, to 0.5 and then 1.0, and the displacement along y is speed times
        // 0.1: -0.05 and -0.1.
        creature.SetPosition(here, true);
        creature.MoveWithCharacterController(0.1f, here);
        EXPECT_FLOAT_EQ(creature.GetSlideSpeed(), expected);
        EXPECT_NEAR(controller.displacements.back().move.y, -0.1f * expected, 1e-5f);
    }

    // Back on walkable ground the slide fades; a blocked move is tried once more without a step.
    area.slope = 0.0f;
    controller.moveFlags = {Physics::IPhysicsController::MoveBlocked};
    const size_t before = controller.displacements.size();
    creature.SetPosition(here, true);
    creature.MoveWithCharacterController(0.1f, here);
    EXPECT_FLOAT_EQ(creature.GetSlideSpeed(), 0.7f);
    ASSERT_EQ(controller.displacements.size(), before + 2);
    // The retry runs with a step offset of 0, and the controller must have its usual offset back
    // afterwards, or later moves could no longer climb steps.
    EXPECT_EQ(controller.displacements[before + 1].stepOffset, 0.0f);
    EXPECT_EQ(controller.stepOffset, CCCreature::ControllerStepOffset);
}

TEST_F(CreatureFrame, TheWalkAdvancesOncePerFrameAndTakesBackWhatThePhysicsHeld)
{
    CCCreature& creature = Make();
    MovementController& walk = creature.GetMovementController();
    PathAgent& agent = creature.GetAgent();
    agent.SetPath({{0.0f, 0.0f, 0.0f}, {0.5f, 0.0f, 0.0f}, {0.5f, 2.0f, 0.0f}});
    agent.SetCurrentPoint(1);
    walk.SetInMotion(true);

    // Half a second through the movement controller, however often the AI step runs in that
    // frame: from standing the pace ramps by 8 units a second per second towards the walking
    // speed (5 without a row of the appearance table), and the step ends on the corner, as no
    // step carries on past a waypoint.
    creature.AIUpdate(0.5f);
    // The AI step may run several times in a frame. The walk belongs to the frame step, so these
    // calls must not move the creature further.
    creature.UpdateBehaviour();
    creature.UpdateBehaviour();
    EXPECT_NEAR(creature.GetPositionValue().x, 0.5f, 1e-4f);
    EXPECT_NEAR(creature.GetPositionValue().y, 0.0f, 1e-4f);
    EXPECT_EQ(agent.GetCurrentPoint(), 2);
    EXPECT_EQ(walk.GetLocomotionMode(), LocomotionWalk);
    // The next tenth of a second goes up the second leg at 4.8 units a second, turning along it.
    const float facingBefore = creature.GetFacing().y;
    // The pace stood at 8 * 0.5 = 4 after the first step. 0.1 s adds 0.8, and 4.8 * 0.1 gives the
    // 0.48 expected along y.
    creature.AIUpdate(0.1f);
    EXPECT_NEAR(creature.GetPositionValue().x, 0.5f, 1e-4f);
    EXPECT_NEAR(creature.GetPositionValue().y, 0.48f, 1e-4f);
    EXPECT_GE(creature.GetFacing().y, facingBefore);
    EXPECT_EQ(walk.GetAnimationController(), nullptr) << "a creature without a model has no locomotion animation";

    // A body held by the physics has not passed the corner it was walked round: the walk hands
    // the corner back and keeps going.
    creature.SetPosition({0.0f, 0.0f, 0.0f}, true);
    agent.SetCurrentPoint(1);
    creature.GetAppearance()->SetSize(0.4f, 1.8f);
    creature.CreateCharacterController();
    ASSERT_NE(area.physics.last, nullptr);
    area.physics.last->held = true;
    // The held capsule keeps the body at the origin. The walk itself would reach the corner in
    // this time and go on to point 2, so the current point has to be 1 again afterwards; otherwise
    // the creature would head for the last point and cut the corner.
    creature.AIUpdate(0.5f);
    EXPECT_NEAR(creature.GetPositionValue().x, 0.0f, 1e-4f);
    EXPECT_EQ(agent.GetCurrentPoint(), 1);
    EXPECT_TRUE(walk.IsInMotion());
}

TEST_F(CreatureFrame, AWalkingCreatureGetsTheLocomotionAnimationOfItsModel)
{
    CCCreature& creature = Make();
    auto owned = std::make_unique<ObjectFakes::Model>();
    ObjectFakes::Model* model = owned.get();
    creature.SetAnimatedModel(std::move(owned));
    MovementController& walk = creature.GetMovementController();
    EXPECT_EQ(walk.GetAnimationController(), nullptr) << "standing creatures make none";
    walk.GetAgent().SetPath({{0.0f, 0.0f, 0.0f}, {0.0f, 5.0f, 0.0f}});
    walk.GetAgent().SetCurrentPoint(1);
    walk.SetInMotion(true);
    // Drives the walk without the frame step. The animation controller is made on this call,
    // because the creature is now moving and has a model.
    creature.UpdateVisuals(0.1f);
    ASSERT_NE(walk.GetAnimationController(), nullptr);
    EXPECT_EQ(walk.GetAnimationController()->GetModel(), model);
    EXPECT_EQ(walk.IsAnimationActive(), creature.IsInWorld());
    EXPECT_GT(creature.GetPositionValue().y, 0.0f);
}

TEST_F(CreatureFrame, TimedMovementStatesFallBackWhenTheirCountdownRunsOut)
{
    using MC = MovementController;
    // UpdateVisuals(0.1f) takes 100 ms off the countdown. 100.5 leaves 0.5, below the 1 ms limit,
    // and counts as run out; 300 leaves 200 and the state stays. A finished action ends in idle, a
    // finished halt in moving.
    const struct
    {
        int32_t state;
        float countdownMs;
        int32_t locomotion;
        int32_t after;
        bool walkStops;
    } cases[] = {
        {MC::StateTimedAction, 100.0f, 1, MC::StateIdle, false},        // ran out
        {MC::StateTimedAction, 100.5f, 1, MC::StateIdle, false},        // below 1 ms left
        {MC::StateTimedAction, 300.0f, 1, MC::StateTimedAction, false}, // still counting
        {MC::StateTimedHalt, 100.0f, 1, MC::StateMoving, false},
        {MC::StateTimedHalt, 300.0f, 1, MC::StateTimedHalt, true}, // a halt holds a walker
        {MC::StateTimedHalt, 300.0f, 0, MC::StateTimedHalt, false},
        {MC::StateMoving, 50.0f, 1, MC::StateMoving, false},
    };
    for (const auto& c : cases)
    {
        CCCreature& creature = Make();
        MovementController& walk = creature.GetMovementController();
        walk.GetAgent().SetPath({{0.0f, 0.0f, 0.0f}, {0.0f, 5.0f, 0.0f}});
        walk.GetAgent().SetCurrentPoint(1);
        walk.SetInMotion(true);
        walk.SetLocomotionMode(c.locomotion);
        walk.SetMovementState(c.state, c.countdownMs);
        creature.UpdateVisuals(0.1f);
        EXPECT_EQ(walk.GetMovementState(), c.after) << c.state << " " << c.countdownMs;
        // A halt that is still running empties the path of a walking creature, so it stays at y =
        // 0. With locomotion 0 the path is kept, and the creature moves on it.
        EXPECT_EQ(walk.GetAgent().GetPointCount() == 0, c.walkStops) << c.state << " " << c.countdownMs;
        EXPECT_EQ(creature.GetPositionValue().y == 0.0f, c.walkStops) << c.state << " " << c.countdownMs;
    }
}

TEST_F(CreatureFrame, TheControllerFollowsAPositionSetFromOutsideButNotItsOwnMoves)
{
    CCCreature& creature = Make();
    creature.GetAppearance()->SetSize(0.4f, 1.8f);
    creature.CreateCharacterController();
    ASSERT_NE(area.physics.last, nullptr);
    Controller& controller = *area.physics.last;
    // Height of the capsule's position over the creature's, which the checks below add to the z of
    // each new spot.
    const float offset = controller.GetPosition().z - creature.GetPositionValue().z;
    ASSERT_GT(offset, 0.0f);

    // A settling difference of 0.05 or less leaves the capsule; a larger one takes it along.
    const size_t placed = controller.moves.size();
    creature.SetPosition({0.04f, 0.0f, 0.0f}, false);
    EXPECT_EQ(controller.moves.size(), placed);
    creature.SetPosition({2.0f, 1.0f, 0.0f}, false);
    ASSERT_EQ(controller.moves.size(), placed + 1);
    EXPECT_EQ(controller.GetPosition(), Math::Vector3f(2.0f, 1.0f, offset));

    // Forced, even the smallest difference is followed.
    creature.OnPositionChanged(creature.GetPositionValue(), true);
    EXPECT_EQ(controller.moves.size(), placed + 2);

    // While loading the capsule is put at the spot as it is, with no search for free ground.
    game.mode = 9;
    // A search for free ground would put the capsule at (7, 7), so its place and the unchanged
    // number of searches both show that none was made.
    area.freeSpot = std::make_unique<Math::Vector3f>(7.0f, 7.0f, 0.0f);
    const size_t searches = area.searches.size();
    creature.SetPosition({5.0f, 0.0f, 1.0f}, false);
    EXPECT_EQ(controller.GetPosition(), Math::Vector3f(5.0f, 0.0f, 1.0f + offset));
    EXPECT_EQ(area.searches.size(), searches);
    game.mode = 1;
    area.freeSpot.reset();

    // A move through the physics is the capsule's own: the position follows it, not the reverse.
    controller.position = Math::Vector3f(5.0f, 0.0f, offset);
    creature.SetPosition({5.0f, 0.0f, 0.0f}, true);
    // Counted after the forced SetPosition, which may place the capsule itself. MoveTo then takes
    // the creature from x = 5 to 6 without another placing of the capsule.
    const size_t before = controller.moves.size();
    creature.MoveTo(0.1f, {6.0f, 0.0f, 0.0f}, creature.GetPositionValue());
    EXPECT_EQ(controller.moves.size(), before);
    EXPECT_FLOAT_EQ(creature.GetPositionValue().x, 6.0f);
}

TEST_F(CreatureFrame, LeavingTheAreaTakesTheOwnedZonesAlongAndReleasesTheController)
{
    CCCreature& creature = Make();
    creature.GetAppearance()->SetSize(0.4f, 1.8f);
    creature.CreateCharacterController();
    ASSERT_NE(creature.GetCharacterController(), nullptr);
    // Both zones live on the stack, so leaving the area may take them out of it but must not
    // delete them. The creature knows them by id, which is how a zone that is gone can be passed
    // over.
    CCAreaOfEffectObject aura(InvalidObjectId);
    aura.SetAreaId(area.GetId());
    CCAreaOfEffectObject elsewhere(InvalidObjectId);
    creature.AddOwnAreaOfEffect(aura.GetId());
    creature.AddOwnAreaOfEffect(elsewhere.GetId());
    // An id whose zone is already gone is passed over.
    creature.AddOwnAreaOfEffect(aura.GetId() + 1000);

    creature.RemoveFromArea();
    EXPECT_EQ(aura.GetAreaId(), InvalidObjectId);
    EXPECT_EQ(elsewhere.GetAreaId(), InvalidObjectId);
    EXPECT_EQ(creature.GetCharacterController(), nullptr);
    EXPECT_EQ(creature.GetAreaId(), InvalidObjectId);
}

TEST_F(CreatureFrame, APartyMembersInterfaceDataFollowsItsEffectsOnTheNextFrame)
{
    CCCreature& member = Make();
    creatures.party.insert(member.GetId());
    CCCreature& stranger = Make();
    // MarkEffectsChanged has to follow each Add: the interface data is worked out again in the
    // next frame step, from the effects as they then stand.
    const auto add = [](CCCreature& creature, int32_t type, ObjectId first = InvalidObjectId,
                        ObjectId second = InvalidObjectId) {
        auto effect = std::make_unique<CGameEffect>(type);
        effect->SetObjectId(0, first);
        effect->SetObjectId(1, second);
        creature.GetEffectList()->Add(std::move(effect));
        creature.MarkEffectsChanged();
    };
    add(member, CCCreature::ParalyzedEffectType);
    add(member, CCCreature::PoisonedEffectType);
    // The summon effect names the member itself first: it summoned the second creature.
    add(member, CCCreature::SummonEffectType, member.GetId(), 4321);
    add(stranger, CCCreature::ParalyzedEffectType);
    member.AIUpdate(0.016f);
    stranger.AIUpdate(0.016f);
    EXPECT_TRUE(member.IsParalyzed());
    EXPECT_TRUE(member.IsPoisoned());
    EXPECT_FALSE(member.IsSummonedCreature());
    EXPECT_EQ(member.GetSummonedCreatureId(), ObjectId(4321));
    EXPECT_FALSE(stranger.IsParalyzed()) << "only party members";

    // A second summon effect: neither summoned nor summoner.
    add(member, CCCreature::SummonEffectType, 99, 98);
    // Two summon effects give no single answer, so the id 4321 found before has to be cleared.
    member.AIUpdate(0.016f);
    EXPECT_FALSE(member.IsSummonedCreature());
    EXPECT_EQ(member.GetSummonedCreatureId(), InvalidObjectId);
}

TEST_F(CreatureFrame, ACombatTargetDestroyedBetweenUpdatesReadsNull)
{
    CCCreature& attacker = Make();
    auto target = MakeCreature(&area, {2.0f, 0.0f, 0.0f});
    attacker.GetCombatState()->targetId = target->GetId();
    // The frame step turns the target id of the combat state into the pointer that GetCombatTarget
    // returns.
    attacker.AIUpdate(0.016f);
    EXPECT_EQ(attacker.GetCombatTarget(), target.get());

    target.reset();
    // Read before any further update: the answer must turn null as soon as the target goes. The
    // next frame step starts from the id of a destroyed creature and must also end with null.
    EXPECT_EQ(attacker.GetCombatTarget(), nullptr);
    attacker.AIUpdate(0.016f);
    EXPECT_EQ(attacker.GetCombatTarget(), nullptr);
}
}
}

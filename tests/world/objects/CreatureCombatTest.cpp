// The creature's combat stance: entering and leaving combat for humanoid and other creatures,
// its own animation playing, the stow that ends over movement, idle fidgets, threat decay and the
// weapon-set messages.
#include "CreatureAnimationFixture.h"

#include "base/hash/Crc32.h"
#include "messages/core/MessageManager.h"
#include "world/objects/HeadTrackingController.h"

namespace CreatureCombatTestLocal
{
namespace
{
using namespace CreatureAnimation;

// A stats property (40 unless told otherwise) with a fixed total.
struct FixedProperty final : CreatureProperty
{
    // The slot number is the property id, so the list must reach it: id 40 needs 41 entries, and
    // the new ones in between are null.
    FixedProperty(CCCreature& creature_, int32_t id_, float total_) : creature(creature_), id(id_), total(total_)
    {
        auto& own = creature.GetStats()->GetProperties().GetOwnProperties();
        if (own.size() < static_cast<size_t>(id) + 1)
            own.resize(static_cast<size_t>(id) + 1, nullptr);
        own[static_cast<size_t>(id)] = this;
    }
    // The list holds a bare pointer to this object, which lives on the test's stack. Clearing the
    // slot keeps the creature from reading a dead object, and the creature must outlive the
    // property for this to work.
    ~FixedProperty() override { creature.GetStats()->GetProperties().GetOwnProperties()[static_cast<size_t>(id)] = nullptr; }
    int32_t GetKind() const override { return CreaturePropertyKind::Attribute; }
    CreatureProperty* Clone(CreaturePropertySet*) const override { return nullptr; }
    uint32_t GetGffStructType() const override { return 0; }
    // Total, base and current give the same number, so a test does not depend on which of them is
    // read.
    float GetTotal() const override { return total; }
    float GetBase() const override { return total; }
    float GetCurrent() const override { return total; }

    CCCreature& creature;
    int32_t id;
    float total;
};

struct CreatureCombat : testing::Test, Fixture
{
    // The pointer must be declared before the creature. Members are initialised in order, and a
    // later nullptr would wipe out what Make stored in it.
    Model* model = nullptr;
    std::unique_ptr<CCCreature> creature = Make(model);

    // The command at the head of the queue is the one being carried out.
    void GiveCurrentCommand(uint8_t type)
    {
        // The current command also shows in the queue: a busy case with nothing else waiting lists
        // just 20.
        auto* node = new CommandNode();
        node->SetCommandType(type);
        creature->GetActionState()->SetCurrentCommand(node);
    }
    void Reset()
    {
        // Called between cases, since commands or overlays left from one would be counted in the
        // next.
        creature->GetCommandQueue().ReleaseAll();
        creature->GetActionState()->ReleaseAll();
        model->overlays.clear();
    }
};

TEST_F(CreatureCombat, EnteringAndLeavingCombatDrawsAndStowsByKindCommandAndMotion)
{
    model->layerStates = {{CCCreature::DrawMovingAnimation, 1}, {CCCreature::StowMovingAnimation, 1}};
    struct Case
    {
        const char* name;
        bool humanoid;
        int32_t state;
        bool busy;
        bool drawn;
        bool keepDrawn;
        bool moving;
        // One string for each command, with its type first and its parameters after it. 14 plays
        // an animation, so "14 100 0 0 1" plays 100. 39 handles weapons, with 1 to draw or 0 to
        // stow, followed by the delay.
        std::vector<std::string> queued;
        uint32_t overlay;
        // The animation set expected right after the call. It can lag behind the state: an idle
        // beast queues a stance animation and keeps its old set, while a busy one queues none and
        // switches at once.
        bool combatSet;
    };
    // The draw delays come from the generator seeded with 1: 41 and 18467 in turn.
    const Case cases[] = {
        {"beast enters idle", false, 1, false, false, false, false, {"14 100 0 0 1"}, 0, false},
        {"beast enters busy", false, 1, true, false, false, false, {"20"}, 0, true},
        {"humanoid draws idle", true, 1, false, false, false, false, {"39 1 41 0 0"}, 0, true},
        {"humanoid draws moving", true, 1, true, false, false, true, {"20"}, CCCreature::DrawMovingAnimation, true},
        {"humanoid busy standing", true, 1, true, false, false, false, {"20"}, 0, true},
        {"humanoid already drawn", true, 1, false, true, false, false, {}, 0, true},
        {"beast leaves idle", false, 0, false, false, false, false, {"14 101 0 0 1"}, 0, true},
        {"beast leaves busy", false, 0, true, false, false, false, {"20"}, 0, false},
        {"humanoid keeps drawn", true, 0, false, true, true, false, {}, 0, true},
        {"humanoid stows standing", true, 0, false, true, false, false, {"39 0 1041 0 0"}, 0, true},
        {"humanoid stows moving", true, 0, true, true, false, true, {"20"}, CCCreature::StowMovingAnimation, true},
        {"humanoid sheathed leaves", true, 0, false, false, false, false, {}, 0, false},
    };
    for (const Case& c : cases)
    {
        // Seeded anew for each case, so that the first number is 41 whatever ran before. A draw
        // then waits 41 and a stow 1041, which is the same number plus 1000.
        YDBase::CrtRandom::Seed(1);
        Reset();
        MakeHumanoid(*creature, c.humanoid);
        CombatState& record = *creature->GetCombatState();
        // The record starts in the opposite state, because asking for the state it already has
        // does nothing.
        record.state = c.state == 1 ? 0 : 1;
        record.SetWeaponsDrawn(c.drawn, 0);
        // This is the wish to keep the weapons out, apart from whether they are in hand. A
        // humanoid that leaves combat with both true queues nothing, and with the wish false it
        // stows.
        record.weaponsDrawn = c.keepDrawn;
        // An arbitrary target, there to show that leaving combat clears it.
        record.targetId = 77;
        // The set the creature is in before the change.
        creature->GetMovementController().SetInCombat(c.state != 1);
        creature->GetMovementController().SetInMotion(c.moving);
        if (c.busy)
            GiveCurrentCommand(20);
        creature->SetCombatState(c.state);
        EXPECT_EQ(Queued(*creature), c.queued) << c.name;
        // Overlays are expected only for a humanoid in motion, which draws or stows on top of its
        // movement instead of queuing a command.
        if (c.overlay)
        {
            ASSERT_EQ(model->overlays.size(), 1u) << c.name;
            EXPECT_EQ(model->overlays[0].animation, c.overlay) << c.name;
            EXPECT_EQ(model->overlays[0].value, 3.0f);
        }
        else
        {
            EXPECT_TRUE(model->overlays.empty()) << c.name;
        }
        // Two different things are checked here: the movement controller tells which animation set
        // is in use, and the creature tells its combat state. A humanoid still stowing is out of
        // combat but keeps the combat set.
        EXPECT_EQ(creature->GetMovementController().IsInCombat(), c.combatSet) << c.name;
        EXPECT_EQ(creature->IsInCombat(), c.state == 1) << c.name;
        if (c.state != 1)
        {
            EXPECT_EQ(record.targetId, InvalidObjectId) << c.name;
        }
    }
}

TEST_F(CreatureCombat, StanceAnimationsAreQueuedStaticAndMarked)
{
    // A creature that is not humanoid has no weapons to draw, so entering combat queues a stance
    // animation as the first command.
    MakeHumanoid(*creature, false);
    creature->SetCombatState(1);
    const CommandNode* front = creature->GetCommandQueue().Front();
    EXPECT_EQ(front->GetCommandType(), CCCreature::PlayAnimationCommand);
    EXPECT_EQ(front->GetStatic(), 1);
    EXPECT_EQ(front->GetCompletionEvent(), 1);
}

TEST_F(CreatureCombat, SettingTheCurrentStateChangesNothing)
{
    MakeHumanoid(*creature, false);
    // This leaves the state itself at 0, so the next call asks for no change. A real change would
    // have queued the leaving animation and ended IsInCombat.
    creature->SetInCombat(true);
    creature->SetCombatState(0);
    EXPECT_TRUE(creature->IsInCombat());
    EXPECT_TRUE(Queued(*creature).empty());
}

TEST_F(CreatureCombat, PlayingAnAnimationEndsTheLinkSwitchesSetsAndMarksTheIncline)
{
    // Only animations with a length here can play. 77 has none, so playing it fails and must leave
    // the link and the set untouched.
    model->lengths = {{1, 100}, {CCCreature::DrawAnimation, 100}, {CCCreature::StowAltAnimation, 100}, {5, 100}};
    game.animations[5].state = 2;
    game.animations[1].state = 2;
    ObjectLink& link = creature->GetObjectLink();
    Model* targetModel = nullptr;
    std::unique_ptr<CCCreature> target = Make(targetModel, {0.0f, 3.0f, 0.0f});
    ObjectFakes::GiveLinkNodes(*model, *targetModel);
    struct Case
    {
        int32_t animation;
        int32_t reset;
        bool result;
        bool linkKept;
        bool combatSet;
    };
    // Animation 5 keeps the link unless a reset is asked for, while 1 ends it even without one.
    // The order matters for the sets: the draw turns the combat set on, and only after that does
    // the stow's false prove that it was turned off again.
    const Case cases[] = {
        {5, 0, true, true, false},
        {1, 0, true, false, false},
        {5, 1, true, false, false},
        {CCCreature::DrawAnimation, 0, true, true, true},
        {CCCreature::StowAltAnimation, 0, true, true, false},
        {77, 0, false, true, false},
    };
    for (const Case& c : cases)
    {
        // The rate goes back to 0 and the link is started again for each case, since some of the
        // cases end it.
        link.SetRate(0.0f);
        ASSERT_NE(ObjectFakes::StartLink(*creature, *target, 1.0f), nullptr);
        EXPECT_EQ(creature->PlayAnimation(c.animation, 1.0f, -1.0f, c.reset), c.result) << c.animation;
        EXPECT_EQ(link.Targets(target->GetId()), c.linkKept) << c.animation;
        EXPECT_EQ(link.GetRate(), c.linkKept ? 1.0f : 0.0f) << c.animation;
        EXPECT_EQ(creature->GetMovementController().IsInCombat(), c.combatSet) << c.animation;
    }
}

TEST_F(CreatureCombat, AStowOverMovementEndsInTheExplorationSetOnlyOutOfCombat)
{
    AnimationEvent stop;
    stop.type = 13;
    stop.animation = CCCreature::StowMovingAnimation;
    struct Case
    {
        int32_t state;
        bool drawn;
        uint32_t animation;
        bool combatSet;
    };
    // Only the first case meets all three conditions: out of combat, weapons not in hand, and the
    // moving stow as the animation that stops. Each of the others changes one of them and stays in
    // the combat set.
    const Case cases[] = {{0, false, CCCreature::StowMovingAnimation, false},
                          {1, false, CCCreature::StowMovingAnimation, true},
                          {0, true, CCCreature::StowMovingAnimation, true},
                          {0, false, CCCreature::DrawMovingAnimation, true}};
    for (const Case& c : cases)
    {
        // Every case starts in the combat set, so a false afterwards can only come from the
        // stopped animation.
        creature->GetMovementController().SetInCombat(true);
        creature->GetCombatState()->state = c.state;
        creature->GetCombatState()->SetWeaponsDrawn(c.drawn, 0);
        stop.animation = c.animation;
        // The event counts as handled in each case, whether or not the set changes.
        EXPECT_TRUE(creature->StopEventAnimation(stop));
        EXPECT_EQ(creature->GetMovementController().IsInCombat(), c.combatSet) << c.state << c.drawn;
    }
}

TEST_F(CreatureCombat, IdleCreaturesFidgetWhenTheirTimerRunsOutNearTheParty)
{
    // Milliseconds; 0 while the test sets a timer, so that the timer is exactly what it asks.
    float& idleBase = rules.floats[{CCCreature::TimerTable, CCCreature::IdleOtherRow, Crc32Wide(u"value")}];
    struct Case
    {
        const char* name;
        int32_t mode;
        int32_t state;
        uint32_t current;
        bool busy;
        bool partyNear;
        bool blocked;
        int32_t timer;
        std::vector<std::string> queued;
        // The timer is also restarted when the mode or the stats forbid the fidget, so such a
        // creature waits a full period before it tries again.
        bool timerReset;
    };
    // The fidget comes from the generator seeded with 1: 41 % 5 gives 641.
    const Case cases[] = {
        {"fidget", 0, 0, 1, false, true, false, 10, {"14 641 0 -1 0"}, true},
        {"mode without fidgets", 2, 0, 1, false, true, false, 10, {}, true},
        {"stats block idling", 0, 0, 1, false, true, true, 10, {}, true},
        {"timer still running", 0, 0, 1, false, true, false, 500, {}, false},
        {"in combat", 0, 1, 1, false, true, false, 10, {}, false},
        {"another animation", 0, 0, 7, false, true, false, 10, {}, false},
        {"busy", 0, 0, 1, true, true, false, 10, {"20"}, false},
        {"party far", 0, 0, 1, false, false, false, 10, {}, false},
    };
    for (const Case& c : cases)
    {
        Reset();
        game.mode = c.mode;
        creature->GetCombatState()->state = c.state;
        // In combat the record's wish keeps DrawOrStowWeapons from queuing anything.
        creature->GetCombatState()->weaponsDrawn = c.state != 0;
        model->current = c.current;
        stance.partyNear = c.partyNear;
        stance.idleBlocked = c.blocked;
        if (c.busy)
            GiveCurrentCommand(20);
        idleBase = 0.0f;
        creature->ResetIdleTimer(c.timer);
        // A restart during the update now gives 10000 or more, which cannot be mistaken for a
        // case's own timer of 10 or 500.
        idleBase = 10000.0f;
        YDBase::CrtRandom::Seed(1);
        creature->UpdateIdleFidget(100);
        EXPECT_EQ(Queued(*creature), c.queued) << c.name;
        // Only an idle creature out of combat near the party counts its timer down.
        const bool counted = c.state == 0 && c.current == 1 && !c.busy && c.partyNear;
        // With 100 ms passed, a timer of 10 runs out and is restarted, while 500 goes down to 400.
        // A creature that fails one of the conditions keeps its timer unchanged.
        if (c.timerReset)
        {
            EXPECT_GE(creature->GetIdleTimer(), 10000) << c.name;
        }
        else
        {
            EXPECT_EQ(creature->GetIdleTimer(), counted ? c.timer - 100 : c.timer) << c.name;
        }
    }
    EXPECT_EQ(stance.proximityValue, 2500.0f);

    // A fidget carries its blend and flags; a creature still in the combat set stows first.
    YDBase::CrtRandom::Seed(1);
    Reset();
    game.mode = 0;
    creature->GetCombatState()->state = 0;
    creature->GetCombatState()->weaponsDrawn = false;
    model->current = 1;
    stance.partyNear = true;
    stance.idleBlocked = false;
    creature->GetMovementController().SetInCombat(true);
    // The base is still 10000 here, and -20000 outweighs it. The timer has therefore run out
    // before the update, which can pass 0 ms.
    creature->ResetIdleTimer(-20000);
    creature->UpdateIdleFidget(0);
    CommandQueue& queue = creature->GetCommandQueue();
    // The count must hold before At(0) and At(1) are read. The stow is first in the queue, so it
    // plays before the fidget.
    ASSERT_EQ(queue.Count(), 2);
    EXPECT_EQ(queue.At(0)->GetParameters()->GetInt(0), static_cast<int32_t>(CCCreature::StowAltAnimation));
    EXPECT_EQ(queue.At(0)->GetParameters()->GetBool(3), 1);
    const CDataArrays& fidget = *queue.At(1)->GetParameters();
    EXPECT_EQ(fidget.GetInt(5), 400);
    EXPECT_EQ(fidget.GetInt(2), -1);
    EXPECT_EQ(fidget.GetBool(4), 1);
    EXPECT_EQ(fidget.GetBool(7), 1);
}

TEST_F(CreatureCombat, AFidgetTurnsTheHeadUnlessItsAnimationHoldsTheHeadStill)
{
    // The generator seeded with 1 picks fidget 641.
    constexpr int32_t fidget = 641;
    game.mode = 0;
    HeadTrackingController& head = creature->GetHeadTrackingController();
    for (const bool still : {false, true})
    {
        Reset();
        rules.bools[{0, fidget, CCCreature::NoHeadTrackingColumn}] = still;
        // The head starts out stopped in the first round and running in the second, so the fidget
        // itself has to bring about the state checked below.
        head.Stop();
        if (still)
            head.Start();
        creature->ResetIdleTimer(-20000);
        YDBase::CrtRandom::Seed(1);
        creature->UpdateIdleFidget(0);
        ASSERT_EQ(Queued(*creature), std::vector<std::string>{"14 641 0 -1 0"}) << still;
        EXPECT_EQ(head.GetState(), still ? HeadTrackingController::Idle : HeadTrackingController::Tracking) << still;
    }
}

TEST_F(CreatureCombat, ThreatFadesWhileInCombatAndNeverGoesBelowZero)
{
    // The total is a change per second: -10 over 500 ms takes 5 off each threat.
    FixedProperty decay(*creature, CCCreature::ThreatDecayProperty, -10.0f);
    ThreatList& threats = creature->GetCombatState()->threats;
    threats.AddThreat(5, 20.0f);
    threats.AddThreat(6, 3.0f);
    // The state is still 0, so this call must leave the 20 as it is.
    creature->DecayThreat(500);
    EXPECT_EQ(threats.GetTotalOf(5), 20.0f);
    creature->GetCombatState()->state = 1;
    creature->DecayThreat(500);
    EXPECT_EQ(threats.GetTotalOf(5), 15.0f);
    // 3 - 5 would be -2, but the threat is held at zero.
    EXPECT_EQ(threats.GetTotalOf(6), 0.0f);
    // A threat that has faded to zero stays on the list. Past the end the list answers
    // InvalidObjectId, and removing 5 moves 6 up to the first place.
    EXPECT_EQ(threats.GetObjectIdAt(1), 6);
    EXPECT_EQ(threats.GetObjectIdAt(2), InvalidObjectId);
    threats.Remove(5);
    EXPECT_EQ(threats.GetObjectIdAt(0), 6);
}

TEST_F(CreatureCombat, TheFrameStepRunsTheMovementSoundsAndTheAIStepTheDecay)
{
    FixedProperty decay(*creature, CCCreature::ThreatDecayProperty, -10.0f);
    creature->GetCombatState()->state = 1;
    creature->GetCombatState()->threats.AddThreat(5, 20.0f);
    creature->GetMovementController().SetLocomotionMode(2);
    // The step is given in seconds, and half a second is enough for the decay to show if it ran
    // here by mistake.
    creature->AIUpdate(0.5f);
    EXPECT_EQ(creature->GetCombatState()->threats.GetTotalOf(5), 20.0f) << "the frame step leaves the threat alone";
    EXPECT_FLOAT_EQ(creature->GetWalkRunValue(), 0.5f);
    EXPECT_EQ(audio.emitters.size(), 2u);

    // The AI step advances the combat state by the world time it was given.
    creature->GetTimeDelta()->elapsed = 500;
    // 500 ms of world time takes off the same 5 as a direct call to DecayThreat(500), so 20
    // becomes 15.
    creature->UpdateBehaviour();
    EXPECT_EQ(creature->GetCombatState()->threats.GetTotalOf(5), 15.0f);
}

TEST_F(CreatureCombat, SwitchingWeaponSetsEndsAnAttackAndTakesTheNextSet)
{
    Equipment& equipment = *creature->GetEquipment();
    const int32_t first = equipment.GetActiveWeaponSet();
    // A second command waits in the queue, to show that ending the attack clears the whole queue
    // and not just the command in progress.
    creature->GetCommandQueue().PushBack(new CommandNode());
    // Command type 1 is the attack, which the weapon switch brings to an end.
    GiveCurrentCommand(1);
    EXPECT_TRUE(Messages::Send(SwitchWeaponSetMessage(1), creature.get()));
    EXPECT_EQ(creature->GetCurrentCommand(), nullptr);
    EXPECT_TRUE(creature->GetCommandQueue().IsEmpty());
    EXPECT_NE(equipment.GetActiveWeaponSet(), first);

    // Any other command stays; the message sent "now" switches the same way.
    GiveCurrentCommand(20);
    EXPECT_TRUE(Messages::Send(SwitchWeaponSetNowMessage(0), creature.get()));
    EXPECT_NE(creature->GetCurrentCommand(), nullptr);
    // The other set was active after the first message, so being back at the first one proves that
    // this message switched too.
    EXPECT_EQ(equipment.GetActiveWeaponSet(), first);
}
}
}

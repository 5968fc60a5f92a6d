// A creature's visual state: the head-tracking switch and its holds on the controller, statue and
// freezing, highlight colours, the coarse selection actor, the character-controller holds, the
// looping visual effect, weapon parts, the map flags and the portrait.
#include "CreatureEventFixture.h"
#include "CreatureVisualFakes.h"
#include "ItemRulesFake.h"

#include "world/objects/PortraitRenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace CreatureVisualStateTestLocal
{
namespace
{
using namespace CreatureWorld;

// Installs the services, rules, look-at factory and effect manager before any creature is made.
// The parts factory in particular has to be in place before a creature builds its head-tracking
// controller, as PartOf relies on it.
struct CreatureVisual : ::testing::Test
{
    ObjectFakes::World world;
    GameServices game;
    CreatureGame creatures;
    ObjectFakes::TableRules rules;
    VisualFakes::Parts parts;
    VisualFakes::Effects effects;
    Area area;
    std::vector<std::unique_ptr<CCCreature>> made;
    std::vector<std::unique_ptr<Health>> health;

    ~CreatureVisual() override
    {
        // Each Health refers to its creature, so the health entries are cleared before the
        // creatures.
        health.clear();
        made.clear();
    }
    // Adds a creature and its Health at the same position in both vectors, so health.back()
    // belongs to the newest creature. The vector holds pointers, and the returned reference
    // survives later calls.
    CCCreature& Make(const Math::Vector3f& at = {0.0f, 0.0f, 0.0f})
    {
        made.push_back(MakeCreature(&area, at));
        health.push_back(std::make_unique<Health>(*made.back()));
        return *made.back();
    }
    VisualFakes::Part& PartOf(CCCreature& creature, int32_t part)
    {
        // The cast holds because the installed factory makes nothing but VisualFakes::Part.
        return *static_cast<VisualFakes::Part*>(creature.GetHeadTrackingController().GetPart(part));
    }
};

// --- head tracking switch, freezing and statue ---------------------------------------------------

TEST_F(CreatureVisual, SwitchingHeadTrackingOffSettlesTheHeadOnceAndStopsTheFrameStep)
{
    CCCreature& creature = Make();
    HeadTrackingController& controller = creature.GetHeadTrackingController();
    controller.Start();
    controller.SetTarget(true, {3.0f, 3.0f, 0.0f});
    controller.Apply(0.5f);
    // The w of a unit quaternion is 1 for no rotation. Its sign is dropped because a quaternion
    // and its negative describe the same turn. A value below 0.9999 shows that the head has really
    // turned before the switch goes off.
    ASSERT_LT(std::fabs(PartOf(creature, 1).GetRotation().w), 0.9999f);

    creature.SetHeadTrackingEnabled(false);
    EXPECT_GT(std::fabs(PartOf(creature, 1).GetRotation().w), 0.9999f);
    // The settling step leaves a blend time of -1 on the part, which the next check uses as its
    // trace.
    EXPECT_FLOAT_EQ(PartOf(creature, 1).blend, -1.0f);
    EXPECT_EQ(controller.GetState(), HeadTrackingController::Tracking) << "it was on, so it starts again";

    // Already off: the controller is left alone, and the frame step does not run.
    PartOf(creature, 1).blend = 5.0f;
    const size_t asked = PartOf(creature, 1).asked.size();
    creature.SetHeadTrackingEnabled(false);
    creature.UpdateHeadTracking(0.5f);
    EXPECT_FLOAT_EQ(PartOf(creature, 1).blend, 5.0f);
    EXPECT_EQ(PartOf(creature, 1).asked.size(), asked);

    creature.SetHeadTrackingEnabled(true);
    creature.UpdateHeadTracking(0.5f);
    // The same frame step that did nothing while tracking was off now asks the part for a rotation
    // again.
    EXPECT_GT(PartOf(creature, 1).asked.size(), asked);
}

TEST_F(CreatureVisual, TheCurrentAnimationDecidesWhetherTheHeadTracks)
{
    constexpr uint32_t still = 40;
    constexpr uint32_t free = 41;
    // Marks animation 40 in the column that forbids head tracking; 41 gets no entry and so counts
    // as free.
    rules.bools[{0, static_cast<int32_t>(still), CCCreature::NoHeadTrackingColumn}] = true;
    CCCreature& creature = Make();
    creature.RefreshHeadTracking();
    // Asked through the Find method because it can answer null; GetHeadTrackingController returns
    // a reference and could not show that there is no controller.
    EXPECT_EQ(creature.FindHeadTrackingController(), nullptr) << "no model, nothing to turn";

    VisualFakes::Model& model = VisualFakes::GiveModel(creature);
    HeadTrackingController& controller = creature.GetHeadTrackingController();
    // The free animation comes first, so the controller is seen to start before the forbidding
    // animation has to stop it.
    model.current = free;
    creature.RefreshHeadTracking();
    EXPECT_EQ(controller.GetState(), HeadTrackingController::Tracking);
    model.current = still;
    creature.RefreshHeadTracking();
    EXPECT_EQ(controller.GetState(), HeadTrackingController::Idle);
}

TEST_F(CreatureVisual, AStatueFreezesAndReleasesItsHeadAndThawsBack)
{
    CCCreature& creature = Make();
    HeadTrackingController& controller = creature.GetHeadTrackingController();
    controller.Start();
    creature.SetStatue(true);
    EXPECT_TRUE(creature.IsStatue());
    EXPECT_TRUE(creature.IsAnimationFrozen());
    // The head is not dropped at once: it goes through Returning, and leaving the statue state
    // brings it back to Tracking without another Start.
    EXPECT_EQ(controller.GetState(), HeadTrackingController::Returning);

    creature.SetStatue(false);
    EXPECT_FALSE(creature.IsAnimationFrozen());
    EXPECT_EQ(controller.GetState(), HeadTrackingController::Tracking);
}

// The effects system reaches the creature only through its effects holder.
TEST_F(CreatureVisual, TheEffectsHolderReachesTheCreaturesOwnValues)
{
    CCCreature& creature = Make();
    // The values are written through the holder and read back from the creature, so the test fails
    // if the two keep separate copies.
    SEffectsHolder& holder = *creature.AsEffectsHolder();
    ASSERT_NE(holder.GetAppearanceEffectScale(), nullptr);
    EXPECT_EQ(*holder.GetAppearanceEffectScale(), creature.GetAppearance()->GetTypeRecord().effectScale);

    EXPECT_FALSE(creature.AreEffectsChanged());
    holder.MarkEffectsChanged();
    EXPECT_TRUE(creature.AreEffectsChanged());

    // Set and then cleared, so that a setter that ignores its argument cannot pass.
    holder.SetMovementAnimationFlag(true);
    EXPECT_TRUE(creature.GetMovementController().GetMovementAnimationFlag());
    holder.SetMovementAnimationFlag(false);
    EXPECT_FALSE(creature.GetMovementController().GetMovementAnimationFlag());

    holder.SetAbilityUpkeepCost(2.5f);
    EXPECT_EQ(creature.GetAbilityUpkeepCost(), 2.5f);

    // A creature made for the class descriptor has no appearance; a plain placed object no scale.
    EXPECT_EQ(CCCreature::CreateDescriptorInstance()->GetAppearanceEffectScale(), nullptr);
}

// --- highlight and selection actor ---------------------------------------------------------------

TEST_F(CreatureVisual, HighlightLevels)
{
    // A colour that none of the levels produces. It is put on the model first, and finding it
    // again shows that the call left the model alone.
    const Math::Vector3f unchanged{9.0f, 9.0f, 9.0f};
    const Math::Vector3f hostile{130.0f / 255.0f, 40.0f / 255.0f, 40.0f / 255.0f};
    const Math::Vector3f friendly{120.0f / 255.0f, 100.0f / 255.0f, 50.0f / 255.0f};
    struct Case
    {
        bool hostile;
        int32_t level;
        Math::Vector3f colour;
    };
    // Level 0 clears to black whatever the hostility, level 1 picks the colour by hostility, and 2
    // and -1, on either side of that range, change nothing.
    const Case cases[] = {
        {false, 0, {0.0f, 0.0f, 0.0f}}, {true, 0, {0.0f, 0.0f, 0.0f}}, {false, 1, friendly},
        {true, 1, hostile},             {true, 2, unchanged},          {false, -1, unchanged},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << (c.hostile ? "hostile" : "friendly") << " level " << c.level);
        creatures.hostile = c.hostile;
        CCCreature& creature = Make();
        // The answer in creatures.hostile reaches the creature through this update; without it the
        // creature would keep its earlier state and the colour would be chosen from that.
        creature.UpdateHostility();
        ASSERT_EQ(creature.IsHostile(), c.hostile);
        VisualFakes::Model& model = VisualFakes::GiveModel(creature);
        model.highlight = unchanged;
        creature.SetHighlightColour(c.level);
        ASSERT_TRUE(model.highlight.has_value());
        EXPECT_EQ(*model.highlight, c.colour);
    }
    // This creature has no model, so there is nothing to compare; the call just has to return.
    Make().SetHighlightColour(1);
}

TEST_F(CreatureVisual, TheCoarseSelectionActorSitsLowerForTallShortAndDeadBodies)
{
    struct Case
    {
        const char* name;
        bool dead;
        float radius;
        float height;
        float lowered;
    };
    // The limit is twice the radius, here 1.0. Heights of 2.0 and exactly 1.0 are lowered by 0.8,
    // while 0.9 falls below the limit and is lowered by its full height. A dead body is also
    // lowered by its full height, 1.8, although it is above the limit.
    const Case cases[] = {
        {"tall", false, 0.5f, 2.0f, 0.8f},
        {"exactly twice the radius", false, 0.5f, 1.0f, 0.8f},
        {"short", false, 0.5f, 0.9f, 0.9f},
        {"dead", true, 0.5f, 1.8f, 1.8f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CCCreature& creature = Make({1.0f, 2.0f, 3.0f});
        ASSERT_NE(creature.GetAppearance(), nullptr);
        creature.GetAppearance()->SetSize(c.radius, c.height);
        if (c.dead)
            health.back()->current = 0.0f;
        VisualFakes::Scene scene;
        VisualFakes::GiveModel(creature).scene = &scene;

        // Called twice on purpose: the second call has to find the actor by name and move it,
        // which gives one creation but two poses.
        creature.UpdateCoarseSelectionActor();
        creature.UpdateCoarseSelectionActor();
        ASSERT_EQ(scene.created.size(), 1u) << "made once, then found by name";
        const Physics::SCapsuleActorDesc& desc = scene.created[0];
        EXPECT_EQ(desc.name, YDBase::YDString(u"CoarseSelectionActor"));
        EXPECT_FLOAT_EQ(desc.radius, c.radius);
        EXPECT_FLOAT_EQ(desc.height, c.height);
        EXPECT_EQ(desc.shapeKind, 3);
        EXPECT_EQ(desc.bodyFlags, 1u);
        EXPECT_EQ(desc.shapeFlags, 0u);
        VisualFakes::Actor* actor = scene.Only();
        ASSERT_NE(actor, nullptr);
        EXPECT_EQ(creature.FindCoarseSelectionActor(), actor);
        EXPECT_EQ(actor->group, 7);
        EXPECT_EQ(actor->flag, 0x20000u);
        EXPECT_EQ(actor->poses, 2);
        EXPECT_FLOAT_EQ(actor->position.x, 1.0f);
        EXPECT_FLOAT_EQ(actor->position.y, 2.0f);
        // Measured from the creature's own height of 3.0, so the tall case ends at 2.2 and the
        // dead one at 1.2.
        EXPECT_NEAR(actor->position.z, 3.0f - c.lowered, 1e-5f);
        // The actor began with another rotation, so the identity has to come from the update.
        EXPECT_EQ(actor->rotation, Math::Quaternion());
    }

    // A model without a physics scene has nowhere to put an actor, so the update makes none and
    // the search answers null.
    CCCreature& sceneless = Make();
    VisualFakes::GiveModel(sceneless);
    sceneless.UpdateCoarseSelectionActor();
    EXPECT_EQ(sceneless.FindCoarseSelectionActor(), nullptr);
}

// --- character-controller holds ------------------------------------------------------------------

TEST_F(CreatureVisual, HoldsReachTheControllerOnlyWhenHeldTurnsIntoFreeOrBack)
{
    CCCreature& creature = Make();
    creature.CreateCharacterController();
    ASSERT_NE(area.physics.last, nullptr);
    std::vector<int32_t>& told = area.physics.last->holdStates;

    // The controller is told 0 for held and 1 for free. Going from 0 to 1 holds sends 0, the
    // second hold sends nothing, going back to one hold sends nothing, and the last release sends
    // 1.
    creature.SetInWorld(true);
    creature.ChangeCharacterControllerHold(true);
    creature.ChangeCharacterControllerHold(true);
    EXPECT_EQ(told, (std::vector<int32_t>{0}));
    creature.ChangeCharacterControllerHold(false);
    creature.ChangeCharacterControllerHold(false);
    EXPECT_EQ(told, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(creature.GetCharacterControllerHold(), 0);

    // Setting the count always tells the controller; a creature out of the world is never held.
    creature.SetCharacterControllerHold(2);
    creature.RefreshCharacterControllerHold();
    creature.SetInWorld(false);
    creature.RefreshCharacterControllerHold();
    // The count of 2 sends 0 and the refresh repeats it. Once the creature is out of the world the
    // answer is 1, although the count was set to 2.
    EXPECT_EQ(told, (std::vector<int32_t>{0, 1, 0, 0, 1}));
}

TEST_F(CreatureVisual, ReleasingTheAttachedControllerDeletesItsCarriedObjectFirst)
{
    // Writes to the log from its destructor, which makes the moment of its deletion visible among
    // the controller's own entries. The log is held by reference and has to outlive it.
    struct Carried final : Physics::IPhysicsActor
    {
        explicit Carried(std::vector<std::string>& trail_) : trail(trail_) {}
        ~Carried() override { trail.push_back("carried deleted"); }
        void SetShapeGroup(uint16_t) override {}
        void SetShapeFlag(uint32_t) override {}
        void SetPose(const Math::Vector3f&, const Math::Quaternion&) override {}
        std::vector<std::string>& trail;
    };
    CCCreature& creature = Make();
    // With no controller attached there is nothing to release, and the answer is 0.
    EXPECT_EQ(creature.ReleaseAttachedController(), 0);

    std::vector<std::string> trail;
    for (const bool carrying : {true, false})
    {
        trail.clear();
        creature.CreateCharacterController();
        ASSERT_NE(creature.GetCharacterController(), nullptr);
        Controller& controller = *area.physics.last;
        // The log belongs to the test and not to the controller, because the controller is deleted
        // during the release and could not be read afterwards.
        controller.trail = &trail;
        // An arbitrary answer different from the 0 above, to show that the controller's own result
        // is passed back.
        controller.releaseAnswer = 5;
        if (carrying)
            controller.carried = std::make_unique<Carried>(trail);
        EXPECT_EQ(creature.ReleaseAttachedController(), 5);
        EXPECT_EQ(creature.GetCharacterController(), nullptr);
        const std::vector<std::string> expected =
            carrying ? std::vector<std::string>{"detach", "carried deleted", "release", "deleted"}
                     : std::vector<std::string>{"detach", "release", "deleted"};
        EXPECT_EQ(trail, expected);
    }

    // Making a new controller lets go of the old one the same way.
    trail.clear();
    creature.CreateCharacterController();
    area.physics.last->trail = &trail;
    area.physics.last->carried = std::make_unique<Carried>(trail);
    // The trace was given to the old controller, so all four entries come from replacing it and
    // none from the new one.
    creature.CreateCharacterController();
    EXPECT_EQ(trail, (std::vector<std::string>{"detach", "carried deleted", "release", "deleted"}));
}

// --- looping effect ------------------------------------------------------------------------------

TEST_F(CreatureVisual, OneLoopingEffectAtATime)
{
    CCCreature& creature = Make();
    const std::string on = " on " + std::to_string(creature.GetId()) + " scale 1.0";
    struct Step
    {
        int32_t type;
        bool force;
        std::vector<std::string> log;
        int32_t id;
    };
    // Asking again for the running type does nothing unless forced; a forced or different type
    // destroys the old effect before creating the new one. Type 0 stands for no effect: it
    // destroys what runs, the id becomes -1, and a repeat has nothing left to destroy.
    const Step steps[] = {
        {30002, false, {"create 30002" + on + " -> 100"}, 100},
        {30002, false, {}, 100},
        {30002, true, {"destroy 100", "create 30002" + on + " -> 101"}, 101},
        {30012, false, {"destroy 101", "create 30012" + on + " -> 102"}, 102},
        {0, false, {"destroy 102"}, -1},
        {0, false, {}, -1},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(testing::Message() << step.type << (step.force ? " forced" : ""));
        effects.log.clear();
        creature.SetLoopingEffect(step.type, step.force);
        EXPECT_EQ(effects.log, step.log);
        EXPECT_EQ(creature.GetLoopingEffectId(), step.id);
        EXPECT_EQ(creature.GetLoopingStatusEffect(), step.type);
    }

    creature.SetLoopingEffect(30005, false);
    effects.log.clear();
    creature.ClearVisualEffects();
    // The steps above used ids 100 to 102, so this effect got 103. Just the first entry is
    // checked, which leaves room for whatever else the clearing destroys.
    EXPECT_EQ(effects.log.front(), "destroy 103");
    EXPECT_EQ(creature.GetLoopingStatusEffect(), 0);
}

// --- weapon parts, trail, anchor, map flags and portrait -----------------------------------------

struct Portrait final : IPortraitRenderer
{
    bool Refresh(bool redress, bool reframe, bool checkOverride) override
    {
        // The three flags are stored as integers, so a call with false, true, true reads as 0, 1,
        // 1.
        calls.push_back({redress, reframe, checkOverride});
        return answer;
    }
    static std::unique_ptr<IPortraitRenderer> Make(CCCreature&) { return std::make_unique<Portrait>(); }
    std::vector<std::vector<int32_t>> calls;
    bool answer = false;
};

TEST_F(CreatureVisual, ModelPartsTrailAnchorMapFlagsAndPortrait)
{
    CCCreature& creature = Make();
    creature.EnableWeaponTrail(true);
    // The wish for a trail is dropped without a model and not saved for later, so the trail has to
    // be enabled again once a model is there.
    EXPECT_FALSE(creature.IsWeaponTrailEnabled()) << "without a model nothing is kept";

    VisualFakes::Model& model = VisualFakes::GiveModel(creature);
    // Clearing all parts reaches parts 3 and 4. Of the two single requests, 2 leaves no entry and
    // 4 is passed on, which explains the second "clear part 4" in the expected log.
    creature.ClearWeaponParts();
    creature.ClearWeaponPart(2);
    creature.ClearWeaponPart(4);
    creature.EnableWeaponTrail(true);
    creature.DetachFromAnchor();
    // A model that is not loaded is left alone, so the following call adds nothing to the log.
    model.loaded = false;
    creature.ClearWeaponParts();
    EXPECT_EQ(model.log,
              (std::vector<std::string>{"clear part 3", "clear part 4", "clear part 4", "trail on", "clear anchor"}));
    EXPECT_TRUE(creature.IsWeaponTrailEnabled());

    EXPECT_EQ(creature.GetMapFlags(), 0u);
    // Raises the three conditions together after the check for 0, so the result has to be the
    // union of three separate bits.
    creatures.hostile = true;
    creature.UpdateHostility();
    creature.SetInParty(true);
    game.player = creature.GetId();
    EXPECT_EQ(creature.GetMapFlags(), CCCreature::MapHostile | CCCreature::MapInParty | CCCreature::MapPlayer);

    EXPECT_TRUE(creature.RenderPortrait()) << "no renderer: nothing to draw";
    const PortraitRendererFactory previous = InstallPortraitRendererFactory(&Portrait::Make);
    creature.GetPortraitRenderer();
    InstallPortraitRendererFactory(previous);
    auto* portrait = static_cast<Portrait*>(creature.GetPortraitRendererObject());
    ASSERT_NE(portrait, nullptr);
    // GetPortraitRenderer refreshes the renderer as well as making it; those calls are dropped so
    // that the list holds just what RenderPortrait asks for.
    portrait->calls.clear();
    // The renderer answers false, and RenderPortrait passes that on. The true further up came from
    // having no renderer at all.
    EXPECT_FALSE(creature.RenderPortrait());
    EXPECT_EQ(portrait->calls, (std::vector<std::vector<int32_t>>{{0, 1, 1}})) << "posed and framed, not redressed";
    EXPECT_TRUE(creature.ReleasePortraitRenderer());
    EXPECT_EQ(creature.GetPortraitRendererObject(), nullptr);
}
}
}

// The creature's reactions to its animations' events: which reaction each event type reaches and
// whether it counts as handled, hits and melee contact, effects, object links, root motion, hidden
// nodes, ability impacts, stance animations, hit reactions and timed animations.
#include "CreatureAnimationFixture.h"

#include "world/actions/CGameEffect.h"
#include "world/items/CCItem.h"

#include <cmath>

namespace CreatureAnimationEventTestLocal
{
namespace
{
using namespace CreatureAnimation;

// Each test gets a fresh object of this type, so one creature and a full set of doubles of its
// own. The doubles sit in the base class, so they are built before the creature and destroyed
// after it, and the creature can still reach them while it is torn down.
struct CreatureAnimationEvents : testing::Test, Fixture
{
    // Must stay declared above the creature: Make fills this pointer while the creature is being
    // initialised, and with the order swapped the nullptr initialiser would run afterwards and
    // wipe it.
    Model* model = nullptr;
    std::unique_ptr<CCCreature> creature = Make(model);

    // The default animation number 1 equals the one a new model reports as current, so an event
    // built without it belongs to the animation that is playing.
    static AnimationEvent Event(int32_t type, const char16_t* text = u"", uint32_t animation = 1)
    {
        AnimationEvent event;
        event.type = type;
        event.text = YDBase::YDString(text);
        event.animation = animation;
        return event;
    }
    // The event kept for the operations that take it by pointer.
    const AnimationEvent* Held(const AnimationEvent& event)
    {
        // There is one slot, so the pointer stays the same and a second call overwrites the first
        // event; two held events can't be compared side by side.
        held = event;
        return &held;
    }
    AnimationEvent held;
    std::vector<CGameEffect*> EffectsOf(CCObject& object)
    {
        // The tests read the list as being in the order of application: back() is taken as the
        // newest effect and the size is compared before and after.
        std::vector<CGameEffect*> found;
        object.GetEffectsByParameters(found, 0, InvalidObjectId, 0, -1, 0);
        return found;
    }
    CCItem& Equip(CCCreature& owner, int32_t slot)
    {
        auto item = std::make_unique<CCItem>(InvalidObjectId);
        CCItem& placed = *item;
        // The reference is taken before the pointer is moved, and stays good while the equipment
        // keeps the item. EXPECT is used because ASSERT returns without a value and doesn't
        // compile in a function that returns one.
        EXPECT_TRUE(owner.GetEquipment()->PutItem(std::move(item), slot, -1).Succeeded());
        return placed;
    }
};

TEST_F(CreatureAnimationEvents, EachEventTypeReachesItsReactionAndReportsWhetherItWasHandled)
{
    // Naming the key is enough to create the node, which the rows for types 39 and 40 then hide
    // and show. The weapon style and the link target below likewise put the creature in a known
    // state before the loop.
    model->nodes["hat"];
    creature->GetCombatState()->SetWeaponStyle(Globals::GetWeaponStyleBanks(2));
    creature->GetObjectLink().targetId = 42;
    struct Case
    {
        int32_t type;
        const char16_t* text;
        bool handled;
    };
    // Types 2 (no contact record), 8 (a stored number) and unknown types fall through to the
    // placed object, which takes none of them.
    const Case cases[] = {
        {1, u"", true},      {2, u"", false},     {3, u"", true},      {6, u"", true},  {7, u"", true},
        {8, u"12", false},   {21, u"", true},     {28, u"", true},     {29, u"", true}, {30, u"", true},
        {31, u"", true},     {34, u"0.5", true},  {35, u"", true},     {36, u"", true}, {39, u"hat", true},
        {40, u"hat", true},  {37, u"", true},     {32, u"", false},    {99, u"", false},
    };
    // Raised inside the expectation, so the controller's count has to grow by exactly one for a
    // row, including the rows that report false.
    int32_t passed = 0;
    for (const Case& c : cases)
    {
        EXPECT_EQ(creature->HandleAnimationEvent(Event(c.type, c.text), false), c.handled) << c.type;
        // Every event also reaches the movement controller.
        EXPECT_EQ(creature->GetMovementController().GetAnimationEventCount(), ++passed) << c.type;
    }
    // The 12 is the text of the type 8 row: the number is stored although that row reports false,
    // so the return value doesn't tell whether an event had an effect.
    EXPECT_EQ(creature->GetAnimationEventValue(), 12);
    EXPECT_EQ(creature->GetAppearance()->GetPartFlag(), 1);

    // Sound only: the sounds play and nothing else happens, but the event counts as handled.
    EXPECT_TRUE(creature->HandleAnimationEvent(Event(8, u"77"), true));
    // Handled in full, the text 77 would have replaced the 12. The controller's count also stays
    // at 19, the number of rows above, so a sound-only event doesn't reach it.
    EXPECT_EQ(creature->GetAnimationEventValue(), 12);
    EXPECT_EQ(creature->GetMovementController().GetAnimationEventCount(), passed);
}

TEST_F(CreatureAnimationEvents, HitPostsItsScriptEventAndAppliesOnHitPropertiesUnlessAContact)
{
    Model* targetModel = nullptr;
    auto target = Make(targetModel);
    CCItem& sword = Equip(*creature, Equipment::MainHand);
    CCItem& dagger = Equip(*creature, Equipment::OffHand);
    CCItem& armour = Equip(*target, Equipment::BodyArmour);
    // One on-hit property on each: every item that reacts tells its scripts (event 65).
    constexpr int32_t OnHitProperty = 7;
    // The key is table, row and column hash. The row has to be the property's own number, 7, as
    // that is how the property is looked up when an item is asked to react.
    rules.ints[{107, OnHitProperty, Crc32Wide(u"iptype")}] = 2;
    for (CCItem* item : {&sword, &dagger, &armour})
        item->AddProperty(OnHitProperty, 1);
    // The text picks the hand: "Left" takes the off hand's record, an empty text the main hand's.
    // The kinds are written into the two records, and items lists who should react, in order.
    struct Case
    {
        const char16_t* text;
        int32_t mainKind;
        int32_t offKind;
        size_t posted;
        std::vector<ObjectId> items;
    };
    // In the second row both hands have a record, and "Left" makes the dagger react instead of the
    // sword. In the last row the off hand's kind 2 would post a hit, but the empty text reads the
    // main hand, whose kind 0 posts nothing.
    const Case cases[] = {
        {u"", 2, 0, 1, {sword.GetId(), armour.GetId()}},
        {u"Left", 2, 5, 1, {dagger.GetId(), armour.GetId()}},
        // A contact posts its event but lets no item react.
        {u"", 3, 0, 1, {}},
        {u"", 0, 2, 0, {}},
    };
    for (const Case& c : cases)
    {
        // The log grows over the whole test, so without this the counts of one row would include
        // the posts of the rows before it.
        creatures.posted.clear();
        AttackRecord* main = creature->GetHandRecord(0);
        AttackRecord* off = creature->GetHandRecord(1);
        *main = Attack(target->GetId(), c.mainKind, 11);
        *off = Attack(target->GetId(), c.offKind, 12);
        EXPECT_TRUE(creature->OnHitEvent(Held(Event(1, c.text))));
        // Hits and item reactions arrive in the same log. They are split by event type, so the
        // number of hits can be checked apart from the items, which name themselves as the caller.
        std::vector<CreatureWorld::PostedEvent> hits;
        std::vector<ObjectId> items;
        for (const CreatureWorld::PostedEvent& posted : creatures.posted)
        {
            if (posted.scriptEventType == 65)
                items.push_back(posted.caller);
            else
                hits.push_back(posted);
        }
        // An ASSERT, since hits[0] is read below and must exist whenever a post is expected.
        ASSERT_EQ(hits.size(), c.posted) << Text(YDBase::YDString(c.text));
        if (c.posted)
        {
            EXPECT_EQ(hits[0].scriptEventType, CCCreature::HitScriptEvent);
            EXPECT_EQ(hits[0].eventId, 10);
        }
        // Vectors compare element by element, so this also fixes the order: the attacker's weapon
        // reacts first, the target's armour second.
        EXPECT_EQ(items, c.items) << c.mainKind;
    }
}

TEST_F(CreatureAnimationEvents, MeleeContactStaggersATargetThatFacesTheAttacker)
{
    Model* targetModel = nullptr;
    // The target stands 1 m along +y from the attacker and faces it (facing -y) unless turned.
    auto target = Make(targetModel, {0.0f, 1.0f, 0.0f});
    // The model can play just what has an entry in lengths, so the reaction animation needs one
    // before it can be queued.
    targetModel->lengths[CCCreature::FlinchAnimation] = 500;
    struct Case
    {
        float degrees;
        int32_t kind;
        bool busyWithAttack;
        uint8_t nextType;
        bool queued;
    };
    // The facing limit lies between the second and third rows: turned 29 degrees away from the
    // attacker the target still reacts, at 31 it doesn't. The fourth row faces the attacker
    // squarely, but its kind 2 is no contact.
    const Case cases[] = {
        {180.0f, 3, false, 0, true},
        {180.0f + 29.0f, 3, false, 0, true},
        {180.0f + 31.0f, 3, false, 0, false},
        {180.0f, 2, false, 0, false},
        // Busy with an attack on this creature: only with a further attack queued behind it.
        {180.0f, 3, true, 1, true},
        {180.0f, 3, true, 2, false},
    };
    for (const Case& c : cases)
    {
        target->GetCommandQueue().ReleaseAll();
        target->SetFacingDegrees(c.degrees);
        target->GetCombatState()->targetId = creature->GetId();
        // The loop releases the queue but not the running command, so the rows without one come
        // before the busy rows.
        if (c.busyWithAttack)
        {
            auto* current = new CommandNode();
            current->SetCommandType(1);
            target->GetActionState()->SetCurrentCommand(current);
            auto* next = new CommandNode();
            next->SetCommandType(c.nextType);
            target->GetCommandQueue().PushBack(next);
        }
        *creature->GetHandRecord(0) = Attack(target->GetId(), c.kind, 0);
        // Read after the row's commands are in place: 0 for an idle target, 1 for a busy one. A
        // row without a reaction must leave the queue at this count.
        const int32_t before = target->GetCommandQueue().Count();
        EXPECT_TRUE(creature->OnMeleeContactEvent(Held(Event(2))));
        // The reaction clears the queue with force and stands alone in it.
        EXPECT_EQ(target->GetCommandQueue().Count(), c.queued ? 1 : before) << c.degrees << " " << c.kind;
        if (c.queued)
        {
            const CommandNode* reaction = target->GetCommandQueue().Front();
            EXPECT_EQ(reaction->GetCommandType(), CCCreature::PlayAnimationCommand);
            EXPECT_EQ(reaction->GetParameters()->GetInt(7), 1);
        }
    }
    // Without an event or a record there is nothing to react to.
    EXPECT_FALSE(creature->OnMeleeContactEvent(nullptr));
    // The main hand still holds the attack of the last row, so the false below comes from "Left"
    // choosing the off hand, whose kind 0 counts as no record.
    creature->GetHandRecord(1)->kind = 0;
    EXPECT_FALSE(creature->OnMeleeContactEvent(Held(Event(2, u"Left"))));
}

TEST_F(CreatureAnimationEvents, MeleeReactionPicksItsAnimationFromTheSeededGenerator)
{
    Model* targetModel = nullptr;
    auto target = Make(targetModel, {0.0f, 1.0f, 0.0f});
    targetModel->lengths[CCCreature::FlinchAnimation] = 500;
    target->SetFacingDegrees(180.0f);
    *creature->GetHandRecord(0) = Attack(target->GetId(), 3, 0);
    // A second copy of the generator's state, stepped by hand next to the shared one. Both start
    // from 7, so they give the same numbers as long as a reaction draws exactly once; a further
    // draw would shift the rest.
    uint32_t state = 7;
    YDBase::CrtRandom::Seed(7);
    for (int i = 0; i < 4; ++i)
    {
        // Empties the queue so that Front() below is the reaction of this round and not a
        // leftover.
        target->GetCommandQueue().ReleaseAll();
        creature->OnMeleeContactEvent(Held(Event(2)));
        // An even draw gives animation 176, an odd one 181.
        const int32_t expected = YDBase::CrtRandom::Step(state) % 2 == 0 ? 176 : 181;
        EXPECT_EQ(target->GetCommandQueue().Front()->GetParameters()->GetInt(0), expected);
    }
}

TEST_F(CreatureAnimationEvents, VisualEffectsFollowTheModelModeAndTheBodyEffectPermission)
{
    // In mode 3 the call reports success without asking the manager for an effect; in mode 2 the
    // same call creates one.
    model->mode = 3;
    EXPECT_TRUE(creature->PlayEventEffect8());
    EXPECT_TRUE(effects.created.empty());
    model->mode = 2;
    EXPECT_TRUE(creature->PlayEventEffect8());
    EXPECT_TRUE(creature->PlayBodyEffect());
    // A negative answer from the manager turns the result into false, but the request has been
    // made by then. That is why three entries are expected: the event effect, the body effect and
    // the refused body effect.
    effects.answer = -1;
    EXPECT_FALSE(creature->PlayBodyEffect());
    ASSERT_EQ(effects.created.size(), 3u);
    EXPECT_EQ(effects.created[0].first, CCCreature::EventEffect);
    EXPECT_EQ(effects.created[1].first, CCCreature::BodyEffect);

    // Event 30: the text names the effect; no text or "0" gives the default effect.
    const std::pair<const char16_t*, int32_t> texts[] = {{u"2040", 2040}, {u"", 1015}, {u"0", 1015}};
    // The third pair shows that a text of zero is treated like an empty one: both end at 1015.
    for (const auto& [text, expected] : texts)
    {
        const size_t before = EffectsOf(*creature).size();
        EXPECT_TRUE(creature->ApplyEventEffect(Held(Event(30, text))));
        const auto applied = EffectsOf(*creature);
        // Effects pile up on the creature from one text to the next, so the check is for one more
        // than before, not for a fixed number.
        ASSERT_EQ(applied.size(), before + 1);
        EXPECT_EQ(applied.back()->GetInt(0), expected);
        EXPECT_EQ(applied.back()->GetType(), 4);
        EXPECT_EQ(applied.back()->GetCreatorId(), creature->GetId());
    }
    EXPECT_TRUE(creature->ApplyEventEffect(nullptr));
    EXPECT_EQ(EffectsOf(*creature).back()->GetInt(0), 1015);

    Model* otherModel = nullptr;
    auto other = Make(otherModel);
    // The effect lands on the object named by the argument, so it is looked up on the other
    // creature and not on the caller.
    creature->ApplyAbilityEffect3007(other->GetId());
    const auto onOther = EffectsOf(*other);
    ASSERT_EQ(onOther.size(), 1u);
    EXPECT_EQ(onOther[0]->GetInt(0), 3007);
    EXPECT_EQ(onOther[0]->GetAbilityId(), 150004);
    EXPECT_EQ(onOther[0]->GetDurationType(), 4);

    // An appearance whose row forbids body effects shows none.
    creature->GetAppearance()->SetAppearanceType(8);
    rules.bools[{2, 8, 0x423ad260u}] = false;
    // The manager still answers -1, so a false result alone wouldn't show why it came. The
    // unchanged count does: a forbidden effect is turned away before the manager is asked.
    const size_t before = effects.created.size();
    EXPECT_FALSE(creature->PlayBodyEffect());
    EXPECT_EQ(effects.created.size(), before);
}

TEST_F(CreatureAnimationEvents, LinkRateComesFromTheEventTextAndOnlyAFiniteRateCounts)
{
    Model* targetModel = nullptr;
    std::unique_ptr<CCCreature> target = Make(targetModel, {0.0f, 3.0f, 0.0f});
    ObjectFakes::GiveLinkNodes(*model, *targetModel);
    // Type 34 leaves the link in the facing mode and type 37 switches mode on. A rate of 0 lets go
    // of the target, and "nan" and "inf" are treated as 0; a negative rate such as -1 is finite
    // and is kept.
    struct Case
    {
        int32_t type;
        const char16_t* text;
        bool switchOn;
        float rate;
        bool attached;
        bool mode;
    };
    // Each case starts from a link aligning at 0.25 in the facing mode.
    const Case cases[] = {
        {34, u"0.5", true, 0.5f, true, false}, {37, u"2", true, 2.0f, true, true},
        {34, u"0", true, 0.0f, false, false},  {34, u"nan", true, 0.0f, false, false},
        {34, u"inf", true, 0.0f, false, false}, {34, u"-1", true, -1.0f, true, false},
        // With the switch off the link keeps what it had.
        {34, u"3", false, 0.25f, true, false},
    };
    ObjectLink& link = creature->GetObjectLink();
    for (const Case& c : cases)
    {
        // Puts the rate back so that no row starts from the rate the row before it left behind.
        link.SetRate(0.0f);
        ASSERT_NE(ObjectFakes::StartLink(*creature, *target, 0.25f), nullptr);
        // Set after the link has started, so the row with the switch off meets a link already
        // running at 0.25 and shows that it isn't touched.
        stance.linkSwitch = c.switchOn;
        EXPECT_TRUE(creature->OnLinkRateEvent(Event(c.type, c.text)));
        // The rates are exact in binary, so plain equality works. It also catches a stored NaN,
        // which compares unequal to everything, itself included.
        EXPECT_EQ(link.GetRate(), c.rate) << Text(YDBase::YDString(c.text));
        EXPECT_EQ(link.Targets(target->GetId()), c.attached) << Text(YDBase::YDString(c.text));
        EXPECT_EQ(link.GetState()->mode, c.mode) << Text(YDBase::YDString(c.text));
        // Both ends are checked: when the creature lets go, the target must forget its source as
        // well.
        EXPECT_EQ(target->GetObjectLink().sourceId, c.attached ? creature->GetId() : InvalidObjectId);
    }
    // No linked object: nothing starts.
    link.SetRate(0.0f);
    link.targetId = InvalidObjectId;
    // The last row left the switch off. It goes back on so that the rate of 0 below comes from the
    // missing target and not from the switch.
    stance.linkSwitch = true;
    EXPECT_TRUE(creature->OnLinkRateEvent(Event(34, u"1")));
    EXPECT_EQ(link.GetRate(), 0.0f);
}

TEST_F(CreatureAnimationEvents, RootMotionHoldsAndNodeHidingChangesOnlyWhatDiffers)
{
    EXPECT_TRUE(creature->BeginRootMotion());
    EXPECT_TRUE(model->GetAlignment().IsHolding());
    // The controller's hold is still 0 while root motion runs and goes to 1 when it ends, not when
    // it begins.
    EXPECT_EQ(creature->GetCharacterControllerHold(), 0);
    EXPECT_TRUE(creature->IsRootMotionSet());
    EXPECT_TRUE(creature->EndRootMotion());
    EXPECT_EQ(creature->GetCharacterControllerHold(), 1);
    EXPECT_FALSE(creature->IsRootMotionSet());

    Node& hat = model->nodes["hat"];
    // Two unrelated bits are set beforehand and have to survive: hiding adds 0x400 and gives
    // 0x403, showing takes it away and leaves 0x3.
    hat.flags = 0x3;
    EXPECT_TRUE(creature->SetNodeHiddenEvent(Event(39, u"hat")));
    EXPECT_EQ(hat.flags, 0x403u);
    EXPECT_TRUE(creature->SetNodeHiddenEvent(Event(39, u"hat")));
    // Still 1 after two hide events: the second finds the bit already set and leaves the node
    // alone, which saves a needless occlusion update.
    EXPECT_EQ(hat.occlusionUpdates, 1);
    EXPECT_TRUE(creature->SetNodeHiddenEvent(Event(40, u"hat")));
    EXPECT_EQ(hat.flags, 0x3u);
    EXPECT_EQ(hat.occlusionUpdates, 2);
    EXPECT_TRUE(creature->SetNodeHiddenEvent(Event(39, u"missing")));
}

TEST_F(CreatureAnimationEvents, AbilityImpactQueuesTheAbilityScriptEventOncePerPlayingAnimation)
{
    // A reference to the creature's own record: what is set here is what the handler reads, and
    // what the handler writes is read back below.
    AttackRecord& record = creature->GetCurrentAttackRecord();
    // No ability: nothing to tell.
    EXPECT_FALSE(creature->OnAbilityImpactEvent(nullptr));
    record.abilityId = 300;
    record.targetId = 55;
    record.itemId = 66;
    rules.ints[{AbilitySet::AbilityTable, 300, 0xE1A8F4EAu}] = AbilitySet::ItemAbility; // "abilitytype"
    // A late event of an animation that no longer plays is taken and ignored.
    EXPECT_TRUE(creature->OnAbilityImpactEvent(Held(Event(7, u"", 99))));
    EXPECT_TRUE(creatures.posted.empty());

    // Carries the number of the animation the model is playing, unlike the 99 before, so this
    // event is acted on.
    EXPECT_TRUE(creature->HandleAnimationEvent(Event(7, u"Left", model->current), false));
    ASSERT_EQ(creatures.posted.size(), 1u);
    EXPECT_EQ(creatures.posted[0].scriptEventType, CCCreature::AbilityImpactScriptEvent);
    EXPECT_EQ(Text(record.eventText), "Left");
    EXPECT_EQ(record.hitCounter, 1);
    EXPECT_EQ(stance.impacts, std::vector<int32_t>{300});
    ASSERT_EQ(stance.users.size(), 1u);
    // The item comes from the record's itemId, 66. The user is the creature itself and not the
    // record's target, 55.
    EXPECT_EQ(stance.users[0], std::make_pair(ObjectId(66), creature->GetId()));
}

TEST_F(CreatureAnimationEvents, StanceEventPlaysTheStanceAnimationAfterLettingGoOfTheAnchor)
{
    const std::pair<int32_t, uint32_t> stances[] = {{0, 336}, {1, 336}, {2, 337}, {3, 338}};
    for (const auto& [stanceValue, animation] : stances)
    {
        model->lengths[animation] = 100;
        creature->GetCombatState()->SetWeaponStyle(Globals::GetWeaponStyleBanks(stanceValue));
        EXPECT_TRUE(creature->OnStanceAnimationEvent());
        EXPECT_EQ(model->current, animation);
    }
    // One release for each of the four stances above, two of which share animation 336.
    EXPECT_EQ(model->anchorReleases, 4);
    creature->GetCombatState()->SetWeaponStyle(Globals::GetWeaponStyleBanks(7));
    EXPECT_FALSE(creature->OnStanceAnimationEvent());
    // Style 7 has no stance animation and the count stays at 4, so the anchor is let go of only
    // once an animation has been found.
    EXPECT_EQ(model->anchorReleases, 4);
}

TEST_F(CreatureAnimationEvents, LinkedReactionFollowsTheStanceOfTheCreatureTheFirstLinkEffectNames)
{
    Model* partnerModel = nullptr;
    auto partner = Make(partnerModel);
    Model* bystanderModel = nullptr;
    auto bystander = Make(bystanderModel);
    // Three different stances tell the candidates apart: in the row where the partner has 0 the
    // answer must be 364, while the creature's own stance 2 would give 365 and the bystander's 3
    // would give 366.
    bystander->GetCombatState()->SetWeaponStyle(Globals::GetWeaponStyleBanks(3));
    for (uint32_t animation : {364u, 365u, 366u})
        model->lengths[animation] = 100;
    auto link = [&](int32_t type, ObjectId named)
    {
        auto effect = std::make_unique<CGameEffect>(type);
        effect->SetObjectId(0, named);
        creature->ApplyEffect(std::move(effect));
    };
    // Without a link effect the event is left to the placed object.
    link(4, partner->GetId());
    EXPECT_FALSE(creature->HandleAnimationEvent(Event(32), false));
    EXPECT_EQ(model->anchorReleases, 0);

    // Only the first link counts; the reaction goes by the partner's stance, not its own.
    link(CCCreature::LinkEffectType, partner->GetId());
    link(CCCreature::LinkEffectType, bystander->GetId());
    creature->GetCombatState()->SetWeaponStyle(Globals::GetWeaponStyleBanks(2));
    // Stance 5 has no reaction. Its 0 means that nothing plays, the anchor is kept and the event
    // is reported as not handled.
    const std::pair<int32_t, uint32_t> stances[] = {{0, 364}, {1, 364}, {2, 365}, {3, 366}, {5, 0}};
    for (const auto& [partnerStance, animation] : stances)
    {
        partner->GetCombatState()->SetWeaponStyle(Globals::GetWeaponStyleBanks(partnerStance));
        model->played.clear();
        EXPECT_EQ(creature->HandleAnimationEvent(Event(32), false), animation != 0) << partnerStance;
        if (animation == 0)
        {
            EXPECT_TRUE(model->played.empty());
            continue;
        }
        ASSERT_EQ(model->played.size(), 1u);
        EXPECT_EQ(model->played[0].animation, animation);
        EXPECT_EQ(model->played[0].speed, 1.0f);
    }
    EXPECT_EQ(model->anchorReleases, 4);

    // A link to a creature that is gone names nobody.
    partner.reset();
    // The first link effect still carries the partner's id, but no creature answers to it any
    // more. The result is 0, not the bystander's 366: the second link isn't used as a substitute.
    EXPECT_EQ(creature->GetLinkedReactionAnimation(), 0u);
}

TEST_F(CreatureAnimationEvents, HitReactionHoldsTheModelUnlessAnEffectForbidsIt)
{
    creature->StartHitReaction(Math::Vector4f(1.0f, 0.0f, 0.0f, 0.0f));
    // The creature writes into the model's own reaction state, so starting and clearing can both
    // be read from the model.
    EXPECT_TRUE(model->reaction.active);
    EXPECT_FALSE(model->reaction.second);
    EXPECT_EQ(model->reaction.durationMs, 500);
    EXPECT_EQ(model->reaction.direction.x, 1.0f);
    EXPECT_TRUE(creature->IsHitReacting());
    creature->ClearHitReaction();
    EXPECT_FALSE(creature->IsHitReacting());
    EXPECT_FALSE(model->reaction.active);
    EXPECT_EQ(model->reaction.durationMs, 0);

    auto steady = std::make_unique<CGameEffect>(12);
    steady->SetFlags(1);
    creature->ApplyEffect(std::move(steady));
    creature->StartHitReaction(Math::Vector4f(1.0f, 0.0f, 0.0f, 0.0f));
    // The earlier reaction was cleared above, so false here means that the second one didn't
    // start.
    EXPECT_FALSE(creature->IsHitReacting());
}

TEST_F(CreatureAnimationEvents, TimedAnimationsFitTheAttackDurationWithABlendOfAtLeastOneMillisecond)
{
    struct Case
    {
        int32_t length;
        int32_t duration;
        int32_t result;
        float speed;
        float blend;
    };
    // Without an attack duration the blend is a fifth of the length: 1000 ms gives 200 ms, a rate
    // of 1000 / 200 = 5 and a result of 1000 - 200 = 800. Fitted to 500 ms, the blend is 100 ms,
    // its rate 10 and the speed (1000 - 100) / 500 = 1.8. At 3 ms the blend is raised to 1 ms,
    // giving 3 - 1 = 2, and a length of 0 gives -1.
    const Case cases[] = {
        {1000, 0, 800, 1.0f, 5.0f},
        {1000, 500, 500, 1.8f, 10.0f},
        // Shorter than 5 ms: the blend would be 0 and its rate infinite.
        {3, 0, 2, 1.0f, 1000.0f},
        {0, 0, -1, 1.0f, 1000.0f},
    };
    for (const Case& c : cases)
    {
        // Removes animation 250 from the row before. The last row then has just the fallback,
        // present with a length of 0, which is enough for the model to play it.
        model->lengths.clear();
        if (c.length > 0)
            model->lengths[250] = c.length;
        else
            model->lengths[CCCreature::FallbackTimedAnimation] = 0;
        creature->GetCombatState()->attackDurationMs = c.duration;
        EXPECT_EQ(creature->PlayAnimationTimed(250), c.result) << c.length;
        ASSERT_FALSE(model->played.empty());
        EXPECT_FLOAT_EQ(model->played.back().speed, c.speed);
        EXPECT_FLOAT_EQ(model->played.back().blend, c.blend);
        EXPECT_TRUE(std::isfinite(model->played.back().blend));
    }
    // A model without the animation plays the fallback, here one of no length.
    EXPECT_EQ(model->played.back().animation, CCCreature::FallbackTimedAnimation);
}

TEST_F(CreatureAnimationEvents, IdleAnimationsArePickedOnlyInTheModesThatShowThem)
{
    // Mirrors the shared generator, as one draw is expected per pick. The remainder by 5 keeps the
    // result between 640 and 644.
    uint32_t state = 3;
    YDBase::CrtRandom::Seed(3);
    for (const int32_t mode : {0, 1, 3})
    {
        game.mode = mode;
        EXPECT_EQ(CCCreature::PickIdleAnimation(), 640u + static_cast<uint32_t>(YDBase::CrtRandom::Step(state) % 5));
    }
    game.mode = 2;
    EXPECT_EQ(CCCreature::PickIdleAnimation(), 0u);
}
}
}

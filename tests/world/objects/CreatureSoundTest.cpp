// The creature's sounds: the values its appearance and weapons give, the parameter record of each
// sound event, footsteps and body sounds on their instances, surface and foley sounds, voice-over,
// stopping, and the per-frame step of emitters, environment and gait.
#include "CreatureAnimationFixture.h"
#include "world/objects/creature/Appearance.h"

#include "base/hash/Crc32.h"

namespace CreatureSoundTestLocal
{
namespace
{
using namespace CreatureAnimation;

// Gives the column keys and type hashes the tests below compare with. Words that stand for
// cleaned-up table text are written here already trimmed and in lower case, because that is the
// form whose hash the creature is expected to hold.
uint32_t Hash(const char16_t* text)
{
    return Crc32Wide(text);
}

// Gives one creature of appearance type 5 over the shared fakes, with its row 5 of table 2 filled
// in. Rule cells are keyed by table, row and column, so a test changes a value by writing the same
// key again and then calls BuildSoundParameters where the creature holds a derived copy of it.
struct CreatureSounds : testing::Test, Fixture
{
    // Must stay above the creature: members are initialised in declaration order, and Make fills
    // this pointer while the creature is being initialised. Declared below it, the null
    // initialiser would run later and wipe the pointer out.
    Model* model = nullptr;
    std::unique_ptr<CCCreature> creature = Make(model);

    CreatureSounds()
    {
        creature->GetAppearance()->SetAppearanceType(5);
        // The leading space, the capital and the trailing tab are deliberate: the tests expect the
        // hash of plain "beast", so the text has to be trimmed and lowered before it is hashed.
        rules.strings[{2, 5, 0xc7cb6561u}] = u" Beast\t";
        rules.ints[{2, 5, 0x8ea8dc24u}] = 10;
        // The weapon row a hand falls back to while it holds no item.
        rules.ints[{2, 5, 0x7d86f95au}] = 70;
    }
    static AnimationEvent Event(int32_t type, const char16_t* text = u"")
    {
        AnimationEvent event;
        event.type = type;
        event.text = YDBase::YDString(text);
        return event;
    }
    // Puts an item of the given base type in one hand and gives that base type its weapon sound
    // row in table 6. The tests call BuildSoundParameters afterwards, before they look at weapon
    // rows or event records.
    void Arm(int32_t part, int32_t baseItem, int32_t row)
    {
        AppearancePart* hand = creature->GetAppearance()->GetPart(part);
        hand->hasItem = true;
        hand->baseItem = baseItem;
        rules.ints[{6, baseItem, 0x7e0505a1u}] = row;
    }
};

// Rebuilds the parameters after each change to the tables and checks which source wins: the
// appearance row, the weapon in hand, the material or the override.
TEST_F(CreatureSounds, SoundValuesComeFromTheAppearanceItsMaterialAndTheWeapons)
{
    // False lets the type hashes be taken from the tables again. No voice type is given for this
    // appearance, so the voice hash becomes that of "unknown" instead of zero.
    creature->BuildSoundParameters(false);
    EXPECT_EQ(creature->GetSoundTypeHash(), Hash(u"beast"));
    EXPECT_EQ(creature->GetVoiceTypeHash(), Hash(u"unknown"));
    EXPECT_EQ(creature->GetSurfaceLabel(), 10u);
    EXPECT_EQ(creature->GetWeaponSoundRow(0), 70);
    EXPECT_EQ(creature->GetWeaponSoundRow(1), 70);

    Arm(CAppearance::MainHandPart, 3, 31);
    // The sound type in the table is now different, so a hash that still reads "beast" after the
    // next call can only be the kept one. The weapon rows are refreshed by that same call: hand 0
    // goes from 70 to 31, while the empty hand 1 stays at 70.
    rules.strings[{2, 5, 0xc7cb6561u}] = u"Other";
    // Keeping the voice keeps both hashes.
    creature->BuildSoundParameters(true);
    EXPECT_EQ(creature->GetSoundTypeHash(), Hash(u"beast"));
    EXPECT_EQ(creature->GetWeaponSoundRow(0), 31);
    EXPECT_EQ(creature->GetWeaponSoundRow(1), 70);
    // With this column set the appearance's own row wins over the weapon: hand 0 still holds the
    // item with row 31, yet gives 70 again.
    rules.bools[{2, 5, 0x05b8d212u}] = true;
    creature->BuildSoundParameters(true);
    EXPECT_EQ(creature->GetWeaponSoundRow(0), 70);

    // The order of precedence for the surface label. With label 10 and material row 3, whose cell
    // holds 12, the result is 12; the fixed flag keeps 10; an override of 23 beats the material.
    // Zero for the material row or the override means there is none.
    struct Case
    {
        int32_t label;
        bool fixed;
        int32_t materialRow;
        int32_t override;
        uint32_t expected;
    };
    rules.ints[{89, 3, 0xbb8ad13bu}] = 12;
    // A label unknown to the sounds, reached through material row 4, to show that the fallback to
    // 16 covers the material's label as well as the appearance's own and the override.
    rules.ints[{89, 4, 0xbb8ad13bu}] = 99;
    const Case cases[] = {
        {10, false, 0, 0, 10}, {10, false, 3, 0, 12}, {10, true, 3, 0, 10}, {10, false, 3, 23, 23},
        // Labels the sounds do not know fall back to the default.
        {14, false, 0, 0, 16}, {10, false, 4, 0, 16}, {10, false, 0, 99, 16},
    };
    for (const Case& c : cases)
    {
        rules.ints[{2, 5, 0x8ea8dc24u}] = c.label;
        rules.bools[{2, 5, 0x429ca38fu}] = c.fixed;
        creature->GetAppearance()->SetMaterialRow(c.materialRow);
        creature->GetAppearance()->SetSurfaceOverride(c.override);
        creature->BuildSoundParameters(false);
        EXPECT_EQ(creature->GetSurfaceLabel(), c.expected) << c.label << " " << c.materialRow << " " << c.override;
    }
}

// Checks the four-number record built for each event type. Weapon rows, surface labels and the
// type byte are set first and BuildSoundParameters is run on both creatures, since the records are
// put together from those results.
TEST_F(CreatureSounds, EachSoundEventBuildsItsParameterRecord)
{
    Arm(CAppearance::MainHandPart, 3, 31);
    Arm(CAppearance::OffHandPart, 4, 41);
    // Two values share this byte, one in each half. Event 18 uses the lower four bits, so 0x37
    // gives the 7 in its record; the foley test further down relies on the upper four.
    creature->SetSoundTypeByte(0x37);
    creature->BuildSoundParameters(false);
    Model* targetModel = nullptr;
    auto target = Make(targetModel);
    target->GetAppearance()->SetAppearanceType(6);
    rules.ints[{2, 6, 0x8ea8dc24u}] = 24;
    target->BuildSoundParameters(false);
    // The object with id 500 is a placeable of material 8. The off hand's attack is aimed at it,
    // so that hand produces the placeable form of an impact record.
    itemCombat.placeableId = 500;
    itemCombat.placeableMaterial = 8;

    *creature->GetHandRecord(0) = Attack(target->GetId(), 2, 0);
    *creature->GetHandRecord(1) = Attack(500, 2, 0);
    // A third target, apart from the two hand records. Event 7 takes its target from here, which
    // is why "Left|PlayHit" gives the creature's label 24 with the off hand's row 41, though hand
    // record 1 points at the placeable.
    creature->GetCurrentAttackRecord().targetId = target->GetId();
    // Both constants are larger than INT32_MAX, so they are cast to the signed form the expected
    // records are written in.
    const int32_t draw = static_cast<int32_t>(0xf8eb75abu);
    const int32_t sheathe = static_cast<int32_t>(0x8dfc4c37u);
    struct Case
    {
        int32_t type;
        const char16_t* text;
        Ydrin::SoundParameters record;
    };
    // An impact on a creature is {4, target label, 154, weapon row}, but on a placeable it is {4,
    // weapon row, 93, material}: the weapon row moves from last place to second. Events 3 and 4
    // carry no text and still give rows 31 and 41, so there the type itself decides the hand.
    // Event 7 yields a record only when its text has the PlayHit part.
    const Case cases[] = {
        {1, u"", {4, 24, 154, 31}},
        {1, u"Left", {4, 41, 93, 8}},
        {3, u"", {3, draw, 31, 0}},
        {4, u"", {3, draw, 41, 0}},
        {5, u"", {3, sheathe, 31, 0}},
        {6, u"Left", {3, sheathe, 41, 0}},
        {7, u"swing", {}},
        {7, u"x|PlayHit", {4, 24, 154, 31}},
        {7, u"Left|PlayHit", {4, 24, 154, 41}},
        {9, u"", {3, static_cast<int32_t>(0x5ff7e447u), 31, 0}},
        {10, u"Left", {3, static_cast<int32_t>(0x85e1df32u), 41, 0}},
        {17, u" Cloth ", {2, 10, static_cast<int32_t>(Hash(u"cloth")), 0}},
        {18, u"", {1, static_cast<int32_t>(Hash(u"beast")), 7, 10}},
        {19, u"", {3, static_cast<int32_t>(0xa3347e2bu), 31, 0}},
        {2, u"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(creature->BuildSoundEventParameters(Event(c.type, c.text)), c.record)
            << c.type << " " << Text(YDBase::YDString(c.text));

    // Contacts and kind 8 make no impact sound; neither does an event 7 aimed at the creature
    // itself, or event 17 while sounds are not allowed.
    for (const int32_t kind : {0, 3, 8})
    {
        // Only the kind changes; the target and the weapon stay as they were when event 1 gave a
        // full record, so the empty result is down to the kind.
        creature->GetHandRecord(0)->kind = kind;
        EXPECT_EQ(creature->BuildSoundEventParameters(Event(1)), Ydrin::SoundParameters{}) << kind;
    }
    creature->GetCurrentAttackRecord().targetId = creature->GetId();
    EXPECT_EQ(creature->BuildSoundEventParameters(Event(7, u"|PlayHit")), Ydrin::SoundParameters{});
    stance.maySound = false;
    EXPECT_EQ(creature->BuildSoundEventParameters(Event(17, u"cloth")), Ydrin::SoundParameters{});
}

// Sends a timed run of events and compares the whole log, so both the sounds that play and those
// held back for coming too soon are covered.
TEST_F(CreatureSounds, FootstepsAndBodySoundsKeepTheirSpacingOnTheirInstances)
{
    // Type 20 has an entry here although its event carries the text "named": the log must show
    // "named", which proves that the text wins over the looked-up sound. Type 99 has no entry and
    // must stay silent.
    audio.soundsPerEvent = {{14, "step"}, {17, "rustle"}, {3, "draw"}, {18, "grunt"}, {20, "ignored"}};
    // Set before the steps, because the value is passed to the instance as its "walk/run"
    // parameter, which is checked at the end.
    creature->SetWalkRunValue(0.5f);
    const struct
    {
        uint32_t tick;
        int32_t type;
        const char16_t* text;
    } events[] = {
        {10000, 14, u"Left"}, {10100, 14, u"Right"}, {10500, 14, u"Left"}, {10560, 14, u"Left"},
        {10600, 17, u""},     {10700, 17, u""},      {10860, 17, u""},     {10900, 3, u""},
        {10900, 18, u""},     {10900, 20, u"named"}, {10900, 99, u""},
    };
    for (const auto& e : events)
    {
        // The clock is moved by hand, since spacing is measured between ticks. The left steps 500
        // and 560 ms after the first give one more sound between them, while the right foot, 100
        // ms after the left, is not held back.
        stance.tick = e.tick;
        creature->HandleSoundEvent(Event(e.type, e.text));
    }
    // The left foot uses instance 0 and the right foot instance 1. Three rustles within 260 ms
    // give two sounds, first on instance 2 and then on 3. The remaining sounds go to an emitter,
    // with draw on emitter 1 and grunt and the named sound on emitter 0.
    const std::vector<std::string> expected = {
        "instance 0 step 3d", "instance 1 step 3d", "instance 0 step 3d", "instance 2 rustle 3d",
        "instance 3 rustle 3d", "emitter 1 draw p0", "emitter 0 grunt p0", "emitter 0 named p4",
    };
    EXPECT_EQ(audio.log.lines, expected);
    EXPECT_EQ(audio.instances[0]->parameters["walk/run"], 0.5f);
    // Binding happens only when the instance's event changes.
    EXPECT_EQ(audio.instances[0]->binds, 1);
    // One fewer than the eight sounds logged above, so a logged sound does not always reach the
    // model's list.
    EXPECT_EQ(model->eventSounds.size(), 7u);
    // The footstep query went out as kind 5 with the surface and the scuff flag.
    ASSERT_FALSE(audio.records.empty());
    EXPECT_EQ(audio.records[0].parameters.kind, 5);
}

// Covers the sound type whose steps may still be ringing when the next one starts: reusing one
// instance per foot would make a new step disturb the last, so fresh instances are used.
TEST_F(CreatureSounds, StepsOfASoundTypeWhoseFeetOverlapEachPlayOnAFreshInstance)
{
    rules.strings[{2, 5, 0xc7cb6561u}] = u"Spider";
    // The fixture wrote "Beast" first, so the hash has to be rebuilt after the cell changes; the
    // assertion then confirms that "Spider" really is the special type before anything is
    // concluded from the steps.
    creature->BuildSoundParameters(false);
    ASSERT_EQ(creature->GetSoundTypeHash(), CCCreature::OverlappingStepsSoundType);
    audio.soundsPerEvent = {{14, "step"}};
    creature->SetWalkRunValue(0.25f);
    // The spacing per foot still holds: the third step comes too soon after the first.
    const std::pair<uint32_t, const char16_t*> steps[] = {
        {10000, u"Left"}, {10100, u"Right"}, {10200, u"Left"}, {10600, u"Left"}};
    for (const auto& [tick, foot] : steps)
    {
        stance.tick = tick;
        creature->HandleSoundEvent(Event(14, foot));
    }
    // Instances 0 to 3 are the creature's own; none of them plays.
    const std::vector<std::string> expected = {"instance 4 step 3d", "instance 5 step 3d", "instance 6 step 3d"};
    EXPECT_EQ(audio.log.lines, expected);
    // The creature does not keep these instances but hands them over, one for each of the three
    // steps that played. They must be complete by then, placed on the main emitter and with the
    // walk/run value set.
    ASSERT_EQ(audio.released.size(), 3u);
    for (const auto& handed : audio.released)
    {
        const auto& instance = static_cast<const Instance&>(*handed);
        EXPECT_EQ(instance.emitter, audio.emitters[0]);
        EXPECT_EQ(instance.parameters.at("walk/run"), 0.25f);
    }
    EXPECT_EQ(model->eventSounds.size(), 3u);
}

// Being the player's creature changes how sounds are played: a step is flat where another
// creature's is 3d, and an emitter sound carries p12 where the earlier test saw p0.
TEST_F(CreatureSounds, ThePlayersCreatureHearsItsStepsFlatAndItsSoundsWithTheirParameter)
{
    game.player = creature->GetId();
    audio.soundsPerEvent = {{14, "step"}, {9, "swing"}};
    creature->HandleSoundEvent(Event(14, u"Left|Scuff"));
    creature->HandleSoundEvent(Event(9));
    EXPECT_EQ(audio.log.lines, (std::vector<std::string>{"instance 0 step flat", "emitter 1 swing p12"}));
    // The 1 comes from the "Scuff" part of the step's text, which travels in the query next to the
    // foot.
    EXPECT_EQ(audio.records[0].parameters.c, 1);

    // A running player character of appearance 12 leaves its steps to the run cycle.
    CCCreature::FootstepQuery query;
    // The refusal needs the player's creature, appearance 12 and a walk/run value above zero
    // together: 0.1 is refused and 0.0 accepted with everything else equal. The last check repeats
    // the accepted query without permission to sound, so permission alone makes it fail.
    creature->GetAppearance()->SetAppearanceType(12);
    creature->SetWalkRunValue(0.1f);
    EXPECT_FALSE(creature->FillFootstepQuery(Event(14), query));
    creature->SetWalkRunValue(0.0f);
    EXPECT_TRUE(creature->FillFootstepQuery(Event(14), query));
    stance.maySound = false;
    EXPECT_FALSE(creature->FillFootstepQuery(Event(14), query));

    // An instance that cannot be had plays nothing.
    YDBase::YDString resource;
    EXPECT_FALSE(creature->PlaySoundOnInstance(nullptr, YDBase::YDString(u"step"), resource));
}

// Follows the chain of tables: material row 2 gives surface 6 in table 89, row 6 of table 153
// gives a label, and the label's hash picks the column of table 154 in which the requested row is
// read.
TEST_F(CreatureSounds, SurfaceSoundsReadTheLabelOfTheAppearancesMaterial)
{
    creature->GetAppearance()->SetMaterialRow(2);
    rules.ints[{89, 2, 0xbb8ad13bu}] = 6;
    rules.strings[{154, 1, Hash(u"unknown")}] = u"fallback";
    rules.strings[{154, 1, Hash(u"stone")}] = u"stone_step";
    // " Stone\t" is cleaned to "stone" and finds its own column, whereas an empty label and
    // "INVALID" both use the "unknown" column. The number in the log is the x coordinate of the
    // position passed in.
    const std::pair<const char16_t*, std::string> labels[] = {
        {u" Stone\t", "play stone_step at 4"}, {u"", "play fallback at 4"}, {u"INVALID", "play fallback at 4"}};
    for (const auto& [label, expected] : labels)
    {
        audio.log.lines.clear();
        rules.strings[{153, 6, Hash(u"label")}] = label;
        creature->PlaySurfaceSound(1, {4.0f, 0.0f, 0.0f});
        EXPECT_EQ(audio.log.lines, std::vector<std::string>{expected}) << Text(YDBase::YDString(label));
    }
    // A row without a sound plays nothing.
    audio.log.lines.clear();
    // Table 154 has no cells for row 2, not even in the "unknown" column, so there is nothing to
    // fall back to.
    creature->PlaySurfaceSound(2, {4.0f, 0.0f, 0.0f});
    EXPECT_TRUE(audio.log.lines.empty());
    // A projectile's impact type is the row it sounds on the creature's surface, where it hit.
    creature->OnProjectileImpact(1, {5.0f, 0.0f, 0.0f});
    EXPECT_EQ(audio.log.lines, std::vector<std::string>{"play fallback at 5"});
}

// Checks that foley waits for distance covered since the last foley sound, not for time, and that
// a call which plays nothing leaves the remembered position alone.
TEST_F(CreatureSounds, FoleyPlaysOnceTheCreatureMovedFartherThanTheRandomDistance)
{
    // The upper four bits choose the foley row: 0x20 gives row 2 of table 155, and the sound type
    // hash chooses the column. The 0x02 used later gives row 0, which has no sound.
    creature->SetSoundTypeByte(0x20);
    creature->BuildSoundParameters(false);
    rules.strings[{155, 2, Hash(u"beast")}] = u"leather";
    // A second copy of the seeded generator, stepped once in the final distance check. The values
    // agree only if the call that played nothing drew no random number.
    uint32_t state = 1;
    // The first distance is 1.0; a step of 0.9 (0.81 squared) stays below it.
    const Math::Vector3f near(0.9f, 0.0f, 0.0f);
    creature->PlayFoleySound(&near);
    EXPECT_TRUE(audio.log.lines.empty());
    EXPECT_EQ(creature->GetLastFoleyPosition().x, 0.0f);

    const Math::Vector3f far(2.0f, 0.0f, 0.0f);
    creature->PlayFoleySound(&far);
    EXPECT_EQ(audio.log.lines, std::vector<std::string>{"play leather at 2"});
    EXPECT_EQ(creature->GetLastFoleyPosition().x, 2.0f);
    // The next distance is 0.8 plus 0 to 99 steps of 0.004, so it lies between 0.8 and 1.196.
    EXPECT_FLOAT_EQ(creature->GetFoleyDistance(),
                    0.8f + static_cast<float>(YDBase::CrtRandom::Step(state) % 100) * 0.004f);

    // No foley row, or no permission: nothing at all.
    creature->SetSoundTypeByte(0x02);
    // Seven units from the last sound, well past any distance that can be drawn, so the silence
    // below cannot be blamed on too short a move.
    const Math::Vector3f further(9.0f, 0.0f, 0.0f);
    creature->PlayFoleySound(&further);
    creature->SetSoundTypeByte(0x20);
    stance.maySound = false;
    creature->PlayFoleySound(&further);
    EXPECT_EQ(audio.log.lines.size(), 1u);
    EXPECT_EQ(creature->GetLastFoleyPosition().x, 2.0f);
}

// Runs the per-frame step for emitters, environment and gait in turn, then again for the player's
// creature, which skips the environment.
TEST_F(CreatureSounds, MovementSoundsPlaceTheEmittersSetTheEnvironmentAndMoveTheGait)
{
    creature->SetHeadHeight(1.6f);
    // Zero makes the environment query due in the very next step. That step then sets a new wait
    // of at least 0.3 and less than 0.5 seconds, so the following 16 ms step makes no second
    // query.
    creature->SetEnvironmentTimer(0.0f);
    creature->UpdateMovementSounds(0.016f);
    ASSERT_EQ(audio.emitters.size(), 2u);
    // The main emitter sits half the head height above the creature's position.
    const float raised = creature->GetHeadHeight() * 0.5f;
    EXPECT_FLOAT_EQ(audio.emitters[0]->position.z, raised);
    EXPECT_TRUE(audio.emitters[0]->changed);
    EXPECT_EQ(audio.emitters[0]->environment, "cave");
    EXPECT_EQ(audio.emitters[1]->environment, "cave");
    const float timer = creature->GetEnvironmentTimer();
    EXPECT_GE(timer, 0.3f);
    EXPECT_LT(timer, 0.5f);

    // Standing still changes nothing; the held object carries the second emitter.
    audio.emitters[0]->changed = false;
    model->held = std::make_unique<Math::Vector3f>(5.0f, 0.0f, 1.0f);
    creature->UpdateMovementSounds(0.016f);
    EXPECT_FALSE(audio.emitters[0]->changed);
    EXPECT_EQ(audio.emitters[1]->position.x, 5.0f);
    EXPECT_EQ(areaSounds.environmentQueries, 1);

    // Running for a second reaches 1, walking for a second falls back to 0.
    struct Case
    {
        int32_t mode;
        float start;
        float expected;
    };
    // Four steps of 0.25 make one second. Mode 2 climbs to 1, modes 0, 1, 3 and 4 fall to exactly
    // 0 without passing below it even from 0.5, and mode 5 leaves the value alone.
    const Case cases[] = {{2, 0.0f, 1.0f}, {1, 1.0f, 0.0f}, {4, 0.5f, 0.0f}, {0, 0.7f, 0.0f},
                          {3, 0.7f, 0.0f}, {5, 0.7f, 0.7f}};
    for (const Case& c : cases)
    {
        creature->GetMovementController().SetLocomotionMode(c.mode);
        creature->SetWalkRunValue(c.start);
        for (int i = 0; i < 4; ++i)
            creature->UpdateMovementSounds(0.25f);
        EXPECT_FLOAT_EQ(creature->GetWalkRunValue(), c.expected) << c.mode;
    }

    // The player's creature never takes the environment here.
    Model* playerModel = nullptr;
    auto player = Make(playerModel);
    game.player = player->GetId();
    // The query is due for this creature as well, so an unchanged count shows it is skipped for
    // being the player's and not because of the timer.
    player->SetEnvironmentTimer(0.0f);
    const int queries = areaSounds.environmentQueries;
    player->UpdateMovementSounds(0.016f);
    EXPECT_EQ(areaSounds.environmentQueries, queries);
}

// In game mode 5 the position comes from the model's origin, not from the creature, for the foley
// sound and the emitter alike.
TEST_F(CreatureSounds, CutscenesTakeTheSoundTypeFromTheGridAndPlayFoleyAtTheModel)
{
    game.mode = 5;
    model->origin = {3.0f, 0.0f, 0.0f};
    rules.strings[{155, 2, Hash(u"beast")}] = u"leather";
    creature->BuildSoundParameters(false);
    creature->UpdateMovementSounds(0.016f);
    // The test never sets this byte, so 0x21 was taken over along the way. Its upper four bits are
    // again 2, the foley row filled in above, and the 3 units to the model exceed the first foley
    // distance.
    EXPECT_EQ(creature->GetSoundTypeByte(), 0x21);
    EXPECT_EQ(audio.log.lines, std::vector<std::string>{"play leather at 3"});
    EXPECT_EQ(audio.emitters[0]->position.x, 3.0f);
}

TEST_F(CreatureSounds, VoiceOverPlaysTheFacialAnimationThroughTheMainEmitter)
{
    // Answers for any name with a path built from it and a fixed facial animation, so the log
    // shows that both values arrive at the model.
    struct Conversation final : IConversationVoiceOver
    {
        bool GetVoiceOverPath(const YDBase::YDString& name, YDBase::YDString& path,
                              YDBase::YDString& facial) override
        {
            path = YDBase::YDString(u"vo/") + name;
            facial = YDBase::YDString(u"face");
            return true;
        }
    } conversation;
    // Without a voice-over name nothing plays.
    creature->PlayVoiceOver(&conversation, true);
    EXPECT_TRUE(model->facials.empty());

    creature->SetVoiceOverName(YDBase::YDString(u"line1"));
    // With a facial animation already running, the second argument decides whether it is stopped
    // first. False leaves it running and true stops it once; the new one is started in both cases,
    // hence two equal entries.
    model->facialPlaying = true;
    creature->PlayVoiceOver(&conversation, false);
    EXPECT_EQ(model->facialStops, 0);
    creature->PlayVoiceOver(&conversation, true);
    EXPECT_EQ(model->facialStops, 1);
    EXPECT_EQ(model->facials, (std::vector<std::string>{"face vo/line1 emitter zero 1", "face vo/line1 emitter zero 1"}));

    creature->UpdateMovementSounds(0.016f);
    // Raised by hand so that the check below proves StopAllSounds clears the flag, besides
    // stopping both emitters once.
    audio.emitters[0]->changed = true;
    creature->StopAllSounds();
    for (const Emitter* emitter : audio.emitters)
    {
        EXPECT_EQ(emitter->stopAlls, 1);
        EXPECT_FALSE(emitter->changed);
    }
}
}
}

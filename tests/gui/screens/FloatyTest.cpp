// The floaties against a world that answers from tables: what each kind records for the movie
// (creation, show and hide, the stats plate's flags for hostile, party, dead and nameless
// creatures, messages with their timing, icons, off-screen indicators by party, combat and the
// controller's answer, the debugging text every frame), nothing in a frame without a change, and
// a target that goes away making its floaty expire without being read. The program's world is
// checked over the real object registry and its stage scaling.

#include "gui/screens/Floaty.h"
#include "gui/screens/FloatyManager.h"
#include "gui/screens/ProgramFloatyWorld.h"

#include "../framework/GUITestSupport.h"
#include "base/objects/CGameObjectArray.h"
#include "tests/support/LogCapture.h"
#include "world/core/ObjectRegistry.h"
#include "world/objects/CCObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Plain keys into the table world's map. No registry object stands behind them, so a test decides
// by Add and erase whether a target exists.
constexpr ObjectId Hero = 0x101;
constexpr ObjectId Foe = 0x102;

// Cuts each UTF-16 unit down to one char, which is exact only for the ASCII names and messages
// used here. In return a failed comparison prints readable text.
std::string FloatyNarrow(const YDBase::YDString& text)
{
    std::string out;
    for (size_t i = 0; i < text.Length(); ++i)
        out += static_cast<char>(text.c_str()[i]);
    return out;
}

// The camera stands at the origin looking along +y; a point in front of it lands on the stage at
// (x, z), and behind it is off screen.
struct TableFloatyWorld final : FloatyWorld
{
    // One row of the table. The defaults describe a creature with an indicator position, so a test
    // sets only what differs, either through the reference Add returns or directly in the map.
    struct Entry
    {
        FloatyTarget target;
        bool creature = true;
        FloatyCreature stats;
        std::u16string name;
        std::u16string tag;
        bool hasIndicator = true;
        int32_t indicatorX = 0;
        int32_t indicatorY = 0;
    };

    // A missing id returns false and leaves the output untouched. This is how a test makes a
    // target disappear: it erases the row, and the next lookup fails.
    bool FindTarget(ObjectId id, FloatyTarget& out) override
    {
        ++reads[id];
        const auto found = objects.find(id);
        if (found == objects.end())
            return false;
        out = found->second.target;
        return true;
    }
    bool ReadCreature(ObjectId id, FloatyCreature& out) override
    {
        ++reads[id];
        const auto found = objects.find(id);
        // False covers two cases, a row that is gone and a row that is no creature. Telling them
        // apart takes FindTarget, which still succeeds for the second.
        if (found == objects.end() || !found->second.creature)
            return false;
        out = found->second.stats;
        return true;
    }
    YDBase::YDString GetDisplayName(ObjectId id) override
    {
        // at() throws for an id without a row, unlike the lookups above. A floaty that asked for
        // the name of a vanished target would therefore fail its test instead of getting an empty
        // text.
        const Entry& entry = objects.at(id);
        return YDBase::YDString(entry.name.empty() ? entry.tag.c_str() : entry.name.c_str());
    }
    bool GetIndicatorPosition(ObjectId id, int32_t& x, int32_t& y) override
    {
        const Entry& entry = objects.at(id);
        x = entry.indicatorX;
        y = entry.indicatorY;
        // The coordinates are written even when the answer is false, so the return value alone
        // says whether they count.
        return entry.hasIndicator;
    }
    bool GetCameraPosition(Math::Vector3f& out) override
    {
        out = Math::Vector3f(0.0f, 0.0f, 0.0f);
        return hasCamera;
    }
    bool ProjectToStage(const Math::Vector3f& point, float& x, float& y) override
    {
        // Written as a negated comparison so that a y that is not a number is refused as well. x
        // and z are not tested: a NaN there passes through to the stage position, and the floaty
        // itself has to catch it.
        if (!hasCamera || !(point.y > 0.0f))
            return false;
        x = point.x;
        y = point.z;
        return true;
    }
    bool IsLineClear(const Math::Vector3f&, const Math::Vector3f&, uint32_t groups) override
    {
        // Keeps the mask of the latest ray so a test can check which collision groups were asked
        // for. The end points are ignored; the answer is whatever lineClear holds.
        lastGroups = groups;
        return lineClear;
    }
    int32_t GetGameMode() override { return mode; }
    bool ShowsPartyOffscreenIndicators() override { return partyIndicators; }
    bool IsFloatyLayerLoaded() override { return layerLoaded; }
    void UpdateActionBar(int32_t id, float progress, bool flag) override
    {
        // std::to_string writes a float with six decimals, so a progress of 0.5 is logged as "bar
        // 3 0.500000 off" and the expected strings have to be spelled the same way.
        calls.push_back("bar " + std::to_string(id) + " " + std::to_string(progress) + (flag ? " on" : " off"));
    }
    void SetFloatyPosition(int32_t id, float x, float y, float depth) override
    {
        // Coordinates are cut to whole numbers to keep the expected strings short; differences
        // below one unit don't show up in this log.
        calls.push_back("position " + std::to_string(id) + " " + std::to_string(int(x)) + " " + std::to_string(int(y)) +
                        " " + std::to_string(int(depth)));
    }
    void UpdateDebugText(int32_t id, const YDBase::YDString& text) override
    {
        calls.push_back("text " + std::to_string(id) + " " + FloatyNarrow(text));
    }

    Entry& Add(ObjectId id, const Math::Vector3f& position = Math::Vector3f(1.0f, 10.0f, 0.0f))
    {
        // Creates the row or finds the existing one. Calling Add again for the same id resets
        // position, head height and name but keeps stats, tag and indicator, so the loops over
        // cases set those themselves. The returned reference stays valid while other rows are
        // added, because std::map does not move its nodes.
        Entry& entry = objects[id];
        entry.target.position = position;
        entry.target.headHeight = 1.9f;
        entry.name = u"Brannoc";
        return entry;
    }

    std::map<ObjectId, Entry> objects;
    std::map<ObjectId, int> reads;
    bool hasCamera = true;
    bool lineClear = true;
    // The tests use 0 for explore, 1 for combat and 12 for the party picker; 4 stands for a mode
    // in which floaties are hidden.
    int32_t mode = 0;
    bool partyIndicators = false;
    bool layerLoaded = true;
    uint32_t lastGroups = 0;
    // Direct calls to the movie in the order they were made. Creation, show, hide, stats and
    // messages don't appear here, since those go into the batches.
    std::vector<std::string> calls;
};

// Drives single floaties without the manager. A test changes the table, calls Update and reads
// what was added to the batches; nothing empties the batches between frames except the test's own
// Clear.
class Floaties : public testing::Test
{
protected:
    template <class Kind>
    std::unique_ptr<Kind> Make(ObjectId target, uint32_t id)
    {
        auto floaty = std::make_unique<Kind>();
        // The true flag records the creation, so createIds holds an entry as soon as Make returns.
        // Tests that expect empty batches clear them after this. The target need not have a row
        // yet: the creation test adds none.
        floaty->Init(true, target, id, context);
        return floaty;
    }

    TableFloatyWorld world;
    FloatyBatches batches;
    // Must stay below world and batches: members are initialised in declaration order and the
    // context is built from both. It refers to them, which is why later changes to the table reach
    // floaties that already exist.
    FloatyContext context{world, batches};
};

TEST_F(Floaties, CreationRecordsTheIdAndTheKindsSymbolAndEachClassAnswersItsType)
{
    std::vector<std::unique_ptr<Floaty>> all;
    all.push_back(Make<StatsFloaty>(Hero, 1));
    all.push_back(Make<MessageFloaty>(Hero, 2));
    all.push_back(Make<IconFloaty>(Hero, 3));
    all.push_back(Make<ActionBarFloaty>(Hero, 4));
    all.push_back(Make<OffscreenIndicatorFloaty>(Hero, 5));
    all.push_back(Make<DebugWorldSpaceTextFloaty>(Hero, 6));
    EXPECT_EQ(batches.createIds, (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
    // Symbols count from 0 while the kinds count from 1, so the floaty at index i has symbol i and
    // kind i + 1. The manager tests show the same shift: kind 5 arrives in the movie as symbol 4.
    EXPECT_EQ(batches.createSymbols, (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
    for (size_t i = 0; i < all.size(); ++i)
    {
        EXPECT_TRUE(all[i]->IsType(static_cast<FloatyKind>(i + 1)));
        // Asks each floaty for the kind after its own, which catches an IsType that accepts
        // everything. For the last one that is the value 7, past the six kinds made here.
        EXPECT_FALSE(all[i]->IsType(static_cast<FloatyKind>(i + 2)));
    }
    EXPECT_EQ(all[1]->GetLifetime(), MessageFloaty::InitialLifetime);
    // -1 means no time limit. A message starts with a limit of its own even before SetMessage
    // works out the real one.
    EXPECT_EQ(all[0]->GetLifetime(), -1.0f);

    // Re-initialised without the create flag (as a pool hands a record back), nothing is recorded.
    batches.Clear();
    all[0]->Init(false, InvalidObjectId, 0, context);
    EXPECT_TRUE(batches.IsEmpty());
}

// The flags add up from single bits: 1 for the plate itself, 2 for hostile, party or state record,
// 8 for the stats flag, 16 for dead, 32 for hostile and 64 for party. A dead hostile creature
// gives 1 + 2 + 16 + 32 = 51. The last case sets every condition on something that is no creature
// and still expects 1, because ReadCreature refuses and the stats are never seen.
TEST_F(Floaties, AStatsPlateRecordsItsFlagsNameHealthAndRankByWhatTheCreatureIs)
{
    struct Case
    {
        const char* what;
        bool creature, hostile, inParty, dead, stateRecord, statsFlag;
        const char16_t* name;
        int32_t flags;
        const char* shownName;
    };
    const Case cases[] = {
        {"plain creature", true, false, false, false, false, false, u"Brannoc", 1, "Brannoc"},
        {"hostile", true, true, false, false, false, false, u"Brannoc", 1 + 2 + 32, "Brannoc"},
        {"in the party", true, false, true, false, false, false, u"Brannoc", 1 + 2 + 64, "Brannoc"},
        {"state record", true, false, false, false, true, false, u"Brannoc", 1 + 2, "Brannoc"},
        {"dead hostile", true, true, false, true, false, false, u"Brannoc", 1 + 2 + 16 + 32, "Brannoc"},
        {"stats flag", true, false, false, false, false, true, u"Brannoc", 1 + 8, "Brannoc"},
        {"nameless", true, false, false, false, false, false, u"", 1, "guard_tag"},
        {"not a creature", false, true, true, true, true, true, u"Chest", 1, "Chest"},
    };
    uint32_t id = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TableFloatyWorld::Entry& entry = world.Add(Hero);
        entry.creature = c.creature;
        // Positional initialisation, so the values depend on the member order of FloatyCreature:
        // five conditions, then rank, current health and total health. The action members behind
        // them keep their defaults.
        entry.stats = {c.hostile, c.inParty, c.dead, c.stateRecord, c.statsFlag, 3, 41.7f, 80.0f};
        entry.name = c.name;
        entry.tag = u"guard_tag";
        batches.Clear();
        // A fresh plate with a new id for each case. A plate kept from the previous case would
        // compare against its old values and could record nothing.
        auto plate = Make<StatsFloaty>(Hero, ++id);
        plate->Update(0.016f, context);
        ASSERT_EQ(batches.statsIds, (std::vector<int32_t>{static_cast<int32_t>(id)}));
        EXPECT_EQ(batches.statsFlags[0], c.flags);
        EXPECT_EQ(FloatyNarrow(batches.statsNames[0]), c.shownName);
        // Health is cut off, not rounded: 41.7 arrives as 41. For a target that is no creature,
        // health and rank are 0 instead of the numbers in the row.
        EXPECT_EQ(batches.statsCurrentHealths[0], c.creature ? 41 : 0);
        EXPECT_EQ(batches.statsTotalHealths[0], c.creature ? 80 : 0);
        EXPECT_EQ(batches.statsRanks[0], c.creature ? 3 : 0);
    }
}

TEST_F(Floaties, AStatsPlateRecordsNothingInAFrameWithoutAChangeAndAgainWhenAValueMoves)
{
    TableFloatyWorld::Entry& entry = world.Add(Hero);
    entry.stats.currentHealth = 50.0f;
    entry.stats.totalHealth = 50.0f;
    auto plate = Make<StatsFloaty>(Hero, 1);
    plate->Update(0.016f, context);
    EXPECT_EQ(batches.statsIds.size(), 1u);
    EXPECT_EQ(batches.showIds, (std::vector<int32_t>{1}));
    // The first frame counts as a move, since the plate had no position before; the following
    // frames with an unmoved target report none.
    EXPECT_TRUE(plate->HasMoved());

    batches.Clear();
    plate->Update(0.016f, context);
    // A name change alone is not a change of the plate's values.
    entry.name = u"Another";
    plate->Update(0.016f, context);
    EXPECT_TRUE(batches.IsEmpty());
    EXPECT_FALSE(plate->HasMoved());

    entry.stats.currentHealth = 12.0f;
    plate->Update(0.016f, context);
    ASSERT_EQ(batches.statsCurrentHealths, (std::vector<int32_t>{12}));
    // The name is read again whenever a record is made. The rename two frames earlier triggered
    // nothing by itself but travels along with the change from 50 to 12.
    EXPECT_EQ(FloatyNarrow(batches.statsNames[0]), "Another");

    // Health that is not a number reaches the movie as 0, never as an undefined conversion.
    batches.Clear();
    entry.stats.currentHealth = std::numeric_limits<float>::quiet_NaN();
    plate->Update(0.016f, context);
    EXPECT_EQ(batches.statsCurrentHealths, (std::vector<int32_t>{0}));
}

TEST_F(Floaties, VisibilityFollowsTheScreenTheGameModeAndForIconsTheRayTest)
{
    world.Add(Hero);
    auto plate = Make<StatsFloaty>(Hero, 1);
    auto icon = Make<IconFloaty>(Hero, 2);
    // Clears first, so the lists hold one frame's changes only. The plate updates before the icon,
    // which fixes the order {1, 2} in the checks below.
    const auto frame = [&] {
        batches.Clear();
        plate->Update(0.016f, context);
        icon->Update(0.016f, context);
    };

    frame();
    EXPECT_EQ(batches.showIds, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(world.lastGroups, Floaty::RayGroups);
    EXPECT_FLOAT_EQ(plate->GetScreenX(), 1.0f);
    // The table maps world z to stage y. The anchor is the target's position raised by the head
    // height and the clearance, so with z at 0 only those two remain.
    EXPECT_FLOAT_EQ(plate->GetScreenY(), 1.9f + Floaty::HeadClearance);
    // Depth is the straight distance from the camera to the raised anchor, not to the feet: sqrt(1
    // + 100 + 4), about 10.25.
    EXPECT_FLOAT_EQ(plate->GetDepth(), std::hypot(1.0f, 10.0f, 2.0f));

    // Behind a wall the icon hides, the name does not.
    world.lineClear = false;
    frame();
    EXPECT_EQ(batches.hideIds, (std::vector<int32_t>{2}));
    // The plate was already shown, and staying visible records nothing. Show and hide entries mark
    // a change of state.
    EXPECT_TRUE(batches.showIds.empty());

    // Modes other than explore, combat and the party picker hide everything.
    world.lineClear = true;
    for (const int32_t mode : {1, 12})
    {
        world.mode = mode;
        frame();
        EXPECT_TRUE(plate->IsShown() && icon->IsShown()) << mode;
    }
    world.mode = 4;
    frame();
    EXPECT_EQ(batches.hideIds, (std::vector<int32_t>{1, 2}));

    // Off the screen (behind the camera), and without a camera.
    world.mode = 0;
    frame();
    // Both were brought back by the frame before, so the hides checked next come from the move
    // behind the camera and not from mode 4. The camera check below restores them in the same way
    // first.
    world.objects[Hero].target.position.y = -5.0f;
    frame();
    EXPECT_EQ(batches.hideIds, (std::vector<int32_t>{1, 2}));
    world.objects[Hero].target.position.y = 10.0f;
    frame();
    world.hasCamera = false;
    frame();
    EXPECT_EQ(batches.hideIds, (std::vector<int32_t>{1, 2}));
}

// The table world's projection looks only at y and would hand a bad x or height straight on. The
// test therefore needs the floaty to refuse such values itself, and to recover in the next frame
// with good ones.
TEST_F(Floaties, APositionOrHeadHeightThatIsNotANumberHidesTheFloatyForThatFrame)
{
    world.Add(Hero);
    auto icon = Make<IconFloaty>(Hero, 1);
    icon->Update(0.016f, context);
    ASSERT_TRUE(icon->IsShown());
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()};
    for (const float value : bad)
    {
        world.objects[Hero].target.headHeight = value;
        batches.Clear();
        icon->Update(0.016f, context);
        EXPECT_EQ(batches.hideIds, (std::vector<int32_t>{1}));
        // The hidden floaty must not have taken over the bad height: its last stage position stays
        // a finite number.
        EXPECT_TRUE(std::isfinite(icon->GetScreenY()));
        world.objects[Hero].target.headHeight = 1.0f;
        world.objects[Hero].target.position.x = value;
        icon->Update(0.016f, context);
        // The icon is already hidden from the bad height, so a second hide entry is not what
        // counts here. With the height repaired, the bad x alone has to keep it hidden.
        EXPECT_FALSE(icon->IsShown());
        world.objects[Hero].target.position.x = 1.0f;
        batches.Clear();
        icon->Update(0.016f, context);
        // Good values bring the icon back at once. This also puts it in the shown state that the
        // next round of the loop starts from.
        EXPECT_EQ(batches.showIds, (std::vector<int32_t>{1}));
    }
}

// Ordinary styles live for their duration plus a fade of 2 seconds: 1.5 gives 3.5 and 0.5 gives
// 2.5. Styles 1 and 2 live for StrikeSeconds whatever duration is passed, though the movie still
// receives the passed value. Style 3 has lifetime 0, which here means it does not run out, and the
// movie is told LastingDuration instead of 0.
TEST_F(Floaties, MessagesLiveByStyleAndDurationWithTheirFade)
{
    struct Case
    {
        uint32_t style;
        float duration;
        float lifetime;
        float recordedDuration;
        bool fixed;
    };
    const Case cases[] = {
        {0, 1.5f, 3.5f, 1.5f, false},
        {1, 9.0f, MessageFloaty::StrikeSeconds, 9.0f, true},
        {2, 0.0f, MessageFloaty::StrikeSeconds, 0.0f, true},
        {3, 0.0f, 0.0f, MessageFloaty::LastingDuration, false},
        {7, 0.5f, 2.5f, 0.5f, false},
    };
    world.Add(Hero);
    uint32_t id = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.style);
        batches.Clear();
        auto text = Make<MessageFloaty>(Hero, ++id);
        // The percent signs show that the text is carried as it is and never used as a format
        // string.
        text->SetMessage(YDBase::YDString(u"-12 %s %n"), c.style, 0xFF0000, c.duration, context);
        EXPECT_FLOAT_EQ(text->GetLifetime(), c.lifetime);
        EXPECT_EQ(text->IsFixed(), c.fixed);
        EXPECT_TRUE(text->IsStyle(c.style));
        EXPECT_FALSE(text->IsStyle(c.style + 1));
        ASSERT_EQ(batches.messageIds, (std::vector<int32_t>{static_cast<int32_t>(id)}));
        EXPECT_EQ(FloatyNarrow(batches.messageStrings[0]), "-12 %s %n");
        EXPECT_EQ(batches.messageStyles[0], static_cast<int32_t>(c.style));
        EXPECT_EQ(batches.messageColours[0], 0xFF0000);
        EXPECT_EQ(batches.messageDurations[0], c.recordedDuration);

        // Quarter seconds add up exactly: the frame that reaches the end of the lifetime expires it.
        int frames = 0;
        // The cap ends the loop for the style that never expires; 400 frames of 0.25 seconds are
        // 100 seconds, well beyond the other lifetimes.
        while (!text->IsExpired() && frames < 400)
        {
            text->Update(0.25f, context);
            ++frames;
        }
        if (c.style == MessageFloaty::LastingStyle)
            EXPECT_FALSE(text->IsExpired());
        else
            EXPECT_EQ(frames, static_cast<int>(std::ceil(c.lifetime / 0.25f)));
    }
}

TEST_F(Floaties, AHitStaysWhereItWasStruckAndABadDurationIsSentAsZero)
{
    world.Add(Hero, Math::Vector3f(2.0f, 10.0f, 0.0f));
    auto text = Make<MessageFloaty>(Hero, 1);
    text->SetMessage(YDBase::YDString(u"9"), 1, 0xFFFFFF, 0.0f, context);
    // Moves the target after the hit. Style 1 is fixed, so its place was taken in SetMessage at x
    // = 2 and the new x = 6 is not followed.
    world.objects[Hero].target.position.x = 6.0f;
    text->Update(0.016f, context);
    EXPECT_FLOAT_EQ(text->GetScreenX(), 2.0f);

    batches.Clear();
    auto bad = Make<MessageFloaty>(Hero, 2);
    bad->SetMessage(YDBase::YDString(u"x"), 0, 0, std::numeric_limits<float>::quiet_NaN(), context);
    EXPECT_EQ(batches.messageDurations, (std::vector<float>{0.0f}));
    // A duration that is not a number counts as 0, so only the fade is left. Without that, the
    // lifetime would be NaN too, and comparisons against it would be false.
    EXPECT_FLOAT_EQ(bad->GetLifetime(), MessageFloaty::FadeSeconds);
}

// A party member gets an arrow only in combat and only if the controller allows it. Everyone else
// gets one in combat without the controller being asked. Mode 12, which leaves plates and icons
// visible, shows no arrow.
TEST_F(Floaties, OffscreenIndicatorsFollowThePartyTheCombatModeAndTheControllersAnswer)
{
    struct Case
    {
        bool inParty;
        int32_t mode;
        bool controller;
        bool shown;
        int32_t type;
    };
    const Case cases[] = {
        {true, 1, true, true, OffscreenIndicatorFloaty::PartyType},
        {true, 1, false, false, 0},
        {true, 0, true, false, 0},
        {false, 1, false, true, OffscreenIndicatorFloaty::OtherType},
        {false, 0, true, false, 0},
        {false, 12, true, false, 0},
    };
    uint32_t id = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.inParty << " mode " << c.mode << " " << c.controller);
        TableFloatyWorld::Entry& entry = world.Add(Hero);
        entry.stats.inParty = c.inParty;
        entry.indicatorX = 5;
        entry.indicatorY = 7;
        world.mode = c.mode;
        world.partyIndicators = c.controller;
        batches.Clear();
        auto arrow = Make<OffscreenIndicatorFloaty>(Hero, ++id);
        arrow->Update(0.016f, context);
        EXPECT_EQ(arrow->IsShown(), c.shown);
        if (!c.shown)
        {
            EXPECT_TRUE(batches.offscreenIds.empty());
            // Hidden cases end here, so the type 0 in their rows is a filler that is not compared.
            continue;
        }
        ASSERT_EQ(batches.offscreenIds, (std::vector<int32_t>{static_cast<int32_t>(id)}));
        EXPECT_EQ(batches.offscreenTypes[0], c.type);
        EXPECT_EQ(batches.offscreenXs[0], 5);
        EXPECT_EQ(batches.offscreenYs[0], 7);

        // Unmoved, it records nothing more; leaving combat hides it.
        batches.Clear();
        arrow->Update(0.016f, context);
        EXPECT_TRUE(batches.IsEmpty());
        world.mode = 0;
        arrow->Update(0.016f, context);
        EXPECT_EQ(batches.hideIds, (std::vector<int32_t>{static_cast<int32_t>(id)}));
    }
}

TEST_F(Floaties, AHintOfAHostileTargetGivesTheIndicatorItsLifetime)
{
    world.Add(Hero);
    world.Add(Foe).stats.hostile = true;
    world.mode = 1;
    auto arrow = Make<OffscreenIndicatorFloaty>(Foe, 1);
    // A hint naming Hero, who is neither this arrow's target nor hostile, changes nothing: the
    // lifetime stays at -1. Only the hint for the arrow's own hostile target starts the clock.
    arrow->TargetHint(Hero, context);
    EXPECT_EQ(arrow->GetLifetime(), -1.0f);
    arrow->TargetHint(Foe, context);
    EXPECT_EQ(arrow->GetLifetime(), OffscreenIndicatorFloaty::HintSeconds);
    // Seven frames reach 1.75 seconds, still inside the lifetime; the eighth reaches 2.0 and
    // expires the arrow.
    for (int i = 0; i < 7; ++i)
        arrow->Update(0.25f, context);
    EXPECT_FALSE(arrow->IsExpired());
    arrow->Update(0.25f, context);
    EXPECT_TRUE(arrow->IsExpired());
}

TEST_F(Floaties, TheDebugTextRecordsAShowOrAHideInEveryFrame)
{
    // Belongs to no object. Its place comes from SetText, so the invalid id doesn't make it expire
    // as it would for the kinds that follow a target.
    auto text = Make<DebugWorldSpaceTextFloaty>(InvalidObjectId, 4);
    text->SetText(Math::Vector3f(3.0f, 4.0f, 0.0f), YDBase::YDString(u"node 7"));
    batches.Clear();
    for (int frame = 0; frame < 3; ++frame)
        text->Update(0.016f, context);
    EXPECT_EQ(batches.showIds, (std::vector<int32_t>{4, 4, 4}));
    // Two direct calls per frame, position and then text, over three frames. Unlike the other
    // kinds, nothing is compared with the previous frame. The depth of 5 in the first call is the
    // distance to (3, 4, 0).
    EXPECT_EQ(world.calls.size(), 6u);
    EXPECT_EQ(world.calls[0], "position 4 3 0 5");
    EXPECT_EQ(world.calls[1], "text 4 node 7");

    // Behind the camera it hides every frame; with the movie away it still records, calls nothing.
    world.calls.clear();
    text->SetText(Math::Vector3f(3.0f, -4.0f, 0.0f), YDBase::YDString(u"node 7"));
    text->Update(0.016f, context);
    text->Update(0.016f, context);
    EXPECT_EQ(batches.hideIds, (std::vector<int32_t>{4, 4}));
    world.layerLoaded = false;
    text->SetText(Math::Vector3f(3.0f, 4.0f, 0.0f), YDBase::YDString(u"node 7"));
    text->Update(0.016f, context);
    // The batches were not cleared since the first part: three shows from there and one from this
    // frame. The hide entries sit in their own list.
    EXPECT_EQ(batches.showIds.size(), 4u);
    EXPECT_TRUE(world.calls.empty());
    // Without a camera nothing at all.
    world.hasCamera = false;
    batches.Clear();
    text->Update(0.016f, context);
    EXPECT_TRUE(batches.IsEmpty());
}

// The first frame reports progress 0 although nothing has changed yet, because the movie has no
// value so far. The third update repeats 0.5 and stays silent, then the flag alone is enough for a
// new call. The 0.75 set while the layer is away is not sent, which leaves three calls.
TEST_F(Floaties, TheActionBarTellsTheMovieOnlyOfAChangedProgress)
{
    TableFloatyWorld::Entry& entry = world.Add(Hero);
    auto bar = Make<ActionBarFloaty>(Hero, 3);
    bar->Update(0.016f, context);
    entry.stats.actionProgress = 0.5f;
    bar->Update(0.016f, context);
    bar->Update(0.016f, context);
    entry.stats.actionFlag = true;
    bar->Update(0.016f, context);
    world.layerLoaded = false;
    entry.stats.actionProgress = 0.75f;
    bar->Update(0.016f, context);
    EXPECT_EQ(world.calls, (std::vector<std::string>{"bar 3 0.000000 off", "bar 3 0.500000 off", "bar 3 0.500000 on"}));
}

TEST_F(Floaties, AFloatyWhoseTargetIsGoneExpiresWithoutReadingIt)
{
    world.Add(Hero);
    // Combat mode, so that the off-screen indicator is active as well before its target vanishes.
    world.mode = 1;
    std::vector<std::unique_ptr<Floaty>> all;
    all.push_back(Make<StatsFloaty>(Hero, 1));
    all.push_back(Make<IconFloaty>(Hero, 2));
    all.push_back(Make<ActionBarFloaty>(Hero, 3));
    all.push_back(Make<OffscreenIndicatorFloaty>(Hero, 4));
    // One normal frame first, so all four have already read their target and hold state from it
    // when it goes away.
    for (auto& floaty : all)
        floaty->Update(0.016f, context);
    // From here on a request for the name or the indicator position throws, because those use
    // at(). Each floaty has to stop at the failed FindTarget.
    world.objects.erase(Hero);
    batches.Clear();
    for (auto& floaty : all)
    {
        floaty->Update(0.016f, context);
        EXPECT_TRUE(floaty->IsExpired()) << floaty->GetId();
    }
    // The manager hides and destroys expired floaties; they record nothing of their own.
    EXPECT_TRUE(batches.IsEmpty());
}

// --- the program's world ---

struct FloatyPlaced final : CCObject
{
    // A bare placeable for the real registry. It passes the invalid id to the base class and has a
    // valid one afterwards, so the id is given out during construction. Hostility and AI are empty
    // because the test needs only identity and tag.
    FloatyPlaced() : CCObject(GameObjectType::Placeable, InvalidObjectId) {}
    void UpdateHostility() override {}
    void AITick() override {}
};

class FloatyRegistryWorld : public testing::Test
{
protected:
    // The object array has to exist before the first object is built and must outlive it. Objects
    // are locals of the test body, so they are gone by the time TearDown destroys the array.
    void SetUp() override { CGameObjectArray::Create(); }
    void TearDown() override { CGameObjectArray::Destroy(); }
};

TEST_F(FloatyRegistryWorld, TargetsResolveThroughTheRegistryAndADestroyedOneExpiresItsPlate)
{
    ProgramFloatyWorld world;
    FloatyBatches batches;
    FloatyContext context{world, batches};
    auto chest = std::make_unique<FloatyPlaced>();
    chest->SetTag(YDBase::YDString(u"old_chest"));
    const ObjectId id = chest->GetId();
    ASSERT_NE(id, InvalidObjectId);

    StatsFloaty plate;
    plate.Init(true, id, 1, context);
    world.BeginFrame();
    plate.Update(0.016f, context);
    // A placeable is no creature: the plain plate, named by its tag while it has no name.
    ASSERT_EQ(batches.statsFlags, (std::vector<int32_t>{StatsFloaty::FlagPlate}));
    EXPECT_EQ(FloatyNarrow(batches.statsNames[0]), "old_chest");
    // No game runs here: no camera, so nothing is shown.
    EXPECT_TRUE(batches.showIds.empty());

    chest.reset();
    // The plate was given only the id and no pointer, so a destroyed chest shows up as a lookup
    // that finds nothing, and the plate expires instead of touching freed memory.
    plate.Update(0.016f, context);
    EXPECT_TRUE(plate.IsExpired());
}

TEST(FloatyStageScaling, PixelsAreScaledToTheStageOnceItHasASize)
{
    Graphics::PinholeCamera camera;
    camera.viewportWidth = 1600;
    camera.viewportHeight = 900;
    float x = 800.0f;
    float y = 450.0f;
    // A stage of 0 by 0 means the movie has no size yet; the pixels must pass through unchanged
    // instead of collapsing to zero.
    ProgramFloatyWorld::ScaleToStage(camera, 0, 0, x, y);
    EXPECT_EQ(x, 800.0f);
    EXPECT_EQ(y, 450.0f);
    // x and y are converted in place and each axis has its own factor: 800 * 1024 / 1600 = 512 and
    // 450 * 768 / 900 = 384. The aspect ratio is not preserved.
    ProgramFloatyWorld::ScaleToStage(camera, 1024, 768, x, y);
    EXPECT_FLOAT_EQ(x, 512.0f);
    EXPECT_FLOAT_EQ(y, 384.0f);
    // A window without a size keeps the pixels rather than dividing by zero.
    camera.viewportWidth = 0;
    ProgramFloatyWorld::ScaleToStage(camera, 1024, 768, x, y);
    EXPECT_FLOAT_EQ(x, 512.0f);
}

// --- the manager: ids, refusals, pools and the flush into the movie ---

class FloatyManagerFlush : public GUITest::GUIWorld
{
protected:
    FloatyManagerFlush()
    {
        AddMovie("FloatyLayer.gfx");
        manager.SetWorld(&world);
    }
    // The manager is a single instance that outlives the test, so whatever a test leaves behind
    // would reach the next one. Floaties go first, then hiding is lifted in case a failed
    // assertion skipped that, then a flush of no time works off the pending lists. The world is
    // detached last, since the flush still needs it and it dies with this fixture.
    ~FloatyManagerFlush() override
    {
        for (ObjectId target : {Hero, Foe})
            manager.DestroyObjectFloaties(target);
        manager.SetHidden(false);
        manager.Flush(0.0f);
        manager.SetWorld(nullptr);
    }
    GFxMovieView* LoadLayer()
    {
        Initialise();
        GUI::ScaleformMovie* movie =
            gui->GetMovieManager()->LoadMovie(GUI::MovieLoadRequest{-1, YDBase::YDString(u"FloatyLayer"), 1, 0});
        // The view belongs to the movie object. After DropLayer a pointer from an earlier call
        // must not be used, so the tests assign the result of the new load to it.
        return movie ? movie->View() : nullptr;
    }
    // The layer hidden: its movie object goes; loading it again restarts the view.
    void DropLayer()
    {
        gui->GetMovieManager()->StopMovie(YDBase::YDString(u"FloatyLayer"));
        gui->GetMovieManager()->Update(0.0f, 0.0f, false);
    }
    // The first `count` entries the movie was sent (the kit holds them until their clip exists).
    std::vector<int32_t> Ints(GFxMovieView* view, const char* path, size_t count = 1)
    {
        std::vector<int32_t> out(count, -7);
        view->GetVariableArray(KitArray_Int, path, 0, out.data(), static_cast<int32_t>(count));
        return out;
    }

    TableFloatyWorld world;
    // Shared by all tests of this fixture. They compare ids with the ones returned earlier instead
    // of fixed numbers, since nothing here sets the count back.
    FloatyManager& manager = FloatyManager::GetInstance();
};

TEST_F(FloatyManagerFlush, IdsCountUpAndRefusalsMakeNoFloaty)
{
    world.Add(Hero);
    const int32_t plate = manager.CreateObjectFloaty(Hero, 1);
    EXPECT_GT(plate, 0);
    EXPECT_EQ(manager.CreateObjectFloaty(InvalidObjectId, 1), -1);
    // 9 lies outside the known kinds. Like the invalid target, it is answered with -1 and not with
    // a floaty of some default kind.
    EXPECT_EQ(manager.CreateObjectFloaty(Hero, 9), -1);
    // A placeable's text (style 4) stands alone; six messages are the most a target holds.
    EXPECT_GT(manager.CreateFloaty(Hero, YDBase::YDString(u"Locked"), 4, 0xFFFFFF, 1.0f), plate);
    EXPECT_EQ(manager.CreateFloaty(Hero, YDBase::YDString(u"Locked"), 4, 0xFFFFFF, 1.0f), -1);
    // Together with the style 4 text these five reach the limit of six, so the next message is
    // refused.
    for (int i = 0; i < 5; ++i)
        EXPECT_GT(manager.CreateFloaty(Hero, YDBase::YDString(u"-3"), 1, 0xFF0000, 0.0f), 0);
    EXPECT_EQ(manager.CreateFloaty(Hero, YDBase::YDString(u"-3"), 1, 0xFF0000, 0.0f), -1);
    EXPECT_EQ(manager.CountFloaties(Hero, FloatyKind::Message), 6);

    // A pool that cannot grow refuses with no id used; the next one counts on.
    int32_t before = 0;
    // Uses up the free records so that the next creation has to grow the pool. The number is read
    // once and counted down, and the assignment inside the assertion keeps the last id. Foe has no
    // row in the table; creation doesn't need one.
    for (size_t free = manager.GetFreeRecords(FloatyKind::OffscreenIndicator); free > 0; --free)
        ASSERT_GT(before = manager.CreateObjectFloaty(Foe, 5), 0);
    // Fails if the pool had nothing free to begin with, since the id checks below need a real
    // floaty to hand back.
    ASSERT_GT(before, 0);
    {
        QmTest::LogCapture log;
        manager.FailNextGrowth(FloatyKind::OffscreenIndicator);
        EXPECT_EQ(manager.CreateObjectFloaty(Foe, 5), -1);
        EXPECT_EQ(log.Lines("Error").size(), 1u);
    }
    // A record handed back is used again, under the next id.
    manager.DestroyFloaty(before);
    // Exactly one above the last success: the refused creation in between took no id. The free
    // count of 0 afterwards shows that the returned record was used and the pool did not grow.
    EXPECT_EQ(manager.CreateObjectFloaty(Foe, 5), before + 1);
    EXPECT_EQ(manager.GetFreeRecords(FloatyKind::OffscreenIndicator), 0u);
    // Destroying twice, or an unknown id, does nothing more.
    manager.DestroyFloaty(plate);
    manager.DestroyFloaty(plate);
    manager.DestroyFloaty(999999);
    // Nothing has been flushed, so the list still holds every destroy of this test. Each id
    // appears once, in the order of the calls, and the unknown id is absent.
    EXPECT_EQ(manager.GetPendingBatches().destroyIds, (std::vector<int32_t>{before, plate}));
}

TEST_F(FloatyManagerFlush, AFrameSendsTheCreatesThenTheNextTheUpdatesWithOneBatchCallEach)
{
    world.Add(Hero, Math::Vector3f(1.0f, 40.0f, 0.0f)).stats = {true, false, false, false, false, 2, 30.0f, 60.0f};
    // Without the movie nothing moves and the lists wait.
    world.layerLoaded = false;
    const int32_t plate = manager.CreateObjectFloaty(Hero, 1);
    manager.Flush(0.016f);
    EXPECT_EQ(manager.GetPendingBatches().createIds, (std::vector<int32_t>{plate}));

    world.layerLoaded = true;
    GFxMovieView* view = LoadLayer();
    ASSERT_NE(view, nullptr);
    // Counts all batch calls the view has recorded, not those of one frame, so the expected
    // numbers rise through the test: 1 for the creation, 2 after the first update, still 2 for the
    // quiet frame and 3 after the destroy.
    const auto batchCalls = [&] { return FlashStandIn::Control::Invokes(view, "FloatyLayer.ProcessBatchUpdates").size(); };
    manager.Flush(0.016f);
    auto shown = FlashStandIn::Control::Floaties(view);
    ASSERT_EQ(shown.count(plate), 1u);
    EXPECT_EQ(shown[plate].symbol, 0);
    // The floaty made this frame waits for the next to update.
    EXPECT_FALSE(shown[plate].visible);
    EXPECT_EQ(shown[plate].updates, 0u);
    EXPECT_EQ(batchCalls(), 1u);

    manager.Flush(0.016f);
    shown = FlashStandIn::Control::Floaties(view);
    EXPECT_TRUE(shown[plate].visible);
    EXPECT_EQ(shown[plate].updates, 1u);
    EXPECT_EQ(shown[plate].statsFlags, 1 + 2 + 32);
    EXPECT_EQ(shown[plate].statsName, u"Brannoc");
    EXPECT_EQ(shown[plate].currentHealth, 30);
    EXPECT_FLOAT_EQ(shown[plate].position[0], 1.0f);
    // Entry 3 is the scale and entry 4 the opacity. The target stands 40 units away, beyond the 30
    // from which the scale stays at two thirds.
    EXPECT_FLOAT_EQ(shown[plate].position[3], 0.6666667f);
    EXPECT_FLOAT_EQ(shown[plate].position[4], 1.0f);
    EXPECT_EQ(batchCalls(), 2u);

    // A frame without a change calls nothing; a destroyed floaty leaves the movie.
    manager.Flush(0.016f);
    EXPECT_EQ(batchCalls(), 2u);
    manager.DestroyFloaty(plate);
    manager.Flush(0.016f);
    EXPECT_EQ(FlashStandIn::Control::Floaties(view).count(plate), 0u);
    EXPECT_EQ(batchCalls(), 3u);
}

TEST_F(FloatyManagerFlush, MessagesOfOneTargetStackNewestLowestAndExpireByTheirLifetime)
{
    world.Add(Hero);
    GFxMovieView* view = LoadLayer();
    ASSERT_NE(view, nullptr);
    const int32_t first = manager.CreateFloaty(Hero, YDBase::YDString(u"a"), 0, 0, 0.0f);
    const int32_t second = manager.CreateFloaty(Hero, YDBase::YDString(u"b"), 0, 0xFF, 1.0f);
    // The first flush only creates the two messages; the second counts 0.5 seconds for both. Their
    // lifetimes are 0 + 2 and 1 + 2 seconds.
    manager.Flush(0.5f);
    manager.Flush(0.5f);
    auto shown = FlashStandIn::Control::Floaties(view);
    // Offsets count upwards from the newest message at 1, so an older one is pushed up when
    // another arrives.
    EXPECT_EQ(shown[first].offset, 2);
    EXPECT_EQ(shown[second].offset, 1);
    EXPECT_EQ(shown[second].message, u"b");
    EXPECT_EQ(shown[second].messageColour, 0xFF);
    EXPECT_FLOAT_EQ(shown[second].messageDuration, 1.0f);
    // The first lives 2 s, the second 3 s, counted from the frame after their creation.
    manager.Flush(1.0f);
    // Both are now 2.5 seconds old: past the 2 seconds of the first, short of the 3 of the second.
    manager.Flush(1.0f);
    EXPECT_EQ(manager.CountFloaties(Hero, FloatyKind::Message), 1);
    EXPECT_EQ(FlashStandIn::Control::Floaties(view).count(first), 0u);
    manager.Flush(1.0f);
    EXPECT_EQ(manager.CountFloaties(Hero, FloatyKind::Message), 0);
}

TEST_F(FloatyManagerFlush, ALayerLoadedAgainIsSentEveryLiveFloatyWithItsShowAndData)
{
    world.Add(Hero, Math::Vector3f(1.0f, 40.0f, 0.0f)).stats = {true, false, false, false, false, 2, 30.0f, 60.0f};
    GFxMovieView* view = LoadLayer();
    ASSERT_NE(view, nullptr);
    const int32_t plate = manager.CreateObjectFloaty(Hero, 1);
    const int32_t text = manager.CreateFloaty(Hero, YDBase::YDString(u"Hail"), 0, 0xFF00, 3.0f);
    manager.SetIconFloaty(Hero, YDBase::YDString(u"PlotGiver"));
    // SetIconFloaty is called without getting an id back, so it is worked out: the plate took one,
    // the text the next, the icon the one after. Another creation placed between them would break
    // this.
    const int32_t icon = plate + 2;
    manager.Flush(0.016f);
    manager.Flush(0.016f);
    ASSERT_TRUE(FlashStandIn::Control::Floaties(view)[plate].visible);

    // The layer goes away and comes back as a new movie that knows no floaty; one made meanwhile
    // and one destroyed meanwhile are pending.
    DropLayer();
    manager.Flush(0.016f);
    const int32_t late = manager.CreateObjectFloaty(Hero, 5);
    manager.DestroyFloaty(text);
    view = LoadLayer();
    ASSERT_NE(view, nullptr);
    // Makes sure the new view starts empty. Otherwise floaties left over from the old one could
    // pass the checks below without being sent again.
    ASSERT_TRUE(FlashStandIn::Control::Floaties(view).empty());
    const size_t batchCalls = FlashStandIn::Control::Invokes(view, "FloatyLayer.ProcessBatchUpdates").size();
    // One flush has to bring creation, show and data together. A floaty that was already live
    // doesn't wait a frame before it appears, as a new one does.
    manager.Flush(0.016f);

    auto shown = FlashStandIn::Control::Floaties(view);
    // Plate, icon and the indicator made while the layer was away. The destroyed text must not be
    // created again by its old entry or by the resend.
    EXPECT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown.count(text), 0u);
    ASSERT_EQ(shown.count(plate), 1u);
    EXPECT_TRUE(shown[plate].visible);
    EXPECT_EQ(shown[plate].symbol, 0);
    EXPECT_EQ(shown[plate].statsName, u"Brannoc");
    EXPECT_EQ(shown[plate].currentHealth, 30);
    EXPECT_FLOAT_EQ(shown[plate].position[0], 1.0f);
    EXPECT_EQ(shown[icon].iconName, u"PlotGiver");
    EXPECT_EQ(shown[late].symbol, 4);
    EXPECT_EQ(FlashStandIn::Control::Invokes(view, "FloatyLayer.ProcessBatchUpdates").size(), batchCalls + 1);

    // A message still alive brings its text, colour and duration along.
    const int32_t again = manager.CreateFloaty(Hero, YDBase::YDString(u"Again"), 0, 0xFF, 2.0f);
    manager.Flush(0.016f);
    manager.Flush(0.016f);
    DropLayer();
    view = LoadLayer();
    ASSERT_NE(view, nullptr);
    manager.Flush(0.016f);
    shown = FlashStandIn::Control::Floaties(view);
    EXPECT_EQ(shown[again].message, u"Again");
    EXPECT_EQ(shown[again].messageColour, 0xFF);
    EXPECT_FLOAT_EQ(shown[again].messageDuration, 2.0f);
    EXPECT_TRUE(shown[again].visible);
}

TEST_F(FloatyManagerFlush, HidingAllTakesEveryFloatyOffTheScreenUntilItIsCleared)
{
    world.Add(Hero, Math::Vector3f(1.0f, 40.0f, 0.0f)).stats = {true, false, false, false, false, 2, 30.0f, 60.0f};
    GFxMovieView* view = LoadLayer();
    ASSERT_NE(view, nullptr);
    const int32_t plate = manager.CreateObjectFloaty(Hero, 1);
    manager.Flush(0.016f);
    manager.Flush(0.016f);
    ASSERT_TRUE(FlashStandIn::Control::Floaties(view)[plate].visible);

    manager.SetHidden(true);
    // The flag works through the next flush; until then the movie still shows the plate.
    manager.Flush(0.016f);
    EXPECT_FALSE(FlashStandIn::Control::Floaties(view)[plate].visible);
    // One made while hidden lives and updates, unseen; a layer loaded again shows nothing either.
    const int32_t text = manager.CreateFloaty(Hero, YDBase::YDString(u"Hush"), 0, 0, 5.0f);
    manager.Flush(0.016f);
    manager.Flush(0.016f);
    EXPECT_FALSE(FlashStandIn::Control::Floaties(view)[text].visible);
    // The data reaches the movie even while hidden, so lifting the flag needs no further text to
    // be sent.
    EXPECT_EQ(FlashStandIn::Control::Floaties(view)[text].message, u"Hush");
    DropLayer();
    view = LoadLayer();
    ASSERT_NE(view, nullptr);
    // The resend after a reload normally shows live floaties again; with the flag set it must
    // leave the show out.
    manager.Flush(0.016f);
    auto shown = FlashStandIn::Control::Floaties(view);
    EXPECT_FALSE(shown[plate].visible);
    EXPECT_FALSE(shown[text].visible);

    manager.SetHidden(false);
    // A single flush makes both visible, including the text that has never been on screen. Its 5
    // seconds and the fade are far from used up.
    manager.Flush(0.016f);
    shown = FlashStandIn::Control::Floaties(view);
    EXPECT_TRUE(shown[plate].visible);
    EXPECT_TRUE(shown[text].visible);
}

TEST_F(FloatyManagerFlush, TheStatusLineGoesToTheLayerAsTextAndUnsignedColour)
{
    // Without the layer nothing happens.
    manager.DisplayStatusMessage(YDBase::YDString(u"Target Required"), 0xFFFF0000u);
    GFxMovieView* view = LoadLayer();
    ASSERT_NE(view, nullptr);
    manager.DisplayStatusMessage(YDBase::YDString(u"Target Required"), 0xFFFF0000u);
    const auto calls = FlashStandIn::Control::Invokes(view, "FloatyLayer.DisplayStatusMessage");
    // Only the call made after loading arrives. The earlier one was dropped, not stored for later.
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_EQ(calls[0].args.size(), 2u);
    EXPECT_EQ(calls[0].args[0].wideText, u"Target Required");
    // 0xFFFF0000 as an unsigned number. Passed through a signed 32-bit integer it would reach the
    // movie as -65536.
    EXPECT_EQ(calls[0].args[1].number, 4294901760.0);
    EXPECT_EQ(manager.GetFloatyCount(), 0u);
}

TEST(FloatyScale, FullSizeNearTwoThirdsFarAndAlwaysOpaque)
{
    // Full size up to a depth of 5, two thirds from 30 on, and a straight line between. Halfway,
    // at 17.5, half of the third is lost: 1 - 0.5 / 3 = 0.8333. The values 0 and 90 check that the
    // scale is held at both ends.
    const std::pair<float, float> cases[] = {{0.0f, 1.0f}, {5.0f, 1.0f}, {17.5f, 0.8333333f}, {30.0f, 0.6666667f}, {90.0f, 0.6666667f}};
    for (const auto& [depth, scale] : cases)
    {
        EXPECT_FLOAT_EQ(FloatyManager::ScaleForDepth(depth), scale) << depth;
        EXPECT_EQ(FloatyManager::AlphaForDepth(depth), 1.0f);
    }
}
}

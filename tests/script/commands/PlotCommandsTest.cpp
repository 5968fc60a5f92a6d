/*
 * Runs plot, area, world map, plot action and story log commands from small assembled scripts and
 * checks both what they leave on the stack and which text lines the fixture's story object
 * recorded. Arguments are pushed last one first, so the value pushed just before a command is its
 * first argument. The number given to Capture is the caller's object id, and it turns up again
 * inside several recorded lines. The summary extraction is tested as a plain static function,
 * without a script.
 */
#include "tests/script/commands/FlowCommandsSupport.h"

namespace CommandsTest::PlotCommandsTestLocal
{
namespace
{
constexpr int16_t GetPlotSummary = 381, SetPartyPlotFlag = 661, SetPartyPlotVar = 663, GetPartyPlotFlag = 660,
                  GetPartyPlotVar = 662, DoAreaTransition = 745, WorldMapStartTravelling = 696,
                  SetWorldMapPlayerLocation = 754, SetPlotActionState = 796, GetPlotActionState = 797,
                  SetPlotActionCount = 798, GetPlotActionCount = 799,
                  SetPlotActionCooldown = 861, LogStoryEvent = 837;

TEST(PlotSummary, TakesTheTextBetweenTheFirstTags)
{
    // Covers a well-formed pair, two pairs, and tags that are missing, reversed or cut short. With
    // two pairs the first one wins, so the third case gives "a".
    const std::pair<std::string, std::string> cases[] = {
        {"Intro <summary>Find the key.</summary> more", "Find the key."},
        {"<summary></summary>", ""},
        {"<summary>a</summary><summary>b</summary>", "a"},
        {"<summary>no end", ""},
        {"no start</summary>", ""},
        {"</summary> wrong way <summary>", ""},
        {"<summary</summary>", ""},
        {"", ""},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(N(CVirtualMachineCommands::PlotSummary(W(text))), expected) << text;
}

using PlotCommands = FlowCommandsFixture;

TEST_F(PlotCommands, PlotFlagsGoToThePlotManagerAndPlotVariablesNowhere)
{
    story.plots.text = "x<summary>Go north.</summary>";
    const int32_t creature = static_cast<int32_t>(Creature());
    ScriptAssembler code;
    // Read from the top of the stack this is the creature, plt_a, flag 4, value 1 and a fifth
    // argument 1, recorded as "set plt_a 4 1 1 7".
    Obj(code.Int(1).Int(1).Int(4).String("plt_a"), creature).Command(SetPartyPlotFlag, 5);
    // The fifth argument is left out here and arrives as 0, hence "set plt_a 2 0 0 7".
    Obj(code.Int(0).Int(2).String("plt_a"), creature).Command(SetPartyPlotFlag, 4);
    // The 9 written here is not kept: the read of the same plot below gives 0, and neither command
    // adds a line to the recorded calls.
    Obj(code.Int(9).String("plt_a"), creature).Command(SetPartyPlotVar, 3);
    Obj(code.Int(1).Int(4).String("plt_a"), creature).Command(GetPartyPlotFlag, 4);
    Obj(code.String("plt_a"), creature).Command(GetPartyPlotVar, 2);
    code.Int(0).String("plt_a").Command(GetPlotSummary, 2);
    const auto v = Capture(code, 7);
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[0].i, 1);
    EXPECT_EQ(v[1].i, 0);
    EXPECT_EQ(v[2].s, u"Go north.");
    EXPECT_EQ(story.plots.calls,
              (std::vector<std::string>{"set plt_a 4 1 1 7", "set plt_a 2 0 0 7", "get plt_a 4 1 7"}));

    // Without a plot system the flag that just read 1 reads 0. The command still pushes a value,
    // so the calling script's stack stays in step.
    story.hasPlots = false;
    const auto none = Capture(Obj(ScriptAssembler().Int(4).String("plt_a"), creature).Command(GetPartyPlotFlag, 3));
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(none[0].i, 0);
}

TEST_F(PlotCommands, AreaTransitionAcceptsOnlyTheModulesAreas)
{
    ScriptAssembler code;
    code.String("door").String("known").Command(DoAreaTransition, 2);
    code.String("door").String("elsewhere").Command(DoAreaTransition, 2);
    const auto v = Capture(code, 12);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].i, 1);
    // The refused area still leaves an answer for the script, but no transition line is recorded
    // for it.
    EXPECT_EQ(v[1].i, 0);
    EXPECT_EQ(story.calls, (std::vector<std::string>{"transition known door 12"}));
}

TEST_F(PlotCommands, WorldMapTravelAndPlayerLocation)
{
    const int32_t map = TestWorld::Id(objects.Owner(GameObjectType::MapObject));
    const int32_t on = TestWorld::Id(objects.Owner(GameObjectType::MapLocation));
    const int32_t off = TestWorld::Id(objects.Owner(GameObjectType::MapLocation));
    // Makes only the pair of this map and this location valid; the second location stays
    // unattached.
    story.onMap.insert({static_cast<ObjectId>(map), static_cast<ObjectId>(on)});
    ScriptAssembler code;
    // The first argument is the map, the second the location. The first call names a location that
    // is not on the map, the second passes a location as the map, and only the third is recorded.
    Obj(Obj(code, off), map).Command(SetWorldMapPlayerLocation, 2);
    Obj(Obj(code, on), on).Command(SetWorldMapPlayerLocation, 2);
    Obj(Obj(code, on), map).Command(SetWorldMapPlayerLocation, 2);
    Obj(code, on).String("b").String("a").Command(WorldMapStartTravelling, 3);
    code.String("").String("a").Command(WorldMapStartTravelling, 2);
    // The travel still starts: the recorded line carries the invalid id in place of the location,
    // followed by the same status as for a valid one.
    Obj(code, map).String("b").String("a").Command(WorldMapStartTravelling, 3);
    ASSERT_EQ(Run(code.Return()), 1);
    EXPECT_EQ(story.calls, (std::vector<std::string>{
                               Line("player location", map, on),
                               Line("travel a b 1", on),
                               "travel status 1",
                               Line("travel a  0", InvalidObjectId),
                               "travel status 2",
                               Line("travel a b 1", InvalidObjectId) /* a map is no map location */,
                               "travel status 1",
                           }));
}

TEST_F(PlotCommands, PlotActionsReachTheArmyControlInArgumentOrder)
{
    story.AddAction(3, 2, 40);
    ScriptAssembler code;
    code.Int(1).Int(3).Command(SetPlotActionState, 2);
    // The 7 is only recorded as a request. The count read two commands later is still the 40 given
    // to AddAction, while the state set to 1 does read back as 1.
    code.Int(7).Int(3).Command(SetPlotActionCount, 2);
    code.Int(3).Command(GetPlotActionState, 1);
    code.Int(3).Command(GetPlotActionCount, 1);
    // An action that is not there reads as 0.
    code.Int(5).Command(GetPlotActionState, 1);
    // The recorded order is action 3, time 2.5, the 8, caller 21, object 33 and the string; the
    // caller is not an argument but is added by the command. The next call leaves the string out,
    // and its negative time is passed on unchanged.
    Obj(code.String("cd_end"), 33).Int(8).Float(2.5f).Int(3).Command(SetPlotActionCooldown, 5);
    Obj(code, 33).Int(8).Float(-1.0f).Int(4).Command(SetPlotActionCooldown, 4);
    const auto v = Capture(code, 21);
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[0].i, 1);
    EXPECT_EQ(v[1].i, 40) << "the count is the army control's to change";
    EXPECT_EQ(v[2].i, 0);
    EXPECT_EQ(story.calls, (std::vector<std::string>{
                               "action state 3 1",
                               "action count 3 7",
                               Line("action cooldown", 3, 2.5f, 8, 21, 33, "cd_end"),
                               Line("action cooldown", 4, -1.0f, 8, 21, 33, ""),
                           }));
}

TEST_F(PlotCommands, StoryLogTakesPositiveStringIdsOnly)
{
    ScriptAssembler code;
    for (int32_t id : {0, -5, 17})
        code.Int(id).Command(LogStoryEvent, 1);
    // The refused ids 0 and -5 do not stop the script: all three calls share one run, and 17 comes
    // last.
    ASSERT_EQ(Run(code.Return()), 1);
    EXPECT_EQ(story.calls, (std::vector<std::string>{"story log 17"}));
}
}
}

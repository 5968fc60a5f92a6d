/*
 * Sends set, commit and restore messages to the live client options and checks what they hand to
 * the recording systems in World. A set message acts on memory and on the system concerned and
 * leaves the ini file as it was; the commit writes the file and reports the changes. The display
 * lists are read after TakeSnapshot, and the commit test takes its snapshot before it changes
 * values. Several checks compare with a count taken just before the message, because loading the
 * options may already have recorded something.
 */
#include "OptionsTestSupport.h"

#include "messages/core/MessageManager.h"
#include "messages/game/GameFlowMessages.h"

#include <gtest/gtest.h>

namespace OptionsMessagesTestLocal
{
using OptionsTest::Text;
using OptionsTest::World;

namespace
{
// Keeps the list's order, since the display test checks the sorting as well as the labels.
std::vector<std::string> Labels(CClientOptions& options)
{
    std::vector<std::string> labels;
    const auto& list = options.GetScreenResList().Value();
    for (int32_t i = 0; i < list.Size(); ++i)
        labels.push_back(Text(list.Data()[i].Value()));
    return labels;
}
}

TEST(OptionsMessages, DisplayListsFollowTheAdapterAndTheCurrentDisplay)
{
    World world;
    // 1280 x 720 appears at two rates and must give one resolution, and the mode of size 0 must be
    // left out.
    world.graphics.modes = {{800, 600, 60}, {1280, 720, 60}, {1280, 720, 75}, {1280, 1024, 60}, {1920, 1080, 60}, {0, 0, 60}};
    world.graphics.multisample = {2, 8};
    world.graphics.maxAnisotropy = 16;
    world.graphics.width = 1280;
    world.graphics.height = 720;
    CreateClientOptions();
    CClientOptions& live = *GetLiveClientOptions();
    live.SetText(YDBase::YDString(u"AnisotropicFilteringLevel"), YDBase::YDString(u"6"));
    live.SetText(YDBase::YDString(u"RefreshRate"), YDBase::YDString(u"75"));
    live.TakeSnapshot(true);
    // Sorted by aspect ratio before size, which is why 1280 x 1024 (5:4) stands ahead of 1280 x
    // 720 (16:9).
    EXPECT_EQ(Labels(live), (std::vector<std::string>{"800 x 600 (4:3)", "1280 x 1024 (5:4)", "1280 x 720 (16:9)",
                                                      "1920 x 1080 (16:9)"}));
    // The current display, 1280 x 720, is the third label.
    EXPECT_EQ(live.GetScreenResIndex().Value(), 2);
    // Only the rates of the selected resolution are offered; the chosen 75 is the second of them.
    EXPECT_EQ(live.GetRefreshRates(), (std::vector<int32_t>{60, 75}));
    EXPECT_EQ(live.GetRefreshRateIndex().Value(), 1);
    EXPECT_EQ(live.GetAnisotropyLevels(), (std::vector<int32_t>{0, 2, 4, 8, 16}));
    // The option holds 6, which is not among the levels offered, so the selection falls to the
    // first entry.
    EXPECT_EQ(live.GetAnisotropicIndex().Value(), 0);
    EXPECT_EQ(live.GetAntialiasList().Value().Size(), 3);

    // A new resolution choice rebuilds the refresh rates at once.
    Messages::Send(SetClientOptionMessage(YDBase::YDString(u"ScreenResIndex"), YDBase::YDString(u"0")), &live);
    // Index 0 is 800 x 600, which the adapter offers at 60 only, so the earlier choice of 75 has
    // no entry and the index goes to 0.
    EXPECT_EQ(live.GetRefreshRates(), (std::vector<int32_t>{60}));
    EXPECT_EQ(live.GetRefreshRateIndex().Value(), 0);
    // A list has no text form: any text empties it.
    Messages::Send(SetClientOptionMessage(YDBase::YDString(u"ScreenResList"), YDBase::YDString(u"7")), &live);
    EXPECT_TRUE(live.GetScreenResList().Value().IsEmpty());
}

TEST(OptionsMessages, GammaShowsAtOnceAndUnknownNamesStillHandOnTheAudio)
{
    World world;
    CreateClientOptions();
    CClientOptions& live = *GetLiveClientOptions();
    const std::string file = world.ReadIni();
    Messages::Send(SetClientOptionMessage(YDBase::YDString(u"VideoOptions.Gamma"), YDBase::YDString(u"1")), &live);
    ASSERT_FALSE(world.driver.gammas.empty());
    // The driver does not get the option's own number: a setting of 1 arrives as a gamma of 3.
    EXPECT_FLOAT_EQ(world.driver.gammas.back(), 3.0f);
    EXPECT_EQ(world.ReadIni(), file);

    const size_t records = world.audio.records.size();
    // The extra part makes this a path to no option. The volumes are handed on once more all the
    // same, with the music still at 10 and not at 3.
    Messages::Send(SetClientOptionMessage(YDBase::YDString(u"AudioOptions.MusicVolume.Extra"), YDBase::YDString(u"3")), &live);
    EXPECT_EQ(world.audio.records.size(), records + 1);
    EXPECT_FLOAT_EQ(world.audio.records.back().musicVolume, 10.0f);

    Messages::Send(SetClientOptionMessage(YDBase::YDString(u"ControlOptions.SwapMouseButtons"), YDBase::YDString(u"1")), &live);
    EXPECT_EQ(world.input.primarySwaps, (std::vector<bool>{true}));
    // The token has no path.
    Messages::Send(SetClientOptionMessage(YDBase::YDString(u"OnlineOptions.CarvelOnlineLoginAuthenticationToken"),
                                          YDBase::YDString(u"stolen")), &live);
    EXPECT_EQ(Text(live.GetLoginToken()), "");
}

TEST(OptionsMessages, ACommitWritesAppliesAndReportsOnlyWhatChanged)
{
    World world;
    std::vector<std::tuple<int32_t, int32_t, bool>> displayChanges;
    // Records each display change and answers true. Installed before the options are created, and
    // removed by World's destructor.
    CClientOptions::SetDisplayChangeHandler([&](int32_t w, int32_t h, bool windowed) {
        displayChanges.emplace_back(w, h, windowed);
        return true;
    });
    CreateClientOptions();
    CClientOptions& live = *GetLiveClientOptions();
    live.TakeSnapshot(true);

    live.SetText(YDBase::YDString(u"MusicVolume"), YDBase::YDString(u"5"));
    // Read after SetText: the file still has the old volume, as only memory has changed so far.
    const std::string before = world.ReadIni();
    Messages::Send(CommitOptionsMessage(), &live);
    std::string expected = before;
    // "MusicVolume=10" is 14 characters long. Only this piece is replaced in the expected text, so
    // a commit that touched any other line would fail the comparison.
    expected.replace(expected.find("MusicVolume=10"), 14, "MusicVolume=5");
    EXPECT_EQ(world.ReadIni(), expected);
    EXPECT_EQ(world.online.telemetry, (std::vector<std::string>{"325598/5"}));
    EXPECT_EQ(world.game.moduleEvents, (std::vector<int32_t>{96}));
    EXPECT_TRUE(displayChanges.empty());

    live.SetText(YDBase::YDString(u"FullScreen"), YDBase::YDString(u"0"));
    live.SetText(YDBase::YDString(u"UseVSync"), YDBase::YDString(u"1"));
    Messages::Send(CommitOptionsMessage(), &live);
    // Turning FullScreen off arrives as windowed = true, together with the size, in a single call.
    EXPECT_EQ(displayChanges, (std::vector<std::tuple<int32_t, int32_t, bool>>{{1024, 768, true}}));
    // UseVSync changed in the same commit, yet the device is not reset in addition to the display
    // change.
    EXPECT_EQ(world.graphics.resets, 0);

    live.SetText(YDBase::YDString(u"EnableOnlineFeatures"), YDBase::YDString(u"0"));
    Messages::Send(CommitOptionsMessage(), &live);
    EXPECT_EQ(world.online.settingsUpdates, 1);

    // A second commit with nothing changed reports nothing.
    world.online.telemetry.clear();
    Messages::Send(CommitOptionsMessage(), &live);
    EXPECT_TRUE(world.online.telemetry.empty());
}

TEST(OptionsMessages, RestoringDefaultsCopiesOneSectionAndIgnoresOthers)
{
    World world;
    CreateClientOptions();
    CClientOptions& live = *GetLiveClientOptions();
    live.SetText(YDBase::YDString(u"MusicVolume"), YDBase::YDString(u"2"));
    live.SetText(YDBase::YDString(u"DifficultyLevel"), YDBase::YDString(u"3"));
    // Neither number selects a section, so both changed values must survive these messages.
    for (int32_t section : {7, -1})
        Messages::Send(RestoreDefaultsMessage(section), &live);
    EXPECT_EQ(live.GetInt(u"DifficultyLevel"), 3);
    EXPECT_FLOAT_EQ(live.GetFloat(u"MusicVolume"), 2.0f);
    const size_t records = world.audio.records.size();
    // Section 3 holds the music volume, which goes from 2 back to 10, while the difficulty from
    // another section stays at 3.
    Messages::Send(RestoreDefaultsMessage(3), &live);
    EXPECT_FLOAT_EQ(live.GetFloat(u"MusicVolume"), 10.0f);
    EXPECT_EQ(live.GetInt(u"DifficultyLevel"), 3);
    // The restored volumes reach the audio system once, in one record.
    ASSERT_EQ(world.audio.records.size(), records + 1);
    EXPECT_FLOAT_EQ(world.audio.records.back().musicVolume, 10.0f);
}

// Restoring the control options' defaults reads the key-bindings file with them and then applies
// the keyboard layout of the live locale (the English one when none is set), so that the layout's
// keys stand over the file's.
TEST(OptionsMessages, RestoringTheControlDefaultsReadsTheKeyBindingsAndThenAppliesTheLayout)
{
    World world;
    CreateClientOptions();
    CClientOptions& live = *GetLiveClientOptions();
    ASSERT_EQ(world.input.keyCalls, (std::vector<std::string>{"load"})) << "the control section was read";
    // The empty locale stands for none being set and must lead to the layout "en-us"; "fr-fr" is
    // passed on as it is.
    for (const char* locale : {"", "fr-fr"})
    {
        live.SetText(YDBase::YDString(u"Locale"), YDBase::YDString(locale));
        world.input.keyCalls.clear();
        Messages::Send(RestoreDefaultsMessage(CClientOptions::ControlOptions), &live);
        EXPECT_EQ(world.input.keyCalls, (std::vector<std::string>{"load", std::string("defaults ") + (*locale ? locale : "en-us")}));
    }
    // A plain save writes the bindings and neither reads them again nor applies a layout.
    world.input.keyCalls.clear();
    live.Save();
    EXPECT_EQ(world.input.keyCalls, (std::vector<std::string>{"save"}));
}
}

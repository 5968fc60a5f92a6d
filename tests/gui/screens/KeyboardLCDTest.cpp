// The keyboard display's party page over the kit's virtual display: the pages built in order,
// the refresh cadence, the soft buttons choosing the member shown, the texts and icons, the
// loading and idle pages, and a page that finds no display making no further kit call.

#include "gui/screens/CKeyboardLCD.h"

#include "platform/lcd/StandIn.h"
#include "platform/win32/Bitmaps.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace
{
// Gives a bitmap with every pixel the same, so a test knows the colour at any point: a 16 x 16
// icon holds 256 equal pixels, the 160 x 43 splash 6880.
Win32::Bitmap FilledLcdBitmap(int32_t width, int32_t height, uint32_t pixel)
{
    Win32::Bitmap bitmap;
    bitmap.width = width;
    bitmap.height = height;
    bitmap.pixels.assign(static_cast<size_t>(width * height), pixel);
    return bitmap;
}

class KeyboardLCD : public testing::Test
{
protected:
    void SetUp() override
    {
        // Must come first: the tests compare the call log from its first entry and use control
        // numbers that start at 1.
        LcdStandIn::Control::ResetAll();
        // Black icons, a white splash: the icons are the only ink outside the texts.
        Win32::RegisterBitmapResource(CKeyboardLCD::HeartBitmapResource, FilledLcdBitmap(16, 16, 0xFF000000u));
        Win32::RegisterBitmapResource(CKeyboardLCD::StarBitmapResource, FilledLcdBitmap(16, 16, 0xFF000000u));
        Win32::RegisterBitmapResource(CKeyboardLCD::SplashBitmapResource, FilledLcdBitmap(160, 43, 0xFFFFFFFFu));
        creatures[1] = {u"Hero of the Marsh", 35, 120, 20.0f, 50.0f};
        // The fractions are chosen to tell cutting from rounding: 3.7 of 9.9 must read 3/9, where
        // rounding would give 4/10.
        creatures[2] = {u"Second", 10, 20, 3.7f, 9.9f};
        creatures[3] = {u"Third", 1, 2, 0.0f, 0.0f};
    }
    void TearDown() override { LcdStandIn::Control::ResetAll(); }

    // Both callbacks capture this and look at player and creatures when they are called, so a test
    // can change either between two refreshes of the same page.
    CKeyboardLCD::CreatureSource Source()
    {
        CKeyboardLCD::CreatureSource source;
        source.playerCreature = [this] { return player; };
        // An unknown id returns false and leaves the figures untouched; the case of the vanished
        // creature relies on it.
        source.figures = [this](ObjectId id, CKeyboardLCD::CreatureFigures& figures) {
            const auto found = creatures.find(id);
            if (found == creatures.end())
                return false;
            figures = found->second;
            return true;
        };
        return source;
    }

    // Counts the text controls alone, so bitmaps added in between don't shift the index: 0 is the
    // large line at the top, 1 the text at 18,22 and 2 the one at 98,22. The view is a copy, so it
    // must be fetched again after a refresh. An index past the end throws from at() and fails the
    // test.
    static LcdStandIn::ControlView Text(int32_t index)
    {
        std::vector<LcdStandIn::ControlView> texts;
        for (const LcdStandIn::ControlView& control : LcdStandIn::Control::Controls())
            if (control.isText)
                texts.push_back(control);
        return texts.at(static_cast<size_t>(index));
    }
    // The page test leaves out the splash, a bitmap too but on page 0. What remains is the heart,
    // then the star.
    static std::vector<bool> IconsVisible()
    {
        std::vector<bool> visible;
        for (const LcdStandIn::ControlView& control : LcdStandIn::Control::Controls())
            if (!control.isText && control.page == 1)
                visible.push_back(control.visible);
        return visible;
    }

    ObjectId player = 1;
    std::map<ObjectId, CKeyboardLCD::CreatureFigures> creatures;
    // The player, creature 1, is not in this list, so the soft buttons pick between creatures 2
    // and 3, and the player is what shows otherwise.
    const std::vector<ObjectId> party{2, 3};
};
}

TEST_F(KeyboardLCD, WithoutADisplayThePageStaysOffAndCallsTheKitNoMore)
{
    // The handle count isn't tied to one page, so the test compares with the count before; the
    // inner scopes make the destructors run before the final checks.
    const int32_t bitmapsBefore = Win32::LiveBitmapHandles();
    {
        CKeyboardLCD page(Source());
        page.Initialize();
        EXPECT_FALSE(page.IsActive());
        const std::vector<std::string> calls = LcdStandIn::Control::CallLog();
        // Stops the test before calls[3] would read past the end of a shorter log.
        ASSERT_GE(calls.size(), 4u);
        EXPECT_EQ(calls[0], "create");
        EXPECT_EQ(calls[1], "initialize  160x43");
        EXPECT_EQ(calls[2], "open display 1");
        EXPECT_EQ(calls[3], "destroy");
        page.ShowLoadingPage();
        page.Refresh(&party, 1.0f, true);
        page.ShowIdlePage();
        EXPECT_EQ(LcdStandIn::Control::CallLog().size(), 4u) << "no kit call after the failed open";
    }
    {
        // An initialisation error leaves it off the same way.
        LcdStandIn::Control::UseVirtualDisplay(true);
        // The display is switched on first, so the injected result is the sole reason for the page
        // staying off.
        LcdStandIn::Control::InjectInitializeResult(Lcd::ErrorNotConnected);
        CKeyboardLCD page(Source());
        page.Initialize();
        EXPECT_FALSE(page.IsActive());
    }
    EXPECT_EQ(LcdStandIn::Control::LiveObjects(), 0);
    EXPECT_EQ(Win32::LiveBitmapHandles(), bitmapsBefore);
}

TEST_F(KeyboardLCD, InitializeBuildsBothPagesInOrderAndTheDestructorGivesEverythingBack)
{
    LcdStandIn::Control::UseVirtualDisplay(true);
    const int32_t bitmapsBefore = Win32::LiveBitmapHandles();
    {
        CKeyboardLCD page(Source());
        page.Initialize();
        ASSERT_TRUE(page.IsActive());
        // The three handles are the splash, the heart and the star.
        EXPECT_EQ(Win32::LiveBitmapHandles(), bitmapsBefore + 3);
        // Control numbers run on across the pages: the splash is 1 on page 0, the texts are 2 to 4
        // and the icons 5 and 6 on page 1. The icons get a position here but no image. The page
        // selected last is not the one shown, so page 0 has to be shown explicitly before the
        // update.
        const std::vector<std::string> expected = {
            "create", "initialize  160x43", "open display 1", "set as foreground 1",
            "select page 0", "add bitmap -> 1", "set bitmap 1 160x43", "set position 1 0,0",
            "add page -> 1", "select page 1",
            "add text large left 160 -> 2", "set position 2 0,0",
            "add text small left 62 -> 3", "set position 3 18,22",
            "add text small left 62 -> 4", "set position 4 98,22",
            "add bitmap -> 5", "set position 5 0,18", "add bitmap -> 6", "set position 6 80,18",
            "show page 0", "update"};
        EXPECT_EQ(LcdStandIn::Control::CallLog(), expected);
        EXPECT_EQ(LcdStandIn::Control::ShownPage(), 0);
    }
    EXPECT_EQ(LcdStandIn::Control::CallLog().back(), "destroy") << "the kit object goes with the page";
    EXPECT_EQ(LcdStandIn::Control::LiveObjects(), 0);
    EXPECT_EQ(Win32::LiveBitmapHandles(), bitmapsBefore);
}

TEST_F(KeyboardLCD, RefreshesFollowTheCadenceAndForcedSteps)
{
    LcdStandIn::Control::UseVirtualDisplay(true);
    CKeyboardLCD page(Source());
    page.Initialize();
    // Taking differences from here keeps the update sent by Initialize out of the counts.
    const int32_t start = LcdStandIn::Control::UpdateCount();
    std::vector<int32_t> sentAfter;
    for (int frame = 1; frame <= 6; ++frame)
    {
        // The steps add up to 0.04, 0.08 and 0.12, and the third one sends. The timer then starts
        // again, so the next send is on frame 6.
        page.Refresh(&party, 0.04f, false);
        sentAfter.push_back(LcdStandIn::Control::UpdateCount() - start);
    }
    EXPECT_EQ(sentAfter, (std::vector<int32_t>{0, 0, 1, 1, 1, 2})) << "every third frame of 0.04 s";

    page.Refresh(&party, 0.5f, false);
    // If the rest of the 0.5 s step were carried over, this short step would send again.
    page.Refresh(&party, 0.05f, false);
    EXPECT_EQ(LcdStandIn::Control::UpdateCount() - start, 3) << "one refresh for a long step, then the timer starts over";
    page.Refresh(&party, 0.0f, true);
    EXPECT_EQ(LcdStandIn::Control::UpdateCount() - start, 4);
    // Without the reset the timer would stand at 0.05 + 0.06 = 0.11 here.
    page.Refresh(&party, 0.06f, false);
    EXPECT_EQ(LcdStandIn::Control::UpdateCount() - start, 4) << "the forced refresh reset the timer";
}

TEST_F(KeyboardLCD, SoftButtonsChooseTheMemberAndTheTextsFollowTheCreature)
{
    LcdStandIn::Control::UseVirtualDisplay(true);
    CKeyboardLCD page(Source());
    page.Initialize();
    page.ShowLoadingPage();
    EXPECT_EQ(LcdStandIn::Control::ShownPage(), 1);
    EXPECT_EQ(Text(0).text, u"...") << "the loading text (no talk table here) and its dots";
    EXPECT_EQ(Text(1).text, u"");
    EXPECT_EQ(IconsVisible(), (std::vector<bool>{false, false}));

    // A forced refresh with a step of 0 sends regardless of the timer, which keeps the cadence out
    // of this test. It also brings the icons that the loading page hides.
    page.Refresh(&party, 0.0f, true);
    EXPECT_EQ(Text(0).text, u"Hero of the Marsh");
    EXPECT_EQ(Text(1).text, u"35/120");
    EXPECT_EQ(Text(2).text, u"20/50");
    EXPECT_EQ(IconsVisible(), (std::vector<bool>{true, true}));

    struct Case
    {
        std::vector<int32_t> held;
        std::u16string name;
    };
    // With the party {2, 3}, button 0 stands for creature 2 and button 1 for creature 3. Buttons 2
    // and 3 have no member behind them and leave the player shown.
    const Case cases[] = {
        {{1, 2}, u"Third"},
        {{0}, u"Second"},
        {{3}, u"Hero of the Marsh"},
        {{2, 3}, u"Hero of the Marsh"},
    };
    for (const Case& c : cases)
    {
        for (int32_t button = 0; button < Lcd::SoftButtonCount; ++button)
            LcdStandIn::Control::HoldSoftButton(button, false);
        for (const int32_t button : c.held)
            LcdStandIn::Control::HoldSoftButton(button, true);
        page.Refresh(&party, 0.0f, true);
        EXPECT_EQ(Text(0).text, c.name) << c.held.front();
    }
    LcdStandIn::Control::HoldSoftButton(2, false);
    LcdStandIn::Control::HoldSoftButton(3, false);

    // Fractions are cut off; a name longer than its control is cut by the display.
    LcdStandIn::Control::HoldSoftButton(0, true);
    page.Refresh(&party, 0.0f, true);
    EXPECT_EQ(Text(2).text, u"3/9");
    LcdStandIn::Control::HoldSoftButton(0, false);
    creatures[1].name = u"A name far too long for the keyboard's display";
    page.Refresh(&party, 0.0f, true);
    // The 160 pixel line holds 20 characters, the trailing space included.
    EXPECT_EQ(Text(0).text, u"A name far too long ");

    // A creature that is gone leaves the texts as they were, and the page is still sent.
    player = 99;
    const int32_t sent = LcdStandIn::Control::UpdateCount();
    // The source has no creature 99 and returns false, so no text is set, yet the update count
    // still rises by one.
    page.Refresh(&party, 0.0f, true);
    EXPECT_EQ(Text(0).text, u"A name far too long ");
    EXPECT_EQ(LcdStandIn::Control::UpdateCount(), sent + 1);
}

TEST_F(KeyboardLCD, TheIdlePageFollowsThePartysEndAndNothingIsSentWithoutAParty)
{
    LcdStandIn::Control::UseVirtualDisplay(true);
    CKeyboardLCD page(Source());
    page.Initialize();
    page.ShowLoadingPage();
    page.Refresh(&party, 0.0f, true);
    page.ShowIdlePage();
    EXPECT_EQ(LcdStandIn::Control::ShownPage(), 0);
    const int32_t sent = LcdStandIn::Control::UpdateCount();
    // Neither a step longer than the interval nor a forced refresh sends anything when the party
    // is null.
    page.Refresh(nullptr, 0.5f, false);
    page.Refresh(nullptr, 0.0f, true);
    EXPECT_EQ(LcdStandIn::Control::UpdateCount(), sent);
    EXPECT_EQ(LcdStandIn::Control::ShownPage(), 0);
    // A party made before the old one went gets its page back on its first refresh.
    page.Refresh(&party, 0.0f, true);
    EXPECT_EQ(LcdStandIn::Control::ShownPage(), 1);
}

TEST_F(KeyboardLCD, ThePartyPageWrittenAsAnImageShowsItsLayout)
{
    LcdStandIn::Control::UseVirtualDisplay(true);
    CKeyboardLCD page(Source());
    page.Initialize();
    page.ShowLoadingPage();
    page.Refresh(&party, 0.0f, true);
    const std::string path = testing::TempDir() + "keyboard_lcd_party_page.pbm";
    ASSERT_TRUE(LcdStandIn::Control::WriteSentPage(path));
    std::ifstream file(path);
    std::string magic;
    int width = 0;
    int height = 0;
    // A plain PBM starts with its magic, width and height, separated by white space; the pixel
    // rows follow, 1 for ink and 0 for none.
    file >> magic >> width >> height;
    ASSERT_EQ(magic, "P1");
    ASSERT_EQ(width, 160);
    ASSERT_EQ(height, 43);
    std::vector<std::string> rows(43);
    for (std::string& row : rows)
        file >> row;
    // The heart icon at 0,18 and the star at 80,18 are ink; the gap between the values is not.
    EXPECT_EQ(rows[18][0], '1');
    // Row 33, column 95 is the star's far corner: 18 + 15 and 80 + 15. Together with the heart's
    // first pixel it pins position and size.
    EXPECT_EQ(rows[33][95], '1');
    EXPECT_EQ(rows[30][70], '0');
    // The health text "35/120" starts at 18,22: its first glyph's top row is ink.
    EXPECT_EQ(rows[23].substr(18, 3), "111");
    std::printf("keyboard display page written to %s\n", path.c_str());
}

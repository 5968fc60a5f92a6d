// The community screen (achievements from the online features; JPEG screenshots of the three
// folders with their metadata, selection, deletion and upload) and the PNG screenshots screen,
// both as the game GUI system makes them, on files in a scratch folder.

#include "../framework/GUITestSupport.h"

#include "base/app/services/HttpRequest.h"
#include "base/core/CoreServices.h"
#include "base/files/PathCategories.h"
#include "client/CClientExoApp.h"
#include "gui/framework/GUIMessages.h"
#include "gui/framework/GameScreens.h"
#include "gui/screens/GUICommunityFeatures.h"
#include "gui/screens/GUIPopupLayer.h"
#include "gui/screens/GUIScreenshots.h"
#include "messages/core/MessageHandler.h"
#include "resources/images/JPGFileAccess.h"
#include "resources/images/PNGFileAccess.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace CommunityScreensTestLocal
{
using GUI::GUICommunityFeatures;
using GUI::GUIScreenshots;
using GUI::QuellmoorGUISystem;
using YDBase::YDString;
using Entry = Ydrin::IOnlineFeatures::AchievementEntry;
using Bytes = std::vector<uint8_t>;
namespace Screen = GUI::ScreenId;

// Casts each character to char, so comparisons hold for ASCII text; a wider character would lose
// its upper bits.
std::string N(const YDString& text)
{
    std::string out;
    for (YDString::size_type i = 0; i < text.Length(); ++i)
        out += static_cast<char>(text[i]);
    return out;
}

// Test double for the online features. Its answers come from public fields that a test may change
// at any moment, and whatever the screens send to it is kept for later checks.
class RecordingOnline final : public Ydrin::IOnlineFeatures
{
public:
    std::vector<Entry> GetAchievementEntries() const override { return entries; }
    // Works out the new flag on a copy: it is dropped when the id stands in cleared, while entries
    // keeps its original flag. After ClearAchievementNew(3) this returns record 3 as seen, yet
    // GetAchievementEntries still gives it as new. An unknown id yields a default Entry.
    Entry GetAchievementEntry(int32_t id) const override
    {
        for (const Entry& entry : entries)
        {
            if (entry.id == id)
            {
                Entry copy = entry;
                for (int32_t seen : cleared)
                    copy.isNew = copy.isNew && seen != id;
                return copy;
            }
        }
        return {};
    }
    void ClearAchievementNew(int32_t id) override { cleared.push_back(id); }
    bool IsAccountLoggedIn() const override { return loggedIn; }
    bool IsServiceConnected() const override { return connected; }
    // Both counts are written even when the result is false, so a caller has to go by the return
    // value and not by the numbers.
    bool GetLockerFileCounts(int32_t& s, int32_t& m) const override
    {
        s = stored;
        m = maximum;
        return hasLocker;
    }
    void SendTelemetry(uint32_t group, uint32_t id, const YDString& text, int32_t) override
    {
        telemetry.push_back({group, id, N(text)});
    }
    int32_t QueueLockerUpload(HttpRequest request) override
    {
        // Recorded before the answer is given, so a refused request is counted in queued as well.
        queued.push_back(std::move(request));
        return answer;
    }

    struct Telemetry
    {
        uint32_t group;
        uint32_t id;
        std::string text;
    };
    std::vector<Entry> entries;
    std::vector<int32_t> cleared;
    bool loggedIn = false;
    bool connected = false;
    bool hasLocker = false;
    int32_t stored = 0;
    int32_t maximum = 0;
    std::vector<Telemetry> telemetry;
    std::vector<HttpRequest> queued;
    // Returned for every upload; the last test of this suite sets it to -1 to have both of its
    // requests refused.
    int32_t answer = 1;
};

// Passes a C string, so text after an embedded zero byte would be left out.
YDString Wide(const std::string& text)
{
    YDString out;
    out.AssignNarrow(text.c_str());
    return out;
}

// A file that cannot be opened gives an empty vector, because the stream iterator is then at its
// end from the start.
Bytes ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const Bytes& bytes)
{
    // An ofstream creates no folders, so the parents have to exist before the file is opened.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The stream is a temporary that closes at the end of this statement, so the bytes are on disk
    // before a caller opens the same path again.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// A JPEG with the program's metadata block, written by the program's own metadata writer.
void WriteScreenshotJpeg(const std::string& path, const YDFileAccess::ImageMetadata& metadata)
{
    // The metadata writer opens with kOpenExisting, so the file is laid down first. With empty
    // metadata it stays at these four bytes.
    WriteBytes(path, Bytes{0xFF, 0xD8, 0xFF, 0xD9});
    if (metadata.empty())
        return;
    YDFileAccess::JPGFileAccess file(Wide(path), YDFileAccess::kGenericRead | YDFileAccess::kGenericWrite,
                                     YDFileAccess::kOpenExisting, 0);
    // A failed ASSERT leaves only this helper, which is why it returns void; the calling test goes
    // on with the failure recorded.
    ASSERT_TRUE(file.WriteMetadata(&metadata));
}

// Opens the file anew and read-only, so the result is what is on disk and not what a screen still
// holds in its record.
YDFileAccess::ImageMetadata ReadJpegMetadata(const std::string& path)
{
    YDFileAccess::JPGFileAccess file(Wide(path), YDFileAccess::kGenericRead, YDFileAccess::kOpenExisting, 0);
    return file.GetMetadata();
}

// The chunk CRC, computed bit by bit here so that it checks the program's table-driven one.
uint32_t ReferenceCrc(const uint8_t* data, size_t size)
{
    // Standard CRC-32 in its reflected form: start with all bits set, take the low bit first,
    // invert at the end.
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i)
    {
        crc ^= data[i];
        // The mask 0 - (crc & 1) is 0xFFFFFFFF when the low bit is set and 0 otherwise, so the
        // polynomial is applied only after a set bit, without a branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Writes length, type, data and CRC in that order. The length counts the data alone while the CRC
// covers type and data: the 13 bytes of IHDR give a length of 13 and a CRC over 17 bytes. The type
// must supply four characters.
void AppendChunk(Bytes& png, const char* type, const Bytes& data)
{
    const uint32_t length = static_cast<uint32_t>(data.size());
    // PNG stores numbers with the highest byte first, so the shift runs from 24 down to 0. A
    // length of 13 becomes 0, 0, 0, 13.
    for (int shift = 24; shift >= 0; shift -= 8)
        png.push_back(static_cast<uint8_t>(length >> shift));
    Bytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    png.insert(png.end(), body.begin(), body.end());
    const uint32_t crc = ReferenceCrc(body.data(), body.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        png.push_back(static_cast<uint8_t>(crc >> shift));
}

// A 1x1 PNG with a description when asked, marked by the program's own marker writer.
void WritePng(const std::string& path, bool marked, const std::string& description)
{
    Bytes png{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    AppendChunk(png, "IHDR", Bytes{0, 0, 0, 1, 0, 0, 0, 1, 8, 2, 0, 0, 0});
    AppendChunk(png, "IDAT", Bytes{0x78, 0x01, 0x01, 0x04, 0x00, 0xFB, 0xFF, 0, 0, 0, 0, 0x00, 0x04, 0x00, 0x01});
    if (!description.empty())
    {
        // The closing zero separates the keyword from its text. The eleven letters and that zero
        // make the 12 bytes which ReadPngDescription compares and then cuts off.
        Bytes text{'D', 'e', 's', 'c', 'r', 'i', 'p', 't', 'i', 'o', 'n', 0};
        text.insert(text.end(), description.begin(), description.end());
        AppendChunk(png, "tEXt", text);
    }
    AppendChunk(png, "IEND", Bytes{});
    WriteBytes(path, png);
    // An unmarked file still has all its chunks, so a test can show that being a PNG is not enough
    // to be listed.
    if (!marked)
        return;
    YDFileAccess::PNGFileAccess file(Wide(path), YDFileAccess::kGenericRead | YDFileAccess::kGenericWrite,
                                     YDFileAccess::kOpenExisting, 0);
    // The marker is added to the finished file, and the check that follows goes through the same
    // open object.
    file.AddMarker();
    ASSERT_TRUE(file.IsOwnFile());
}

// The text of the file's "Description" chunk, and whether every chunk's CRC holds.
std::string ReadPngDescription(const std::string& path, bool& crcsValid)
{
    const Bytes png = ReadBytes(path);
    // A missing file reads as empty and is therefore reported as invalid. The first eight bytes
    // are only counted here, not compared.
    crcsValid = png.size() >= 8;
    std::string description;
    size_t at = 8;
    // Twelve bytes are the smallest chunk: four each for length, type and CRC. Fewer remaining
    // bytes end the walk.
    while (at + 12 <= png.size())
    {
        const uint32_t length = (uint32_t(png[at]) << 24) | (uint32_t(png[at + 1]) << 16) |
                                (uint32_t(png[at + 2]) << 8) | png[at + 3];
        // A length that runs past the end of the file stops the walk before the CRC below would be
        // read from outside the buffer.
        if (at + 12 + length > png.size())
        {
            crcsValid = false;
            break;
        }
        // The body starts at the type, not at the data, because the CRC covers both; the stored
        // CRC follows after 4 + length bytes.
        const uint8_t* body = png.data() + at + 4;
        const uint8_t* crcAt = body + 4 + length;
        const uint32_t crc = (uint32_t(crcAt[0]) << 24) | (uint32_t(crcAt[1]) << 16) | (uint32_t(crcAt[2]) << 8) |
                             crcAt[3];
        // Once false this stays false, but the walk goes on, so a description behind a damaged
        // chunk is still found.
        crcsValid = crcsValid && crc == ReferenceCrc(body, 4 + length);
        const std::string type(reinterpret_cast<const char*>(body), 4);
        const std::string data(reinterpret_cast<const char*>(body + 4), length);
        // The explicit size of 12 keeps the zero byte in the prefix; built from the literal alone,
        // the string would end before it. With several such chunks the last one wins.
        if (type == "tEXt" && data.rfind(std::string("Description\0", 12), 0) == 0)
            description = data.substr(12);
        at += 12 + length;
    }
    return description;
}

// Replaces the base fixture's GUI system with the game's own, routes the online features to the
// recorder and maps the screenshot categories to scratch folders. Tests derived from it then drive
// the screens by message and check records, recorder and disk.
class CommunityScreens : public GUITest::GUIWorld
{
protected:
    CommunityScreens()
    {
        GUI::RegisterGameScreens();
        // The base fixture's system is shut down and released before the game's one is made, so
        // the two never run side by side.
        gui->Shutdown();
        gui.reset();
        for (const char* name : {"GUICommunityFeatures", "GUIScreenshots", "PopupLayer"})
            AddMovie(std::string(name) + ".gfx");
        // Only the online pointer is changed in a copy of the current services; the others stay
        // registered as they were.
        Ydrin::AppServices services = Ydrin::GetAppServices();
        services.online = &online;
        Ydrin::RegisterAppServices(services);
        // The categories have to be mapped before a test shows a screen, since that is when the
        // folders are listed.
        for (const auto& [category, rel] : kFolders)
            YDBase::GetPathCategories()->Add(YDString(category), Wide(scratch / rel));
        game = std::make_unique<QuellmoorGUISystem>();
        game->SetHost(&host);
        // An EXPECT and not an ASSERT, because a constructor cannot hold a fatal assertion, which
        // returns from the function.
        EXPECT_TRUE(game->Initialise(YDString(u"en-us")));
    }
    ~CommunityScreens() override
    {
        // The GUI system goes first, while the folders it may write to, the host and the recorder
        // still exist.
        game->Shutdown();
        game.reset();
        for (const auto& [category, rel] : kFolders)
            YDBase::GetPathCategories()->Remove(YDString(category));
        // Only the tests that need the application create it, hence the check.
        if (CClientExoApp::GetInstance())
            CClientExoApp::DestroyInstance();
        // The factories were registered outside this fixture object, so they are set to null here
        // instead of staying behind for the next test.
        GUI::RegisterScreenFactory(29, nullptr);
        for (int32_t id : {Screen::PopupLayer, Screen::Journal, Screen::AchievementUnlocked, Screen::ItemExamine,
                           Screen::BookBack, Screen::Credits, Screen::Screenshots, Screen::CommunityFeatures})
            GUI::RegisterScreenFactory(id, nullptr);
    }

    GUICommunityFeatures& Community()
    {
        auto* screen = dynamic_cast<GUICommunityFeatures*>(game->GetScreen(Screen::CommunityFeatures));
        EXPECT_NE(screen, nullptr);
        return *screen;
    }
    GUIScreenshots& Pngs()
    {
        auto* screen = dynamic_cast<GUIScreenshots*>(game->GetScreen(Screen::Screenshots));
        EXPECT_NE(screen, nullptr);
        return *screen;
    }
    // Delivers the message directly to the given receiver and returns the handler's result, which
    // the tests use to tell an accepted request from a refused one.
    template <class M>
    bool Send(const M& message, Messages::MessageReceiver* to)
    {
        return Messages::Send(message, to);
    }
    GUI::GUIPopupLayer& Popup()
    {
        auto* popup = dynamic_cast<GUI::GUIPopupLayer*>(game->GetScreen(Screen::PopupLayer));
        EXPECT_NE(popup, nullptr);
        return *popup;
    }
    // The player answers the open box.
    void Answer()
    {
        // The box has to be on display before it can be closed. Afterwards neither a pending nor a
        // shown box may remain, or the next request in the same test would find the place taken.
        game->DisplayPendingDialogBox();
        Messages::Send(GUI::DialogBoxClosedMessage(), game.get());
        EXPECT_FALSE(game->IsDialogPending());
        EXPECT_FALSE(game->IsDialogShowing());
    }
    std::string Name(int32_t index) { return N(Community().GetScreenshot(index)->fileName.Value()); }

    // Constructor and destructor both walk this table, so what is added is also removed. The last
    // folder is the parent of the other three and holds the PNG files. The tests append file names
    // directly, so each path ends in a slash.
    static constexpr std::pair<const char16_t*, const char*> kFolders[] = {
        {u"SCREENSHOTS_USER", "Screenshots/User/"},
        {u"SCREENSHOTS_ACHIEVEMENT", "Screenshots/Achievements/"},
        {u"SCREENSHOTS_STORY", "Screenshots/Story/"},
        {u"SCREENSHOTS", "Screenshots/"},
    };

    // Members are destroyed in reverse order, so the folder, the recorder and the host outlive the
    // GUI system that uses them.
    QmTest::ScratchFolder scratch;
    RecordingOnline online;
    GUI::GameGUIHost host;
    std::unique_ptr<QuellmoorGUISystem> game;
};

// --- achievements

TEST_F(CommunityScreens, TheListTakesTheDefaultSetsEnabledRecordsAndTheDetailClearsTheShownNewFlag)
{
    // The achievement table is reached only with the application in place; the next test shows the
    // empty list without it.
    CClientExoApp::CreateInstance();
    auto entry = [](int32_t id, bool defaultSet, int32_t disabled) {
        Entry e;
        e.id = id;
        e.defaultSet = defaultSet;
        e.disabled = disabled;
        e.isNew = true;
        e.title = YDString(u"Title");
        return e;
    };
    // Record 1 falls out for not being in the default set and record 2 for its disabled value of
    // -1, while 4 with a value of 1 stays. The list becomes 0, 3, 4, 5, so positions and ids
    // differ from position 1 on.
    online.entries = {entry(0, true, 0), entry(1, false, 0), entry(2, true, -1), entry(3, true, 0),
                      entry(4, true, 1), entry(5, true, 0)};
    GUICommunityFeatures& screen = Community();
    EXPECT_EQ(N(screen.GetSecretIcon()), "SECRET");
    ASSERT_NE(screen.GetAchievementInfo(), nullptr);
    // An id of -1 means that no achievement has been picked yet.
    EXPECT_EQ(screen.GetAchievementInfo()->id.Value(), -1);

    EXPECT_TRUE(Send(RetrieveAchievementListMessage(), &screen));
    EXPECT_EQ(screen.GetAchievementIds(), (std::vector<int32_t>{0, 3, 4, 5}));
    EXPECT_EQ(screen.GetAchievementCount(), 4);

    // Out of range: nothing changes.
    EXPECT_FALSE(Send(RetrieveAchievementInfoMessage(4), &screen));
    EXPECT_FALSE(Send(RetrieveAchievementInfoMessage(-1), &screen));
    EXPECT_EQ(screen.GetAchievementInfo()->id.Value(), -1);

    // The message carries a position in the list, not an id: position 3 holds achievement 5.
    ASSERT_TRUE(Send(RetrieveAchievementInfoMessage(3), &screen));
    EXPECT_EQ(screen.GetAchievementInfo()->id.Value(), 5);
    EXPECT_TRUE(screen.GetAchievementInfo()->isNew.Value());
    // Clearing entry 1 (achievement 3) while 5 is shown: the table clears 3, the shown record reads seen.
    EXPECT_TRUE(Send(ClearAchievementStatusMessage(1), &screen));
    EXPECT_EQ(online.cleared, (std::vector<int32_t>{3}));
    EXPECT_FALSE(screen.GetAchievementInfo()->isNew.Value());
    // Four entries end at position 3, so 4 is refused just as it is for the info message.
    EXPECT_FALSE(Send(ClearAchievementStatusMessage(4), &screen));

    // A clone builds its own record, so both can go.
    std::unique_ptr<GUICommunityFeatures> copy(screen.Clone());
    // The pointers must differ, as a shared record would be released twice, once by each screen.
    // The shown id 5 is carried over all the same.
    ASSERT_NE(copy->GetAchievementInfo(), nullptr);
    EXPECT_NE(copy->GetAchievementInfo(), screen.GetAchievementInfo());
    EXPECT_EQ(copy->GetAchievementInfo()->id.Value(), 5);
}

TEST_F(CommunityScreens, WithoutTheApplicationTheAchievementMessagesChangeNothing)
{
    online.entries = {Entry{}};
    online.entries[0].id = 0;
    online.entries[0].defaultSet = true;
    GUICommunityFeatures& screen = Community();
    // The list request reports success with an empty result; only the request for a position is
    // refused, since there is none to pick.
    EXPECT_TRUE(Send(RetrieveAchievementListMessage(), &screen));
    EXPECT_EQ(screen.GetAchievementCount(), 0);
    EXPECT_FALSE(Send(RetrieveAchievementInfoMessage(0), &screen));
}

TEST_F(CommunityScreens, TheOnlineDetailsFormatTheFileCountsOnlyWhenLoggedInWithAFileStore)
{
    GUICommunityFeatures& screen = Community();
    // The file store is there from the start, so the login is the only thing that changes between
    // the two updates.
    online.hasLocker = true;
    online.stored = 3;
    online.maximum = 10;
    screen.UpdateOnlineDetails();
    EXPECT_EQ(N(screen.GetOnlineDetails()), "Message 397481");
    online.loggedIn = true;
    screen.UpdateOnlineDetails();
    // The talk table's pattern is formatted with the two counts; its own digits stay text.
    EXPECT_EQ(N(screen.GetOnlineDetails()), "Message 397482");
}

// --- the JPEG screenshot list

class CommunityShots : public CommunityScreens
{
protected:
    // The files are written before Show, because that call builds the list. The base constructor
    // has already mapped the folders by then.
    CommunityShots()
    {
        YDFileAccess::ImageMetadata metadata{{YDString(u"Title"), YDString(u"Shot")},
                                             {YDString(u"Status"), YDString(u"New")},
                                             {YDString(u"Aspect"), YDString(u"1.5")}};
        // Written out of order and with one name in capitals, so that the sorted list cannot come
        // from the order of creation.
        for (const char* name : {"user_b.jpg", "user_a.jpg", "USER_c.jpg"})
            WriteScreenshotJpeg(scratch / (std::string("Screenshots/User/") + name), metadata);
        for (const char* name : {"story_2.jpg", "story_1.jpg"})
            WriteScreenshotJpeg(scratch / (std::string("Screenshots/Story/") + name), metadata);
        // The other two folders come into being with their files; this one stays empty and has to
        // be made by hand.
        std::filesystem::create_directories(scratch / "Screenshots/Achievements");
        EXPECT_TRUE(Community().Show());
    }
};

TEST_F(CommunityShots, TheListHoldsUserThenStoryFilesByNameAndTheFiltersPickByCategory)
{
    GUICommunityFeatures& screen = Community();
    ASSERT_EQ(screen.GetScreenshotCount(), 5);
    const std::string user = scratch / "Screenshots/User/";
    const std::string story = scratch / "Screenshots/Story/";
    EXPECT_EQ(Name(0), user + "user_a.jpg");
    EXPECT_EQ(Name(1), user + "user_b.jpg");
    // The order ignores case: by plain character codes 'U' comes before 'u' and this file would be
    // first.
    EXPECT_EQ(Name(2), user + "USER_c.jpg");
    // Folder order outranks the names, as "story_1.jpg" would otherwise stand before "user_a.jpg".
    EXPECT_EQ(Name(3), story + "story_1.jpg");
    EXPECT_EQ(Name(4), story + "story_2.jpg");
    EXPECT_EQ(screen.GetFilterCount(), 4);

    struct Case
    {
        int32_t filter;
        std::vector<bool> display;
    };
    // Filter 1 matches none of these five files. Filter 7 lies past the four filters and is still
    // accepted, hiding everything. Filter 0 comes last to show that hidden records return.
    for (const Case& c : {Case{2, {true, true, true, false, false}}, Case{3, {false, false, false, true, true}},
                          Case{1, {false, false, false, false, false}}, Case{7, {false, false, false, false, false}},
                          Case{0, {true, true, true, true, true}}})
    {
        EXPECT_TRUE(Send(FilterScreenshotListMessage(c.filter), &screen));
        for (int32_t i = 0; i < 5; ++i)
            EXPECT_EQ(screen.GetScreenshot(i)->display.Value(), c.display[i]) << "filter " << c.filter << " " << i;
    }

    // Hiding and showing twice keeps exactly four filters.
    screen.Hide();
    // Hide empties both lists, so the next Show starts from nothing and does not append to old
    // entries.
    EXPECT_EQ(screen.GetFilterCount(), 0);
    EXPECT_EQ(screen.GetScreenshotCount(), 0);
    EXPECT_TRUE(screen.Show());
    screen.Hide();
    EXPECT_TRUE(screen.Show());
    EXPECT_EQ(screen.GetFilterCount(), 4);
}

TEST_F(CommunityShots, SelectionCountsOnceAndAFilterChangeClearsIt)
{
    GUICommunityFeatures& screen = Community();
    EXPECT_TRUE(Send(SelectScreenshotMessage(0, true), &screen));
    // Selecting a selected record is refused, which keeps the count at 1 and not 2. Index 5 is
    // refused because five records end at 4.
    EXPECT_FALSE(Send(SelectScreenshotMessage(0, true), &screen));
    EXPECT_FALSE(Send(SelectScreenshotMessage(5, true), &screen));
    EXPECT_EQ(screen.GetSelectedCount(), 1);
    EXPECT_TRUE(Send(SelectScreenshotMessage(3, true), &screen));
    EXPECT_EQ(screen.GetSelectedCount(), 2);
    EXPECT_TRUE(Send(FilterScreenshotListMessage(2), &screen));
    EXPECT_EQ(screen.GetSelectedCount(), 0);
    // Filter 2 still displays record 0, yet its selection is gone as well: the change clears every
    // selection, not just the hidden ones.
    EXPECT_FALSE(screen.GetScreenshot(0)->selected.Value());
    EXPECT_FALSE(screen.GetScreenshot(3)->selected.Value());
}

TEST_F(CommunityShots, MetadataIsReadOnceAndAChangedRecordIsWrittenBackKeepingTheOtherKeys)
{
    GUICommunityFeatures& screen = Community();
    EXPECT_TRUE(Send(LoadScreenshotInfoMessage(0), &screen));
    // A reference to the screen's own record, so the edits below reach it the way edits from the
    // movie would.
    GUI::GUIScreenshotInfo& record = *screen.GetScreenshot(0);
    EXPECT_EQ(N(record.title.Value()), "Shot");
    EXPECT_EQ(N(record.status.Value()), "New");
    EXPECT_FLOAT_EQ(record.aspect.Value(), 1.5f);
    EXPECT_FALSE(record.online.Value());

    record.title.SetValue(YDString(u"Renamed"));
    // The flag is set before the message is sent, and it is down again once the record has been
    // written.
    record.infoChanged.SetValue(true);
    EXPECT_TRUE(Send(ScreenshotInfoChangedMessage(0), &screen));
    EXPECT_FALSE(record.infoChanged.Value());
    const YDFileAccess::ImageMetadata written = ReadJpegMetadata(scratch / "Screenshots/User/user_a.jpg");
    EXPECT_EQ(N(written.at(YDString(u"Title"))), "Renamed");
    // Aspect was not edited; finding it in the file shows that the write keeps the keys it does
    // not change.
    EXPECT_EQ(N(written.at(YDString(u"Aspect"))), "1.5");
}

TEST_F(CommunityScreens, AFileWithoutMetadataIsListedAndEmptiedOnLoadAndNeverOpenedAgain)
{
    WriteScreenshotJpeg(scratch / "Screenshots/User/plain.jpg", {});
    // One file has no metadata and the other is no JPEG at all. Both are listed by Show; only the
    // load request finds out and empties the name.
    WriteBytes(scratch / "Screenshots/User/broken.jpg", Bytes{1, 2, 3});
    GUICommunityFeatures& screen = Community();
    ASSERT_TRUE(screen.Show());
    ASSERT_EQ(screen.GetScreenshotCount(), 2);
    for (int32_t i = 0; i < 2; ++i)
    {
        EXPECT_TRUE(Send(LoadScreenshotInfoMessage(i), &screen));
        EXPECT_TRUE(screen.GetScreenshot(i)->fileName.Value().IsEmpty());
        // The second load skips the emptied name instead of opening "" for writing.
        EXPECT_TRUE(Send(LoadScreenshotInfoMessage(i), &screen));
        EXPECT_TRUE(screen.GetScreenshot(i)->fileName.Value().IsEmpty());
    }
    // An index past the list is accepted here without effect, unlike the select message, which
    // returns false.
    EXPECT_TRUE(Send(LoadScreenshotInfoMessage(9), &screen));
}

TEST_F(CommunityShots, AConfirmedDeleteRemovesTheListedFilesNotTheOnesTheMovieNames)
{
    GUICommunityFeatures& screen = Community();
    // Lies in the scratch root, outside the three listed folders, so the screen has no reason to
    // touch it.
    const std::string outside = scratch / "outside.jpg";
    WriteScreenshotJpeg(outside, {{YDString(u"Title"), YDString(u"Keep")}});

    // Nothing selected: the one-button box, and nothing goes.
    EXPECT_TRUE(Send(DeleteSelectedScreenshotsMessage(), &screen));
    EXPECT_EQ(N(Popup().GetText()), "Message 380830");
    EXPECT_EQ(N(Popup().GetCallback(0)), "GUI.DialogBoxClosed");
    Answer();
    // A negative answer without an open box must leave the list as it is.
    EXPECT_TRUE(Send(GUICanDeleteSSMessage(false), &screen));
    EXPECT_FALSE(game->IsDialogShowing());
    EXPECT_EQ(screen.GetScreenshotCount(), 5);

    ASSERT_TRUE(Send(SelectScreenshotMessage(1, true), &screen));
    // Changes only the name the movie can write. The listing found user_b.jpg at index 1, and that
    // is the file which has to go.
    screen.GetScreenshot(1)->fileName.SetValue(Wide(outside));
    EXPECT_TRUE(Send(DeleteSelectedScreenshotsMessage(), &screen));
    EXPECT_EQ(N(Popup().GetText()), "Message 380831");
    // The number after the callback name is the answer itself: 1 confirms on the first button, 0
    // declines on the second.
    EXPECT_EQ(N(Popup().GetCallback(0)), "GUICommunityFeatures.GUICanDeleteSS 1");
    EXPECT_EQ(N(Popup().GetCallback(1)), "GUICommunityFeatures.GUICanDeleteSS 0");
    game->DisplayPendingDialogBox();
    EXPECT_TRUE(Send(GUICanDeleteSSMessage(true), &screen));
    EXPECT_FALSE(game->IsDialogShowing());
    EXPECT_TRUE(std::filesystem::exists(outside));
    EXPECT_FALSE(std::filesystem::exists(scratch / "Screenshots/User/user_b.jpg"));
    // One of five files is gone, and the list already reflects it without another Show.
    EXPECT_EQ(screen.GetScreenshotCount(), 4);
}

TEST_F(CommunityShots, UploadsNeedTheLoginAndTheWholeSelectionWithinTheQuota)
{
    GUICommunityFeatures& screen = Community();
    ASSERT_TRUE(Send(SelectScreenshotMessage(0, true), &screen));
    ASSERT_TRUE(Send(SelectScreenshotMessage(3, true), &screen));
    EXPECT_FALSE(Send(UploadSelectedScreenshotsMessage(), &screen));
    EXPECT_EQ(N(Popup().GetText()), "Message 380829");
    EXPECT_TRUE(online.queued.empty());
    // Closes the login box, so that the quota refusal below can open its own.
    Answer();

    online.loggedIn = true;
    online.connected = true;
    online.hasLocker = true;
    // Nine stored files and two selected make 11, over the limit of 10. The whole selection is
    // refused, instead of sending the one that would fit.
    online.stored = 9;
    online.maximum = 10;
    EXPECT_FALSE(Send(UploadSelectedScreenshotsMessage(), &screen));
    EXPECT_TRUE(online.queued.empty());
    EXPECT_EQ(N(Popup().GetText()), "Message 374430");
    Answer();

    // With one file left the sum is 9 + 1 = 10, which reaches the limit exactly and is allowed.
    ASSERT_TRUE(Send(SelectScreenshotMessage(0, false), &screen));
    // The rewritten name must not choose the file: the request below still carries the path found
    // by the listing.
    screen.GetScreenshot(3)->fileName.SetValue(YDString(u"/etc/passwd"));
    EXPECT_TRUE(Send(UploadSelectedScreenshotsMessage(), &screen));
    ASSERT_EQ(online.queued.size(), 1u);
    EXPECT_EQ(N(online.queued[0].fileName), scratch / "Screenshots/Story/story_1.jpg");
    EXPECT_EQ(online.queued[0].kind, 5);
    ASSERT_EQ(online.telemetry.size(), 1u);
    EXPECT_EQ(online.telemetry[0].group, 0x47414D45u);
    EXPECT_EQ(online.telemetry[0].id, 0x50534352u);
    // The file's name, never the folder before it.
    EXPECT_EQ(online.telemetry[0].text, "story_1.jpg");
    // Queuing the upload does not deselect the record.
    EXPECT_TRUE(screen.GetScreenshot(3)->selected.Value());
}

TEST_F(CommunityShots, AFinishedUploadMarksTheRecordAndHideWritesTheStatus)
{
    GUICommunityFeatures& screen = Community();
    const std::string path = scratch / "Screenshots/Story/story_1.jpg";
    // The path ties the finished upload to its record: story_1.jpg is the fourth in the list,
    // index 3.
    screen.SetUploadPath(Wide(path));
    // A value other than zero, so that the reset after the upload can be seen.
    screen.SetUploadProgress(0.5f);
    screen.OnUploadFinished();
    GUI::GUIScreenshotInfo& record = *screen.GetScreenshot(3);
    EXPECT_TRUE(record.online.Value());
    EXPECT_TRUE(record.infoChanged.Value());
    EXPECT_EQ(N(record.status.Value()), "Message 376832");
    EXPECT_FLOAT_EQ(screen.GetUploadProgress(), 0.0f);
    EXPECT_TRUE(screen.GetUploadPath().IsEmpty());
    // Finishing marks only the record in memory; the file still holds its old status until Hide
    // writes it.
    EXPECT_EQ(N(ReadJpegMetadata(path).at(YDString(u"Status"))), "New");
    // The record reference taken above is not used after this call, since Hide empties the list.
    screen.Hide();
    EXPECT_EQ(N(ReadJpegMetadata(path).at(YDString(u"Status"))), "Message 376832");
}

// --- the PNG screenshots screen

TEST_F(CommunityScreens, OnlyMarkedPngFilesAreListedAndAnEditedDescriptionIsSavedOnHide)
{
    // One marked PNG, one unmarked PNG and one JPEG share the folder; only the first may appear in
    // the list.
    WritePng(scratch / "Screenshots/a.png", true, "x");
    WritePng(scratch / "Screenshots/b.png", false, "");
    WriteScreenshotJpeg(scratch / "Screenshots/c.jpg", {{YDString(u"Title"), YDString(u"T")}});
    GUIScreenshots& screen = Pngs();
    ASSERT_TRUE(screen.Show());
    ASSERT_EQ(screen.GetCount(), 1);
    EXPECT_EQ(N(screen.GetScreenshots().MutableValue()[0].Value()), "a.png");
    EXPECT_EQ(N(screen.GetDescriptions().MutableValue()[0].Value()), "x");

    // Text and changed flag are set together, as the save on Hide goes with the flag.
    screen.GetDescriptions().MutableValue()[0].SetValue(YDString(u"by the lake"));
    screen.GetDescriptionChanged().MutableValue()[0].SetValue(true);
    // A name the movie rewrites opens nothing.
    screen.GetScreenshots().MutableValue()[0].SetValue(YDString(u"../outside.png"));
    screen.Hide();
    EXPECT_EQ(screen.GetCount(), 0);
    bool crcsValid = false;
    // The text grows from 1 to 11 characters, so the chunk needs a new length and a new CRC.
    // Reading it with the test's own walker checks both.
    EXPECT_EQ(ReadPngDescription(scratch / "Screenshots/a.png", crcsValid), "by the lake");
    EXPECT_TRUE(crcsValid);
    // This is where "../outside.png" would lead from the Screenshots folder.
    EXPECT_FALSE(std::filesystem::exists(scratch / "outside.png"));

    ASSERT_TRUE(screen.Show());
    // Hide emptied the list, so this text has been read back from the file.
    EXPECT_EQ(N(screen.GetDescriptions().MutableValue()[0].Value()), "by the lake");
}

TEST_F(CommunityScreens, SelectAllTogglesAndDeleteRebuildsEvenWithNothingSelected)
{
    WritePng(scratch / "Screenshots/a.png", true, "");
    WritePng(scratch / "Screenshots/b.png", true, "");
    GUIScreenshots& screen = Pngs();
    ASSERT_TRUE(screen.Show());
    ASSERT_EQ(screen.GetCount(), 2);
    // Nothing is selected, so the rebuilt list has the same two files, and the message is still
    // accepted.
    EXPECT_TRUE(Send(DeleteScreenshotsMessage(), &screen));
    EXPECT_EQ(screen.GetCount(), 2);

    EXPECT_TRUE(Send(SelectNoneAllScreenshotsMessage(), &screen));
    EXPECT_TRUE(screen.GetSelected().MutableValue()[0].Value());
    EXPECT_TRUE(screen.GetSelected().MutableValue()[1].Value());
    // With everything selected, the same message turns the selection off again.
    EXPECT_TRUE(Send(SelectNoneAllScreenshotsMessage(), &screen));
    EXPECT_FALSE(screen.GetSelected().MutableValue()[0].Value());

    // Selects b.png alone by writing the array the movie shares, without any message. The delete
    // then leaves one entry.
    screen.GetSelected().MutableValue()[1].SetValue(true);
    EXPECT_TRUE(Send(DeleteScreenshotsMessage(), &screen));
    EXPECT_EQ(screen.GetCount(), 1);
    EXPECT_FALSE(std::filesystem::exists(scratch / "Screenshots/b.png"));
}

TEST_F(CommunityScreens, UploadsQueueOneRequestEachAndTheSecondRefusalFindsTheBoxOpen)
{
    WritePng(scratch / "Screenshots/a.png", true, "first");
    WritePng(scratch / "Screenshots/b.png", true, "");
    GUIScreenshots& screen = Pngs();
    ASSERT_TRUE(screen.Show());
    EXPECT_TRUE(Send(SelectNoneAllScreenshotsMessage(), &screen));
    online.answer = -1;
    // The message succeeds although each request is refused, and the first refusal does not stop
    // the second request.
    EXPECT_TRUE(Send(UploadScreenshotsMessage(), &screen));
    ASSERT_EQ(online.queued.size(), 2u);
    // This screen sends the bare name and the folder in separate fields, while the community
    // screen puts the full path in fileName.
    EXPECT_EQ(N(online.queued[0].fileName), "a.png");
    EXPECT_EQ(N(online.queued[0].folder), scratch / "Screenshots/");
    EXPECT_EQ(N(online.queued[0].description), "first");
    EXPECT_EQ(online.queued[0].resourceType, 3305);
    EXPECT_TRUE(game->IsDialogPending());
    // The second refusal asked for a box while the first was open: still one.
    auto* popup = dynamic_cast<GUI::GUIPopupLayer*>(game->GetScreen(Screen::PopupLayer));
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(N(popup->GetCallback(0)), "GUIScreenshots.GUIDialogResult");
}
}

// The content offers in the running program: an "offers.xml" in the settings folder as the store
// leaves it, one offer installed below the writable "Offers" folder and one entry whose id would
// leave that folder. The start-up lists the good offer and mounts its folders, so the module's
// script finds the string of the offer's own talk table in its "core\override\" folder; the entry
// with the bad id is logged and mounts nothing. Offers are searched after every folder of the game,
// so an offer adds what the game lacks. A second offer installed while the game runs is mounted by
// the content refresh (the developer console's "RefreshModuleResources", run by the module script
// once a second) and its string follows.

#include "ProgramRun.h"

#include "ProgramScripts.h"
#include "tools/fixtures/StartupData.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace OffersProgramTestLocal
{
// COMMAND_CONSOLECOMMAND(line) answers the console's reply.
constexpr int16_t ConsoleCommand = 704;
// COMMAND_GETTLKTABLESTRING(id, gender).
constexpr int16_t GetTlkTableString = 14;
constexpr int32_t RefreshEvent = 1910;
constexpr uint32_t kFirstOfferString = 990001;
constexpr uint32_t kSecondOfferString = 990002;

void PrintString(QmTest::ScriptAssembler& code, const char* label, uint32_t id)
{
    code.String(label).Command(ProgramScript::PrintToLog, 1);
    code.Int(0).Int(static_cast<int32_t>(id)).Command(GetTlkTableString, 2).Command(ProgramScript::PrintToLog, 1);
}

// DelayEvent(1.0, GetHero(), Event(RefreshEvent), "testmod_events").
void RefreshInASecond(QmTest::ScriptAssembler& code)
{
    code.String("testmod_events").Int(RefreshEvent).Command(ProgramScript::Event, 1);
    code.Command(ProgramScript::GetHero, 0).Float(1.0f).Command(ProgramScript::DelayEvent, 4);
}

// Once the party arrives the first offer's string is printed; then, once a second, the content is
// refreshed and the second offer's string printed.
std::string OffersScript()
{
    QmTest::ScriptAssembler code;
    ProgramScript::OnEvent(code, RefreshEvent, "arrival");
    code.String("RefreshModuleResources").Command(ConsoleCommand, 1).MoveStackTop(-1);
    PrintString(code, "qm-offer second", kSecondOfferString);
    RefreshInASecond(code);
    code.Return();
    code.Label("arrival");
    ProgramScript::OnEvent(code, ProgramScript::PartyArrivesEvent, "end");
    PrintString(code, "qm-offer first", kFirstOfferString);
    RefreshInASecond(code);
    code.Label("end").Return();
    return code.File();
}

std::string OfferItem(const std::string& uid, int priority)
{
    return "<OfferItem UID=\"" + uid + "\" Priority=\"" + std::to_string(priority) +
           "\" Presentation=\"1\"><Type>1</Type><Price>0</Price><Title DefaultText=\"An offer\"/></OfferItem>\n";
}

// Written beside and moved into place, as an installer replaces the file: the program never reads
// half of it.
void WriteOffers(const std::string& settings, const std::string& items)
{
    std::filesystem::create_directories(settings);
    {
        std::ofstream out(settings + "/offers.xml.new", std::ios::binary);
        out << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<OfferList>\n" << items << "</OfferList>\n";
    }
    std::filesystem::rename(settings + "/offers.xml.new", settings + "/offers.xml");
}

// The offer's content talk table "<table>_c_en-us.tlk" in its "core\override\" folder.
void WriteOfferTable(const std::string& folder, const std::string& table, uint32_t id, const std::u16string& text)
{
    const std::string override = folder + "/core/override/";
    std::filesystem::create_directories(override);
    const std::vector<uint8_t> bytes = Fixtures::StartupTalkTable({{id, text}});
    std::ofstream(override + table + "_c_en-us.tlk", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST(OffersProgram, AnInstalledOffersFoldersAreSearchedAndTheRefreshMountsANewOne)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture() && run.WriteModuleFile("data/testmod_events.ncs", OffersScript()) &&
                run.EnableScriptLog());
    const std::string settings = run.WritableFolder() + "/Settings";
    const std::string offers = run.WritableFolder() + "/Offers";
    WriteOfferTable(offers + "/qm_offer_one", "qm_offer_one", kFirstOfferString, u"FirstOffer");
    // "..\x" would name a folder beside "Offers": it exists, so only the id rule keeps it out. Were
    // it mounted, its band before the second offer's would answer that offer's table.
    WriteOfferTable(run.WritableFolder() + "/x", "qm_offer_two", kSecondOfferString, u"Outside");
    WriteOffers(settings, OfferItem("qm_offer_one", 1) + OfferItem("..\\x", 2));

    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    const std::vector<std::string> first = run.WaitForLoggedValue("qm-offer first");
    EXPECT_EQ(ProgramRun::LoggedValue(first, "qm-offer first"), "FirstOffer");
    // A refresh has run and printed nothing: the second string is not there yet.
    EXPECT_TRUE(run.WaitForLogLines("qm-offer second", 2));
    EXPECT_EQ(ProgramRun::LoggedValue(run.LogLines(), "qm-offer second"), "");

    // The second offer arrives as the download manager installs one: its folder, then the list.
    WriteOfferTable(offers + "/qm_offer_two", "qm_offer_two", kSecondOfferString, u"SecondOffer");
    WriteOffers(settings, OfferItem("qm_offer_one", 1) + OfferItem("..\\x", 2) + OfferItem("qm_offer_two", 3));
    bool mounted = false;
    for (size_t count = 3; count < 30 && !mounted; ++count)
    {
        if (!run.WaitForLogLines("qm-offer second", count))
            break;
        const std::vector<std::string> values = ProgramRun::LoggedValues(run.LogLines(), "qm-offer second");
        mounted = std::find(values.begin(), values.end(), "SecondOffer") != values.end();
    }
    EXPECT_TRUE(mounted) << "the refresh did not mount the second offer";
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);

    EXPECT_FALSE(run.LogLinesWith("Offers.xml : offer 'qm_offer_one' listed (compatible)").empty());
    EXPECT_FALSE(run.LogLinesWith("Offers.xml : offer 'qm_offer_two' listed (compatible)").empty());
    EXPECT_FALSE(run.LogLinesWith("Offers.xml : the offer '..\\x' has an invalid UID and is dropped").empty());
    EXPECT_TRUE(run.LogLinesWith("offer '..\\x' listed").empty());
    const std::vector<std::string> seconds = ProgramRun::LoggedValues(run.LogLines(), "qm-offer second");
    EXPECT_EQ(std::count(seconds.begin(), seconds.end(), "Outside"), 0) << "the folder beside was mounted";
}
}

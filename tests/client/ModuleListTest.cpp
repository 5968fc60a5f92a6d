// The main menu's module list: the read-only modules, the writable ones not listed yet, the
// enabled campaign add-ins; names and descriptions in the interface language.

#include "SaveLoadTestSupport.h"

namespace ModuleListTestLocal
{
using namespace SaveLoadTest;

namespace
{
struct AddIns final : Ydrin::IAddInsManager
{
    std::vector<Listing> ListAddIns() const override { return listing; }
    std::vector<Listing> listing;
};

// A campaign file holding only display names and descriptions, by label.
std::vector<uint8_t> CampaignTexts(const std::vector<std::pair<uint32_t, std::u16string>>& fields)
{
    GFF4Document document;
    document.SetPlatform(GFF4::PlatformPC);
    document.SetFileType(YDBase::FourCC("CIF "), YDBase::FourCC("V1.0"));
    GFF4StructDefinition root;
    for (const auto& field : fields)
        root.AddField(field.first, GFF4::String);
    std::vector<uint8_t> bytes;
    // The root definition has to be in place and the schema applied before any text is set. If
    // either step fails the result is an empty vector, and the caller then writes an empty file.
    if (document.SetRootStructDefinition(root) < 0 || !document.ApplySchema())
        return bytes;
    GFF4Struct top = document.GetRootStruct();
    for (const auto& [label, text] : fields)
        top.SetStringField(label, YDString(text.c_str()));
    document.Serialize(bytes);
    return bytes;
}

class ModuleList : public SaveLoadWorld
{
protected:
    void SetUp() override
    {
        SaveLoadWorld::SetUp();
        YDBase::GetPathCategories()->Add(YDString(u"WRITE_MODULES"), Wide(scratch / "writable/"));
        // Changes a copy of the registered services and registers it again, so whatever the base
        // class set up stays as it was.
        Ydrin::AppServices services = Ydrin::GetAppServices();
        services.addIns = &addIns;
        Ydrin::RegisterAppServices(services);
        // Labels 17106 and 17115 hold the English name and description, 17108 and 17117 the German
        // ones; the locales en-us and de-de pick between them in the tests below.
        const std::vector<std::pair<uint32_t, std::u16string>> texts = {
            {17106, u"The Moor"}, {17115, u"Across the moor."}, {17108, u"Das Moor"}, {17117, u"Ueber das Moor."}};
        Write("modules/moor/moor.cif", CampaignTexts(texts));
        // A complete file, so only the folder's name can keep this entry out of the list; the
        // writable folder repeats it in lower case.
        Write("modules/Single Player/single player.cif", CampaignTexts(texts));
        Write("modules/generic/campaign.cif", CampaignTexts({{17106, u"Generic"}}));
        Write("modules/nameless/nameless.cif", CampaignTexts({{17115, u"No name of its own."}}));
        // Eight bytes of header and nothing behind them: reading it gives null, and the folder is
        // left out of the list.
        Write("modules/broken/broken.cif", {'G', 'F', 'F', ' ', 'V', '3', '.', '2'});
        Write("modules/empty/readme.txt", {'r'});
        // Differs from the read-only moor in case and text, so listing it too would show up as
        // "Second moor".
        Write("writable/MOOR/moor.cif", CampaignTexts({{17106, u"Second moor"}}));
        Write("writable/single player/single player.cif", CampaignTexts(texts));
        Write("writable/fen/fen.cif", CampaignTexts({{17106, u"The Fen"}}));
        // Only dlc_keep gets into the list: dlc_off has false in its last field, and dlc_items has
        // 1 where the others have 2.
        addIns.listing = {{u"dlc_keep", u"The Keep", 2, true},
                          {u"dlc_off", u"Switched Off", 2, false},
                          {u"dlc_items", u"Item Pack", 1, true}};
    }

    void Write(const std::string& relative, const std::vector<uint8_t>& bytes)
    {
        ASSERT_TRUE(SaveLoadFixture::WriteFile(scratch / relative, bytes));
    }

    // Joins name, display name and description with bars; an empty description leaves a trailing
    // bar, as in "fen|The Fen|".
    std::vector<std::string> Listed() const
    {
        std::vector<std::string> out;
        for (const ModuleInfo* info : app->GetModuleInfoList())
            out.push_back(Narrow(info->name.Value()) + "|" + Narrow(info->displayName.Value()) + "|" +
                          Narrow(info->description.Value()));
        return out;
    }

    AddIns addIns;
};
}

// Expects the read-only folders first, then the writable one, then the add-in. A file without a
// name shows its folder name, as nameless does, and one without a description shows an empty text.
TEST_F(ModuleList, TheMainMenuListsEveryStartableModuleOnce)
{
    options.strings["Locale"] = "en-us";
    app->StartMainMenuOrNewGame(false);
    EXPECT_EQ(Listed(), (std::vector<std::string>{
                            "generic|Generic|",
                            "moor|The Moor|Across the moor.",
                            "nameless|nameless|No name of its own.",
                            "fen|The Fen|",
                            "dlc_keep|The Keep|",
                        }))
        << "\"single player\" is never a module; \"MOOR\" was listed from the read-only folder";
    // Five entries again; appending to the old list would give ten.
    app->StartMainMenuOrNewGame(false);
    EXPECT_EQ(Listed().size(), 5u) << "the list is built anew";
}

// The main menu asks the online features for the content on offer while they are switched on
// (the online features ask only once a run).
TEST_F(ModuleList, TheMainMenuAsksForTheOffersWithTheOnlineFeaturesOn)
{
    struct Online final : Ydrin::IOnlineFeatures
    {
        void RequestOfferQuery() override { ++asked; }
        int32_t asked = 0;
    } online;
    Ydrin::AppServices services = Ydrin::GetAppServices();
    services.online = &online;
    Ydrin::RegisterAppServices(services);
    app->StartMainMenuOrNewGame(false);
    EXPECT_EQ(online.asked, 0);
    options.bools["EnableOnlineFeatures"] = true;
    app->StartMainMenuOrNewGame(false);
    EXPECT_EQ(online.asked, 1);
    // The online object lives on this test's stack, so the registered services must let go of it
    // before the test returns.
    services.online = nullptr;
    Ydrin::RegisterAppServices(services);
}

// The locale is matched without regard to case. An unknown or empty one does not fall back to
// English: the name becomes the folder name and the description stays empty.
TEST_F(ModuleList, TextsFollowTheInterfaceLanguage)
{
    for (const auto& [locale, expected] : {std::pair{"de-de", "moor|Das Moor|Ueber das Moor."}, {"DE-DE", "moor|Das Moor|Ueber das Moor."},
                                           {"xx-yy", "moor|moor|"}, {"", "moor|moor|"}})
    {
        options.strings["Locale"] = locale;
        std::unique_ptr<ModuleInfo> info(CClientExoApp::ReadModuleInfo(Wide(scratch / "modules"), YDString(u"moor")));
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(Narrow(info->name.Value()) + "|" + Narrow(info->displayName.Value()) + "|" +
                      Narrow(info->description.Value()),
                  expected)
            << locale;
    }
    EXPECT_EQ(CClientExoApp::ReadModuleInfo(Wide(scratch / "modules"), YDString(u"broken")), nullptr);
    EXPECT_EQ(CClientExoApp::ReadModuleInfo(Wide(scratch / "modules"), YDString(u"missing")), nullptr);
}
}

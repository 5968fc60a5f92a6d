// Account creation, the terms of service, the service locale, web pages, the installer's result and
// the reconnect message on the facade over the recording framework, with a recording login screen
// and interface in place of the game's.

#include "online/features/OnlineFeatures.h"

#include "base/app/PlatformWin32.h"
#include "base/app/services/AppServices.h"
#include "base/app/services/IGameClient.h"
#include "base/app/services/OnlineLogin.h"
#include "base/files/PathCategories.h"
#include "messages/MessageCatalogue.h"
#include "messages/core/MessageManager.h"
#include "messages/core/Message.h"
#include "platform/win32/FileFaults.h"
#include "platform/win32/MessageQueue.h"
#include "platform/win32/ShellExecute.h"
#include "platform/win32/Trace.h"
#include "platform/win32/Window.h"
#include "tests/base/files/TestFolder.h"
#include "tests/support/FakeOnlineFramework.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScopedAppService.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>

namespace OnlineAccountsTestLocal
{
std::string Narrow(const YDBase::YDString& text)
{
    return text.ToMultiByte().c_str();
}

// Copies the field errors into strings of its own, because the array and its names are only lent
// to the screen for the length of the call.
struct ShownError
{
    int32_t code;
    std::vector<std::pair<std::string, int32_t>> fields;
};

// Records the calls the facade makes to the login screen. Creating is a plain switch that both the
// facade and the tests set, and it decides which screen the terms open.
class AccountScreen final : public Ydrin::ILoginScreen
{
public:
    std::vector<ShownError> errors;
    std::vector<int32_t> states;
    std::vector<std::string> countries; // "code name" and "*" for the default mark
    std::vector<std::string> texts;
    int32_t languageLists = 0;
    int32_t submits = 0;
    bool creating = false;

    void ShowErrorResult(int32_t code, int32_t count, const FieldError* fields) override
    {
        ShownError error{code, {}};
        // Not every error brings fields, so a null array is read as none whatever the count says.
        for (int32_t i = 0; fields && i < count; ++i)
            error.fields.emplace_back(fields[i].name, fields[i].kind);
        errors.push_back(error);
    }
    void ShowSignedIn(const YDBase::YDString&) override {}
    void HandleLogout() override {}
    void HandleLoginState(int32_t state) override { states.push_back(state); }
    void SetTOSText(const char* text) override { texts.emplace_back(text); }
    // Clearing empties the record too, so it holds just the latest list and shows when entries of
    // an earlier one are left over.
    void ClearCountryList() override { countries.clear(); }
    void ClearLanguageList() override {}
    void AddCountry(const YDBase::YDString& code, const char* name, bool select) override
    {
        countries.push_back(Narrow(code) + " " + name + (select ? " *" : ""));
    }
    void BuildLanguageList() override { ++languageLists; }
    void SetCreatingAccount(bool value) override { creating = value; }
    bool IsCreatingAccount() const override { return creating; }
    bool SubmitAccount() override
    {
        ++submits;
        return true;
    }
};

// Writes each screen operation with its number into one list, so that a test compares the order of
// the steps and not only whether they happened.
class ScreensGUI final : public IGUISystem
{
public:
    std::vector<std::string> calls;
    void ShowScreen(int32_t id) override { calls.push_back("show " + std::to_string(id)); }
    void HideScreen(int32_t id) override { calls.push_back("hide " + std::to_string(id)); }
    void RemoveScreenFromStack(int32_t id) override { calls.push_back("remove " + std::to_string(id)); }
    void PushScreen(int32_t id) override { calls.push_back("push " + std::to_string(id)); }
};

class AccountsGame final : public Ydrin::IGameClient
{
public:
    ScreensGUI* gui = nullptr;
    IGUISystem* GetGUISystem() const override { return gui; }
    // Knows a single text, the country name that the facade uses to find the default country. Any
    // other id gives an empty string.
    YDBase::YDString GetTalkTableString(uint32_t id) override
    {
        return id == 376923 ? YDBase::YDString(u"United States") : YDBase::YDString();
    }
};

// Options that can be changed in the middle of a test. A flag that was not set reads as false, and
// any string but Locale reads as empty.
class AccountsOptions final : public Ydrin::IClientOptions
{
public:
    std::map<std::u16string, bool> flags{{u"EnableOnlineFeatures", true}};
    YDBase::YDString locale{u"en-us"};
    bool GetBool(const char16_t* name) const override
    {
        auto found = flags.find(name);
        return found != flags.end() && found->second;
    }
    void SetBool(const char16_t* name, bool value) override { flags[name] = value; }
    YDBase::YDString GetString(const char16_t* name) const override
    {
        return std::u16string_view(name) == u"Locale" ? locale : YDBase::YDString();
    }
};

size_t Count(const std::vector<std::string>& calls, const std::string& prefix)
{
    return static_cast<size_t>(std::count_if(calls.begin(), calls.end(), [&](const std::string& call) {
        return call.compare(0, prefix.size(), prefix) == 0;
    }));
}

// Starts a facade with the language de and no answer yet from the service: the connection attempt
// runs, but a test counts as connected only after it fires OnConnected.
class OnlineAccountsTest : public ::testing::Test
{
protected:
    OnlineAccountsTest()
    {
        // The player profile lands in a settings folder of the test's own.
        if (PathCategories* categories = YDBase::GetPathCategories())
        {
            categories->Remove(YDBase::YDString(u"OPTIONS"));
            categories->Add(YDBase::YDString(u"OPTIONS"), settings.Engine(""));
        }
        // The interface, the recorder for the framework's calls and the settings folder are in
        // place before Start, since Start already loads the profile and begins to connect.
        game.gui = &gui;
        auto owned = std::make_unique<FakeOnlineFramework>();
        // Ownership goes to the facade two lines below; the plain pointer stays usable for firing
        // events as long as the facade lives.
        fake = owned.get();
        fake->calls = &calls;
        online = std::make_unique<OnlineFeatures>(std::move(owned));
        online->Start(YDBase::YDString(u"de"));
        online->SetLoginScreen(&screen);
    }
    ~OnlineAccountsTest() override
    {
        // The facade goes before its settings folder is taken out of the categories, so that it
        // can still resolve the path to its profile while it closes. The members would be
        // destroyed only after this body.
        online.reset();
        if (PathCategories* categories = YDBase::GetPathCategories())
            categories->Remove(YDBase::YDString(u"OPTIONS"));
    }
    // The facade's log lines after the start-up's note of a first run without a profile.
    std::vector<std::string> FeatureLines() const
    {
        std::vector<std::string> lines = log.Lines("OnlineFeatures");
        // The start-up's own lines: the profile of a first run, the server status asked for.
        std::erase_if(lines, [](const std::string& line) {
            // These two lines are dropped from the result because they come from starting the
            // facade and would otherwise appear in each comparison.
            return line.rfind("LoadProfile() :", 0) == 0 || line == "Server Closed Status requested.";
        });
        return lines;
    }
    // Delivers an event and runs one frame, so a test sees the event's effects and also what the
    // facade had put off until its next update.
    void Fire(std::function<void(IOnlineFrameworkListener&)> call)
    {
        fake->Fire(std::move(call));
        online->Update();
    }
    // Drops the calls of the start and of the connection, so that a test can compare the whole
    // list with what it caused itself.
    void Connected()
    {
        Fire([](IOnlineFrameworkListener& l) { l.OnConnected(); });
        calls.clear();
    }
    // A form in which only the date of birth varies; the other fields are filled in the same way
    // for each test, so a refusal on the client's side can come only from the date.
    static Ydrin::IOnlineFeatures::NewAccount Form(int32_t day, int32_t month, int32_t year)
    {
        Ydrin::IOnlineFeatures::NewAccount form;
        form.email = YDBase::YDString(u"kethra@example.org");
        form.password = YDBase::YDString(u"Sw0rdfish");
        form.day = day;
        form.month = month;
        form.year = year;
        form.country = YDBase::YDString(u"DE");
        form.language = YDBase::YDString(u"DE");
        form.contact = true;
        return form;
    }

    // The order matters for destruction, which runs backwards: the facade goes first, then the
    // screen, then the services that point to the game and the options, and the settings folder
    // last.
    TestFolder settings;
    QmTest::LogCapture log;
    AccountsGame game;
    ScreensGUI gui;
    AccountsOptions options;
    QmTest::ScopedAppService<Ydrin::IGameClient> gameService{&Ydrin::AppServices::game, &game};
    QmTest::ScopedAppService<Ydrin::IClientOptions> optionsService{&Ydrin::AppServices::options, &options};
    AccountScreen screen;
    std::vector<std::string> calls;
    FakeOnlineFramework* fake = nullptr;
    std::unique_ptr<OnlineFeatures> online;
};

TEST_F(OnlineAccountsTest, ACreationAskedForBeforeTheConnectionIsMadeStartsOnceItIs)
{
    // The constructor has already started the facade, so its connection attempt is in the list and
    // is cleared away.
    calls.clear();
    online->RequestAccountCreationData();
    EXPECT_EQ(Count(calls, "RequestCountryList"), 0u) << "the connection would drop a request sent now";
    Fire([](IOnlineFrameworkListener& l) { l.OnConnected(); });
    EXPECT_EQ(Count(calls, "RequestCountryList"), 1u);
    calls.clear();
    // A second connection without a new request: the wish to create an account was used up by the
    // first.
    Fire([](IOnlineFrameworkListener& l) { l.OnConnected(); });
    EXPECT_EQ(Count(calls, "RequestCountryList"), 0u) << "started once, not on every connection";
}

TEST_F(OnlineAccountsTest, TheCountryListFillsTheScreenAndAsksForTheTermsInTheLocale)
{
    Connected();
    online->RequestAccountCreationData();
    // Asking sends one request and nothing else; the terms follow only when the countries have
    // arrived.
    EXPECT_EQ(calls, std::vector<std::string>{"RequestCountryList"});
    EXPECT_FALSE(online->IsAccountCreationReady());

    // Five entries, of which an empty and a null code have to be skipped. Three remain in the
    // order received, and the mark goes to the name that the game's text gives as default.
    const OnlineCountry withDefault[] = {
        {"Germany", "DE"}, {"United States", "US"}, {"Nowhere", ""}, {"Null", nullptr}, {"France", "FR"}};
    Fire([&](IOnlineFrameworkListener& l) { l.OnCountryListReceived(5, withDefault); });
    EXPECT_EQ(screen.countries, (std::vector<std::string>{"DE Germany", "US United States *", "FR France"}))
        << "entries without a code are skipped";
    EXPECT_EQ(screen.languageLists, 1);
    EXPECT_TRUE(screen.creating);
    // The language is the de that the facade was started with.
    EXPECT_EQ(Count(calls, "RequestAccountTermsOfService de"), 1u);
    EXPECT_TRUE(online->IsAccountCreationReady());

    // The default country is missing from this list, so no entry is marked. Comparing the whole
    // list also shows that the three entries of the first list are gone.
    const OnlineCountry withoutDefault[] = {{"Germany", "DE"}, {"United Kingdom", "GB"}};
    Fire([&](IOnlineFrameworkListener& l) { l.OnCountryListReceived(2, withoutDefault); });
    EXPECT_EQ(screen.countries, (std::vector<std::string>{"DE Germany", "GB United Kingdom"})) << "no default mark";

    // Every connection that ends takes the readiness with it.
    Fire([](IOnlineFrameworkListener& l) { l.OnConnectionClosed(); });
    EXPECT_FALSE(online->IsAccountCreationReady());
}

TEST_F(OnlineAccountsTest, TermsOpenTheNewAccountScreenWhileCreatingAndTheViewerOtherwise)
{
    Connected();
    // Set by hand here, in place of the country list that switches it on otherwise.
    screen.creating = true;
    Fire([](IOnlineFrameworkListener& l) { l.OnTermsOfServiceReceived("Be kind."); });
    EXPECT_EQ(screen.texts, std::vector<std::string>{"Be kind."});
    // The queued screen opens through the same frame's update.
    EXPECT_EQ(gui.calls, (std::vector<std::string>{"remove 39", "push 51"}));

    // Cleared between the steps so that each comparison holds the operations of one event only.
    gui.calls.clear();
    screen.creating = false;
    Fire([](IOnlineFrameworkListener& l) { l.OnTermsOfServiceReceived("Be kinder."); });
    // Outside of account creation the screen 49 is hidden as well and 53 opens instead of 51.
    EXPECT_EQ(gui.calls, (std::vector<std::string>{"remove 39", "hide 49", "push 53"}));

    // The acceptance confirmed by the service hides the connecting screen and submits the form.
    gui.calls.clear();
    Fire([](IOnlineFrameworkListener& l) { l.OnTermsOfServiceAccepted(); });
    EXPECT_EQ(gui.calls, std::vector<std::string>{"hide 49"});
    // The form is submitted by the confirmation alone; the creating switch is still off at this
    // point.
    EXPECT_EQ(screen.submits, 1);
}

TEST_F(OnlineAccountsTest, WithoutAConnectionTheTermsAnswerAndTheAccountOnlySetState7)
{
    // The fixture has started the facade, but OnConnected was not fired, so there is no connection
    // to send through.
    online->AcceptTermsOfService(true);
    online->CreateAccount(Form(12, 5, 1990));
    // One 7 for the answer to the terms and one for the account; neither call reaches the
    // framework or opens a screen.
    EXPECT_EQ(screen.states, (std::vector<int32_t>{7, 7}));
    EXPECT_EQ(Count(calls, "AcceptTermsOfService"), 0u);
    EXPECT_EQ(Count(calls, "AddAccount"), 0u);
    EXPECT_TRUE(gui.calls.empty());

    // The counterpart: with a connection the answer is sent, and a refusal of the terms goes out
    // too, as 0.
    Connected();
    online->AcceptTermsOfService(false);
    EXPECT_EQ(calls, std::vector<std::string>{"AcceptTermsOfService 0"});
}

TEST_F(OnlineAccountsTest, TheAccountGoesOutAndARefusalRemovesThePendingProfileEntry)
{
    // An earlier account with another name, so that the creation below has achievements to put
    // away first.
    online->SetLastAccountName(YDBase::YDString(u"ilse@example.org"));
    Connected();
    // February 29 of 2000 is a real day, as 2000 is divisible by 400, so the date check lets the
    // form through.
    online->CreateAccount(Form(29, 2, 2000));
    // The last account's achievements are put away before the new one's start.
    EXPECT_EQ(calls, (std::vector<std::string>{"ResetAwards", "AddAccount kethra@example.org 29.2.2000 DE DE 10"}));
    // The password is kept apart from the call's text, so it is checked by itself.
    EXPECT_EQ(fake->lastPassword, "Sw0rdfish");
    EXPECT_EQ(gui.calls, std::vector<std::string>{"show 49"});
    EXPECT_EQ(Narrow(online->GetAccountName()), "kethra@example.org");
    // The new name is written to the profile before the service has answered, which is why a
    // refusal has to take it out again.
    EXPECT_EQ(Narrow(online->GetProfileAccountName()), "kethra@example.org");

    const FieldError refused[] = {{"email", 3}};
    Fire([&](IOnlineFrameworkListener& l) { l.OnAddAccountFailed(21, 1, refused); });
    ASSERT_EQ(screen.errors.size(), 1u);
    EXPECT_EQ(screen.errors[0].code, 21);
    EXPECT_EQ(screen.errors[0].fields, (std::vector<std::pair<std::string, int32_t>>{{"email", 3}}));
    // The entry is empty after the refusal; the earlier account's name does not come back.
    EXPECT_TRUE(online->GetProfileAccountName().IsEmpty());
}

TEST_F(OnlineAccountsTest, AnImpossibleDateOfBirthIsNotSentAndShowsTheDateFieldError)
{
    struct Case
    {
        int32_t day, month, year;
        bool sent;
    };
    // The refused dates are month 13, April 31, a year before 1900, day 0, February 29 of 1900 and
    // month 0. The year 1900 is divisible by 100 but not by 400, so it has no such day. April 30
    // and the first day of 1900 are the last values still accepted.
    const Case cases[] = {
        {1, 13, 1990, false}, {31, 4, 1990, false}, {1, 1, 1899, false}, {0, 1, 1990, false},
        {29, 2, 1900, false}, {1, 0, 1990, false},  {30, 4, 1990, true},  {1, 1, 1900, true},
    };
    Connected();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.day) + "." + std::to_string(c.month) + "." + std::to_string(c.year));
        // Both records are emptied for each case; otherwise an earlier form or error would be
        // counted again.
        calls.clear();
        screen.errors.clear();
        online->CreateAccount(Form(c.day, c.month, c.year));
        EXPECT_EQ(Count(calls, "AddAccount"), c.sent ? 1u : 0u);
        if (c.sent)
            continue;
        ASSERT_EQ(screen.errors.size(), 1u);
        // The facade reports the date itself, without the service, in the form of a refusal with
        // code 21 and one field, so the screen needs no second way to show it.
        EXPECT_EQ(screen.errors[0].code, 21);
        EXPECT_EQ(screen.errors[0].fields, (std::vector<std::pair<std::string, int32_t>>{{"dob", 1}}));
    }
}

// A refusal with code 21 makes the facade try another generated name. Six refusals give five new
// attempts, and only the sixth reaches the screen as an error.
TEST_F(OnlineAccountsTest, ARefusedPersonaNameIsReplacedAtMostFiveTimes)
{
    Connected();
    for (int32_t refusal = 0; refusal < 6; ++refusal)
        Fire([](IOnlineFrameworkListener& l) { l.OnAddPersonaFailed(21); });
    EXPECT_EQ(Count(calls, "AddPersona Quellmoor_"), 5u);
    ASSERT_EQ(screen.errors.size(), 1u);
    EXPECT_EQ(screen.errors[0].code, 21);

    // Another refusal than a name's is shown at once.
    calls.clear();
    // Code -12 starts no further attempt, so its error is shown after the first refusal.
    Fire([](IOnlineFrameworkListener& l) { l.OnAddPersonaFailed(-12); });
    EXPECT_EQ(Count(calls, "AddPersona"), 0u);
    EXPECT_EQ(screen.errors.back().code, -12);
}

TEST_F(OnlineAccountsTest, ALogoutForAccountCreationStartsTheCreationOnTheNextConnection)
{
    Connected();
    // Logs out with the intention kept: the login is aborted, the closed connection makes the
    // facade connect again, and the country list is requested as soon as that succeeds.
    online->LogoutForAccountCreation();
    EXPECT_EQ(Count(calls, "AbortLogin"), 1u);
    Fire([](IOnlineFrameworkListener& l) { l.OnConnectionClosed(); });
    EXPECT_EQ(Count(calls, "Connect"), 1u) << "the next frame reconnects";
    Fire([](IOnlineFrameworkListener& l) { l.OnConnected(); });
    EXPECT_EQ(Count(calls, "RequestCountryList"), 1u);
    // Only once: a later connection is a plain one.
    Fire([](IOnlineFrameworkListener& l) { l.OnConnected(); });
    EXPECT_EQ(Count(calls, "RequestCountryList"), 1u);
}

TEST_F(OnlineAccountsTest, TheViewedTermsReplaceTheKeptCopyWholeOrNotAtAll)
{
    // A folder of the test's own takes over the OPTIONS category, so the copy of the terms can be
    // read back directly.
    TestFolder folder;
    PathCategories* categories = YDBase::GetPathCategories();
    ASSERT_NE(categories, nullptr);
    categories->Remove(YDBase::YDString(u"OPTIONS"));
    categories->Add(YDBase::YDString(u"OPTIONS"), folder.Engine(""));
    // Asked for while connecting, the request waits for the connection.
    online->RequestTermsOfService();
    // Nothing is sent yet, as the connection is still being made; the request is remembered and
    // goes out with OnConnected.
    EXPECT_EQ(Count(calls, "RequestTermsOfService"), 0u);
    Fire([](IOnlineFrameworkListener& l) { l.OnConnected(); });
    EXPECT_EQ(Count(calls, "RequestTermsOfService de"), 1u);
    // With the connection up the request leaves at once, without waiting for another event.
    online->RequestTermsOfService();
    EXPECT_EQ(Count(calls, "RequestTermsOfService de"), 2u);

    Fire([](IOnlineFrameworkListener& l) { l.OnTermsOfServiceReply(0, "First terms, rather long."); });
    // The second text is shorter than the first, 7 characters against 25. Writing over the old
    // file in place would leave the end of the first text behind it.
    Fire([](IOnlineFrameworkListener& l) { l.OnTermsOfServiceReply(0, "Second."); });
    EXPECT_EQ(folder.ReadBytes("TOS.txt"), "Second.");
    EXPECT_EQ(screen.texts, (std::vector<std::string>{"First terms, rather long.", "Second."}));

    // A failure comes with a null text, which must not reach the screen or the file.
    Fire([](IOnlineFrameworkListener& l) { l.OnTermsOfServiceReply(-108, nullptr); });
    EXPECT_EQ(folder.ReadBytes("TOS.txt"), "Second.") << "a failed request keeps the copy";
    EXPECT_EQ(screen.texts.size(), 2u);

    // Makes writes to the file of this name fail. The setting is global, so it is taken back right
    // after the event, before it can affect other writes.
    Win32::SetWriteFault("TOS.txt");
    Fire([](IOnlineFrameworkListener& l) { l.OnTermsOfServiceReply(0, "Third terms that never land."); });
    Win32::SetWriteFault("");
    EXPECT_EQ(folder.ReadBytes("TOS.txt"), "Second.") << "a failed write keeps the copy whole";
    // The folder ends with this function while the fixture lives on, so the category must not keep
    // pointing to it.
    categories->Remove(YDBase::YDString(u"OPTIONS"));
}

TEST_F(OnlineAccountsTest, TheServiceLocaleComesFromTheOptionsLocale)
{
    // The whole text has to match apart from case: "En-Us" is found, but "de" without a region and
    // "hu-hu " with a blank at its end are not. What is not found falls back to en_US. German and
    // Czech give just the language, French the region too.
    const std::pair<const char16_t*, const char*> cases[] = {
        {u"fr-fr", "fr_FR"}, {u"En-Us", "en_US"}, {u"DE-de", "de"}, {u"cs-cz", "cs"},
        {u"pt-br", "en_US"}, {u"", "en_US"},      {u"de", "en_US"}, {u"hu-hu ", "en_US"},
    };
    for (const auto& [locale, code] : cases)
    {
        // The facade was started with de and is not restarted, so the answer follows the options
        // at the time of the call.
        options.locale = YDBase::YDString(locale);
        EXPECT_EQ(Narrow(online->GetServiceLocale()), code) << Narrow(options.locale);
    }
}

TEST_F(OnlineAccountsTest, ReConnectMessageByNameSwitchesTheOnlineFeaturesOnAndConnectsOnce)
{
    // Switched off before the second facade starts; with the features on, Start would connect by
    // itself and the message would have nothing to show.
    options.flags[u"EnableOnlineFeatures"] = false;
    // A fresh facade: the one of the fixture connected at its start.
    calls.clear();
    auto owned = std::make_unique<FakeOnlineFramework>();
    // Both frameworks write into the same list, but the fixture's facade gets no update here, so
    // the new entries come from the second one.
    owned->calls = &calls;
    OnlineFeatures features(std::move(owned));
    features.Start(YDBase::YDString(u"en_US"));
    ASSERT_EQ(Count(calls, "Connect"), 0u);

    std::unique_ptr<Messages::Message> message(
        MessageCatalogue::GetInterfaceCatalogue().MessageFromText(YDBase::YDString(u"ReConnectMessage")));
    ASSERT_NE(message, nullptr);
    // Sent through the facade's message object, as a script or screen would reach it by name. The
    // result tells that the message was handled.
    EXPECT_TRUE(Messages::Send(*message, &features.GetSmartObject()));
    EXPECT_TRUE(options.GetBool(u"EnableOnlineFeatures"));
    EXPECT_EQ(Count(calls, "Connect"), 1u);
    Messages::Send(*message, &features.GetSmartObject());
    EXPECT_EQ(Count(calls, "Connect"), 1u) << "an attempt under way is not doubled";
}

TEST_F(OnlineAccountsTest, OnlyAFailedInstallationIsLogged)
{
    // Code 0 is a success and leaves no line; the same id with code 5 gives the only one.
    online->HandleContentInstallerComplete(YDBase::YDString(u"ab"), 0);
    online->HandleContentInstallerComplete(YDBase::YDString(u"ab"), 5);
    EXPECT_EQ(FeatureLines(),
              std::vector<std::string>{"OnlineFeatures::HandleContentInstallerComplete() Error! UID:[ab] Error:[5]"});
    EXPECT_TRUE(log.Lines("General").empty());
}

// The content installer's block as another process sends it to the game window: the result code
// and the id in UTF-16LE with its terminator.
TEST_F(OnlineAccountsTest, TheInstallersBlockSentToTheWindowLogsOnlyAFailure)
{
    // The window has no pointer to the facade and finds it through the application services, so
    // the facade is registered there for the length of the test.
    QmTest::ScopedAppService<Ydrin::IOnlineFeatures> onlineService{&Ydrin::AppServices::online, online.get()};
    Ydrin::PlatformWin32 platform(nullptr, nullptr, 1);
    ASSERT_TRUE(platform.CreateMainWindow());
    // The block travels as a pointer to a structure that points to the bytes. Both are locals of
    // the lambda, which is enough because the receiver uses them only during the send.
    auto send = [&](std::vector<uint8_t> bytes) {
        Win32::CopyData data{1, static_cast<uint32_t>(bytes.size()), bytes.data()};
        Win32::SendMessage(platform.GetWindowHandle(), Win32::kWmCopyData, 0, reinterpret_cast<intptr_t>(&data));
    };
    // The first four bytes are the code in little-endian order, 5, then come "a" and "b" with two
    // bytes each and a two-byte zero as the end.
    send({5, 0, 0, 0, 'a', 0, 'b', 0, 0, 0});
    send({0, 0, 0, 0, 'a', 0, 'b', 0, 0, 0});
    // Three bytes don't even hold the code. The block is ignored and logs nothing, although its
    // first byte is a 5.
    send({5, 0, 0});
    EXPECT_EQ(FeatureLines(),
              std::vector<std::string>{"OnlineFeatures::HandleContentInstallerComplete() Error! UID:[ab] Error:[5]"});
}

class OnlineWebPages : public OnlineAccountsTest
{
protected:
    OnlineWebPages()
    {
        ::setenv("QM_PLATFORM_TRACE", traceFile.c_str(), 1);
        ::unsetenv("QM_SHELL_OPEN");
        // The trace is reset after the variables are set, so that what follows is written to the
        // path just given.
        Win32::ResetTrace();
    }
    // Takes back the variables, which belong to the whole process, and resets the trace once more
    // so that later tests don't write into this folder.
    ~OnlineWebPages() override
    {
        ::unsetenv("QM_PLATFORM_TRACE");
        ::unsetenv("QM_PLATFORM_FAIL");
        Win32::ResetTrace();
    }
    std::string Trace()
    {
        Win32::ResetTrace();
        return folder.ReadBytes("trace.txt");
    }
    TestFolder folder;
    // Declared after the folder, because its initial value is built from it.
    std::string traceFile = folder / "trace.txt";
};

TEST_F(OnlineWebPages, OnlyWebAddressesGoToTheShellAndNoBrowserStartsUnderTest)
{
    EXPECT_TRUE(online->OpenWebPage(YDBase::YDString(u"http://quellmoor.test/help")));
    // The scheme is recognised in capitals too, and the address is passed on exactly as given,
    // with its query.
    EXPECT_TRUE(online->OpenWebPage(YDBase::YDString(u"HTTPS://quellmoor.test/store?x=1")));
    for (const char16_t* refused : {u"file:///etc/passwd", u"javascript:alert(1)", u"ftp://quellmoor.test/", u""})
        EXPECT_FALSE(online->OpenWebPage(YDBase::YDString(refused))) << Narrow(YDBase::YDString(refused));
    // Two lines for six calls: the refused addresses, the empty one included, don't get as far as
    // the shell.
    EXPECT_EQ(Trace(), "shell open: http://quellmoor.test/help\nshell open: HTTPS://quellmoor.test/store?x=1\n");

    ::setenv("QM_PLATFORM_FAIL", "shell", 1);
    // The shell reports a failure now, and the facade hands it on to the caller, although the
    // address itself is one it accepts.
    EXPECT_FALSE(online->OpenWebPage(YDBase::YDString(u"https://quellmoor.test/")));
    EXPECT_FALSE(Win32::ShellOpen(u"https://quellmoor.test/"));
    EXPECT_EQ(Trace().find("process started"), std::string::npos);
}
}

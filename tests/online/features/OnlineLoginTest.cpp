// The facade's connection and login over the recording framework: the address checks, the login
// that waits for the connection, the attempt series, personas, the outcomes' state, logout with
// the token in the real options file, and the service errors in words.

#include "online/features/OnlineFeatures.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/IGameClient.h"
#include "base/app/services/OnlineLogin.h"
#include "base/console/Console.h"
#include "client/options/ClientOptionsService.h"
#include "tests/client/OptionsTestSupport.h"
#include "tests/support/FakeOnlineFramework.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScopedAppService.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

namespace OnlineLoginTestLocal
{
// One recorded error call. Just the presence of the field array is kept, so a record stays valid
// after the caller's array is gone.
struct ScreenError
{
    int32_t code;
    int32_t count;
    bool hasFields;
};

// Records what the facade tells the login screen, in order of arrival, so a test can check both
// how many errors were shown and their codes.
class RecordingLoginScreen final : public Ydrin::ILoginScreen
{
public:
    std::vector<ScreenError> errors;
    std::vector<std::string> signedIn;
    int32_t logouts = 0;
    void ShowErrorResult(int32_t code, int32_t count, const FieldError* fields) override
    {
        errors.push_back(ScreenError{code, count, fields != nullptr});
    }
    void ShowSignedIn(const YDBase::YDString& account) override { signedIn.push_back(account.ToMultiByte().c_str()); }
    void HandleLogout() override { ++logouts; }
};

class HidingGUI final : public IGUISystem
{
public:
    std::vector<int32_t> hidden;
    void HideScreen(int32_t screenId) override { hidden.push_back(screenId); }
};

// Stands in for the game's string table. A lookup answers with the id itself, so 376888 reads back
// as "#376888" and a test sees which text was chosen without needing the real strings.
class TalkTableGame final : public Ydrin::IGameClient
{
public:
    // Not owned, and null unless a test sets it. A test that points it at a local object has to
    // clear it again before that object goes.
    HidingGUI* gui = nullptr;
    IGUISystem* GetGUISystem() const override { return gui; }
    YDBase::YDString GetTalkTableString(uint32_t id) override
    {
        YDBase::YDString text;
        text.Format(u"#%u", id);
        return text;
    }
};

// Options held in a map. A name that isn't there reads as false, while SetBool adds it, so
// flags.count tells an option that was never written from one written as false.
class FlagOptions final : public Ydrin::IClientOptions
{
public:
    std::map<std::u16string, bool> flags{{u"EnableOnlineFeatures", true}, {u"EnableOnlineTelemetry", true}};
    bool GetBool(const char16_t* name) const override
    {
        auto found = flags.find(name);
        return found != flags.end() && found->second;
    }
    void SetBool(const char16_t* name, bool value) override { flags[name] = value; }
};

std::string Narrow(const YDBase::YDString& text)
{
    return text.ToMultiByte().c_str();
}

size_t Count(const std::vector<std::string>& calls, const std::string& prefix)
{
    return static_cast<size_t>(std::count_if(calls.begin(), calls.end(), [&](const std::string& call) {
        return call.compare(0, prefix.size(), prefix) == 0;
    }));
}

// The facade started over the fake, with the login screen registered; Start's connect answered
// by nothing until a test fires it.
class OnlineLoginTest : public ::testing::Test
{
protected:
    // A second call in the same test replaces the earlier facade and repoints fake at the new
    // framework, but calls and screen carry over, so a test that loops clears what it is about to
    // measure.
    OnlineFeatures& Started()
    {
        auto owned = std::make_unique<FakeOnlineFramework>();
        // The raw pointer has to be taken before the move below. From then on the facade owns the
        // fake, and the pointer is good for as long as that facade lives.
        fake = owned.get();
        fake->calls = &calls;
        online = std::make_unique<OnlineFeatures>(std::move(owned));
        online->Start(YDBase::YDString(u"en-us"));
        online->SetLoginScreen(&screen);
        return *online;
    }
    void Connected()
    {
        fake->Fire([](IOnlineFrameworkListener& l) { l.OnConnected(); });
        // The Update gives the facade its turn to act on the event, so the caller sees the
        // resulting state and calls rather than just the event having been raised.
        online->Update();
    }
    // Plays a whole successful login: the token, then a list of one persona. An empty token stands
    // for a service that hands out none.
    void LoggedIn(const char* token)
    {
        // The copy goes into the callback by value, so the callback owns its text and doesn't
        // depend on the caller's pointer.
        const std::string kept(token);
        fake->Fire([kept](IOnlineFrameworkListener& l) {
            l.OnLoginSucceeded(kept.c_str());
            l.OnPersonasReceived(1, "Brann");
        });
        online->Update();
    }
    void Fire(std::function<void(IOnlineFrameworkListener&)> call)
    {
        fake->Fire(std::move(call));
        online->Update();
    }

    // The order of these members matters. They are destroyed from the last to the first, so the
    // facade goes while the call list, the login screen, the registered services and the log it
    // may still use are alive.
    QmTest::LogCapture log;
    TalkTableGame game;
    FlagOptions options;
    QmTest::ScopedAppService<Ydrin::IGameClient> gameService{&Ydrin::AppServices::game, &game};
    QmTest::ScopedAppService<Ydrin::IClientOptions> optionsService{&Ydrin::AppServices::options, &options};
    RecordingLoginScreen screen;
    std::vector<std::string> calls;
    // Owned by the facade in online, and replaced whenever Started runs again.
    FakeOnlineFramework* fake = nullptr;
    std::unique_ptr<OnlineFeatures> online;
};

TEST_F(OnlineLoginTest, TheAddressAndPasswordAreCheckedBeforeAnythingIsSent)
{
    struct Case
    {
        const char16_t* account;
        const char16_t* password;
        bool sent;
    };
    // Both the lower and the upper length limit are tried from each side. The long addresses are
    // 53 and 52 letters followed by the 12 characters of "@example.org", which gives 65 and 64.
    const Case cases[] = {
        {u"a@b.c", u"pw", false},  // 5 characters
        {u"ab@c.d", u"pw", true},  // 6, with "@" and "."
        {u"abcdef", u"pw", false}, // neither
        {u"abc@def", u"pw", false},
        {u"abc.def", u"pw", false},
        {u"ab@c.d", u"", false},
        {u"abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyza@example.org", u"pw", false}, // 65
        {u"abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz@example.org", u"pw", true},  // 64
    };
    for (const Case& c : cases)
    {
        // A new facade for each case, so that a login sent for one address can't make the next one
        // count as already under way.
        Started();
        Connected();
        // Drops the calls made by starting and connecting, which leaves the login as the last call
        // when the address passes.
        calls.clear();
        screen.errors.clear();
        online->SetLoginCredentials(YDBase::YDString(c.account), YDBase::YDString(c.password));
        online->Login();
        const std::string account = Narrow(YDBase::YDString(c.account));
        EXPECT_EQ(Count(calls, "Login "), c.sent ? 1u : 0u) << account;
        if (c.sent)
        {
            EXPECT_EQ(calls.back(), "Login " + account);
            EXPECT_EQ(fake->lastPassword, Narrow(YDBase::YDString(c.password)));
            EXPECT_TRUE(screen.errors.empty());
        }
        else
        {
            // An assertion rather than an expectation, because the next line reads the first
            // element and the vector may be empty.
            ASSERT_EQ(screen.errors.size(), 1u) << account;
            // A bad address and an empty password give the same code, so the screen can't tell
            // from it which of the two was refused.
            EXPECT_EQ(screen.errors[0].code, 122);
        }
    }
}

TEST_F(OnlineLoginTest, ALoginWhileConnectingWaitsAndAReconnectLogsInAgainWithTheToken)
{
    OnlineFeatures& features = Started();
    features.SetLoginCredentials(YDBase::YDString(u"kethra@example.org"), YDBase::YDString(u"Sw0rdfish"));
    // The credentials are set while Start's connection is still unanswered, so this login has to
    // be held and sent by the facade itself once the connection is up.
    features.Login();
    EXPECT_TRUE(features.IsLoginPending());
    EXPECT_EQ(Count(calls, "Login "), 0u) << "nothing is sent before the service asks";

    Connected();
    EXPECT_EQ(Count(calls, "Login kethra@example.org"), 1u);
    LoggedIn("TOKEN-1");
    EXPECT_EQ(screen.signedIn, std::vector<std::string>{"kethra@example.org"});
    EXPECT_TRUE(features.IsServicesReady());
    EXPECT_EQ(Narrow(features.GetAuthToken()), "TOKEN-1");
    EXPECT_TRUE(features.IsLoginPending()) << "the login that waited stays wanted";

    // A lost connection reconnects at once, tells the player (the account was in) and logs in
    // again with the token: the password has gone.
    calls.clear();
    Fire([](IOnlineFrameworkListener& l) { l.OnConnectionLost(-201); });
    EXPECT_EQ(Count(calls, "Connect"), 1u);
    ASSERT_EQ(screen.errors.size(), 1u);
    EXPECT_EQ(screen.errors[0].code, -201);
    // The token is no longer reported as the current one after the loss, yet the facade still
    // holds it for the login that follows, as lastToken shows below.
    EXPECT_TRUE(features.GetAuthToken().IsEmpty());
    Connected();
    EXPECT_EQ(Count(calls, "LoginWithToken"), 1u);
    // The space in the prefix keeps the token login out of this count, so zero means that no login
    // by password was sent.
    EXPECT_EQ(Count(calls, "Login "), 0u);
    EXPECT_EQ(fake->lastToken, "TOKEN-1");

    // A second Login while the account is in sends nothing.
    LoggedIn("TOKEN-1");
    calls.clear();
    features.Login();
    EXPECT_TRUE(calls.empty());
}

TEST_F(OnlineLoginTest, ALoginSentWhileConnectedLeavesNothingPendingSoALostConnectionOnlyReconnects)
{
    OnlineFeatures& features = Started();
    Connected();
    features.SetLoginCredentials(YDBase::YDString(u"kethra@example.org"), YDBase::YDString(u"pw"));
    features.Login();
    // With an empty token there is nothing to log in with later. Together with the login having
    // been sent at once, this leaves the reconnect without a login to repeat.
    LoggedIn("");
    EXPECT_FALSE(features.IsLoginPending());
    Fire([](IOnlineFrameworkListener& l) { l.OnConnectionLost(-3); });
    // Cleared after the loss, so that just what the new connection brings is looked at.
    calls.clear();
    Connected();
    // The prefix has no trailing space here, so that a login by token would be caught as well as
    // one by password.
    EXPECT_EQ(Count(calls, "Login"), 0u);
}

TEST_F(OnlineLoginTest, TwentyFailedAttemptsEndTheSeriesAndOnlyAPlayerWhoLoggedInHearsOfIt)
{
    OnlineFeatures& features = Started();
    // The bound of 25 lies above the expected twenty, so a series that failed to end would show up
    // as a wrong count instead of hanging the test.
    for (int attempt = 0; attempt < 25 && features.GetConnectAttempts() != 0; ++attempt)
        Fire([](IOnlineFrameworkListener& l) { l.OnConnectionFailed(-201); });
    // Start's own connect is the first of the twenty. Failures 1 to 19 each bring another connect,
    // and the twentieth failure ends the series without one.
    EXPECT_EQ(Count(calls, "Connect"), 20u);
    EXPECT_EQ(features.GetConnectAttempts(), 0);
    EXPECT_FALSE(features.IsConnectPending());
    EXPECT_TRUE(screen.errors.empty()) << "never logged in: no error";
    features.Update();
    EXPECT_EQ(Count(calls, "Connect"), 20u) << "no further attempt until one is asked for";

    // After a login in this process, the end of a series is shown once.
    Connected();
    LoggedIn("");
    Fire([](IOnlineFrameworkListener& l) { l.OnConnectionClosed(); });
    // Asks for the connection again. The loop below then runs this series out, now with an account
    // that has been logged in before.
    features.GoOnline();
    for (int attempt = 0; attempt < 25 && features.GetConnectAttempts() != 0; ++attempt)
        Fire([](IOnlineFrameworkListener& l) { l.OnConnectionFailed(-202); });
    ASSERT_EQ(screen.errors.size(), 1u);
    // The code shown is that of the series just ended, -202, and not the -201 of the one that
    // failed in silence before the login.
    EXPECT_EQ(screen.errors[0].code, -202);
    EXPECT_EQ(features.GetConnectAttempts(), 0);
}

// Each series has its twenty attempts, however it starts: at start, by GoOnline, or after a
// connection that was up is lost. A connection lost before the service answered anything is a
// failed attempt of its series, so that a server breaking every greeting is not connected to
// without end.
TEST_F(OnlineLoginTest, EverySeriesHasTwentyAttemptsAndAConnectionLostBeforeAnyReplyIsOneOfThem)
{
    const auto failed = [](IOnlineFrameworkListener& l) { l.OnConnectionFailed(-201); };
    const auto lost = [](IOnlineFrameworkListener& l) { l.OnConnectionLost(-205); };
    struct Case
    {
        const char* what;
        // Called after the facade exists, because the functions below reach it through online,
        // which is replaced for each case.
        std::function<void()> start; // after Started(); null: the start's own series
        std::function<void(IOnlineFrameworkListener&)> failure;
    };
    const Case cases[] = {
        {"the start's, refused", nullptr, failed},
        {"the start's, lost before any reply", nullptr, lost},
        {"GoOnline's",
         [&] {
             // Runs the start's series out first, then clears the calls, so that the twenty
             // counted belong to GoOnline alone.
             for (int i = 0; i < 25 && online->GetConnectAttempts() != 0; ++i)
                 Fire(failed);
             calls.clear();
             online->GoOnline();
         },
         failed},
        {"after a connection that was up",
         [&] {
             // The calls are cleared before the loss and not after it, because the reconnect made
             // at the loss is the first of the new twenty. The loop's first 19 losses bring the
             // other 19, and its twentieth ends the series.
             Connected();
             calls.clear();
             Fire(lost);
         },
         lost},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Has to come before Started, since the connect made by Start counts as the first attempt
        // in the cases without a start function.
        calls.clear();
        OnlineFeatures& features = Started();
        if (c.start)
            c.start();
        for (int attempt = 0; attempt < 25 && features.GetConnectAttempts() != 0; ++attempt)
            Fire(c.failure);
        EXPECT_EQ(Count(calls, "Connect"), 20u);
        EXPECT_EQ(features.GetConnectAttempts(), 0);
        EXPECT_FALSE(features.IsConnectPending());
        features.Update();
        EXPECT_EQ(Count(calls, "Connect"), 20u) << "the series has ended";
        EXPECT_TRUE(screen.errors.empty()) << "never logged in, nothing asked for: no error";
    }
}

// A sign-in asked for with no connection up waits on the series; its end shows the error once
// (the connecting screen goes with it), and a sign-in given up first is told nothing.
TEST_F(OnlineLoginTest, ASignInWaitingOnAFailedSeriesIsShownItsErrorOnceAtTheEnd)
{
    for (const bool givenUp : {false, true})
    {
        SCOPED_TRACE(givenUp ? "given up" : "waiting");
        // The screen belongs to the fixture and is shared by both passes, so the error shown in
        // the first would otherwise be found in the second.
        screen.errors.clear();
        OnlineFeatures& features = Started();
        // Uses up the start's series, so the login below finds neither a connection nor an attempt
        // under way and waits on a series of its own.
        for (int i = 0; i < 25 && features.GetConnectAttempts() != 0; ++i)
            Fire([](IOnlineFrameworkListener& l) { l.OnConnectionFailed(-201); });
        features.SetLoginCredentials(YDBase::YDString(u"kethra@example.org"), YDBase::YDString(u"pw"));
        features.Login();
        if (givenUp)
            features.Logout();
        for (int i = 0; i < 25 && features.GetConnectAttempts() != 0; ++i)
        {
            // Checked before each failure, the last included. Nothing but the failure that ends
            // the series can therefore have caused the error found afterwards.
            EXPECT_TRUE(screen.errors.empty()) << "nothing while the series runs";
            Fire([](IOnlineFrameworkListener& l) { l.OnConnectionFailed(-201); });
        }
        EXPECT_EQ(features.GetConnectAttempts(), 0);
        if (givenUp)
        {
            EXPECT_TRUE(screen.errors.empty());
            continue;
        }
        ASSERT_EQ(screen.errors.size(), 1u);
        EXPECT_EQ(screen.errors[0].code, -201);
    }
}

// The developer console's login reaches the facade, and the history key never recalls the
// password: the console keeps "OnlineLogin <account>" alone.
TEST_F(OnlineLoginTest, TheConsoleLoginLogsInAndItsHistoryLineHoldsNoPassword)
{
    OnlineFeatures& features = Started();
    Connected();
    Console::Console& console = Console::GetConsole();
    console.Open();
    // Typed one character at a time as from the keyboard, with the line feed submitting the line.
    // Wrapping the literal in a string keeps its terminating zero out of the loop.
    for (const char16_t c : std::u16string(u"OnlineLogin kethra@example.org Sw0rdfish Brann\n"))
        console.OnChar(c);
    EXPECT_EQ(Count(calls, "Login kethra@example.org"), 1u);
    // Guards the index below, where Size() - 1 has no meaning for an empty history.
    ASSERT_FALSE(console.GetHistory().IsEmpty());
    // The persona name after the password is cut as well, so the kept line ends at the account.
    EXPECT_EQ(Narrow(console.GetHistory()[console.GetHistory().Size() - 1]), "OnlineLogin kethra@example.org");
    (void)features;
}

TEST_F(OnlineLoginTest, PersonasComeFromTheListOrAGeneratedName)
{
    OnlineFeatures& features = Started();
    Connected();
    // Accepts a call that adds a persona with the fixed stem and at least one digit after it, in a
    // name of at most 63 characters. "AddPersona Quellmoor_17" passes; the bare stem or a letter
    // among the digits doesn't.
    auto generated = [](const std::string& call) {
        const std::string prefix = "AddPersona Quellmoor_";
        if (call.compare(0, prefix.size(), prefix) != 0 || call.size() == prefix.size())
            return false;
        const std::string name = call.substr(std::string("AddPersona ").size());
        return name.size() <= 63 &&
               std::all_of(call.begin() + static_cast<long>(prefix.size()), call.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    calls.clear();
    // An account with no persona yet: the count is zero and the name null, so the facade has to
    // make up a name.
    Fire([](IOnlineFrameworkListener& l) { l.OnPersonasReceived(0, nullptr); });
    ASSERT_FALSE(calls.empty());
    EXPECT_TRUE(generated(calls.back())) << calls.back();
    // No OnLoginSucceeded was fired in this test. Receiving the persona list is enough for the
    // account to count as logged in.
    EXPECT_TRUE(features.IsAccountLoggedIn());

    Fire([](IOnlineFrameworkListener& l) { l.OnPersonasReceived(2, "Ilse"); });
    EXPECT_EQ(calls.back(), "LoginPersona Ilse");
    Fire([](IOnlineFrameworkListener& l) { l.OnPersonaNamesSuggested(0, nullptr); });
    EXPECT_TRUE(generated(calls.back())) << calls.back();
    // A suggestion whose name is empty is treated like no suggestion, even though the count says
    // there is one.
    Fire([](IOnlineFrameworkListener& l) { l.OnPersonaNamesSuggested(1, ""); });
    EXPECT_TRUE(generated(calls.back())) << calls.back();
    Fire([](IOnlineFrameworkListener& l) { l.OnPersonaNamesSuggested(3, "Brann_2"); });
    EXPECT_EQ(calls.back(), "AddPersona Brann_2");
}

TEST_F(OnlineLoginTest, AFailedLoginShowsItsErrorAndAskedForLoginScreenAgain)
{
    OnlineFeatures& features = Started();
    features.SetLoginCredentials(YDBase::YDString(u"kethra@example.org"), YDBase::YDString(u"pw"));
    features.Login();
    Connected();
    const FieldError fields[] = {{"email", 0}};
    // Both failures arrive before a single Update. The array is captured by reference, which holds
    // because it lives until the end of the test.
    Fire([&fields](IOnlineFrameworkListener& l) {
        l.OnLoginFailed(21, 1, fields);
        l.OnLoginFailed(21, 4, nullptr); // a count with nothing behind it
    });
    ASSERT_EQ(screen.errors.size(), 2u);
    EXPECT_EQ(screen.errors[0].count, 1);
    // A count without an array is brought down to zero before it reaches the screen, so a screen
    // that loops up to the count never reads through the null pointer.
    EXPECT_EQ(screen.errors[1].count, 0);
    EXPECT_FALSE(screen.errors[1].hasFields);
    EXPECT_FALSE(features.IsLoginPending());
    // Two failures came in, but the login screen is queued once.
    EXPECT_EQ(features.GetScreenQueue(), std::deque<int32_t>{OnlineScreens::Login});
}

TEST_F(OnlineLoginTest, LogoutWhileOnlyLoggingInAbortsAndTheSavedLoginIsForgottenOnlyBetweenAttempts)
{
    OnlineFeatures& features = Started();
    features.SetLoginToken(YDBase::YDString(u"KEPT"));
    // Start's attempt is under way: the saved login stays.
    features.ClearLoginToken();
    Connected();
    calls.clear();
    features.Logout();
    // The whole list is compared, so logging out before the account is in must not disconnect or
    // send anything besides the abort.
    EXPECT_EQ(calls, std::vector<std::string>{"AbortLogin"});
    EXPECT_EQ(options.flags.count(u"EnableOnlineAutoLogin"), 0u) << "the options are left alone";
    LoggedIn("");
    // Proves three things at once: the clear during the attempt was ignored, the logout kept the
    // token, and the empty token from the service didn't overwrite it.
    EXPECT_EQ(Narrow(features.GetAuthToken()), "KEPT");

    // The same call as near the start of the test, now with no attempt under way, and this time it
    // takes effect.
    features.ClearLoginToken();
    EXPECT_TRUE(features.GetAuthToken().IsEmpty());
}

TEST_F(OnlineLoginTest, DisconnectTheConnectingScreenAndTheOptionsSwitch)
{
    OnlineFeatures& features = Started();
    features.Disconnect();
    EXPECT_EQ(Count(calls, "Disconnect"), 0u) << "nothing to end";
    Connected();
    features.SetLoginToken(YDBase::YDString(u"T"));
    features.Disconnect();
    EXPECT_EQ(calls.back(), "Disconnect 5 Disconnect");
    // The callback does nothing. It is here for the Update that follows, after which the
    // disconnect asked for above has taken effect.
    Fire([](IOnlineFrameworkListener&) {});
    EXPECT_FALSE(features.IsConnected());

    // The connecting screen stays while held and goes when let go.
    HidingGUI gui;
    game.gui = &gui;
    features.SetHoldConnectingScreen(true);
    EXPECT_TRUE(gui.hidden.empty());
    EXPECT_TRUE(features.IsHoldingConnectingScreen());
    // Letting go is what hides the screen. Nothing was hidden while it was held, so the list has
    // exactly one entry.
    features.SetHoldConnectingScreen(false);
    EXPECT_EQ(gui.hidden, std::vector<int32_t>{OnlineScreens::LoginConnecting});
    // The local GUI object ends with this function while the game object and the facade live on in
    // the fixture, so the pointer must not be left behind.
    game.gui = nullptr;

    // The options applied with the online features off leave them off.
    options.flags[u"EnableOnlineFeatures"] = false;
    calls.clear();
    features.UpdateSettings();
    EXPECT_FALSE(options.GetBool(u"EnableOnlineFeatures"));
    EXPECT_EQ(Count(calls, "Connect"), 0u);
    options.flags[u"EnableOnlineFeatures"] = true;
    features.UpdateSettings();
    // Applying the options with the switch back on connects by itself, without a call to GoOnline.
    EXPECT_EQ(Count(calls, "Connect"), 1u);
    // Going online by request switches the option on again.
    options.flags[u"EnableOnlineFeatures"] = false;
    features.GoOnline();
    EXPECT_TRUE(options.GetBool(u"EnableOnlineFeatures"));
}

TEST_F(OnlineLoginTest, ServiceErrorsInThePlayersWords)
{
    OnlineFeatures& features = Started();
    // Error codes with the string id each must choose. Different codes may share an id, as 26 and
    // 99 do, and 374426 is the fallback for codes without an entry. The last code is the lowest
    // int32_t, written as a subtraction because 2147483648 doesn't fit an int literal.
    const std::pair<int32_t, uint32_t> table[] = {
        {20, 376888},    {26, 378084},    {99, 378084},    {101, 374411},   {121, 374447},   {122, 374448},
        {251, 374452},   {4001, 378074},  {4006, 378079},  {5002, 378082},  {10003, 376907}, {-5003, 378083},
        {-722, 376895},  {-717, 376898},  {-711, 376904},  {-710, 376893},  {-701, 376892},  {-230, 378059},
        {-203, 374414},  {-202, 376909},  {-201, 376908},  {-165, 374453},  {-102, 378072},  {-104, 378064},
        // The gaps of the ranges, and codes the table never held.
        {-719, 374426},  {-718, 374426},  {-708, 374426},  {-705, 374426},  {-704, 374426},  {0, 374426},
        {4007, 374426},  {-2147483647 - 1, 374426},
    };
    for (const auto& [code, id] : table)
        EXPECT_EQ(Narrow(features.GetErrorText(code, 0, nullptr)), "#" + std::to_string(id)) << code;
    // Taken after the loop, because the lines looked for are written by the GetErrorText calls for
    // the table's codes.
    const std::vector<std::string> lines = log.Lines("OnlineFeatures");
    // A code without a text logs its description, or says it has none.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Tirrel: Error code with no string. (4007)"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "Tirrel: Achievement Manager could not be initialized because the local user is not signed in "
                        "to Xbox Live."),
              lines.end());

    // -201 reads as the closed service after a status reply of no servers while offline.
    features.GetPendingReplies().push_back(OnlineFeatures::HttpResponse{OnlineFeatures::kServerStatusRequest, 200,
                                                                        YDBase::YDString(u"0")});
    features.ShowPendingDialogs();
    // The table gave 376908 for this same code. The reply changes the facade's state, which is why
    // this check has to follow the loop.
    EXPECT_EQ(Narrow(features.GetErrorText(-201, 0, nullptr)), "#466416");

    // Each field gives a line for its reason and a line for its name, and a closing line ends the
    // text. A known name is replaced inside the field's name and the rest is kept, so
    // "password_confirm" becomes "#325622_confirm". A null name gives an empty line.
    const FieldError fields[] = {{"email", 0}, {"password_confirm", 9}, {nullptr, 16}};
    // The count limits what is read: with 1, the second and third entries of the array play no
    // part.
    EXPECT_EQ(Narrow(features.GetErrorText(21, 1, fields)), "#395654\n#325621\n#395665");
    EXPECT_EQ(Narrow(features.GetErrorText(21, 3, fields)),
              "#395654\n#325621\n#395659\n#325622_confirm\n#395664\n\n#395665");
    EXPECT_EQ(Narrow(features.GetErrorText(21, 0, fields)), "#395665");
    // A null array is skipped whatever the count says, which leaves the closing line alone.
    EXPECT_EQ(Narrow(features.GetErrorText(21, 5, nullptr)), "#395665");
}

TEST(OnlineErrorDescription, TextsAsTheServiceDocumentsThem)
{
    // A static function, so these checks need neither a facade nor a registered game service.
    EXPECT_EQ(Narrow(OnlineFeatures::GetErrorDescription(0, 0, nullptr)), "Error code with no string. (0)");
    EXPECT_EQ(Narrow(OnlineFeatures::GetErrorDescription(-718, 0, nullptr)), "Error code with no string. (-718)");
    EXPECT_EQ(Narrow(OnlineFeatures::GetErrorDescription(26, 0, nullptr)),
              Narrow(OnlineFeatures::GetErrorDescription(99, 0, nullptr)));
    // The comparison is exact, so the doubled space here and the trailing spaces in the texts
    // below have to be kept when the strings are edited.
    EXPECT_EQ(Narrow(OnlineFeatures::GetErrorDescription(103, 0, nullptr)), "The account  has been banned.");
    EXPECT_EQ(Narrow(OnlineFeatures::GetErrorDescription(-230, 0, nullptr)),
              "The local  client could not reach the minimum number of ping sites.");
    EXPECT_EQ(Narrow(OnlineFeatures::GetErrorDescription(-263, 0, nullptr)), "No valid PS3 NP profile could be found. ");
    EXPECT_EQ(Narrow(OnlineFeatures::GetErrorDescription(-260, 0, nullptr)), "The PS3 NP service is unavailable. ");
    EXPECT_EQ(Narrow(OnlineFeatures::GetErrorDescription(-5003, 0, nullptr)),
              "The owner type for a persistent record must be a player, not a club or blob.");
    EXPECT_EQ(Narrow(OnlineFeatures::GetErrorDescription(10003, 0, nullptr)),
              "There are no more pending results to return.");

    // Far longer than a usual field name, to show that the name is put into the text whole and not
    // cut to some buffer. The string has to outlive the array, which just points into it.
    const std::string longName(300, 'n');
    const FieldError two[] = {{longName.c_str(), 3}, {"birth", 9}};
    EXPECT_EQ(Narrow(OnlineFeatures::GetErrorDescription(21, 2, two)),
              "The following supplied information was too long in length:\n" + longName +
                  "\nThe following supplied information was invalid:\nbirth\nPlease try again.");
    EXPECT_EQ(Narrow(OnlineFeatures::GetErrorDescription(21, 0, two)), "Please try again.");
    EXPECT_EQ(Narrow(OnlineFeatures::GetErrorDescription(21, 3, nullptr)), "Please try again.");
    // These kinds share the general wording. Negative and too large values are among them, so an
    // unknown kind must fall back to it and not index past a table.
    for (int32_t kind : {1, 6, 9, 10, 11, 13, 14, -1, 17, 1000})
    {
        const FieldError one[] = {{"x", kind}};
        EXPECT_EQ(Narrow(OnlineFeatures::GetErrorDescription(21, 1, one)),
                  "The following supplied information was invalid:\nx\nPlease try again.")
            << kind;
    }
}

// The token in the player's real options file: sealed whenever written, given back at the next
// start, and gone with auto-login at logout.
TEST(OnlineLoginToken, TheOptionsFileHoldsTheTokenSealedAndLogoutEmptiesIt)
{
    // Declared first, so the options file's surroundings outlive the service and the facades that
    // use them.
    OptionsTest::World world;
    CreateClientOptions();
    ClientOptionsService service;
    TalkTableGame game;
    QmTest::ScopedAppService<Ydrin::IClientOptions> options(&Ydrin::AppServices::options, &service);
    QmTest::ScopedAppService<Ydrin::IGameClient> gameService(&Ydrin::AppServices::game, &game);
    std::vector<std::string> calls;
    // Builds a started facade for one run of the program and hands its fake out through the
    // parameter. The call list is shared by the runs, so it is cleared before the part a test
    // measures.
    auto make = [&calls](FakeOnlineFramework*& fake) {
        auto owned = std::make_unique<FakeOnlineFramework>();
        fake = owned.get();
        fake->calls = &calls;
        auto features = std::make_unique<OnlineFeatures>(std::move(owned));
        features->Start(YDBase::YDString(u"en-us"));
        return features;
    };
    const std::string token = "SEALED-TOKEN-8d2f";
    {
        FakeOnlineFramework* fake = nullptr;
        auto features = make(fake);
        EXPECT_TRUE(features->GetAuthToken().IsEmpty());
        features->SetLoginCredentials(YDBase::YDString(u"kethra@example.org"), YDBase::YDString(u"Sw0rdfish"));
        features->Login();
        // The login was asked for before the connection, so both answers can be played in one go.
        fake->Fire([&token](IOnlineFrameworkListener& l) {
            l.OnConnected();
            l.OnLoginSucceeded(token.c_str());
        });
        features->Update();
        const std::string file = world.ReadIni();
        EXPECT_EQ(file.find(token), std::string::npos) << "never in clear";
        EXPECT_EQ(file.find("Sw0rdfish"), std::string::npos);
        EXPECT_NE(file.find("CarvelOnlineLoginAuthenticationToken=PROTECTED:"), std::string::npos);
        features->Shutdown();
    }
    // Begins the next run, so that what the facade knows of the token now has to come from the
    // file.
    world.Restart();
    {
        FakeOnlineFramework* fake = nullptr;
        auto features = make(fake);
        features->LoadLoginToken();
        fake->Fire([](IOnlineFrameworkListener& l) {
            l.OnConnected();
            // The service gives no new token here, so the one found below can't have come from
            // this login.
            l.OnLoginSucceeded("");
            l.OnPersonasReceived(1, "Brann");
        });
        features->Update();
        EXPECT_EQ(Narrow(features->GetAuthToken()), token) << "the stored token comes back";
        calls.clear();
        features->Logout();
        // With the account in, logging out ends the connection, unlike the logout during a login,
        // which just aborts.
        EXPECT_EQ(Count(calls, "Disconnect 5 Logout"), 1u);
        ASSERT_FALSE(fake->telemetry.empty());
        EXPECT_EQ(fake->telemetry.back(), (FakeOnlineFramework::TelemetryEvent{OnlineTelemetry::Game, 0x4C4F474Fu, ""}))
            << "GAME/LOGO with no text";
        features->Update();
        EXPECT_TRUE(features->GetAuthToken().IsEmpty());
        const std::string file = world.ReadIni();
        EXPECT_NE(file.find("EnableOnlineAutoLogin=0"), std::string::npos);
        // The file's way of saying empty.
        EXPECT_NE(file.find("CarvelOnlineLoginAuthenticationToken=(UNASSIGNED)\r\n"), std::string::npos);
        features->Shutdown();
    }

    // A sealed value that does not open (another user's, damaged) is no token: nothing is sent
    // and the player is asked.
    world.WriteIni("[OnlineOptions]\r\nCarvelOnlineLoginAuthenticationToken=PROTECTED:AAAAbroken\r\n");
    world.Restart();
    {
        FakeOnlineFramework* fake = nullptr;
        auto features = make(fake);
        RecordingLoginScreen screen;
        features->SetLoginScreen(&screen);
        fake->Fire([](IOnlineFrameworkListener& l) { l.OnConnected(); });
        features->Update();
        calls.clear();
        features->Login();
        // The prefix covers a login by password and one by token, so neither may have gone out.
        EXPECT_EQ(Count(calls, "Login"), 0u);
        ASSERT_EQ(screen.errors.size(), 1u);
        EXPECT_EQ(screen.errors[0].code, 122);
        features->Shutdown();
    }
}
}

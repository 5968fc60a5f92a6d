// The login and account screen as the game GUI system makes it, over a recording stand-in for the
// online features: Show signed in and out, the language list, the account flow with the terms,
// the login states and errors with their dialogs, and what the screen does without a GUI system.

#include "../framework/GUITestSupport.h"

#include "base/app/services/OnlineLogin.h"
#include "gui/framework/GUIMessages.h"
#include "gui/framework/GameScreens.h"
#include "gui/screens/GUILogin.h"
#include "gui/screens/GUIPopupLayer.h"
#include "messages/core/MessageHandler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace LoginScreenTestLocal
{
using GUI::GUILogin;
using GUI::QuellmoorGUISystem;
using YDBase::YDString;

// Keeps the low byte of each character, which is exact for ASCII alone. Texts beyond that are
// checked by length instead.
std::string N(const YDString& text)
{
    std::string out;
    for (YDString::size_type i = 0; i < text.Length(); ++i)
        out += static_cast<char>(text[i]);
    return out;
}

YDString W(const char* text)
{
    YDString out;
    out.AssignNarrow(text);
    return out;
}

// Answers the screen's questions from public fields and writes each request as a short word into
// calls. Some words differ from the method: ClearLoginToken is "forget", GoOnline "connect",
// RequestAccountCreationData "begin" and LogoutForAccountCreation "cancel". The questions leave no
// entry, so tests can compare the whole list exactly.
class RecordingOnline final : public Ydrin::IOnlineFeatures
{
public:
    bool IsAccountLoggedIn() const override { return loggedIn; }
    bool IsServiceConnected() const override { return connected; }
    YDString GetAccountName() const override { return account; }
    bool HasLoggedIn() const override { return hasLoggedIn; }
    bool IsHoldingConnectingScreen() const override { return holding; }
    bool IsAccountCreationPending() const override { return creationPending; }
    void SetLoginCredentials(const YDString& name, const YDString& password) override
    {
        calls.push_back("credentials " + N(name) + " " + N(password));
    }
    void Login() override { calls.push_back("login"); }
    void Logout() override { calls.push_back("logout"); }
    void ClearLoginToken() override { calls.push_back("forget"); }
    void GoOnline() override { calls.push_back("connect"); }
    void Disconnect() override { calls.push_back("disconnect"); }
    // Besides being logged, the value is stored, so IsHoldingConnectingScreen answers with the
    // screen's own last request.
    void SetHoldConnectingScreen(bool hold) override
    {
        holding = hold;
        calls.push_back(hold ? "hold" : "release");
    }
    void QueueScreen(int32_t id) override { calls.push_back("queue " + std::to_string(id)); }
    void RefreshContentAfterLogout() override { calls.push_back("refresh"); }
    void RequestAccountCreationData() override { calls.push_back("begin"); }
    void LogoutForAccountCreation() override { calls.push_back("cancel"); }
    void SetAccountCountry(const YDString& code) override { calls.push_back("country " + N(code)); }
    void RequestTermsOfService() override { calls.push_back("tos"); }
    void AcceptTermsOfService(bool accepted) override { calls.push_back(accepted ? "accept 1" : "accept 0"); }
    void SetContactOptIn(bool optIn) override { calls.push_back(optIn ? "optin 1" : "optin 0"); }
    // The country and language stand in brackets so that an empty code shows as []. Empty email
    // and password leave their separators behind, which gives "create   0 0 0 [] [] 0 0" with
    // three spaces.
    void CreateAccount(const NewAccount& a) override
    {
        calls.push_back("create " + N(a.email) + " " + N(a.password) + " " + std::to_string(a.month) + " " +
                        std::to_string(a.day) + " " + std::to_string(a.year) + " [" + N(a.country) + "] [" +
                        N(a.language) + "] " + std::to_string(a.contact) + " " + std::to_string(a.reserved));
    }
    // Not logged, since the result shows up in the dialog: code 404 without field errors reads
    // "error 404/0".
    YDString GetErrorText(int32_t code, int32_t count, const FieldError*) override
    {
        return W(("error " + std::to_string(code) + "/" + std::to_string(count)).c_str());
    }

    bool loggedIn = false;
    bool connected = false;
    bool hasLoggedIn = false;
    bool holding = false;
    bool creationPending = false;
    YDString account;
    std::vector<std::string> calls;
};

// Knows two option names; other strings come back empty and other flags false. The names arrive as
// pointers, so they are wrapped in a view to compare their characters and not their addresses.
class LocaleOptions final : public Ydrin::IClientOptions
{
public:
    bool Exists() const override { return true; }
    YDString GetString(const char16_t* name) const override
    {
        return std::u16string_view(name) == u"Locale" ? locale : YDString();
    }
    bool GetBool(const char16_t* name) const override
    {
        return std::u16string_view(name) == u"EnableOnlineFeatures" && online;
    }
    YDString locale{u"en-us"};
    bool online = false;
};

class ModeHost final : public GUI::GameGUIHost
{
public:
    int32_t GetGameMode() const override { return mode; }
    // 8 is the main menu, where the login dialogs may appear; a test sets 3 to be in the world.
    int32_t mode = 8;
};

// Replaces the base fixture's GUI system with the game's own and puts the recording services
// behind it. Tests send messages straight to the screen and then look at its fields, the popup and
// the recorded calls.
class LoginScreen : public GUITest::GUIWorld
{
protected:
    LoginScreen()
    {
        GUI::RegisterGameScreens();
        // The base fixture's system is shut down and released before the game's is made, so the
        // two never live side by side.
        gui->Shutdown();
        gui.reset();
        for (const char* name : {"login", "PopupLayer", "LoginConnecting", "LoginNewAccount", "LoginViewTOS"})
            AddMovie(std::string(name) + ".gfx");
        // Works on a copy of the current table, so the services other than these two stay as the
        // base fixture left them.
        Ydrin::AppServices services = Ydrin::GetAppServices();
        services.online = &online;
        services.options = &options;
        Ydrin::RegisterAppServices(services);
        game = std::make_unique<QuellmoorGUISystem>();
        game->SetHost(&host);
        // An EXPECT because gtest's ASSERT macros return from the function, which a constructor
        // doesn't allow.
        EXPECT_TRUE(game->Initialise(YDString(u"en-us")));
    }
    // The system goes while the host, the options and the online recorder still exist. The
    // factories are registered outside the fixture, so the ids are emptied again for the tests
    // that follow.
    ~LoginScreen() override
    {
        game->Shutdown();
        game.reset();
        for (int32_t id : {29, 30, 9, 55, 58, 59, 62, 54, 56, 39})
            GUI::RegisterScreenFactory(id, nullptr);
    }

    // The cast is part of the check: screen 39 must come from the factory as a GUILogin and not as
    // a plain scene.
    GUILogin& Login()
    {
        auto* screen = dynamic_cast<GUILogin*>(game->GetScreen(GUILogin::kScreen));
        EXPECT_NE(screen, nullptr);
        return *screen;
    }
    GUI::GUIPopupLayer& Popup() { return *dynamic_cast<GUI::GUIPopupLayer*>(game->GetScreen(30)); }
    // Delivers the message without a movie in between; the result is the handler's own, and
    // several tests check for false.
    template <class M>
    bool Send(const M& message)
    {
        return Messages::Send(message, &Login());
    }
    // The open box is answered, so the next one can come.
    void Answer()
    {
        // A requested box is merely pending at first. It has to be put up before the closing
        // message, which goes to the GUI system and not to the login screen.
        game->DisplayPendingDialogBox();
        Messages::Send(GUI::DialogBoxClosedMessage(), game.get());
    }
    // Hands over the calls and empties the list, so each check covers what happened since the last
    // one.
    std::vector<std::string> Taken()
    {
        std::vector<std::string> out;
        out.swap(online.calls);
        return out;
    }

    RecordingOnline online;
    LocaleOptions options;
    ModeHost host;
    std::unique_ptr<QuellmoorGUISystem> game;
};

using Calls = std::vector<std::string>;

TEST_F(LoginScreen, TheGameGUISystemMakesItAsScreen39AndItAnswersForTheLogin)
{
    GUILogin& login = Login();
    EXPECT_EQ(N(login.GetMovieName()), "Login");
    EXPECT_EQ(N(login.GetFileName()), "login");
    EXPECT_EQ(login.GetLayer(), 6);
    EXPECT_EQ(login.GetOptions(), 32u);
    // Compares through the interface type, because a base part can lie at a different address from
    // the whole object.
    EXPECT_EQ(game->GetLoginScreen(), static_cast<Ydrin::ILoginScreen*>(&login));
    // Screens 49, 51 and 53 stay plain scenes reading this one's attributes.
    for (int32_t id : {49, 51, 53})
        EXPECT_EQ(dynamic_cast<GUILogin*>(game->GetScreen(id)), nullptr) << id;
}

TEST_F(LoginScreen, ShowMasksThePasswordWhenSignedInAndForgetsTheLoginWhenNot)
{
    GUILogin& login = Login();
    // Signed in: the mask, the account name, contact consent back on.
    online.loggedIn = true;
    online.account = W("kethra@example.org");
    // Gives Show something to change: a typed password and consent switched off.
    login.SetText(YDString(u"Password"), W("Sw0rdfish"));
    login.SetFlag(YDString(u"KRContact"), false);
    login.Show();
    // Eight stars for a password of nine characters, so the mask is not one star per character.
    EXPECT_EQ(N(login.GetPassword()), "********");
    EXPECT_EQ(N(login.GetEmail()), "kethra@example.org");
    EXPECT_TRUE(login.GetKRContact());
    EXPECT_EQ(Taken(), Calls{});
    login.Hide();

    // Signed out with a known account: both passwords go and the saved login is forgotten.
    online.loggedIn = false;
    login.SetText(YDString(u"Password"), W("Sw0rdfish"));
    login.SetText(YDString(u"Password2"), W("Sw0rdfish"));
    login.SetFlag(YDString(u"KRContact"), false);
    login.Show();
    EXPECT_EQ(N(login.GetPassword()), "");
    EXPECT_EQ(N(login.GetPassword2()), "");
    // Texts looked up by number read "Message" and the number here, so this pins which text the
    // screen picked.
    EXPECT_EQ(N(login.GetLoginDescription()), "Message 378383");
    EXPECT_TRUE(login.GetKRContact());
    // The account name is still set from the first half, and that is the case in which Show
    // forgets the saved login.
    EXPECT_EQ(Taken(), Calls{"forget"});
}

TEST_F(LoginScreen, SigningInHandsTheFieldsOverAndStateOneLeavesOnlyTheMask)
{
    GUILogin& login = Login();
    login.SetText(YDString(u"Email"), W("kethra@example.org"));
    login.SetText(YDString(u"Password"), W("Sw0rdfish"));
    login.SetText(YDString(u"Password2"), W("Sw0rdfish"));
    EXPECT_TRUE(Send(DoLoginMessage()));
    EXPECT_TRUE(game->IsScreenShown(GUILogin::kConnectingScreen));
    // The credentials have to come before the login, because Login takes no arguments and works
    // with what was set earlier.
    EXPECT_EQ(Taken(), (Calls{"credentials kethra@example.org Sw0rdfish", "login"}));

    login.ShowSignedIn(W("kethra@example.org"));
    // Signing in takes the connecting screen down, replaces the typed password with the mask and
    // empties the repeated one.
    EXPECT_FALSE(game->IsScreenShown(GUILogin::kConnectingScreen));
    EXPECT_EQ(N(login.GetPassword()), "********");
    EXPECT_EQ(N(login.GetPassword2()), "");
    EXPECT_EQ(N(login.GetLoginTitle()), "Message 374409");
    EXPECT_EQ(N(login.GetLoginDescription()), "Message 391841");
    EXPECT_EQ(login.GetLoginReason(), 0);

    // Logging out empties the passwords and asks for the main menu's refresh.
    EXPECT_TRUE(Send(DoLogoutMessage()));
    EXPECT_EQ(N(login.GetPassword()), "");
    EXPECT_EQ(N(login.GetLoginDescription()), "Message 378383");
    // The release is sent although nothing was held in this test, so logging out doesn't depend on
    // the hold flag.
    EXPECT_EQ(Taken(), (Calls{"logout", "release", "refresh"}));
}

TEST_F(LoginScreen, TheLanguageListFollowsTheLocaleAndNeverMovesTheChosenLanguage)
{
    GUILogin& login = Login();
    struct Case
    {
        const char16_t* locale;
        int32_t index;
    };
    // fr-fr and cs-cz are known and give 1 and 8. An unknown locale, one too short to hold a
    // language and an empty one all fall back to 0.
    for (const Case& c : {Case{u"fr-fr", 1}, Case{u"cs-cz", 8}, Case{u"xx-yy", 0}, Case{u"f", 0}, Case{u"", 0}})
    {
        options.locale = YDString(c.locale);
        // Building appends, so the list must be emptied between the cases.
        login.ClearLanguageList();
        EXPECT_TRUE(Send(UpdateLanguageSelectionMessage(4)));
        login.BuildLanguageList();
        EXPECT_EQ(login.GetLocaleLanguageIndex(), c.index) << N(YDString(c.locale));
        // The player's choice of 4 was made before the build and must survive it; the locale moves
        // its own index alone.
        EXPECT_EQ(login.GetLanguageIndex(), 4);
        EXPECT_TRUE(login.GetCustomLanguageSelected());
    }
    ASSERT_EQ(login.GetLanguageCount(), 9);
    EXPECT_EQ(N(login.GetLanguageCode(6)), "RU");
    // With nine entries the valid indices are 0 to 8. One past the end and -1 give an empty code.
    EXPECT_EQ(N(login.GetLanguageCode(9)), "");
    EXPECT_EQ(N(login.GetLanguageCode(-1)), "");
    // Built twice without a clear, the list holds both.
    login.BuildLanguageList();
    EXPECT_EQ(login.GetLanguageCount(), 18);
}

TEST_F(LoginScreen, TheTermsFlagsStayWhileTheCountryStaysAndTheSecondRequestSubmitsAtOnce)
{
    GUILogin& login = Login();
    login.AddCountry(W("US"), "United States", false);
    login.AddCountry(W("DE"), "Deutschland", true);
    login.BuildLanguageList();
    login.SetCreatingAccount(true);
    // The country added with true becomes the chosen one, here index 1.
    EXPECT_EQ(login.GetCountryIndex(), 1);

    // Without the terms: the dialog, nothing sent.
    EXPECT_FALSE(Send(DoCreateAccountMessage()));
    EXPECT_EQ(N(Popup().GetText()), "Message 374410");
    EXPECT_EQ(N(Popup().GetCallback(0)), "GUILogin.ErrorResult");
    EXPECT_EQ(Taken(), Calls{});
    // Its button closes it.
    game->DisplayPendingDialogBox();
    // The box must be up before its button's message is sent, otherwise the closing below would
    // prove nothing.
    EXPECT_TRUE(game->IsDialogShowing());
    EXPECT_TRUE(Send(ErrorResultMessage()));
    EXPECT_FALSE(game->IsDialogShowing());

    // Accepted while making an account: no acceptance sent yet, the terms screen goes.
    EXPECT_TRUE(Send(AcceptTOSMessage()));
    EXPECT_TRUE(login.GetTOSAgree() && login.GetTOSRead());
    // The same country keeps the flags; another clears them and is handed on.
    EXPECT_TRUE(Send(UpdateCountrySelectionMessage(1)));
    EXPECT_TRUE(login.GetTOSAgree() && login.GetTOSRead());
    // Moving from index 1 to 0 is a real change, so the agreement, given for the other country, no
    // longer counts.
    EXPECT_TRUE(Send(UpdateCountrySelectionMessage(0)));
    EXPECT_FALSE(login.GetTOSAgree() || login.GetTOSRead());
    EXPECT_TRUE(Send(AcceptTOSMessage()));
    // Two things are absent on purpose: no "country DE" for the choice that changed nothing, and
    // no "accept 1" while the account is being made.
    EXPECT_EQ(Taken(), Calls{"country US"});

    // The online features' creation flag is off: nothing happens.
    EXPECT_TRUE(Send(DoCreateAccountMessage()));
    EXPECT_EQ(Taken(), Calls{});
    online.creationPending = true;
    login.SetText(YDString(u"Email"), W("kethra@example.org"));
    login.SetText(YDString(u"Password"), W("Sw0rdfish"));
    login.SetText(YDString(u"Password2"), W("Sw0rdfish"));
    Send(UpdateLanguageSelectionMessage(2));
    // The first request with the flag on sends the acceptance and remembers it; the form waits for
    // the second.
    EXPECT_TRUE(Send(DoCreateAccountMessage()));
    EXPECT_TRUE(login.IsAcceptanceSent());
    EXPECT_EQ(Taken(), Calls{"accept 1"});
    // The repeat submits the form, without the repeated password, and sends no acceptance.
    EXPECT_TRUE(Send(DoCreateAccountMessage()));
    // The contact choice goes ahead of the form. [US] is the country at index 0 and [DE] the
    // language at index 2, not the country of the same code. The date stays 0 0 0 because no
    // birthday was set.
    EXPECT_EQ(Taken(), (Calls{"optin 0", "create kethra@example.org Sw0rdfish 0 0 0 [US] [DE] 0 0"}));
}

TEST_F(LoginScreen, AnIndexOutsideTheCountryListSendsAnEmptyCode)
{
    GUILogin& login = Login();
    login.AddCountry(W("US"), "United States", true);
    // The list has one entry, yet the index 5 is kept as given; it is the lookup of the code that
    // yields an empty text.
    EXPECT_TRUE(Send(UpdateCountrySelectionMessage(5)));
    EXPECT_EQ(login.GetCountryIndex(), 5);
    // Called directly, this skips the terms and the creation flag that DoCreateAccountMessage goes
    // through first.
    EXPECT_TRUE(login.SubmitAccount());
    EXPECT_EQ(Taken(), (Calls{"country ", "optin 0", "create   0 0 0 [] [] 0 0"}));
}

TEST_F(LoginScreen, TheLoginStatesSetTheirTextsAndDialogs)
{
    GUILogin& login = Login();
    // State 5 from the main menu after an earlier login, with the screen not shown: the dialog.
    online.hasLoggedIn = true;
    game->ShowScreen(GUILogin::kConnectingScreen);
    login.HandleLoginState(5);
    EXPECT_FALSE(game->IsScreenShown(GUILogin::kConnectingScreen));
    EXPECT_EQ(N(login.GetLoginTitle()), "Message 374413");
    EXPECT_EQ(N(login.GetLoginDescription()), "Message 374414");
    EXPECT_EQ(login.GetLoginReason(), 1);
    EXPECT_TRUE(game->IsDialogPending());
    EXPECT_EQ(N(Popup().GetText()), "Message 374414");
    EXPECT_EQ(N(Popup().GetLabel(0)), "Message 325483");
    EXPECT_EQ(N(Popup().GetCallback(0)), "GUILogin.ErrorResult");
    Answer();

    // In the world, or before any login, state 5 changes the texts only.
    host.mode = 3;
    login.HandleLoginState(5);
    // Back in the main menu but without an earlier login, so this call fails the other condition.
    host.mode = 8;
    online.hasLoggedIn = false;
    login.HandleLoginState(5);
    EXPECT_FALSE(game->IsDialogPending());

    // State 6 shares the reason 1 with state 5 but has texts of its own and raises no dialog.
    login.HandleLoginState(6);
    EXPECT_EQ(N(login.GetLoginTitle()), "Message 374415");
    EXPECT_EQ(N(login.GetLoginDescription()), "Message 374416");
    EXPECT_EQ(login.GetLoginReason(), 1);
    EXPECT_FALSE(game->IsDialogPending());

    // State 7 ends the account flow with its dialog.
    login.SetCreatingAccount(true);
    // Sets both terms flags so that state 7 has something to clear. As an account is being made,
    // no acceptance is sent, which keeps the final list of calls empty.
    Send(AcceptTOSMessage());
    login.HandleLoginState(7);
    EXPECT_FALSE(login.IsCreatingAccount());
    EXPECT_FALSE(login.GetTOSAgree() || login.GetTOSRead());
    EXPECT_EQ(N(Popup().GetText()), "Message 374414");
    // The text is the same as for state 5, but this button closes the box through the GUI system
    // and not through the login screen.
    EXPECT_EQ(N(Popup().GetCallback(0)), "GUI.DialogBoxClosed");
    Answer();

    login.HandleLoginState(3);
    EXPECT_FALSE(game->IsDialogPending());
    EXPECT_EQ(Taken(), Calls{});
}

TEST_F(LoginScreen, ErrorsPickTheirTextOrStateAndError21StaysQuietOverTheShownScreen)
{
    GUILogin& login = Login();
    struct Case
    {
        int32_t code;
        const char* text; // null: no dialog
        const char* title;
    };
    // 122 has a fixed text, while 404 and 21 get theirs from the online features. The negative
    // codes open no box and set the texts of a login state: -203 and -205 those of state 5, -204
    // those of state 6.
    for (const Case& c : {Case{122, "Message 374411", ""}, Case{404, "error 404/0", ""}, Case{21, "error 21/0", ""},
                          Case{-203, nullptr, "Message 374413"}, Case{-205, nullptr, "Message 374413"},
                          Case{-204, nullptr, "Message 374416"}})
    {
        // Shown again for each case, since every error has to take it down.
        game->ShowScreen(GUILogin::kConnectingScreen);
        login.ShowErrorResult(c.code, 0, nullptr);
        EXPECT_FALSE(game->IsScreenShown(GUILogin::kConnectingScreen)) << c.code;
        EXPECT_EQ(game->IsDialogPending(), c.text != nullptr) << c.code;
        if (c.text)
        {
            EXPECT_EQ(N(Popup().GetText()), c.text);
            EXPECT_EQ(N(Popup().GetCallback(0)), "GUILogin.ErrorResult");
            Answer();
        }
        else
            EXPECT_TRUE(N(login.GetLoginTitle()) == c.title || N(login.GetLoginDescription()) == c.title) << c.code;
    }

    // Error 21 over the shown screen: no dialog, but an account being made is cancelled.
    login.Show();
    login.SetCreatingAccount(true);
    // The release is sent because the connecting screen is held; it comes before the cancel. Show
    // adds no "forget" of its own here, as the account name is empty.
    online.holding = true;
    login.ShowErrorResult(21, 0, nullptr);
    EXPECT_FALSE(game->IsDialogPending());
    EXPECT_EQ(Taken(), (Calls{"release", "cancel"}));
}

TEST_F(LoginScreen, CancellingTheTermsAndTheAccountGoesBackToTheLoginScreen)
{
    GUILogin& login = Login();
    // Terms asked for on sign-in, then refused: a logout and the login screen queued.
    EXPECT_TRUE(Send(ViewTOSMessage()));
    // A placeholder text stands in until the terms arrive, and GetTOSLoaded tells the two apart.
    EXPECT_EQ(N(login.GetTOSText()), "Message 393002");
    EXPECT_FALSE(login.GetTOSLoaded());
    login.SetTOSText("Terms \xC3\xA4");
    EXPECT_TRUE(login.GetTOSLoaded());
    // The two UTF-8 bytes C3 A4 become one character, so eight bytes give a length of 7. Copying
    // byte by byte would give 8.
    EXPECT_EQ(login.GetTOSText().Length(), 7u);
    EXPECT_TRUE(Send(CancelTOSMessage()));
    EXPECT_EQ(Taken(), (Calls{"tos", "queue 53", "logout", "queue 39"}));
    EXPECT_TRUE(Send(AcceptTOSMessage()));
    // Outside the account flow the acceptance goes out at once, unlike in the account flow, where
    // it waits for the creation request.
    EXPECT_EQ(Taken(), Calls{"accept 1"});

    login.SetCreatingAccount(true);
    login.SetText(YDString(u"Password"), W("Sw0rdfish"));
    EXPECT_TRUE(Send(CancelAccountCreationMessage()));
    EXPECT_FALSE(login.IsCreatingAccount());
    EXPECT_FALSE(login.GetTOSAgree() || login.GetTOSRead());
    EXPECT_EQ(N(login.GetPassword()), "");
    // Leaving the account flow logs out and queues 39, the login screen itself, just as refusing
    // the terms does.
    EXPECT_EQ(Taken(), (Calls{"logout", "queue 39"}));

    // Cancelling a sign-in, and while making an account.
    EXPECT_TRUE(Send(DoCancelLoginMessage()));
    login.SetCreatingAccount(true);
    online.holding = true;
    EXPECT_TRUE(Send(DoCancelLoginMessage()));
    // The first cancel gives "logout" alone, as nothing is held and no account is being made. The
    // second gives "cancel" in its place, then "release" for the held screen.
    EXPECT_EQ(Taken(), (Calls{"logout", "cancel", "release"}));

    // The online switch: on while not connected connects, off while connected disconnects.
    options.online = true;
    EXPECT_TRUE(Send(HandleOptionChangesMessage()));
    online.connected = true;
    EXPECT_TRUE(Send(HandleOptionChangesMessage()));
    options.online = false;
    EXPECT_TRUE(Send(HandleOptionChangesMessage()));
    // Three messages but two calls: with the option on and the connection already up there is
    // nothing to do.
    EXPECT_EQ(Taken(), (Calls{"connect", "disconnect"}));

    login.ResetAccountFields();
    EXPECT_EQ(login.GetCountryIndex(), 0);
}

TEST_F(LoginScreen, AClonedScreenOwnsCopiesOfItsLists)
{
    GUILogin& login = Login();
    login.AddCountry(W("US"), "United States", true);
    login.BuildLanguageList();
    // Clone hands over a new object that the caller must delete, hence the unique_ptr.
    std::unique_ptr<GUILogin> copy(login.Clone());
    // Emptying the first screen's lists afterwards shows that the copy doesn't share their
    // storage.
    login.ClearCountryList();
    login.ClearLanguageList();
    EXPECT_EQ(copy->GetCountryCount(), 1);
    EXPECT_EQ(N(copy->GetCountryCode(0)), "US");
    EXPECT_EQ(copy->GetLanguageCount(), 9);
}

// Without a GUI system the screen keeps what it can: no sign-in starts, the terms messages fail,
// and cancelling an account only empties the password.
TEST(LoginScreenAlone, WithoutAGUISystemOnlyTheScreensOwnValuesChange)
{
    RecordingOnline online;
    // The service table outlives this test and the recorder doesn't, so the earlier table is put
    // back at the end.
    const Ydrin::AppServices previous = Ydrin::GetAppServices();
    Ydrin::AppServices services = previous;
    services.online = &online;
    Ydrin::RegisterAppServices(services);
    {
        ASSERT_EQ(QuellmoorGUISystem::GetGame(), nullptr);
        GUILogin login;
        login.SetText(YDString(u"Password"), W("Sw0rdfish"));
        // Handled, yet no credentials and no login reach the recorder. Cancelling the account
        // further down sends no logout either.
        EXPECT_TRUE(Messages::Send(DoLoginMessage(), &login));
        EXPECT_FALSE(Messages::Send(AcceptTOSMessage(), &login));
        EXPECT_FALSE(Messages::Send(CancelTOSMessage(), &login));
        EXPECT_TRUE(Messages::Send(ViewTOSMessage(), &login));
        EXPECT_TRUE(Messages::Send(CancelAccountCreationMessage(), &login));
        EXPECT_EQ(N(login.GetPassword()), "");
        login.HandleLoginState(1);
        login.ShowErrorResult(122, 0, nullptr);
        EXPECT_EQ(N(login.GetLoginTitle()), "");
        // The terms are still requested without a GUI system, but there is no "queue 53" after the
        // request.
        EXPECT_EQ(online.calls, (Calls{"tos"}));
    }
    Ydrin::RegisterAppServices(previous);
}
}

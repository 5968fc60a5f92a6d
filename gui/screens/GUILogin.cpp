/*
 * Connects the login, account form and terms screens with the online features. Interface messages
 * reach the HandleMessage overloads, which read the attributes, call the online features and move
 * screens. Answers come back through the ILoginScreen methods, where HandleLoginState and
 * ShowError update the texts and close what was waiting. Two flags steer both directions:
 * m_creatingAccount separates an account creation from an ordinary login, and m_acceptanceSent
 * records that the terms acceptance has gone out. Both lists hold entries allocated here as raw
 * pointers, so they must be emptied through the clearing helpers.
 */
#include "gui/screens/GUILogin.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/DialogBoxDescription.h"
#include "base/app/services/IGameClient.h"
#include "base/app/services/ISystems.h"
#include "gui/framework/GUIMessages.h"
#include "gui/framework/GameScreens.h"
#include "gui/framework/QuellmoorGUISystem.h"
#include "gui/screens/GUICommunityFeatures.h"
#include "messages/core/MessageHandler.h"

QM_DEFINE_GAME_MESSAGES(QM_LOGIN_SCREEN_MESSAGES)

namespace GUI
{
QM_DEFINE_RECEIVER_TYPE(GUILogin, GUIScene)

namespace
{
// Pairs the code sent with a new account with the talk-table id of the name shown for it.
struct LoginLanguage
{
    const char16_t* code;
    uint32_t name;
};
// The order sets the list indices: in a list that starts empty, EN is 0, DE is 2 and CS is 8. The
// codes must stay two capital letters, because BuildLanguageList compares them with the first two
// characters of the locale in upper case.
constexpr LoginLanguage kLoginLanguages[] = {
    {u"EN", 392910}, {u"FR", 392911}, {u"DE", 392912}, {u"IT", 392913}, {u"ES", 392914},
    {u"PL", 392915}, {u"RU", 392960}, {u"HU", 392961}, {u"CS", 392962},
};

YDBase::YDString LoginEntryCode(const SmartData::ObjectArrayAttribute<GUIISOEntry>& list, int32_t index)
{
    // An empty list makes even the default index 0 out of range, so callers get an empty code
    // until the list is filled.
    if (index < 0 || index >= static_cast<int32_t>(list.Value().Size()))
        return {};
    return list.Value()[index]->isoCode.Value();
}

void LoginClearList(SmartData::ObjectArrayAttribute<GUIISOEntry>& list)
{
    // The array holds plain pointers, so the entries are deleted before Clear drops them.
    // Listeners are notified only once the array is empty and can no longer lead to a deleted
    // entry.
    for (GUIISOEntry* entry : list.Value())
        delete entry;
    list.MutableValue().Clear();
    list.NotifyChanged();
}

// Appends deep copies without clearing the target or notifying anyone. The copy constructor is its
// one caller, where the target is still empty and its attributes are not declared yet.
void LoginCopyList(const SmartData::ObjectArrayAttribute<GUIISOEntry>& from, SmartData::ObjectArrayAttribute<GUIISOEntry>& to)
{
    for (const GUIISOEntry* entry : from.Value())
        to.MutableValue().Add(new GUIISOEntry(*entry));
}

void LoginEmpty(SmartData::StringAttribute& secret)
{
    secret.SetValue(YDBase::YDString());
}
}

GUIISOEntry::GUIISOEntry(const YDBase::YDString& code, const YDBase::YDString& displayName)
    : isoCode(code), name(displayName)
{
    DeclareAttribute(u"ISOCode", isoCode);
    DeclareAttribute(u"Name", name);
}

// Delegates to the value constructor so that the copy declares its own two attributes.
GUIISOEntry::GUIISOEntry(const GUIISOEntry& other) : GUIISOEntry(other.isoCode.Value(), other.name.Value()) {}

GUILogin::GUILogin()
    : GUIScene(YDBase::YDString(u"Login"), YDBase::YDString(u"login"), 6, 0, 32), m_member(u"GUILogin", this)
{
    // Both constructors declare the attributes through this one method, so an original and its
    // clone publish the same names.
    DeclareLoginAttributes();
    InitClass();
    // These thirteen messages are the same ones that RegisterMessageHandlers binds and the
    // header's macro defines. A new message needs an entry in all three places and a HandleMessage
    // overload.
    RegisterScreenMessage<DoLoginMessage>();
    RegisterScreenMessage<DoLogoutMessage>();
    RegisterScreenMessage<DoCancelLoginMessage>();
    RegisterScreenMessage<ErrorResultMessage>();
    RegisterScreenMessage<BeginAccountCreationFlowMessage>();
    RegisterScreenMessage<UpdateCountrySelectionMessage>();
    RegisterScreenMessage<UpdateLanguageSelectionMessage>();
    RegisterScreenMessage<DoCreateAccountMessage>();
    RegisterScreenMessage<CancelAccountCreationMessage>();
    RegisterScreenMessage<ViewTOSMessage>();
    RegisterScreenMessage<CancelTOSMessage>();
    RegisterScreenMessage<AcceptTOSMessage>();
    RegisterScreenMessage<HandleOptionChangesMessage>();
}

GUILogin::GUILogin(const GUILogin& other)
    : GUIScene(other), Ydrin::ILoginScreen(other), m_loginTitle(other.m_loginTitle.Value()),
      m_loginDescription(other.m_loginDescription.Value()), m_email(other.m_email.Value()),
      m_password(other.m_password.Value()), m_password2(other.m_password2.Value()), m_dobDay(other.m_dobDay.Value()),
      m_dobMonth(other.m_dobMonth.Value()), m_dobYear(other.m_dobYear.Value()), m_language(other.m_language.Value()),
      m_countryIndex(other.m_countryIndex.Value()), m_languageIndex(other.m_languageIndex.Value()),
      m_localeLanguageIndex(other.m_localeLanguageIndex.Value()), m_krContact(other.m_krContact.Value()),
      m_contact(other.m_contact.Value()), m_tosText(other.m_tosText.Value()), m_tosAgree(other.m_tosAgree.Value()),
      m_tosRead(other.m_tosRead.Value()), m_tosLoaded(other.m_tosLoaded.Value()),
      m_customLanguageSelected(other.m_customLanguageSelected.Value()), m_loginReason(other.m_loginReason.Value()),
      m_creatingAccount(other.m_creatingAccount), m_acceptanceSent(other.m_acceptanceSent), m_member(other.m_member)
{
    // Sharing the pointers would make two destructors delete the same entries, so each list is
    // copied entry by entry. The two flow flags were copied above, which leaves a clone in the
    // same stage of an account creation.
    LoginCopyList(other.m_countryList, m_countryList);
    LoginCopyList(other.m_languageList, m_languageList);
    DeclareLoginAttributes();
}

GUILogin::~GUILogin()
{
    LoginEmpty(m_password);
    LoginEmpty(m_password2);
    // The entries have no other owner. The class is final, so these virtual calls reach the
    // versions below even during destruction, while both list members still exist.
    ClearCountryList();
    ClearLanguageList();
}

void GUILogin::DeclareLoginAttributes()
{
    DeclareAttribute(u"LoginTitle", m_loginTitle);
    DeclareAttribute(u"LoginDescription", m_loginDescription);
    DeclareAttribute(u"Email", m_email);
    DeclareAttribute(u"Password", m_password);
    DeclareAttribute(u"Password2", m_password2);
    DeclareAttribute(u"DOBDay", m_dobDay);
    DeclareAttribute(u"DOBMonth", m_dobMonth);
    DeclareAttribute(u"DOBYear", m_dobYear);
    DeclareAttribute(u"Language", m_language);
    DeclareAttribute(u"CountryIndex", m_countryIndex);
    DeclareAttribute(u"LanguageIndex", m_languageIndex);
    DeclareAttribute(u"LocaleLanguageIndex", m_localeLanguageIndex);
    DeclareAttribute(u"KRContact", m_krContact);
    DeclareAttribute(u"Contact", m_contact);
    DeclareAttribute(u"TOSText", m_tosText);
    DeclareAttribute(u"TOSAgree", m_tosAgree);
    DeclareAttribute(u"TOSRead", m_tosRead);
    DeclareAttribute(u"TOSLoaded", m_tosLoaded);
    DeclareAttribute(u"CustomLanguageSelected", m_customLanguageSelected);
    DeclareAttribute(u"LoginReason", m_loginReason);
    DeclareAttribute(u"CountryList", m_countryList);
    DeclareAttribute(u"LanguageList", m_languageList);
}

void GUILogin::RegisterMessageHandlers()
{
    using Self = GUILogin;
    // HandleMessage is overloaded, so the explicit message type is what selects the overload whose
    // address is taken.
    Messages::RegisterMemberHandler<Self, DoLoginMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, DoLogoutMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, DoCancelLoginMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, ErrorResultMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, BeginAccountCreationFlowMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, UpdateCountrySelectionMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, UpdateLanguageSelectionMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, DoCreateAccountMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, CancelAccountCreationMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, ViewTOSMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, CancelTOSMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, AcceptTOSMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, HandleOptionChangesMessage>(&Self::HandleMessage);
}

void GUILogin::SetTermsFlags(bool agreed)
{
    m_tosAgree.SetValue(agreed);
    m_tosRead.SetValue(agreed);
}

// Runs after a successful login, after state 7 and when account creation is cancelled. States 5
// and 6 leave both flags as they were.
void GUILogin::ClearFlows()
{
    m_creatingAccount = false;
    m_acceptanceSent = false;
}

void GUILogin::ShowLoginDialog(const YDBase::YDString& text, const char16_t* callback)
{
    QuellmoorGUISystem* game = QuellmoorGUISystem::GetGame();
    // Without the game's GUI system there is nowhere to show a dialog, so the text is dropped
    // silently.
    if (!game)
        return;
    DialogBoxDescription description;
    description.text = text;
    description.AddButton(ScreenTalkText(kOkLabel), YDBase::YDString(callback));
    game->ShowDialogBox(description);
}

YDBase::YDString GUILogin::GetCountryCode(int32_t index) const
{
    return LoginEntryCode(m_countryList, index);
}

YDBase::YDString GUILogin::GetLanguageCode(int32_t index) const
{
    return LoginEntryCode(m_languageList, index);
}

// --- showing ---

bool GUILogin::Show()
{
    Ydrin::IOnlineFeatures& online = Ydrin::GetOnline();
    const bool signedIn = online.IsAccountLoggedIn();
    const YDBase::YDString account = online.GetAccountName();
    // A signed-in player keeps the description that HandleLoginState chose. A signed-out player
    // starts from the default text at each Show.
    if (m_loginDescription.Value().IsEmpty() || !signedIn)
        m_loginDescription.SetValue(ScreenTalkText(kDefaultDescription));
    // With no account name the password attributes and the login token stay untouched. With a
    // name, the password becomes the mask when signed in; otherwise both passwords and the token
    // are cleared, so the player has to type the password again.
    if (!account.IsEmpty())
    {
        if (signedIn)
            m_password.SetValue(YDBase::YDString(kPasswordMask));
        else
        {
            LoginEmpty(m_password);
            LoginEmpty(m_password2);
            online.ClearLoginToken();
        }
    }
    m_krContact.SetValue(true);
    // Overwrites whatever was typed before, also with an empty name.
    m_email.SetValue(account);
    return GUIScene::Show();
}

// --- the interface's messages ---

bool GUILogin::HandleMessage(const DoLoginMessage&)
{
    QuellmoorGUISystem* game = QuellmoorGUISystem::GetGame();
    if (!game)
        return true;
    // Shown before Login, so that an answer arriving during that call finds the waiting screen
    // already up and can hide it.
    game->ShowScreen(kConnectingScreen);
    Ydrin::IOnlineFeatures& online = Ydrin::GetOnline();
    // Login takes no arguments, so the credentials have to be handed over first.
    online.SetLoginCredentials(m_email.Value(), m_password.Value());
    online.Login();
    return true;
}

bool GUILogin::HandleMessage(const DoLogoutMessage&)
{
    Ydrin::IOnlineFeatures& online = Ydrin::GetOnline();
    online.Logout();
    LoginEmpty(m_password);
    LoginEmpty(m_password2);
    m_loginDescription.SetValue(ScreenTalkText(kDefaultDescription));
    // Ends any hold on the waiting screen, so that the next login's success can hide it in
    // HandleLoginState.
    online.SetHoldConnectingScreen(false);
    online.RefreshContentAfterLogout();
    return true;
}

bool GUILogin::HandleMessage(const DoCancelLoginMessage&)
{
    Ydrin::IOnlineFeatures& online = Ydrin::GetOnline();
    // Cancelling during account creation keeps m_creatingAccount set, so the flow stays an account
    // creation. Only m_acceptanceSent is reset, which makes the next DoCreateAccountMessage send
    // the acceptance again before anything is submitted.
    if (m_creatingAccount)
    {
        online.LogoutForAccountCreation();
        m_acceptanceSent = false;
    }
    else
        online.Logout();
    if (QuellmoorGUISystem* game = QuellmoorGUISystem::GetGame())
        game->HideScreen(kConnectingScreen);
    if (online.IsHoldingConnectingScreen())
        online.SetHoldConnectingScreen(false);
    return true;
}

bool GUILogin::HandleMessage(const ErrorResultMessage&)
{
    // Passes the click on as the GUI system's own closing message. The code and text carried by
    // ErrorResultMessage are not used.
    if (QuellmoorGUISystem* game = QuellmoorGUISystem::GetGame())
        Messages::Send(DialogBoxClosedMessage(), game);
    return true;
}

bool GUILogin::HandleMessage(const BeginAccountCreationFlowMessage&)
{
    // Only asks for the data. The answer fills the lists through AddCountry and BuildLanguageList,
    // and m_creatingAccount is set from outside through SetCreatingAccount.
    Ydrin::GetOnline().RequestAccountCreationData();
    return true;
}

bool GUILogin::HandleMessage(const UpdateCountrySelectionMessage& message)
{
    // Picking the current country again changes nothing, so an earlier agreement to the terms
    // survives.
    if (message.index == m_countryIndex.Value())
        return true;
    m_countryIndex.SetValue(message.index);
    // An index outside the list is sent as an empty code.
    Ydrin::GetOnline().SetAccountCountry(GetCountryCode(message.index));
    // The terms depend on the country.
    SetTermsFlags(false);
    return true;
}

bool GUILogin::HandleMessage(const UpdateLanguageSelectionMessage& message)
{
    // There is no early return for an unchanged index: picking the same language again still
    // counts as the player's own choice.
    m_languageIndex.SetValue(message.index);
    m_customLanguageSelected.SetValue(true);
    return true;
}

// Creating an account takes two steps. The first attempt with agreed terms sends the acceptance
// and sets m_acceptanceSent; the account itself goes out through SubmitAccount, which the online
// features can call through ILoginScreen. If the player presses the button again in between, this
// handler calls SubmitAccount itself.
bool GUILogin::HandleMessage(const DoCreateAccountMessage&)
{
    if (!m_tosAgree.Value() || !m_tosRead.Value())
    {
        ShowLoginDialog(ScreenTalkText(kTermsRequiredText), u"GUILogin.ErrorResult");
        return false;
    }
    Ydrin::IOnlineFeatures& online = Ydrin::GetOnline();
    // With no creation pending nothing is sent and m_acceptanceSent stays as it is, but the
    // message still counts as handled.
    if (!online.IsAccountCreationPending())
        return true;
    // The acceptance went out before: a repeated attempt submits the account at once.
    if (m_acceptanceSent)
        return SubmitAccount();
    online.AcceptTermsOfService(m_tosAgree.Value());
    m_acceptanceSent = true;
    return true;
}

bool GUILogin::HandleMessage(const CancelAccountCreationMessage&)
{
    QuellmoorGUISystem* game = QuellmoorGUISystem::GetGame();
    // Without the GUI system only the first password is emptied; the logout, the screens and the
    // flags are left alone.
    if (!game)
    {
        LoginEmpty(m_password);
        return true;
    }
    game->RemoveScreenFromStack(kNewAccountScreen);
    Ydrin::IOnlineFeatures& online = Ydrin::GetOnline();
    online.Logout();
    online.QueueScreen(kScreen);
    // Both flows and the terms flags start over, so a later account form asks for agreement again
    // and sends a new acceptance.
    ClearFlows();
    SetTermsFlags(false);
    LoginEmpty(m_password);
    return true;
}

bool GUILogin::HandleMessage(const ViewTOSMessage&)
{
    // The placeholder and the cleared loaded flag come before the request. If SetTOSText ran
    // during RequestTermsOfService, setting them afterwards would overwrite the real terms.
    m_tosText.SetValue(ScreenTalkText(kTermsPlaceholder));
    m_tosLoaded.SetValue(false);
    Ydrin::IOnlineFeatures& online = Ydrin::GetOnline();
    online.RequestTermsOfService();
    if (QuellmoorGUISystem::GetGame())
        online.QueueScreen(kTermsScreen);
    return true;
}

bool GUILogin::HandleMessage(const CancelTOSMessage&)
{
    QuellmoorGUISystem* game = QuellmoorGUISystem::GetGame();
    if (!game)
        return false;
    SetTermsFlags(false);
    game->RemoveScreenFromStack(kTermsScreen);
    // In account creation, declining only closes the terms and leaves the login state alone. In an
    // ordinary login the terms stand between the player and the account, so declining logs out and
    // queues the login screen.
    if (!m_creatingAccount)
    {
        Ydrin::IOnlineFeatures& online = Ydrin::GetOnline();
        online.Logout();
        online.QueueScreen(kScreen);
    }
    return true;
}

bool GUILogin::HandleMessage(const AcceptTOSMessage&)
{
    QuellmoorGUISystem* game = QuellmoorGUISystem::GetGame();
    if (!game)
        return false;
    SetTermsFlags(true);
    game->RemoveScreenFromStack(kTermsScreen);
    // During account creation the agreement is only noted in the flags, and DoCreateAccountMessage
    // sends it later. In an ordinary login it is sent at once.
    if (!m_creatingAccount)
        Ydrin::GetOnline().AcceptTermsOfService(true);
    return true;
}

bool GUILogin::HandleMessage(const HandleOptionChangesMessage&)
{
    Ydrin::IOnlineFeatures& online = Ydrin::GetOnline();
    const bool wanted = Ydrin::GetOptions().GetBool(u"EnableOnlineFeatures");
    const bool connected = online.IsServiceConnected();
    // Acts only when the option and the connection disagree, so a change to some other option
    // neither reconnects nor drops a working connection.
    if (wanted && !connected)
        online.GoOnline();
    else if (!wanted && connected)
        online.Disconnect();
    return true;
}

// --- the online features' answers ---

void GUILogin::SetEmail(const YDBase::YDString& accountName)
{
    m_email.SetValue(accountName);
}

// HandleLogout ends here. The indices return to the first entry of each list, while the email, the
// passwords and the lists themselves stay.
void GUILogin::ResetAccountFields()
{
    m_dobDay.SetValue(0);
    m_dobMonth.SetValue(0);
    m_dobYear.SetValue(0);
    m_countryIndex.SetValue(0);
    m_languageIndex.SetValue(0);
}

void GUILogin::SetTOSText(const char* utf8)
{
    YDBase::YDString text;
    // A null pointer is treated as empty text, and the terms still count as loaded.
    text.AssignNarrow(utf8 ? utf8 : "");
    m_tosText.SetValue(text);
    // Set after the text, so anything that reacts to the loaded flag finds the terms in place.
    m_tosLoaded.SetValue(true);
}

void GUILogin::ClearCountryList()
{
    LoginClearList(m_countryList);
}

void GUILogin::ClearLanguageList()
{
    LoginClearList(m_languageList);
}

void GUILogin::AddCountry(const YDBase::YDString& isoCode, const char* nameUtf8, bool select)
{
    YDBase::YDString name;
    name.AssignNarrow(nameUtf8 ? nameUtf8 : "");
    m_countryList.MutableValue().Add(new GUIISOEntry(isoCode, name));
    m_countryList.NotifyChanged();
    // The new entry is the last one: added to a list of two it makes the count 3 and the index 2.
    // Unlike a choice made in the interface, this does not call SetAccountCountry or reset the
    // terms flags.
    if (select)
        m_countryIndex.SetValue(GetCountryCount() - 1);
}

void GUILogin::BuildLanguageList()
{
    // Appends to whatever the list holds, so a rebuild needs ClearLanguageList first, or each
    // language would appear twice and the indices would no longer match the table. Listeners are
    // notified once, after the whole table has been added.
    for (const LoginLanguage& language : kLoginLanguages)
        m_languageList.MutableValue().Add(new GUIISOEntry(YDBase::YDString(language.code), ScreenTalkText(language.name)));
    m_languageList.NotifyChanged();
    // Index 0, EN in a freshly built list, is the fallback when the locale is empty or matches no
    // entry.
    m_localeLanguageIndex.SetValue(0);
    // "en-us" reads as "EN"; only ASCII letters change case.
    const YDBase::YDString locale = Ydrin::GetOptions().GetString(u"Locale");
    std::u16string wanted;
    // Stops after two characters, so "de-at" gives "DE" and selects index 2, while "ko-kr" gives
    // "KO", matches nothing and leaves 0. A locale shorter than two characters ends the loop
    // early.
    for (YDBase::YDString::size_type i = 0; i < locale.Length() && wanted.size() < 2; ++i)
    {
        const char16_t c = locale[i];
        wanted.push_back(c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c);
    }
    for (int32_t i = 0; i < GetLanguageCount(); ++i)
    {
        const YDBase::YDString& code = m_languageList.Value()[i]->isoCode.Value();
        if (std::u16string_view(code.c_str(), code.Length()) == wanted)
        {
            m_localeLanguageIndex.SetValue(i);
            break;
        }
    }
}

bool GUILogin::SubmitAccount()
{
    Ydrin::IOnlineFeatures& online = Ydrin::GetOnline();
    // This choice travels in its own call, before CreateAccount; m_contact is a separate value
    // inside the account data.
    online.SetContactOptIn(m_krContact.Value());
    Ydrin::IOnlineFeatures::NewAccount account;
    account.email = m_email.Value();
    account.password = m_password.Value();
    account.month = m_dobMonth.Value();
    account.day = m_dobDay.Value();
    account.year = m_dobYear.Value();
    account.country = GetCountryCode(m_countryIndex.Value());
    // Uses the index the player chose, not m_localeLanguageIndex. Like the country, an index
    // outside the list gives an empty code.
    account.language = GetLanguageCode(m_languageIndex.Value());
    account.contact = m_contact.Value();
    account.reserved = 0;
    online.CreateAccount(account);
    return true;
}

void GUILogin::ShowSignedIn(const YDBase::YDString& accountName)
{
    // The name is stored first, so the screen already shows the right account when state 1 changes
    // its texts.
    SetEmail(accountName);
    HandleLoginState(1);
}

// Applies a login result to the screens and texts. State 1 is a successful login, 5 a refused one,
// 6 a closed one, and 7 abandons account creation with the refusal text; any other state is
// ignored.
void GUILogin::HandleLoginState(int32_t state)
{
    QuellmoorGUISystem* game = QuellmoorGUISystem::GetGame();
    if (!game)
        return;
    Ydrin::IOnlineFeatures& online = Ydrin::GetOnline();
    switch (state)
    {
    case 1:
        // While the online features hold the waiting screen it stays up, even though the login has
        // succeeded.
        if (!online.IsHoldingConnectingScreen())
            game->HideScreen(kConnectingScreen);
        // After a creation the form gives way to the login screen, queued with the new-account
        // text. After an ordinary login the login screen itself is removed.
        if (m_creatingAccount)
        {
            game->RemoveScreenFromStack(kNewAccountScreen);
            m_loginDescription.SetValue(ScreenTalkText(kNewAccountDescription));
            online.QueueScreen(kScreen);
        }
        else
        {
            game->RemoveScreenFromStack(kScreen);
            m_loginDescription.SetValue(ScreenTalkText(kSignedInDescription));
        }
        m_loginTitle.SetValue(ScreenTalkText(kSignedInTitle));
        m_loginReason.SetValue(0);
        // Must come after the branch above, which still needs m_creatingAccount to tell the two
        // kinds of login apart.
        ClearFlows();
        SetTermsFlags(false);
        // Signed in, the password has done its work: any movie can read this attribute.
        m_password.SetValue(YDBase::YDString(kPasswordMask));
        LoginEmpty(m_password2);
        break;
    case 5:
    case 6:
    {
        // Hidden without asking about a hold, unlike in state 1.
        game->HideScreen(kConnectingScreen);
        m_loginTitle.SetValue(ScreenTalkText(state == 5 ? kRefusedTitle : kClosedTitle));
        m_loginDescription.SetValue(ScreenTalkText(state == 5 ? kRefusedDescription : kClosedDescription));
        // Set to 1 for both failures and back to 0 by the next successful login.
        m_loginReason.SetValue(1);
        // Only a player back in the main menu after an earlier login is told with a dialog.
        if (state == 5 && game->HasScreen(kScreen) && !game->IsScreenShown(kScreen) &&
            game->GetHost().GetGameMode() == kPregameMode && online.HasLoggedIn())
            ShowLoginDialog(ScreenTalkText(kRefusedDescription), u"GUILogin.ErrorResult");
        // The party's alert list skips it while there is no party.
        game->AddAlert(YDBase::YDString(), YDBase::YDString(), kOnlineStatusAlert);
        break;
    }
    case 7:
        game->HideScreen(kConnectingScreen);
        // Unlike states 5 and 6, this one closes the account form and forgets the flow and the
        // agreement. Title, description and login reason keep their values, so the dialog is the
        // only notice.
        game->RemoveScreenFromStack(kNewAccountScreen);
        ClearFlows();
        SetTermsFlags(false);
        ShowLoginDialog(ScreenTalkText(kRefusedDescription), u"GUI.DialogBoxClosed");
        break;
    default:
        break;
    }
}

void GUILogin::ShowError(int32_t code, int32_t count, const FieldError* fields)
{
    QuellmoorGUISystem* game = QuellmoorGUISystem::GetGame();
    if (!game)
        return;
    Ydrin::IOnlineFeatures& online = Ydrin::GetOnline();
    // A held waiting screen is only released here, not hidden. For the codes that go on to state 5
    // or 6, HandleLoginState hides it anyway.
    if (online.IsHoldingConnectingScreen())
        online.SetHoldConnectingScreen(false);
    else
        game->HideScreen(kConnectingScreen);
    switch (code)
    {
    case 21:
        // With the login screen already in front, this error opens no dialog.
        if (!game->IsScreenShown(kScreen))
            ShowLoginDialog(online.GetErrorText(code, count, fields), u"GUILogin.ErrorResult");
        if (m_creatingAccount)
        {
            // The creation goes on, but its acceptance has to be sent again: the next attempt
            // calls AcceptTermsOfService before it can submit.
            online.LogoutForAccountCreation();
            m_acceptanceSent = false;
        }
        return;
    case 122:
        ShowLoginDialog(ScreenTalkText(kMalformedLoginText), u"GUILogin.ErrorResult");
        return;
    case -203:
    case -205:
        // These codes are treated as login states, so the titles, the login reason and the choice
        // whether to show a dialog come from HandleLoginState and not from GetErrorText.
        HandleLoginState(5);
        return;
    case -204:
        HandleLoginState(6);
        return;
    default:
        ShowLoginDialog(online.GetErrorText(code, count, fields), u"GUILogin.ErrorResult");
        return;
    }
}

void RegisterLoginScreen()
{
    // Only stores the factory; a login screen is built when the factory is called.
    RegisterScreenFactory(ScreenId::Login, []() -> GUIScene* { return new GUILogin(); });
}
}

// The connection to the login service and the account's login: the attempt series, the login by
// address and password or by the token an earlier login gave, the persona, logout, the token in
// the options, and what each of the connection manager's outcomes changes. Everything runs on the
// update thread; the outcomes arrive from inside the framework's pump.

#include "online/features/OnlineFeatures.h"

#include "base/app/YDWinApp.h"
#include "base/app/services/AppServices.h"
#include "base/app/services/IGameClient.h"
#include "base/app/services/OnlineLogin.h"
#include "base/log/Log.h"
#include "client/CClientOptions.h"
#include "online/features/WebRequest.h"
#include "online/sdk/framework/ConnectionManager.h"

#include <cstdlib>
#include <string>

namespace
{
// Telemetry codes, first character in the most significant byte.
constexpr uint32_t kOnlineLoginGame = 0x47414D45u;   // "GAME"
constexpr uint32_t kOnlineLoginLogin = 0x4C4F4749u;  // "LOGI"
constexpr uint32_t kOnlineLoginLogout = 0x4C4F474Fu; // "LOGO"
constexpr int32_t kOnlineLoginSeriesLength = 20;
constexpr int32_t kOnlineLoginBadAddress = 122;
constexpr int32_t kOnlineLoginConnectingScreen = 49;
constexpr size_t kOnlineLoginPersonaNameMax = 63;
// The dialogs of a login that changes the player profile's account.
constexpr uint32_t kOnlineLoginClaimedProfileText = 395036;
constexpr uint32_t kOnlineLoginNewProfileAccountText = 395037;

// The service's own disconnect cause for a goodbye the game chose.
constexpr int32_t kOnlineLoginGameCause = Vosk::DisconnectCauseClient;

void OnlineLoginWipe(YDBase::YDString& secret)
{
    if (!secret.IsEmpty())
        Vosk::WipeSecret(secret.data(), secret.Length() * sizeof(char16_t));
    secret.clear();
}

void OnlineLoginWipe(YDBase::YDStringNarrow& secret)
{
    const size_t length = std::char_traits<char>::length(secret.c_str());
    if (length > 0)
        Vosk::WipeSecret(const_cast<char*>(secret.c_str()), length);
}

// An address the service could take: 6 to 64 characters with "@" and ".".
bool OnlineLoginAddressPasses(const YDBase::YDString& address)
{
    const std::u16string text(address.c_str());
    return text.size() >= 6 && text.size() <= 64 && text.find(u'@') != std::u16string::npos &&
           text.find(u'.') != std::u16string::npos;
}
}

YDBase::YDString OnlineFeatures::MakePersonaName()
{
    std::string name = "Quellmoor_" + std::to_string(std::rand());
    if (name.size() > kOnlineLoginPersonaNameMax)
        name.resize(kOnlineLoginPersonaNameMax);
    YDBase::YDString wide;
    wide.AssignNarrow(name.c_str());
    return wide;
}

void OnlineFeatures::SetLoginCredentials(const YDBase::YDString& account, const YDBase::YDString& password)
{
    m_accountName = account;
    m_accountNameAttribute.SetValue(account);
    OnlineLoginWipe(m_password);
    m_password = password;
}

void OnlineFeatures::ForgetPassword()
{
    OnlineLoginWipe(m_password);
}

void OnlineFeatures::PrepareAutoLogin()
{
    LoadLoginToken();
    const Ydrin::IClientOptions& options = Ydrin::GetOptions();
    const bool autoLogin = options.GetBool(u"EnableOnlineAutoLogin") || options.GetBool(u"EnableOneTimeOnlineAutoLogin");
    if (autoLogin && !m_accountName.IsEmpty() && !m_loginToken.IsEmpty())
        m_loginPending = true;
}

void OnlineFeatures::TryConnect()
{
    if (m_connected || !m_connectPending || !m_framework || !m_framework->HasConnectionManager())
        return;
    ++m_connectAttempts;
    m_connectPending = false;
    m_framework->Connect();
}

void OnlineFeatures::GoOnline()
{
    Ydrin::IClientOptions& options = Ydrin::GetOptions();
    if (!options.GetBool(u"EnableOnlineFeatures"))
    {
        options.SetBool(u"EnableOnlineFeatures", true);
        StoreLoginToken();
    }
    if (m_connected || m_connectAttempts != 0)
        return;
    // Every series has its twenty attempts: this one counts as the first, in TryConnect.
    m_connectPending = true;
    TryConnect();
}

void OnlineFeatures::Login()
{
    if (!m_connected)
    {
        m_loginPending = true;
        m_signInWaiting = true;
        m_connectPending = true;
        TryConnect();
        return;
    }
    if (m_accountLoggedIn || !m_framework)
        return;
    if (!m_loginToken.IsEmpty())
    {
        YDBase::YDStringNarrow token = m_loginToken.ToNarrow();
        m_framework->LoginWithToken(token.c_str());
        OnlineLoginWipe(token);
        return;
    }
    if (!OnlineLoginAddressPasses(m_accountName) || m_password.IsEmpty())
    {
        m_loggingInAttribute.SetValue(false);
        if (Ydrin::ILoginScreen* screen = LoginScreen())
            screen->ShowErrorResult(kOnlineLoginBadAddress, 0, nullptr);
        return;
    }
    SwitchProfileAccount();
    const YDBase::YDStringNarrow account = m_accountName.ToNarrow();
    YDBase::YDStringNarrow password = m_password.ToNarrow();
    m_framework->Login(account.c_str(), password.c_str());
    OnlineLoginWipe(password);
}

void OnlineFeatures::Logout()
{
    // A player who gives up the sign-in is not told later that it could not connect.
    m_signInWaiting = false;
    if (!m_framework)
        return;
    if (!m_accountLoggedIn)
    {
        m_framework->AbortLogin();
        return;
    }
    SaveProfile();
    SendTelemetry(kOnlineLoginGame, kOnlineLoginLogout, YDBase::YDString(), 0);
    m_framework->Pump();
    StopWebRequests();
    if (Ydrin::ILoginScreen* screen = LoginScreen())
        screen->HandleLogout();
    m_framework->Disconnect(kOnlineLoginGameCause, "Logout");
    SetLoginToken(YDBase::YDString());
    Ydrin::GetOptions().SetBool(u"EnableOnlineAutoLogin", false);
    StoreLoginToken();
    // The writers' threads may be queueing uploads right now: the client leaves under the lock.
    DestroyLockerClient();
    m_loginPending = false;
}

void OnlineFeatures::LogoutAndReconnect()
{
    m_connectPending = true;
    Logout();
}

void OnlineFeatures::Disconnect()
{
    if (!m_connected || !m_framework)
        return;
    m_framework->Disconnect(kOnlineLoginGameCause, "Disconnect");
    SetLoginToken(YDBase::YDString());
}

void OnlineFeatures::SetHoldConnectingScreen(bool hold)
{
    if (!hold)
        if (IGUISystem* gui = Ydrin::GetGame().GetGUISystem())
            gui->HideScreen(kOnlineLoginConnectingScreen);
    m_holdConnectingScreen = hold;
}

void OnlineFeatures::LoadLoginToken()
{
    // A stored value that cannot be opened reads as empty: the player is asked again.
    if (const CClientOptions* options = GetLiveClientOptions())
        SetLoginToken(options->GetLoginToken());
}

void OnlineFeatures::StoreLoginToken()
{
    CClientOptions* live = GetLiveClientOptions();
    if (!live)
        return;
    const Ydrin::IClientOptions& options = Ydrin::GetOptions();
    const bool keep = options.GetBool(u"EnableOnlineAutoLogin") || options.GetBool(u"EnableOneTimeOnlineAutoLogin");
    // The options seal the token when they write it.
    live->SetLoginToken(keep ? m_loginToken : YDBase::YDString());
    live->Save();
}

void OnlineFeatures::ClearLoginToken()
{
    if (m_connectAttempts != 0 || m_connectPending)
        return;
    if (CClientOptions* live = GetLiveClientOptions())
        live->SetLoginToken(YDBase::YDString());
    SetLoginToken(YDBase::YDString());
}

void OnlineFeatures::EnableOneTimeAutoLogin()
{
    Ydrin::GetOptions().SetBool(u"EnableOneTimeOnlineAutoLogin", true);
    if (YDWinApp::Get())
        StoreLoginToken();
}

void OnlineFeatures::UpdateSettings()
{
    ApplyOnlineOptions();
}

void OnlineFeatures::ApplyOnlineOptions()
{
    const Ydrin::IClientOptions& options = Ydrin::GetOptions();
    if (m_downloadManager)
        m_downloadManager->SetOptions(options.GetBool(u"AutoDownloadOffers"), options.GetBool(u"InstallPromptInGame"));
    if (m_framework)
        m_framework->SetTelemetryEnabled(options.GetBool(u"EnableOnlineTelemetry"));
    StoreLoginToken();
    // A player who has just switched the online features off is not put back online.
    if (options.GetBool(u"EnableOnlineFeatures"))
        GoOnline();
}

YDBase::YDString OnlineFeatures::GetAuthToken() const
{
    return m_accountLoggedIn ? m_loginToken : YDBase::YDString();
}

bool OnlineFeatures::LoginFromConsole(const char* account, const char* password, const char* persona)
{
    if (!m_framework || !m_framework->HasConnectionManager() || m_shutDown || m_accountLoggedIn)
        return false;
    m_consoleWantsPersona = true;
    m_consolePersona = persona ? persona : "";
    YDBase::YDString wideAccount;
    wideAccount.AssignNarrow(account);
    YDBase::YDString widePassword;
    widePassword.AssignNarrow(password);
    SetLoginCredentials(wideAccount, widePassword);
    OnlineLoginWipe(widePassword);
    Login();
    return true;
}

// --- the connection manager's outcomes ----------------------------------------------------------

void OnlineFeatures::ConnectionDown()
{
    m_connected = false;
    m_accountCreationReady = false;
    m_canCreateAccountAttribute.SetValue(false);
    m_loggedInAttribute.SetValue(false);
    m_loggingInAttribute.SetValue(false);
    m_connectedAttribute.SetValue(false);
}

Ydrin::ILoginScreen* OnlineFeatures::LoginScreen() const
{
    if (m_loginScreen)
        return m_loginScreen;
    const IGUISystem* gui = Ydrin::GetGame().GetGUISystem();
    return gui ? gui->GetLoginScreen() : nullptr;
}

void OnlineFeatures::ShowLoginError(int32_t code, int32_t count, const FieldError* fields)
{
    Ydrin::ILoginScreen* screen = LoginScreen();
    if (!screen)
        return;
    // A count with no list behind it reads nothing.
    screen->ShowErrorResult(code, fields ? count : 0, fields);
}

void OnlineFeatures::OnConnected()
{
    m_connected = true;
    m_signInWaiting = false;
    m_serverClosed = false;
    m_connectAttempts = 0;
    m_connectedAttribute.SetValue(true);
    m_loggingInAttribute.SetValue(false);
    if (m_termsRequestPending)
        RequestTermsOfService();
    // A logout for account creation starts the creation again on the fresh connection.
    if (m_accountCreationPending)
    {
        m_accountCreationPending = false;
        RequestAccountCreationData();
        return;
    }
    if (m_loginPending)
        Login();
}

void OnlineFeatures::OnLoginSucceeded(const char* token)
{
    if (token && *token)
    {
        YDBase::YDString wide;
        wide.AssignNarrow(token);
        SetLoginToken(wide);
        OnlineLoginWipe(wide);
    }
    StoreLoginToken();
    // With a token in hand, later logins use it and the password has no more use.
    if (!m_loginToken.IsEmpty())
        ForgetPassword();
    SendTelemetry(kOnlineLoginGame, kOnlineLoginLogin, YDBase::YDString(), 0);
    m_accountCreationReady = false;
    m_canCreateAccountAttribute.SetValue(false);
    m_personaNameRefusals = 0;
    m_connected = true;
    m_serverClosed = false;
    m_connectedAttribute.SetValue(true);
    m_connectAttempts = 0;
    m_hasLoggedInAttribute.SetValue(true);
    m_servicesReady = true;
    if (Ydrin::ILoginScreen* screen = LoginScreen())
        screen->ShowSignedIn(m_accountName);
    MakeLockerClient();
    // The store's address is asked for at once (the wait is bounded) and its listing started.
    if (m_lockerClient)
        m_lockerClient->OnLoggedIn();
    SyncAchievementsWithServer();
    if (m_profileReady)
        TakeProfileAccountAtLogin();
    SendHardwareReport();
    if (m_newsletterRequested)
        QueueWebRequest(WebRequest(WebRequest::kNewsletter, this));
    m_newsletterRequested = false;
    QM_LOG(OnlineFeatures, u"Login successful.");
}

void OnlineFeatures::TakeProfileAccountAtLogin()
{
    const bool fromDefault = m_lastAccountName == YDBase::YDString(PlayerProfile::kDefaultAccount);
    // A first login on this machine under an account new to it: its achievements start afresh.
    if (!fromDefault && m_lastAccountName != m_accountName && !m_profileAccountName.IsEmpty())
        ShowNoticeDialog(kOnlineLoginNewProfileAccountText);
    // The achievements earned before any login now belong to this account.
    if (fromDefault)
    {
        ClaimDefaultProfileAccount(m_accountName);
        ShowNoticeDialog(kOnlineLoginClaimedProfileText);
    }
    m_lastAccountName = m_accountName;
    m_profileAccountName.clear();
    SaveProfile();
}

void OnlineFeatures::ForgetPendingProfileAccount()
{
    if (m_profileAccountName.IsEmpty())
        return;
    RemovePendingProfileAccount();
    if (m_profile)
        ApplyProfileAccount(m_lastAccountName, true);
}

void OnlineFeatures::OnLoginFailed(int32_t error, int32_t count, const FieldError* fields)
{
    m_loggingInAttribute.SetValue(false);
    ShowLoginError(error, count, fields);
    if (m_loginPending)
    {
        m_loginPending = false;
        QueueScreen(OnlineScreens::Login);
    }
    ForgetPendingProfileAccount();
}

void OnlineFeatures::OnAccountError(int32_t error)
{
    ShowLoginError(error, 0, nullptr);
}

void OnlineFeatures::OnServiceError(int32_t error)
{
    ShowLoginError(error, 0, nullptr);
}

void OnlineFeatures::OnConnectionFailed(int32_t error)
{
    ConnectionDown();
    if (m_connectAttempts >= 1 && m_connectAttempts < kOnlineLoginSeriesLength)
    {
        // The next frame's update makes the next attempt.
        m_connectPending = true;
        GoOnline();
        return;
    }
    EndConnectSeries(error);
}

void OnlineFeatures::EndConnectSeries(int32_t error)
{
    // A player who never logged in in this process is not told of a service that cannot be
    // reached, unless a sign-in of theirs waits on it: that one hears once, at the series' end,
    // and the connecting screen goes with the error.
    if (m_hasLoggedInAttribute.Value() || m_signInWaiting)
        ShowLoginError(error, 0, nullptr);
    m_signInWaiting = false;
    m_connectAttempts = 0;
    QM_LOG(OnlineFeatures, u"Connection failed.");
}

void OnlineFeatures::OnConnectionLost(int32_t error)
{
    const bool wasLoggedIn = m_accountLoggedIn;
    const bool wasConnected = m_connected;
    ConnectionDown();
    m_accountLoggedIn = false;
    m_servicesReady = false;
    StopWebRequests();
    CloseLockerTransfer();
    QM_LOG(OnlineFeatures, u"Online connection lost.");
    // A connection lost before the service answered anything is one more failed attempt of the
    // series under way: a server that accepts and then breaks every greeting is not connected to
    // again without end.
    if (!wasConnected && m_connectAttempts > 0)
    {
        if (m_connectAttempts < kOnlineLoginSeriesLength)
            m_connectPending = true; // the next frame's update makes the next attempt
        else
            EndConnectSeries(error);
        return;
    }
    // A new series, whose first attempt is made at once.
    m_connectAttempts = 0;
    m_connectPending = true;
    TryConnect();
    if (wasLoggedIn)
        ShowLoginError(error, 0, nullptr);
}

void OnlineFeatures::OnConnectionClosed()
{
    ConnectionDown();
    m_connectAttempts = 0;
    m_signInWaiting = false;
    m_accountLoggedIn = false;
    m_servicesReady = false;
    StopWebRequests();
    CloseLockerTransfer();
    QM_LOG(OnlineFeatures, u"Online connection closed.");
}

void OnlineFeatures::OnNoAuthentication()
{
    ConnectionDown();
    m_connectAttempts = 0;
    m_signInWaiting = false;
    QM_LOG(OnlineFeatures, u"No auth ready.");
}

void OnlineFeatures::OnServicesReady()
{
    m_servicesReady = true;
}

void OnlineFeatures::OnPersonasReceived(int32_t count, const char* first)
{
    m_accountLoggedIn = true;
    m_loggedInAttribute.SetValue(true);
    m_loggingInAttribute.SetValue(false);
    if (!m_framework)
        return;
    if (count > 0 && first)
    {
        const bool named = m_consoleWantsPersona && !m_consolePersona.empty();
        m_consoleWantsPersona = false;
        m_framework->LoginPersona(named ? m_consolePersona.c_str() : first);
        return;
    }
    m_framework->AddPersona(MakePersonaName().ToNarrow().c_str());
}

void OnlineFeatures::OnPersonaNamesSuggested(int32_t count, const char* first)
{
    if (!m_framework)
        return;
    if (count > 0 && first && *first)
        m_framework->AddPersona(first);
    else
        m_framework->AddPersona(MakePersonaName().ToNarrow().c_str());
}

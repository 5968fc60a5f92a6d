// Account creation over the connection manager (the country list, the terms of the creation,
// their acceptance, the account and its refusal, the refused generated persona names), the terms
// of service on their own with their copy in "TOS.txt", the service's locale code, web pages, the
// content installer's result and the reconnect message. Everything runs on the update thread; the
// framework's answers arrive from inside its pump.

#include "online/features/OnlineFeatures.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/IGameClient.h"
#include "base/app/services/OnlineLogin.h"
#include "base/files/FileAccess.h"
#include "base/files/PathCategories.h"
#include "base/core/CoreServices.h"
#include "base/log/Log.h"
#include "messages/MessageCatalogue.h"
#include "messages/core/MessageHandler.h"
#include "online/features/ReConnectMessage.h"
#include "online/sdk/framework/ConnectionManager.h"
#include "platform/win32/ShellExecute.h"

#include <cstring>
#include <string>

QM_DEFINE_MESSAGE_TYPE(ReConnectMessage, Messages::Message)

const YDBase::YDString& ReConnectMessage::StaticClassName()
{
    static const YDBase::YDString name(u"ReConnectMessage");
    return name;
}

const YDBase::YDString& ReConnectMessage::GetClassName() const
{
    return StaticClassName();
}

QM_DEFINE_RECEIVER_TYPE(OnlineFeatures::Receiver, SmartData::SmartObject)

void OnlineFeatures::Receiver::RegisterMessageHandlers()
{
    Messages::RegisterMemberHandler<Receiver, ReConnectMessage>(&Receiver::HandleMessage);
}

bool OnlineFeatures::Receiver::HandleMessage(const ReConnectMessage&)
{
    if (m_owner)
        m_owner->GoOnline();
    return true;
}

OnlineAccountRecord::~OnlineAccountRecord()
{
    if (!password.empty())
        Vosk::WipeSecret(password.data(), password.size());
}

namespace
{
constexpr uint32_t kOnlineAccountsDefaultCountryText = 376923;
constexpr int32_t kOnlineAccountsNotConnectedState = 7;
constexpr int32_t kOnlineAccountsBadValueKind = 1;

struct OnlineAccountsLocale
{
    const char16_t* option;
    const char16_t* code;
};
constexpr OnlineAccountsLocale kOnlineAccountsLocales[] = {
    {u"EN-US", u"en_US"}, {u"FR-FR", u"fr_FR"}, {u"DE-DE", u"de"}, {u"PL-PL", u"pl"}, {u"RU-RU", u"ru"},
    {u"IT-IT", u"it"},    {u"ES-ES", u"es"},    {u"HU-HU", u"hu"}, {u"CS-CZ", u"cs"},
};

// The Gregorian month's length; the month is 1 to 12.
int32_t OnlineAccountsDaysInMonth(int32_t month, int32_t year)
{
    static constexpr int32_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// A date the service's age checks can work with. The framework's date would keep 1 January 1970
// for a month or year it refuses and the account would go out with that age.
bool OnlineAccountsDateIsValid(int32_t day, int32_t month, int32_t year)
{
    return month >= 1 && month <= 12 && year >= 1900 && day >= 1 && day <= OnlineAccountsDaysInMonth(month, year);
}

bool OnlineAccountsHasWebScheme(const YDBase::YDString& address)
{
    const YDBase::YDString lower = address.ToLower();
    const std::u16string_view text(lower.c_str(), lower.Length());
    return text.starts_with(u"http://") || text.starts_with(u"https://");
}
}

// --- the locale, web pages, the installer ---------------------------------------------------

YDBase::YDString OnlineFeatures::GetServiceLocale() const
{
    const YDBase::YDString option = Ydrin::GetOptions().GetString(u"Locale");
    std::u16string upper(option.c_str(), option.Length());
    for (char16_t& c : upper)
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
    for (const OnlineAccountsLocale& entry : kOnlineAccountsLocales)
        if (upper == entry.option)
            return YDBase::YDString(entry.code);
    return YDBase::YDString(u"en_US");
}

bool OnlineFeatures::OpenWebPage(const YDBase::YDString& address)
{
    m_lastWebPage = address;
    // Any other scheme could name a local file or a script to the shell.
    if (!OnlineAccountsHasWebScheme(address))
        return false;
    return Win32::ShellOpen(address.c_str());
}

void OnlineFeatures::HandleContentInstallerComplete(const YDBase::YDString& addInId, int32_t result)
{
    if (result == 0)
        return;
    QM_LOG(OnlineFeatures, u"OnlineFeatures::HandleContentInstallerComplete() Error! UID:[%ls] Error:[%d]",
           addInId.c_str(), result);
}

void OnlineFeatures::RegisterReConnectMessage()
{
    MessageCatalogue::GetInterfaceCatalogue().Register<ReConnectMessage>();
    m_smartObject.InitClass();
}

// --- the terms of service on their own ------------------------------------------------------

void OnlineFeatures::RequestTermsOfService()
{
    // The request goes on the login connection: asked for while it is being made, it waits for it.
    if (!m_connected)
    {
        m_termsRequestPending = true;
        return;
    }
    m_termsRequestPending = false;
    const YDBase::YDStringNarrow locale = m_locale.ToNarrow();
    if (!m_framework || !m_framework->RequestTermsOfService(locale.c_str()))
        QM_LOG(OnlineFeatures, u"The terms of service cannot be asked for without the account service");
}

void OnlineFeatures::OnTermsOfServiceReply(int32_t error, const char* text)
{
    // A failed request leaves the screen and the kept copy as they were.
    if (error != 0 || !text)
    {
        QM_LOG(OnlineFeatures, u"The terms of service did not arrive (%d)", error);
        return;
    }
    Ydrin::ILoginScreen* screen = LoginScreen();
    if (!screen)
        return;
    screen->SetTOSText(text);
    WriteTermsOfServiceFile(text);
}

bool OnlineFeatures::WriteTermsOfServiceFile(const char* text)
{
    PathCategories* categories = YDBase::GetPathCategories();
    const YDBase::YDString folder = categories ? categories->GetFolder(YDBase::YDString(u"OPTIONS")) : YDBase::YDString();
    if (folder.IsEmpty())
        return false;
    const YDBase::YDString path = folder + u"TOS.txt";
    // The text is kept as the bytes it is, up to its end; a failed write keeps the old copy whole.
    const size_t length = text ? std::strlen(text) : 0;
    if (!YDFileAccess::WriteFileSafely(path, text ? text : "", length))
    {
        QM_LOG(OnlineFeatures, u"The terms of service could not be written to %s", path.c_str());
        return false;
    }
    return true;
}

// --- account creation -----------------------------------------------------------------------

void OnlineFeatures::SetLoginScreenState(int32_t state)
{
    if (Ydrin::ILoginScreen* screen = LoginScreen())
        screen->HandleLoginState(state);
}

void OnlineFeatures::RequestAccountCreationData()
{
    // Asked for while the connection is still being made, the creation starts once it is, as a
    // sign-in or a terms request does; sent now, the connection would drop it unseen.
    if (!m_connected)
    {
        m_accountCreationPending = true;
        return;
    }
    if (m_framework)
        m_framework->RequestCountryList();
}

void OnlineFeatures::OnCountryListReceived(int32_t count, const OnlineCountry* countries)
{
    if (Ydrin::ILoginScreen* screen = LoginScreen())
    {
        screen->ClearCountryList();
        screen->ClearLanguageList();
        const YDBase::YDString defaultName = Ydrin::GetGame().GetTalkTableString(kOnlineAccountsDefaultCountryText);
        for (int32_t i = 0; countries && i < count; ++i)
        {
            const OnlineCountry& country = countries[i];
            // A country without a code could not be sent with the account.
            if (!country.code || !*country.code)
                continue;
            YDBase::YDString code;
            code.AssignNarrow(country.code);
            YDBase::YDString name;
            name.AssignNarrow(country.name ? country.name : "");
            screen->AddCountry(code, country.name ? country.name : "", !defaultName.IsEmpty() && name == defaultName);
        }
        screen->BuildLanguageList();
        screen->SetCreatingAccount(true);
    }
    if (m_framework)
    {
        const YDBase::YDStringNarrow locale = m_locale.ToNarrow();
        m_framework->RequestAccountTermsOfService(locale.c_str());
    }
    m_accountCreationReady = true;
    m_canCreateAccountAttribute.SetValue(true);
}

void OnlineFeatures::OnTermsOfServiceReceived(const char* text)
{
    IGUISystem* gui = Ydrin::GetGame().GetGUISystem();
    if (!gui)
        return;
    gui->RemoveScreenFromStack(OnlineScreens::Login);
    Ydrin::ILoginScreen* screen = LoginScreen();
    if (!screen)
        return;
    screen->SetTOSText(text);
    if (screen->IsCreatingAccount())
        QueueScreen(OnlineScreens::LoginNewAccount);
    else
    {
        gui->HideScreen(OnlineScreens::LoginConnecting);
        QueueScreen(OnlineScreens::LoginViewTOS);
    }
}

void OnlineFeatures::AcceptTermsOfService(bool accepted)
{
    if (!m_connected || !m_framework)
    {
        SetLoginScreenState(kOnlineAccountsNotConnectedState);
        return;
    }
    m_framework->AcceptTermsOfService(accepted);
}

void OnlineFeatures::OnTermsOfServiceAccepted()
{
    IGUISystem* gui = Ydrin::GetGame().GetGUISystem();
    if (!gui)
        return;
    gui->HideScreen(OnlineScreens::LoginConnecting);
    if (Ydrin::ILoginScreen* screen = LoginScreen())
        screen->SubmitAccount();
}

void OnlineFeatures::CreateAccount(const NewAccount& account)
{
    if (!m_connected || !m_framework)
    {
        SetLoginScreenState(kOnlineAccountsNotConnectedState);
        return;
    }
    if (!OnlineAccountsDateIsValid(account.day, account.month, account.year))
    {
        const FieldError dateOfBirth{"dob", kOnlineAccountsBadValueKind};
        ShowLoginError(kFieldErrorsCode, 1, &dateOfBirth);
        return;
    }
    m_accountName = account.email;
    m_accountNameAttribute.SetValue(account.email);

    OnlineAccountRecord record;
    record.email = account.email.ToNarrow().c_str();
    YDBase::YDStringNarrow password = account.password.ToNarrow();
    record.password = password.c_str();
    if (const size_t length = std::strlen(password.c_str()); length > 0)
        Vosk::WipeSecret(const_cast<char*>(password.c_str()), length);
    record.birthDay = account.day;
    record.birthMonth = account.month;
    record.birthYear = account.year;
    record.country = account.country.ToNarrow().c_str();
    record.language = account.language.ToNarrow().c_str();
    record.publisherMails = account.contact ? 1 : 0;
    record.partnerMails = account.reserved != 0 ? 1 : 0;

    if (IGUISystem* gui = Ydrin::GetGame().GetGUISystem())
        gui->ShowScreen(OnlineScreens::LoginConnecting);
    SwitchProfileAccount();
    m_framework->AddAccount(record);
}

void OnlineFeatures::OnAddAccountFailed(int32_t error, int32_t count, const FieldError* fields)
{
    ShowLoginError(error, count, fields);
    // The entry made for the refused address goes; the last account's is the current one again.
    ForgetPendingProfileAccount();
}

void OnlineFeatures::LogoutForAccountCreation()
{
    m_connectPending = true;
    m_accountCreationPending = true;
    Logout();
}

void OnlineFeatures::OnAddPersonaFailed(int32_t error)
{
    // The service may refuse every name: after a few generated ones the player is told.
    if (error == kFieldErrorsCode && m_personaNameRefusals < kPersonaNameRetries && m_framework)
    {
        ++m_personaNameRefusals;
        m_framework->AddPersona(MakePersonaName().ToNarrow().c_str());
        return;
    }
    m_personaNameRefusals = 0;
    ShowLoginError(error, 0, nullptr);
}

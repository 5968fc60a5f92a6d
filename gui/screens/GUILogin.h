#pragma once
// GUI::GUILogin (screen 39): signing in to the player's online account, making a new account and
// reading and accepting the terms of service. The screen holds what the player types and what
// the interface shows; the online features do the network work and answer through the screen as
// the GUI system's login screen (Ydrin::ILoginScreen). The waiting screen (49), the account form
// (51) and the terms (53) are plain scenes whose movies read this screen's attributes.
//
// The password lives in "Password" only until the login succeeds; from then on the attribute
// holds a mask, and no value of this screen is ever written to the log.

#include "base/app/services/OnlineLogin.h"
#include "gui/framework/GUIScene.h"
#include "gui/screens/ScreenRegistration.h"
#include "messages/core/GameMessageClass.h"
#include "messages/smartdata/AttributeTypes.h"

#include <cstdint>

#define QM_LOGIN_SCREEN_MESSAGES(M0, M1, M2, M3, M4, M5)                                                              \
    M0(DoLoginMessage)                                                                                                \
    M0(DoLogoutMessage)                                                                                               \
    M0(DoCancelLoginMessage)                                                                                          \
    M2(ErrorResultMessage, int32_t, code, YDBase::YDString, text)                                                     \
    M0(BeginAccountCreationFlowMessage)                                                                               \
    M1(UpdateCountrySelectionMessage, int32_t, index)                                                                 \
    M1(UpdateLanguageSelectionMessage, int32_t, index)                                                                \
    M0(DoCreateAccountMessage)                                                                                        \
    M0(CancelAccountCreationMessage)                                                                                  \
    M0(ViewTOSMessage)                                                                                                \
    M0(CancelTOSMessage)                                                                                              \
    M0(AcceptTOSMessage)                                                                                              \
    M0(HandleOptionChangesMessage)

QM_DECLARE_GAME_MESSAGES(QM_LOGIN_SCREEN_MESSAGES)

namespace GUI
{
// One country or language the account form offers.
class GUIISOEntry final : public SmartData::SmartObject
{
public:
    GUIISOEntry(const YDBase::YDString& code, const YDBase::YDString& name);
    GUIISOEntry(const GUIISOEntry& other);
    GUIISOEntry& operator=(const GUIISOEntry&) = delete;

    SmartData::StringAttribute isoCode;
    SmartData::StringAttribute name;
};

class GUILogin final : public GUIScene, public Ydrin::ILoginScreen
{
    QM_DECLARE_RECEIVER_TYPE(GUILogin)

public:
    static constexpr int32_t kScreen = 39;
    static constexpr int32_t kConnectingScreen = 49;
    static constexpr int32_t kNewAccountScreen = 51;
    static constexpr int32_t kTermsScreen = 53;
    static constexpr int32_t kPregameMode = 8;
    // The kind of the party's online-status alert.
    static constexpr int32_t kOnlineStatusAlert = 12;

    // Talk-table strings.
    static constexpr uint32_t kDefaultDescription = 378383;
    static constexpr uint32_t kSignedInTitle = 374409;
    static constexpr uint32_t kSignedInDescription = 391841;
    static constexpr uint32_t kNewAccountDescription = 374412;
    static constexpr uint32_t kRefusedTitle = 374413;
    static constexpr uint32_t kRefusedDescription = 374414;
    static constexpr uint32_t kClosedTitle = 374415;
    static constexpr uint32_t kClosedDescription = 374416;
    static constexpr uint32_t kTermsRequiredText = 374410;
    static constexpr uint32_t kMalformedLoginText = 374411;
    static constexpr uint32_t kOkLabel = 325483;
    static constexpr uint32_t kTermsPlaceholder = 393002;
    static constexpr uint32_t kPreselectedCountry = 376923;

    static constexpr const char16_t* kPasswordMask = u"********";

    GUILogin();
    // A copy owns copies of both lists' entries and registers nothing.
    GUILogin(const GUILogin& other);
    GUILogin& operator=(const GUILogin&) = delete;
    ~GUILogin() override;
    GUILogin* Clone() const override { return new GUILogin(*this); }

    bool Show() override;

    bool HandleMessage(const DoLoginMessage& message);
    bool HandleMessage(const DoLogoutMessage& message);
    bool HandleMessage(const DoCancelLoginMessage& message);
    bool HandleMessage(const ErrorResultMessage& message);
    bool HandleMessage(const BeginAccountCreationFlowMessage& message);
    bool HandleMessage(const UpdateCountrySelectionMessage& message);
    bool HandleMessage(const UpdateLanguageSelectionMessage& message);
    bool HandleMessage(const DoCreateAccountMessage& message);
    bool HandleMessage(const CancelAccountCreationMessage& message);
    bool HandleMessage(const ViewTOSMessage& message);
    bool HandleMessage(const CancelTOSMessage& message);
    bool HandleMessage(const AcceptTOSMessage& message);
    bool HandleMessage(const HandleOptionChangesMessage& message);

    // --- what the online features call --------------------------------------------------------
    void SetEmail(const YDBase::YDString& accountName);
    void ResetAccountFields();
    void SetTOSText(const char* utf8) override;
    void ClearCountryList() override;
    void ClearLanguageList() override;
    void AddCountry(const YDBase::YDString& isoCode, const char* nameUtf8, bool select) override;
    void BuildLanguageList() override;
    bool SubmitAccount() override;
    void HandleLoginState(int32_t state) override;
    void ShowError(int32_t code, int32_t count, const FieldError* fields);

    // Ydrin::ILoginScreen
    void ShowErrorResult(int32_t code, int32_t count, const FieldError* fields) override
    {
        ShowError(code, count, fields);
    }
    void ShowSignedIn(const YDBase::YDString& accountName) override;
    void HandleLogout() override { ResetAccountFields(); }

    // The creating-account and acceptance-sent flags.
    bool IsCreatingAccount() const override { return m_creatingAccount; }
    void SetCreatingAccount(bool creating) override { m_creatingAccount = creating; }
    bool IsAcceptanceSent() const { return m_acceptanceSent; }

    const YDBase::YDString& GetEmail() const { return m_email.Value(); }
    const YDBase::YDString& GetPassword() const { return m_password.Value(); }
    const YDBase::YDString& GetPassword2() const { return m_password2.Value(); }
    const YDBase::YDString& GetLoginTitle() const { return m_loginTitle.Value(); }
    const YDBase::YDString& GetLoginDescription() const { return m_loginDescription.Value(); }
    const YDBase::YDString& GetTOSText() const { return m_tosText.Value(); }
    int32_t GetCountryIndex() const { return m_countryIndex.Value(); }
    int32_t GetLanguageIndex() const { return m_languageIndex.Value(); }
    int32_t GetLocaleLanguageIndex() const { return m_localeLanguageIndex.Value(); }
    int32_t GetLoginReason() const { return m_loginReason.Value(); }
    bool GetKRContact() const { return m_krContact.Value(); }
    bool GetTOSAgree() const { return m_tosAgree.Value(); }
    bool GetTOSRead() const { return m_tosRead.Value(); }
    bool GetTOSLoaded() const { return m_tosLoaded.Value(); }
    bool GetCustomLanguageSelected() const { return m_customLanguageSelected.Value(); }
    int32_t GetCountryCount() const { return static_cast<int32_t>(m_countryList.Value().Size()); }
    int32_t GetLanguageCount() const { return static_cast<int32_t>(m_languageList.Value().Size()); }
    // The entry's code, empty for an index outside the list.
    YDBase::YDString GetCountryCode(int32_t index) const;
    YDBase::YDString GetLanguageCode(int32_t index) const;

private:
    void DeclareLoginAttributes();
    // Both terms flags together: the terms were read and agreed to, or neither.
    void SetTermsFlags(bool agreed);
    void ClearFlows();
    // The login dialog: one button, no input box.
    void ShowLoginDialog(const YDBase::YDString& text, const char16_t* callback);

    SmartData::StringAttribute m_loginTitle;
    SmartData::StringAttribute m_loginDescription;
    SmartData::StringAttribute m_email;
    SmartData::StringAttribute m_password;
    SmartData::StringAttribute m_password2;
    SmartData::IntAttribute m_dobDay{0};
    SmartData::IntAttribute m_dobMonth{0};
    SmartData::IntAttribute m_dobYear{0};
    SmartData::StringAttribute m_language;
    SmartData::IntAttribute m_countryIndex{0};
    SmartData::IntAttribute m_languageIndex{0};
    SmartData::IntAttribute m_localeLanguageIndex{0};
    SmartData::BoolAttribute m_krContact{false};
    SmartData::BoolAttribute m_contact{false};
    SmartData::StringAttribute m_tosText;
    SmartData::BoolAttribute m_tosAgree{false};
    SmartData::BoolAttribute m_tosRead{false};
    SmartData::BoolAttribute m_tosLoaded{false};
    SmartData::BoolAttribute m_customLanguageSelected{false};
    SmartData::IntAttribute m_loginReason{0};
    SmartData::ObjectArrayAttribute<GUIISOEntry> m_countryList;
    SmartData::ObjectArrayAttribute<GUIISOEntry> m_languageList;

    bool m_creatingAccount = false;
    bool m_acceptanceSent = false;
    ScreenTokenMember m_member;
};

// Screen 39's factory in the game GUI system's table.
void RegisterLoginScreen();
}

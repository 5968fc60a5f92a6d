#pragma once
// PRCGUIShared: the receiver of the add-in screens' and add-in dialog boxes' messages, published
// as the token root "PRCGUIShared" so that texts such as "PRCGUIShared.InstallContent 1" reach it.
// It installs the waiting content now (the restart through the updater) or later, shows an
// information text, retries a failed download or install, opens the technical help page, marks an
// offer or an installed add-in as seen and closes the dialog box. It also raises the three dialog
// boxes of the add-in flow: the install prompt, the technical help offer and the information text.
//
// It lives while the online features run: the content manager makes it at its start (after its
// first refresh) and destroys it at its shutdown; its messages enter the interface catalogue with
// it and leave with it. The download-manager client, which the restart and the retries need, may
// be absent: those messages then do nothing.
//
// Nothing here runs console text or a script; the install restart carries request numbers only.
// Update thread only.

#include "messages/core/GameMessageClass.h"
#include "messages/smartdata/SmartObject.h"

#include <cstdint>

#define QM_ADDIN_SCREEN_MESSAGES(M0, M1, M2, M3, M4, M5)                                                              \
    M1(InstallContentMessage, bool, installNow)                                                                       \
    /* A talk-table string id. */                                                                                     \
    M1(DisplayInformationDialogMessage, int32_t, stringId)                                                            \
    /* Positions in the content manager's downloading, offers and installed lists. */                                \
    M1(RetryDownloadOrInstallMessage, int32_t, index)                                                                 \
    M0(OpenTechnicalHelpMessage)                                                                                      \
    M1(SetOfferSeenMessage, uint32_t, index)                                                                          \
    M1(SetAddInSeenMessage, uint32_t, index)                                                                          \
    M0(UpdateGameMessage)

QM_DECLARE_GAME_MESSAGES(QM_ADDIN_SCREEN_MESSAGES)

class ContentManager;

// What the add-in screens ask of the download-manager client.
class IContentDownloads
{
public:
    virtual ~IContentDownloads() = default;
    // Ends the game and starts the updater with the installs that wait for it.
    virtual void RestartForInstall() = 0;
    // The request shows as downloading again and the service is asked to retry it; while that
    // cannot be sent the player is told so.
    virtual void RetryDownload(int32_t requestId) = 0;
    virtual void RetryInstall(int32_t requestId) = 0;
};

class PRCGUIShared final : public SmartData::SmartObject
{
    QM_DECLARE_RECEIVER_TYPE(PRCGUIShared)

public:
    static constexpr char16_t kRootName[] = u"PRCGUIShared";
    // Talk-table strings of the dialog boxes.
    static constexpr uint32_t InstallPromptText = 394046;
    static constexpr uint32_t InstallNowLabel = 398609;
    static constexpr uint32_t InstallLaterLabel = 398676;
    static constexpr uint32_t TechnicalHelpText = 398468;
    static constexpr uint32_t TechnicalHelpAddress = 398602;
    static constexpr uint32_t AcceptLabel = 325483;
    static constexpr uint32_t DeclineLabel = 325484;

    explicit PRCGUIShared(ContentManager& content);
    // A copy keeps the prompt's state and holds no registration.
    PRCGUIShared(const PRCGUIShared& other);
    PRCGUIShared& operator=(const PRCGUIShared&) = delete;
    ~PRCGUIShared() override;
    PRCGUIShared* Clone() const override { return new PRCGUIShared(*this); }

    void SetDownloads(IContentDownloads* downloads) { m_downloads = downloads; }

    // The install prompt, raised at most once until the player declines it: true when it was
    // shown now or had been, false when the GUI system refused it (another box is open).
    bool ShowInstallContentDialog();
    void ShowTechnicalHelpOffer();
    void ShowInformationDialog(uint32_t stringId);
    bool IsInstallPromptShown() const { return m_installPromptShown; }

    bool HandleMessage(const InstallContentMessage& message);
    bool HandleMessage(const DisplayInformationDialogMessage& message);
    bool HandleMessage(const RetryDownloadOrInstallMessage& message);
    bool HandleMessage(const OpenTechnicalHelpMessage& message);
    bool HandleMessage(const SetOfferSeenMessage& message);
    bool HandleMessage(const SetAddInSeenMessage& message);
    bool HandleMessage(const UpdateGameMessage& message);

private:
    static void CloseDialogBox();

    ContentManager* m_content = nullptr;
    IContentDownloads* m_downloads = nullptr;
    bool m_installPromptShown = false;
    bool m_registered = false;
};

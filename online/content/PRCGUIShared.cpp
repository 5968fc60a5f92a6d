/*
 * Turns the messages of the add-in movies and dialog buttons into calls on the content manager,
 * the download-manager client and the GUI system. The constructor publishes the object as a token
 * root and enters its message kinds in the interface catalogue, so that a button text such as
 * "PRCGUIShared.InstallContent 1" becomes a message for one of the HandleMessage overloads. The
 * install prompt and its answer share one flag, which keeps the prompt from being raised twice.
 * The downloads link may be null; the restart and the retries are then left out.
 */
#include "online/content/PRCGUIShared.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/DialogBoxDescription.h"
#include "base/app/services/ISystems.h"
#include "base/hash/Crc32.h"
#include "gui/framework/GUIMessages.h"
#include "gui/framework/QuellmoorGUISystem.h"
#include "gui/screens/GUICommunityFeatures.h"
#include "messages/MessageCatalogue.h"
#include "messages/core/MessageHandler.h"
#include "messages/core/MessageManager.h"
#include "messages/smartdata/TokenManager.h"
#include "online/content/AddInsManager.h"
#include "online/content/ContentManager.h"
#include "online/content/OfferManager.h"

#include <algorithm>
#include <climits>

QM_DEFINE_GAME_MESSAGES(QM_ADDIN_SCREEN_MESSAGES)

QM_DEFINE_RECEIVER_TYPE(PRCGUIShared, SmartData::SmartObject)

namespace PRCGUISharedLocal
{
// The download-manager statuses a retry is for.
constexpr int32_t kStatusDownloadQueued = 1;
constexpr int32_t kStatusDownloadFailed = 10;
constexpr int32_t kStatusInstallFailed = 6;
constexpr int32_t kStatusInstallRefused = 13;

// The movies and the dialog buttons make the messages by class name; the handlers find them by
// their type.
template <class... Kinds>
void RegisterAll()
{
    // Both folds run in argument order: every kind is in the catalogue before the first type id is
    // assigned.
    MessageCatalogue& catalogue = MessageCatalogue::GetInterfaceCatalogue();
    (catalogue.Register<Kinds>(), ...);
    (Messages::MessageManager::GetInstance().AssignMessageTypeId(Kinds::StaticTypeRecord()), ...);
}

// Takes back the catalogue entries only; the type ids that RegisterAll assigned are not touched.
template <class... Kinds>
void UnregisterAll()
{
    (MessageCatalogue::GetInterfaceCatalogue().Unregister<Kinds>(), ...);
}

YDBase::YDString Text(const char16_t* text)
{
    return YDBase::YDString(text);
}

// Nothing is shown without the game's GUI system.
void ShowBox(const GUI::DialogBoxDescription& description)
{
    if (GUI::QuellmoorGUISystem* game = GUI::QuellmoorGUISystem::GetGame())
        game->ShowDialogBox(description);
}
}

using namespace PRCGUISharedLocal;

PRCGUIShared::PRCGUIShared(ContentManager& content) : m_content(&content)
{
    SmartData::TokenManager::GetInstance().RegisterRoot(kRootName, this);
    // Only the object that made the registrations may undo them; the destructor reads this flag.
    m_registered = true;
    RegisterAll<InstallContentMessage, DisplayInformationDialogMessage, RetryDownloadOrInstallMessage,
                OpenTechnicalHelpMessage, SetOfferSeenMessage, SetAddInSeenMessage, UpdateGameMessage>();
    InitClass();
}

// m_registered is not copied and stays false, so destroying a copy leaves the original's token
// root and messages in place.
PRCGUIShared::PRCGUIShared(const PRCGUIShared& other)
    : SmartData::SmartObject(other), m_content(other.m_content), m_downloads(other.m_downloads),
      m_installPromptShown(other.m_installPromptShown)
{
}

PRCGUIShared::~PRCGUIShared()
{
    if (!m_registered)
        return;
    UnregisterAll<InstallContentMessage, DisplayInformationDialogMessage, RetryDownloadOrInstallMessage,
                  OpenTechnicalHelpMessage, SetOfferSeenMessage, SetAddInSeenMessage, UpdateGameMessage>();
    // The token manager may already be gone when this object dies; GetExisting then gives null and
    // there is no root to remove.
    if (SmartData::TokenManager* tokens = SmartData::TokenManager::GetExisting())
    {
        const uint32_t id = Crc32Wide(kRootName);
        // The root is removed only while it still points here; another object that has taken the
        // name since then keeps it.
        if (tokens->GetRootObject(id) == this)
            tokens->RemoveRoot(id);
    }
}

void PRCGUIShared::RegisterMessageHandlers()
{
    using Self = PRCGUIShared;
    // The message type given as template argument also picks the overload that
    // &Self::HandleMessage stands for.
    Messages::RegisterMemberHandler<Self, InstallContentMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, DisplayInformationDialogMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, RetryDownloadOrInstallMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, OpenTechnicalHelpMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, SetOfferSeenMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, SetAddInSeenMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, UpdateGameMessage>(&Self::HandleMessage);
}

void PRCGUIShared::CloseDialogBox()
{
    if (GUI::QuellmoorGUISystem* game = GUI::QuellmoorGUISystem::GetGame())
        Messages::Send(GUI::DialogBoxClosedMessage(), game);
}

bool PRCGUIShared::ShowInstallContentDialog()
{
    // True tells the caller that its request is settled, whether the prompt is up now or was
    // raised earlier.
    if (m_installPromptShown)
        return true;
    GUI::DialogBoxDescription description;
    description.text = GUI::ScreenTalkText(InstallPromptText);
    // The number after the message name fills installNow: 1 restarts for the install, 0 puts it
    // off.
    description.AddButton(GUI::ScreenTalkText(InstallNowLabel), Text(u"PRCGUIShared.InstallContent 1"));
    description.AddButton(GUI::ScreenTalkText(InstallLaterLabel), Text(u"PRCGUIShared.InstallContent 0"));
    GUI::QuellmoorGUISystem* game = GUI::QuellmoorGUISystem::GetGame();
    // Without a GUI system the request counts as settled, but the flag stays false, so a later
    // call can still raise the prompt.
    if (!game)
        return true;
    // A prompt the GUI system refused (another box is open) is not counted as raised: the content
    // manager asks again next frame, and that request must show it rather than end at once.
    m_installPromptShown = game->ShowDialogBox(description);
    return m_installPromptShown;
}

void PRCGUIShared::ShowTechnicalHelpOffer()
{
    GUI::DialogBoxDescription description;
    description.text = GUI::ScreenTalkText(TechnicalHelpText);
    description.AddButton(GUI::ScreenTalkText(AcceptLabel), Text(u"PRCGUIShared.OpenTechnicalHelp"));
    description.AddButton(GUI::ScreenTalkText(DeclineLabel), Text(u"GUI.DialogBoxClosed"));
    ShowBox(description);
}

void PRCGUIShared::ShowInformationDialog(uint32_t stringId)
{
    GUI::DialogBoxDescription description;
    description.text = GUI::ScreenTalkText(stringId);
    description.AddButton(GUI::ScreenTalkText(AcceptLabel), Text(u"GUI.DialogBoxClosed"));
    ShowBox(description);
}

bool PRCGUIShared::HandleMessage(const InstallContentMessage& message)
{
    // Without a GUI system the answer is dropped whole: the flag keeps its value and no restart is
    // asked for.
    if (!GUI::QuellmoorGUISystem::GetGame())
        return true;
    CloseDialogBox();
    // "Later" clears the flag, so the next ShowInstallContentDialog raises the prompt again. "Now"
    // leaves it set, and the prompt does not return.
    if (!message.installNow)
        m_installPromptShown = false;
    else if (m_downloads)
        m_downloads->RestartForInstall();
    return true;
}

bool PRCGUIShared::HandleMessage(const DisplayInformationDialogMessage& message)
{
    ShowInformationDialog(static_cast<uint32_t>(message.stringId));
    return true;
}

bool PRCGUIShared::HandleMessage(const RetryDownloadOrInstallMessage& message)
{
    const PRCDownloadingContent* entry = m_content ? m_content->GetDownloadingEntry(message.index) : nullptr;
    // A request id of -1 marks an entry with no request to retry. This and an unknown index are
    // the cases in which a handler here returns false.
    if (!entry || entry->QMDMRequestId.Value() == -1)
        return false;
    const int32_t requestId = entry->QMDMRequestId.Value();
    // The entry's status picks the call: 10 leads to RetryDownload and 6 to RetryInstall, while a
    // status not listed changes nothing and the message still counts as handled.
    switch (entry->Status.Value())
    {
    case kStatusDownloadQueued:
    case kStatusDownloadFailed:
        if (m_downloads)
            m_downloads->RetryDownload(requestId);
        break;
    case kStatusInstallFailed:
    case kStatusInstallRefused:
        if (m_downloads)
            m_downloads->RetryInstall(requestId);
        break;
    default:
        break;
    }
    return true;
}

bool PRCGUIShared::HandleMessage(const OpenTechnicalHelpMessage&)
{
    if (!GUI::QuellmoorGUISystem::GetGame())
        return true;
    // The address comes with the talk table; the facade opens only web addresses.
    Ydrin::GetOnline().OpenWebPage(GUI::ScreenTalkText(TechnicalHelpAddress));
    CloseDialogBox();
    return true;
}

bool PRCGUIShared::HandleMessage(const SetOfferSeenMessage& message)
{
    if (!m_content)
        return true;
    YDBase::YDString id;
    // The message's index is unsigned and the list takes a signed one: without the limit
    // 4294967295 would turn into -1, with it the index becomes 2147483647.
    if (PRCOffer* entry = m_content->GetOfferEntry(static_cast<int32_t>(std::min<uint32_t>(message.index, INT32_MAX))))
    {
        entry->DetailsViewed.SetValue(true);
        // The id is copied out of the entry, so the search below does not need the entry after the
        // list's observers have run.
        id = entry->ID.Value();
        m_content->PRCOffersList.NotifyChanged();
    }
    OfferManager* offers = m_content->GetOfferManager();
    if (!offers || id.IsEmpty())
        return true;
    // The manager's own record is marked as well as the published entry. It is matched by id, so
    // the two lists need not have the same order.
    for (Offer& offer : offers->GetOffers())
    {
        if (offer.uid == id)
        {
            offer.seen = true;
            break;
        }
    }
    return true;
}

bool PRCGUIShared::HandleMessage(const SetAddInSeenMessage& message)
{
    if (!m_content)
        return true;
    PRCInstalledContent* entry =
        m_content->GetInstalledEntry(static_cast<int32_t>(std::min<uint32_t>(message.index, INT32_MAX)));
    if (!entry)
        return true;
    // This must be asked before the flag is set: afterwards a first viewing could not be told from
    // a repeated one, and only the first reports a status change.
    if (!entry->DetailsViewed.Value())
        m_content->NotifyStatusChanged();
    entry->DetailsViewed.SetValue(true);
    // GetAddInUid returns a reference into the entry; the copy stays valid whatever the list's
    // observers do to that entry.
    const YDBase::YDString uid = entry->GetAddInUid();
    m_content->PRCInstalledContentList.NotifyChanged();
    if (AddInsManager* addIns = m_content->GetAddInsManager())
        addIns->SetDetailsViewed(uid, true);
    return true;
}

bool PRCGUIShared::HandleMessage(const UpdateGameMessage&)
{
    CloseDialogBox();
    return true;
}

#include "gui/screens/GUIContentManager.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/DialogBoxDescription.h"
#include "base/app/services/ISystems.h"
#include "gui/framework/GUIMessages.h"
#include "gui/framework/QuellmoorGUISystem.h"
#include "gui/screens/GUICommunityFeatures.h"
#include "messages/core/MessageHandler.h"

QM_DEFINE_GAME_MESSAGES(QM_CONTENT_MANAGER_MESSAGES)

namespace GUI
{
QM_DEFINE_RECEIVER_TYPE(GUIContentManager, GUIScene)

namespace
{
constexpr const char16_t* kContentManagerCallback = u"PRCContentManager.GUIPRCDialogResult";
}

GUIContentManager::GUIContentManager()
    : GUIScene(YDBase::YDString(u"PRCContentManager"), YDBase::YDString(u"PRCContentManager"), 5, 0, 32),
      m_member(u"PRCContentManager", this)
{
    InitClass();
    RegisterScreenMessage<AddInEnableMessage>();
    RegisterScreenMessage<AddInDisableMessage>();
    RegisterScreenMessage<AddInDetailsMessage>();
    RegisterScreenMessage<AddInStatusMessage>();
    RegisterScreenMessage<GUIPRCDialogResultMessage>();
}

void GUIContentManager::RegisterMessageHandlers()
{
    using Self = GUIContentManager;
    Messages::RegisterMemberHandler<Self, AddInEnableMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, AddInDisableMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, AddInDetailsMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, AddInStatusMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, GUIPRCDialogResultMessage>(&Self::HandleMessage);
}

bool GUIContentManager::Show()
{
    Refresh();
    return GUIScene::Show();
}

void GUIContentManager::Refresh()
{
    Ydrin::GetContentManager().Refresh(true, true);
}

void GUIContentManager::SwitchAddIn(const YDBase::YDString& addInId, bool enable)
{
    // Deferred switching is for the manager's own recursion; the screen's switch takes effect at
    // once, with what the add-in needs (enable) or what needs it (disable).
    Ydrin::IAddInsManager& addIns = Ydrin::GetAddIns();
    if (enable)
        addIns.EnableAddIn(addInId, true, false);
    else
        addIns.DisableAddIn(addInId, true, false);
}

void GUIContentManager::Switch(uint32_t index, bool enable)
{
    Ydrin::IContentManager& content = Ydrin::GetContentManager();
    const Ydrin::IContentManager::InstalledContent* entry = content.GetInstalledContent(index);
    if (!entry)
        return;
    Ydrin::IAddInsManager& addIns = Ydrin::GetAddIns();
    if (addIns.HasPrerequisites(entry->addInId))
    {
        DialogBoxDescription description;
        description.text = ScreenTalkText(enable ? ConfirmEnableText : ConfirmDisableText);
        description.AddButton(ScreenTalkText(DeclineLabel), YDBase::YDString(kContentManagerCallback));
        description.AddButton(ScreenTalkText(ConfirmLabel),
                              YDBase::YDString::Formatted(u"%ls %d %u", kContentManagerCallback,
                                                          enable ? EnableAction : DisableAction, index));
        // A refused box (another one is open) drops the request: the player can ask again.
        if (QuellmoorGUISystem* game = QuellmoorGUISystem::GetGame())
            game->ShowDialogBox(description);
        return;
    }
    SwitchAddIn(entry->addInId, enable);
    addIns.MarkDirty();
    Refresh();
    content.MarkStatusDirty();
}

bool GUIContentManager::HandleMessage(const AddInEnableMessage& message)
{
    Switch(message.index, true);
    return true;
}

bool GUIContentManager::HandleMessage(const AddInDisableMessage& message)
{
    Switch(message.index, false);
    return true;
}

bool GUIContentManager::HandleMessage(const AddInDetailsMessage&)
{
    return true;
}

bool GUIContentManager::HandleMessage(const AddInStatusMessage& message)
{
    // The movie reads the state from the installed list; nothing here publishes the answer.
    (void)Ydrin::GetAddIns().IsAddInEnabled(message.addInId);
    return true;
}

bool GUIContentManager::HandleMessage(const GUIPRCDialogResultMessage& message)
{
    if (QuellmoorGUISystem* game = QuellmoorGUISystem::GetGame())
        Messages::Send(DialogBoxClosedMessage(), game);
    // A negative index, taken as unsigned, lies past every list.
    const Ydrin::IContentManager::InstalledContent* entry =
        Ydrin::GetContentManager().GetInstalledContent(static_cast<uint32_t>(message.index));
    if (message.action <= 0 || !entry)
        return true;
    if (message.action == EnableAction || message.action == DisableAction)
        SwitchAddIn(entry->addInId, message.action == EnableAction);
    // Unlike the direct switch, a confirmed one leaves the status count as it was: the refresh
    // alone brings the list up to date.
    Ydrin::GetAddIns().MarkDirty();
    Refresh();
    return true;
}
}

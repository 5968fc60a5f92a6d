#include "client/SaveLoadProxy.h"

#include "base/log/Log.h"
#include "client/CClientExoApp.h"
#include "client/GameLayerServices.h"
#include "client/SaveGameGff.h"
#include "base/files/FileAccess.h"
#include "messages/core/MessageHandler.h"
#include "messages/game/GameFlowMessages.h"

namespace
{
constexpr int32_t kSaveTypeManual = 0;
constexpr int32_t kSaveTypePostCampaign = 3;
constexpr int32_t kMaxManualSlot = 500;
}

QM_DEFINE_RECEIVER_TYPE(SaveLoadProxy, SmartData::SmartObject)

void SaveLoadProxy::RegisterMessageHandlers()
{
    Messages::RegisterMemberHandler<SaveLoadProxy, SaveGameMessage>(&SaveLoadProxy::HandleMessage);
    Messages::RegisterMemberHandler<SaveLoadProxy, LoadGameMessage>(&SaveLoadProxy::HandleMessage);
    Messages::RegisterMemberHandler<SaveLoadProxy, ResumeGameMessage>(&SaveLoadProxy::HandleMessage);
    Messages::RegisterMemberHandler<SaveLoadProxy, LoadExternalSaveMessage>(&SaveLoadProxy::HandleMessage);
}

SaveLoadProxy::SaveLoadProxy()
{
    InitClass();
    DeclareAttribute(u"SavingEnabled", m_savingEnabled);
}

SaveLoadProxy::~SaveLoadProxy() = default;

void SaveLoadProxy::RecomputeSavingEnabled()
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    const Client::ITrainingState* training = Client::GetTrainingState();
    const bool enabled = m_allowedByMode && app && app->GetModuleId() != InvalidObjectId &&
                         !(training && training->IsTrainingMode());
    m_savingEnabled.SetValue(enabled);
}

void SaveLoadProxy::ResetForMainMenu()
{
    m_allowedByMode = false;
    RecomputeSavingEnabled();
}

bool SaveLoadProxy::HandleMessage(const SaveGameMessage& message)
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    RecomputeSavingEnabled();
    if (!app || !IsSavingEnabled())
    {
        QM_LOG(General, u"SaveLoad: save of type %d refused, saving is not possible now", message.saveType);
        return false;
    }
    if (message.saveType < kSaveTypeManual || message.saveType > kSaveTypePostCampaign ||
        (message.saveType == kSaveTypeManual && (message.slot < 0 || message.slot > kMaxManualSlot)))
    {
        QM_LOG(General, u"SaveLoad: save to slot %d of type %d refused", message.slot, message.saveType);
        return false;
    }
    const int32_t slot = message.saveType == kSaveTypeManual ? message.slot : 1;
    return app->RequestSave(slot, message.saveType, message.copyPath, YDBase::YDString());
}

bool SaveLoadProxy::HandleMessage(const LoadGameMessage&)
{
    return false;
}

bool SaveLoadProxy::HandleMessage(const ResumeGameMessage&)
{
    return false;
}

bool SaveLoadProxy::HandleMessage(const LoadExternalSaveMessage&)
{
    return false;
}

bool SaveLoadProxy::AdvanceKeyFrameTimer(float seconds)
{
    m_keyFrameTimer += seconds;
    if (m_keyFrameTimer > 0.5f)
    {
        m_keyFrameTimer = 0.0f;
        return true;
    }
    return false;
}

YDBase::YDString SaveLoadProxy::GetSlotScreenshotPath(const YDBase::YDString& heroFolderName, int32_t slot,
                                                      int32_t saveType, bool mustExist)
{
    const YDBase::YDString path = SaveGameGff::GetSlotFolder(heroFolderName, slot, saveType) + u"\\screen.dds";
    if (mustExist)
    {
        YDFileAccess::FileAccess file(path, YDFileAccess::kGenericRead, YDFileAccess::kOpenExisting,
                                      YDFileAccess::kHintSequential);
        if (!file.IsOpen())
            return {};
    }
    return path;
}

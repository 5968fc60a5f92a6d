#include "online/features/OnlineFeatures.h"

#include "base/app/YDWinApp.h"
#include "base/app/services/AppServices.h"
#include "base/app/services/IGameClient.h"
#include "base/globals/EntryObjects.h"
#include "base/log/Log.h"
#include "online/sdk/ServiceHubImpl.h"

void OnlineFeatures::Update()
{
    if (m_hub)
        m_hub->Idle();
}

bool OnlineFeatures::Start(const YDBase::YDString& locale)
{
    m_locale = locale;
    m_started = true;
    return true;
}

void OnlineFeatures::HandleContentInstallerComplete(const YDBase::YDString& addInId, int32_t result)
{
    QM_LOG(General, u"Content installer finished %s with result %d", addInId.c_str(), result);
}

YDBase::YDString OnlineFeatures::BuildUpdaterArguments(const std::vector<int32_t>& installableOffers)
{
    YDBase::YDString arguments(u"-auto -restartgame -rqst");
    for (int32_t offer : installableOffers)
    {
        YDBase::YDString next;
        next.Format(u"%s %d", arguments.c_str(), offer);
        arguments = next;
    }
    return arguments;
}

void OnlineFeatures::RestartWithUpdater(const std::vector<int32_t>& installableOffers)
{
    YDWinApp* app = YDWinApp::Get();
    if (!app)
        return;
    app->SetUpdaterRequest(true, BuildUpdaterArguments(installableOffers));
    app->RequestRestart(true);
}

AddInsManager::AddInsManager() : m_listMutex(Win32::CreateNamedMutex(Globals::AddInsListMutexName))
{
}

AddInsManager::~AddInsManager()
{
    if (m_listMutex != Win32::kInvalidMutexHandle)
        Win32::CloseMutex(m_listMutex);
}

void AddInsManager::LoadList(const YDBase::YDString& path, bool, bool)
{
    m_listPath = path;
}

void OnlineFeatures::SendTelemetry(uint32_t group, uint32_t id, const YDBase::YDString& text, int32_t)
{
    if (!Ydrin::GetOptions().GetBool(u"EnableOnlineTelemetry"))
        return;
    m_telemetry.push_back(TelemetryEvent{group, id, text});
    // No telemetry service takes the events yet: the log is where they can be read.
    char16_t codes[10] = {};
    for (int i = 0; i < 4; ++i)
    {
        codes[i] = static_cast<char16_t>((group >> (24 - 8 * i)) & 0xFF);
        codes[5 + i] = static_cast<char16_t>((id >> (24 - 8 * i)) & 0xFF);
    }
    codes[4] = u'/';
    QM_LOG(OnlineFeatures, u"Telemetry %ls: %ls", codes, text.c_str());
}

#include "online/features/OnlineFeatures.h"

#include "base/app/YDWinApp.h"
#include "base/app/services/AppServices.h"
#include "base/app/services/IGameClient.h"
#include "base/globals/EntryObjects.h"
#include "base/log/Log.h"
#include "base/memory/Allocation.h"
#include "online/sdk/framework/ServiceHubImpl.h"
#include "online/sdk/framework/TitleParameters.h"
#include "online/sdk/framework/VoskFrame.h"

#include <string>

namespace
{
// The framework's memory lives in the engine's pools like the rest of the program's.
void* OnlineFeaturesAllocate(size_t size, const char*, int32_t)
{
    return YDPrivate::Allocate(size > 0 ? size : 1);
}

void OnlineFeaturesRelease(void* block, int32_t)
{
    YDPrivate::Free(block);
}

// The framework's texts go to the developer log, a line at a time; a text without a line end
// (the dump's bare labels) is a line of its own.
void OnlineFeaturesFrameworkText(void*, const char* text)
{
    if (!text)
        return;
    std::string rest(text);
    while (!rest.empty())
    {
        const size_t end = rest.find('\n');
        const std::string line = rest.substr(0, end);
        if (!line.empty())
            QM_LOG(OnlineFeatures, u"%S", line.c_str());
        if (end == std::string::npos)
            break;
        rest.erase(0, end + 1);
    }
}

void OnlineFeaturesFrameworkAssert(const char*, const char*, int32_t)
{
}
}

void OnlineFeatures::Update()
{
    if (m_frameworkStarted)
        Vosk::GlobalIdle();
    else if (m_hub)
        m_hub->Idle();
}

bool OnlineFeatures::Start(const YDBase::YDString& locale)
{
    m_locale = locale;
    m_started = true;
    if (m_frameworkStarted)
        return true;
    AllocatorImpl::Init(&OnlineFeaturesAllocate, &OnlineFeaturesRelease);
    if (Vosk::Debug* debug = Vosk::Debug::Init())
    {
        debug->SetPrintCallback(nullptr, &OnlineFeaturesFrameworkText);
        debug->SetAssertCallback(&OnlineFeaturesFrameworkAssert);
    }
    // The environment comes from the address table of the online features; until they exist the
    // framework speaks to production.
    TitleParameters* parameters = TitleParameters::Initialise("134835", "1.0", "quellmoor-pc", 18081, 1);
    // Trust beyond the system's store is a setting of the options file, never built in.
    const YDBase::YDStringNarrow caFile = Ydrin::GetOptions().GetString(u"OnlineCAFile").ToNarrow();
    const YDBase::YDStringNarrow caDirectory = Ydrin::GetOptions().GetString(u"OnlineCADirectory").ToNarrow();
    const YDBase::YDStringNarrow serverName = Ydrin::GetOptions().GetString(u"OnlineServerName").ToNarrow();
    Vosk::NetworkSettings network;
    network.caFile = caFile.c_str();
    network.caDirectory = caDirectory.c_str();
    network.serverName = serverName.c_str();
    const int32_t result = parameters ? Vosk::Init(parameters, m_hub, network) : Vosk::InitWrongParameters;
    if (result != 0)
    {
        QM_LOG(OnlineFeatures, u"The online framework did not start (%d)", result);
        Vosk::Shutdown();
        Vosk::ReleaseAllocator();
        return true;
    }
    m_frameworkStarted = true;
    return true;
}

void OnlineFeatures::Shutdown()
{
    m_started = false;
    if (!m_frameworkStarted)
        return;
    m_frameworkStarted = false;
    Vosk::Shutdown();
    // The logger was made here, before the framework started, so it is this side's to delete.
    Vosk::Debug::Destroy();
    Vosk::ReleaseAllocator();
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

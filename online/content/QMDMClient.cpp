/*
 * Has the updater service started, keeps a TCP connection to it on this machine and trades framed
 * messages with it, one step for each Update call. Initialize leads to ReadyToConnect; a
 * successful connect gives Connected, a failed one WaitingForHeartBeat, and the service's datagram
 * leads back to ReadyToConnect. Offline is entered when the heartbeat socket cannot be opened or
 * fails. Starting the service can take many seconds, so a task on the network thread does it and
 * shares nothing with the client. Shutdown resets the states, counters and buffers, after which
 * Initialize can begin again.
 */
#include "online/content/QMDMClient.h"

#include "base/log/Log.h"
#include "base/threads/Task.h"
#include "base/threads/ThreadManager.h"
#include "online/features/IOfferManager.h"
#include "online/sdk/kit/KitBase.h"
#include "platform/win32/Registry.h"
#include "platform/win32/ServiceControl.h"
#include "platform/win32/ShellFolders.h"
#include "resources/manager/ResourceManager.h"

#include <algorithm>
#include <cstring>

using YDBase::YDString;

namespace
{
constexpr char16_t kQMDMServiceName[] = u"QMUpdaterSvc";
constexpr char16_t kQMDMPortsKey[] = u"SOFTWARE\\Kadrith\\Quellmoor";
// Nine letters and a closing zero make the ten bytes that ReceiveHeartBeat compares.
constexpr char kQMDMHeartBeat[QMDMClient::kHeartBeatLength] = {'Q', 'M', 'D', 'M', 'A', 'L', 'I', 'V', 'E', 0};

// A closing program does not wait for the service any longer.
bool QMDMGameClosing()
{
    Multithreading::ThreadManager* manager = Multithreading::GetThreadManager();
    return manager && manager->IsStopping();
}

// The service start runs here, on the network thread. It holds nothing of the client: the client
// may be shut down while the service is still being waited for.
class StartQMDMServiceTask final : public Multithreading::Task
{
public:
    explicit StartQMDMServiceTask(bool forClient) : Multithreading::Task(Multithreading::TaskKindNetwork), m_forClient(forClient) {}

    Multithreading::TaskResult Run(float /*budgetSeconds*/) override
    {
        // A task still queued when the game closes starts nothing.
        if (m_forClient && !QMDMGameClosing())
            m_result = QMDMClient::StartQMDMService() ? 1 : 0;
        // The task owns itself once it is queued. No member may be touched after this line, which
        // is why the result returned is a constant.
        delete this;
        return Multithreading::TaskResultSucceeded;
    }
    Multithreading::TaskResult RunNow() override { return Run(0.0f); }

private:
    bool m_forClient;
    uint8_t m_result = 0;
};

// A tenth of the wait hint, between one and ten seconds.
uint32_t QMDMServiceWait(const Win32::ServiceStatusProcess& status)
{
    // A hint of 30000 ms gives 3000; 2000 would give 200 and is raised to 1000; 200000 would give
    // 20000 and is cut to 10000.
    return std::clamp<uint32_t>(status.waitHint / 10, 1000, 10000);
}

// When the query fails, `status` keeps its earlier values, so a caller that reads it afterwards
// sees the last state known.
bool QMDMQueryStatus(Win32::ServiceHandle service, Win32::ServiceStatusProcess& status)
{
    uint8_t record[sizeof(Win32::ServiceStatusProcess)] = {};
    uint32_t needed = 0;
    if (!Win32::QueryServiceStatusEx(service, Win32::kScStatusProcessInfo, record, sizeof record, &needed))
    {
        QM_LOG(QMDM, u"QueryServiceStatusEx failed (%d)", static_cast<int32_t>(Win32::GetLastError()));
        return false;
    }
    std::memcpy(&status, record, sizeof status);
    return true;
}

// Closes whatever was opened on each way out of StartQMDMService, the service before the manager
// it came from.
struct QMDMServiceHandles
{
    Win32::ServiceHandle manager = nullptr;
    Win32::ServiceHandle service = nullptr;
    ~QMDMServiceHandles()
    {
        if (service)
            Win32::CloseServiceHandle(service);
        if (manager)
            Win32::CloseServiceHandle(manager);
    }
};
}

QMDMClient::QMDMClient(Links links) : m_links(std::move(links)) {}

QMDMClient::~QMDMClient()
{
    Shutdown();
}

uint16_t QMDMClient::ClampPort(uint32_t value)
{
    if (value <= 1)
        return 1;
    // The limit comes before the cast: 70000 cut to 16 bits would be port 4464, here it becomes
    // 65535. At the low end 0 becomes 1.
    if (value >= 65535)
        return 65535;
    return static_cast<uint16_t>(value);
}

void QMDMClient::ReadPorts()
{
    // The defaults go in first because a registry value that is missing or cannot be read leaves
    // the port as it is.
    m_tcpPort = kDefaultTcpPort;
    m_udpPort = kDefaultUdpPort;
    const auto read = [](const char16_t* name, uint16_t& port) {
        uint32_t value = 0;
        uint32_t size = sizeof value;
        if (Win32::RegistryGetDword(Win32::RegistryRoot::LocalMachine, kQMDMPortsKey, name, &value, &size) ==
            Win32::kRegistrySuccess)
            port = ClampPort(value);
    };
    read(u"QMUGameTCPPort", m_tcpPort);
    read(u"QMUGameUDPPort", m_udpPort);
}

bool QMDMClient::Initialize(bool autoDownloadOffers, bool installAtMainMenu, bool installPromptInGame)
{
    m_autoDownloadOffers = autoDownloadOffers;
    m_installAtMainMenu = installAtMainMenu;
    m_installPromptInGame = installPromptInGame;
    // Holds back the queued messages until ParseOfferXmlQueryResponse has read a list again.
    m_offersKnown = false;
    // Sockets and ports are set up only from NotStarted. In any other state a call just renews the
    // options and the user folder; a fresh start needs Shutdown first.
    if (m_state == NotStarted)
    {
        ReadPorts();
        if (QueueStartServiceTask())
            QM_LOG(QMDM, u"Service was started!");
        else
        {
            QM_LOG(QMDM, u"Service was not started!");
            // This counts towards giving up but does not end the start: the service may be running
            // already, and the connect will show it.
            ++m_failureCount;
        }
        uint16_t served = 0;
        if (!Sockets::Startup(0x0202, served))
        {
            m_state = NotStarted;
            QM_LOG(QMDM, u"WSAStarup failed! [%d]", Sockets::GetLastSocketError());
            return false;
        }
        // Shutdown calls Cleanup only when this is set, so each successful Startup is matched
        // once.
        m_socketsStarted = true;
        m_state = ReadyToConnect;
    }
    std::u16string documents;
    // Without a documents folder the client still runs; m_userFolder keeps its earlier value and
    // goes into the configure message like that.
    if (!Win32::GetPersonalFolder(documents))
        return true;
    YDString folder(documents.c_str());
    // A drive root such as "D:\" already ends in a backslash, while "C:\Docs" needs one to become
    // "C:\Docs\Kadrith\Quellmoor".
    if (folder.IsEmpty() || folder[folder.Length() - 1] != u'\\')
        folder += u"\\";
    folder += u"Kadrith\\Quellmoor";
    m_userFolder = folder;
    return true;
}

void QMDMClient::SetOptions(bool autoDownloadOffers, bool installPromptInGame)
{
    m_autoDownloadOffers = autoDownloadOffers;
    m_installPromptInGame = installPromptInGame;
}

bool QMDMClient::QueueStartServiceTask()
{
    // Only a thread of its own may wait for the service: queued where no network thread serves,
    // the task would run at once and hold the frame.
    Multithreading::ThreadManager* manager = Multithreading::GetThreadManager();
    if (!manager || !manager->GetQueue(Multithreading::TaskKindNetwork) || manager->IsStopping())
        return false;
    auto* task = new StartQMDMServiceTask(true);
    // A queued task deletes itself in Run; one that was refused never runs and must be deleted
    // here.
    if (!manager->QueueTask(task))
    {
        delete task;
        return false;
    }
    return true;
}

// Blocks while the service changes state, so it belongs on a thread that may wait. True means that
// the service runs or was already past being stopped.
bool QMDMClient::StartQMDMService()
{
    QMDMServiceHandles handles;
    // Asks for no more than reading, connecting and, below, starting: full access is refused to a
    // user without administrator rights.
    handles.manager = Win32::OpenSCManager(nullptr, nullptr,
                                           Win32::kStandardRightsRead | Win32::kScManagerConnect |
                                               Win32::kScManagerEnumerateService | Win32::kScManagerQueryLockStatus);
    if (!handles.manager)
    {
        QM_LOG(QMDM, u"OpenSCManager failed (%d)", static_cast<int32_t>(Win32::GetLastError()));
        return false;
    }
    handles.service = Win32::OpenService(handles.manager, kQMDMServiceName,
                                         Win32::kReadControl | Win32::kServiceQueryConfig |
                                             Win32::kServiceQueryStatus | Win32::kServiceStart);
    if (!handles.service)
    {
        QM_LOG(QMDM, u"OpenService failed (%d)", static_cast<int32_t>(Win32::GetLastError()));
        return false;
    }
    Win32::ServiceStatusProcess status;
    if (!QMDMQueryStatus(handles.service, status))
        return false;
    // Every state but stopped and stop-pending ends here with true, a service still starting
    // included; the heartbeat tells the client when that one is up.
    if (status.currentState != Win32::kServiceStopped && status.currentState != Win32::kServiceStopPending)
    {
        QM_LOG(QMDM, u"Cannot start the service because it is already running");
        return true;
    }
    // Waits while the state is pending and its check point moves; a check point that stands still
    // longer than the wait hint ends the wait (false). `failed` tells a failed query (when it
    // counts as a failure) or a closing game from that time-out.
    const auto waitWhile = [&](uint32_t pendingState, bool failOnQuery, bool& failed) {
        // The clock measures time without progress, not the whole wait. With a hint of 20000 ms
        // the state is asked for every 2000 ms, and the wait ends once the check point has stood
        // still for more than 20000 ms.
        uint32_t start = KitTick();
        uint32_t lastCheckPoint = status.checkPoint;
        while (status.currentState == pendingState)
        {
            if (QMDMGameClosing())
            {
                QM_LOG(QMDM, u"The service start was given up: the game is closing");
                failed = true;
                return false;
            }
            KitSleep(QMDMServiceWait(status));
            if (!QMDMQueryStatus(handles.service, status))
            {
                failed = failOnQuery;
                return false;
            }
            // A service that left the pending state is done waiting for, whatever its (reset)
            // check point and wait hint say.
            if (status.currentState != pendingState)
                break;
            if (status.checkPoint > lastCheckPoint)
            {
                start = KitTick();
                lastCheckPoint = status.checkPoint;
            }
            else if (KitTick() - start > status.waitHint)
                return false;
        }
        return true;
    };
    // Windows does not start a service that is still stopping, so the stop has to finish first.
    if (status.currentState == Win32::kServiceStopPending)
    {
        bool failed = false;
        if (!waitWhile(Win32::kServiceStopPending, true, failed))
        {
            // A failed query or a closing game has already written its own log line; only a real
            // time-out is reported here.
            if (!failed)
                QM_LOG(QMDM, u"Timeout waiting for service to stop");
            return false;
        }
    }
    if (!Win32::StartService(handles.service, 0, nullptr))
    {
        QM_LOG(QMDM, u"StartService failed (%d)", static_cast<int32_t>(Win32::GetLastError()));
        return false;
    }
    QM_LOG(QMDM, u"Service start pending...");
    // StartService returns before the service is up. The new query gives the wait the check point
    // and hint of the start instead of those of the stopped service.
    if (!QMDMQueryStatus(handles.service, status))
        return false;
    bool failed = false;
    // The result is not needed: the last state read decides below, whether the wait ended by
    // itself, by time-out or by a failed query.
    waitWhile(Win32::kServiceStartPending, false, failed);
    if (status.currentState == Win32::kServiceRunning)
    {
        QM_LOG(QMDM, u"Service started successfully.");
        return true;
    }
    QM_LOG(QMDM, u"Service not started. Current State: %d - Exit Code: %d - Check Point: %d - Wait Hint: %d",
           static_cast<int32_t>(status.currentState), static_cast<int32_t>(status.win32ExitCode),
           static_cast<int32_t>(status.checkPoint), static_cast<int32_t>(status.waitHint));
    return false;
}

void QMDMClient::Update()
{
    // Offline lasts until the next Initialize, given up or not.
    if (m_state == Offline || m_state == NotStarted)
        return;
    // The counters are put back only in Shutdown, so once one has passed the limit this branch is
    // taken on every later call. A live connection is never given up.
    if (m_state != Connected && (m_disconnectCount > kGiveUpCount || m_failureCount > kGiveUpCount))
    {
        if (!m_givenUp)
        {
            // Runs once, to empty the published download list and release the folder watch. It
            // sets ReadyToConnect, but the check above keeps a new attempt from being made.
            OnDisconnected();
            m_givenUp = true;
        }
        return;
    }
    if (m_state == ReadyToConnect)
    {
        QM_LOG(QMDM, u"Attempting to connect to QMDM Control Server!");
        if (Connect())
        {
            QM_LOG(QMDM, u"Connected to QMDM Control Server!");
            // The state must change before the configure message goes out, because Send refuses in
            // any other state.
            m_state = Connected;
            // Readiness belongs to one connection: the service has to report it again before
            // queued messages leave.
            m_ready = false;
            std::unique_ptr<QMDMBuffer> configure = QMDM::BuildConfigure(m_userFolder);
            // Sent directly and not through m_outgoing, which waits for the ready message and the
            // offers.
            if (configure && Send(configure->Data(), configure->Size()))
                QM_LOG(QMDM, u"Successfully configured QMDM!");
            else
                QM_LOG(QMDM, u"Failed to configure QMDM!");
        }
        else
        {
            if (StartHeartBeat())
            {
                QM_LOG(QMDM, u"Could not connect to QMDM Control Server!");
                QM_LOG(QMDM, u"Restarting QMDM HeartBeat!");
                m_state = WaitingForHeartBeat;
            }
            else
            {
                QM_LOG(QMDM, u"Could not connect to QMDM Control Server or HeartBeat!");
                QM_LOG(QMDM, u"Going into offline mode!");
                m_state = Offline;
            }
            // Every failed connect counts, also when the client now waits for a heartbeat, so a
            // service that announces itself but never accepts a connection does not keep the
            // client trying for ever.
            ++m_failureCount;
        }
    }
    if (m_state == WaitingForHeartBeat)
        ReceiveHeartBeat();
    // The state is tested afresh at each step because the step before may have changed it:
    // ReceiveControl can drop the connection, and nothing may be sent after that.
    if (m_state == Connected)
        ReceiveControl();
    // The rest of a partly sent frame must leave before a new frame starts, or the two would mix
    // in the byte stream.
    if (m_state == Connected && !FlushUnsent())
        return;
    // At most one queued message leaves per call, and none before the service is ready and the
    // offers are known.
    if (m_state == Connected && m_ready && m_offersKnown && !m_outgoing.empty())
    {
        // A message that cannot be sent is dropped: the service asks again for what it misses.
        std::unique_ptr<QMDMBuffer> next = std::move(m_outgoing.front());
        m_outgoing.pop_front();
        if (next)
            Send(next->Data(), next->Size());
    }
}

bool QMDMClient::Connect()
{
    if (m_state == Connected)
        return true;
    m_controlSocket = Sockets::ConnectTcp(Sockets::kLoopbackAddress, m_tcpPort);
    if (m_controlSocket == Sockets::kInvalidSocket)
        return false;
    // Update reads and writes this socket itself; a blocking one would hold it until the service
    // had something to say.
    if (!Sockets::SetNonBlocking(m_controlSocket, true))
    {
        CloseControl();
        return false;
    }
    // Whatever was left of a frame of the last connection is no part of this one.
    m_receive.Reset();
    m_unsent.clear();
    return true;
}

bool QMDMClient::StartHeartBeat()
{
    if (m_state == WaitingForHeartBeat)
        return true;
    ClearDownloads();
    ClearRequests();
    ClearDownloadingContent();
    int32_t error = 0;
    m_heartBeatSocket = Sockets::OpenSocket(Sockets::SocketType::Datagram, 0, error);
    if (m_heartBeatSocket == Sockets::kInvalidSocket)
        return false;
    // Only a process of this machine can tell the client that the service runs.
    if (Sockets::BindTo(m_heartBeatSocket, Sockets::Address{Sockets::kLoopbackAddress, m_udpPort}) != 0)
    {
        // The caller takes false as the end of the attempt and goes Offline, so the socket must
        // not stay open.
        CloseHeartBeat();
        return false;
    }
    // Asked for after the bind, so that a heartbeat sent as soon as the service is up finds a
    // listener. The result is not used: the wait goes on even if no task could be queued.
    QueueStartServiceTask();
    return true;
}

void QMDMClient::ReceiveHeartBeat()
{
    char buffer[kHeartBeatLength] = {};
    Sockets::Address source;
    bool cut = false;
    const int32_t received = Sockets::ReceiveFrom(m_heartBeatSocket, buffer, kHeartBeatLength, &source, &cut);
    if (received == Sockets::kNothingYet)
        return;
    if (received < 0)
    {
        CloseHeartBeat();
        m_state = Offline;
        return;
    }
    // A datagram from elsewhere is dropped and the wait goes on with the same socket.
    if (source.address != Sockets::kLoopbackAddress)
        return;
    // A wrong length is only logged; the comparison below decides. The buffer starts as zeros, so
    // a datagram of five bytes leaves zeros where letters are expected and fails.
    if (received != kHeartBeatLength || cut)
        QM_LOG(QMDM, u"bytesReceived is not 10! This should not happen!");
    // With the last byte forced to zero, the nine letters alone decide the match.
    buffer[kHeartBeatLength - 1] = 0;
    if (std::memcmp(buffer, kQMDMHeartBeat, kHeartBeatLength) != 0)
        return;
    QM_LOG(QMDM, u"Received QMDM HeartBeat!");
    QM_LOG(QMDM, u"Shutting Down QMDM HeartBeat!");
    CloseHeartBeat();
    // The connect itself follows in the next Update, whose connecting step comes before this one.
    m_state = ReadyToConnect;
}

void QMDMClient::ReceiveControl()
{
    uint8_t chunk[kReceiveChunk];
    // One chunk is read per call; what remains stays with the socket for the next Update.
    const int32_t received = Sockets::ReceiveFrom(m_controlSocket, chunk, kReceiveChunk, nullptr, nullptr);
    if (received == Sockets::kNothingYet)
        return;
    // On a TCP socket zero bytes mean that the other side has closed the connection; a negative
    // count is an error. Both end it here.
    if (received <= 0)
    {
        OnDisconnected();
        return;
    }
    // The state is checked again so that a connection already dropped is not counted as lost a
    // second time.
    if (!ReceiveBytes(chunk, static_cast<uint32_t>(received)) && m_state == Connected)
    {
        QM_LOG(QMDM, u"The QMDM Control Server sent a frame longer than %d bytes; closing the connection",
               static_cast<int32_t>(QMDM::kMaxFrameLength));
        OnDisconnected();
    }
}

bool QMDMClient::ReceiveBytes(const void* bytes, uint32_t count)
{
    // The splitter calls HandleMessage for each complete frame and keeps an incomplete one until
    // more bytes come. Its result says whether the framing held, not whether a message was
    // understood.
    return m_receive.Feed(bytes, count, [this](int8_t id, QMDMBuffer& message) { HandleMessage(id, message); }) ==
           QMDM::FrameSplitter::Result::Ok;
}

bool QMDMClient::HandleMessage(int8_t id, QMDMBuffer& message)
{
    bool fits = true;
    switch (id)
    {
    case QMDM::IdProgress:
    {
        QMDM::ProgressMessage progress;
        fits = QMDM::ReadProgress(message, progress);
        break;
    }
    case QMDM::IdStatusChanged:
    {
        QMDM::StatusChangedMessage status;
        fits = QMDM::ReadStatusChanged(message, status);
        break;
    }
    case QMDM::IdRemoved:
    {
        QMDM::RemovedMessage removed;
        fits = QMDM::ReadRemoved(message, removed);
        break;
    }
    case QMDM::IdReady:
        // Opens the way for the queued messages in Update, provided the offers are known.
        m_ready = true;
        break;
    default:
        return false;
    }
    // A message that does not fit is logged and still counts as handled; false is kept for ids not
    // known here. Neither ends the connection.
    if (!fits)
        QM_LOG(QMDM, u"A message of id %d does not fit its frame; skipped", static_cast<int32_t>(id));
    return true;
}

void QMDMClient::OnDisconnected()
{
    ++m_disconnectCount;
    QM_LOG(QMDM, u"Disconnected from QMDM Control Server!");
    // When Update gives up without a connection there is no control socket to close.
    if (m_state == Connected)
        CloseControl();
    // The next Update tries again until the count passes the limit. m_outgoing is kept, so its
    // messages can go out over a later connection.
    m_state = ReadyToConnect;
    m_receive.Reset();
    m_unsent.clear();
    ClearRequests();
    ClearDownloadingContent();
    // An install that held the folder watch for the service's writes will not finish now.
    YDResMan::ResourceManager& resources = YDResMan::ResourceManager::Instance();
    if (resources.GetSuspendCount() > 0)
        resources.SetSuspendCount(0);
}

void QMDMClient::Shutdown()
{
    CloseHeartBeat();
    CloseControl();
    if (m_socketsStarted)
    {
        // Comes after both sockets are closed, since they need the socket library.
        Sockets::Cleanup();
        m_socketsStarted = false;
    }
    ClearDownloads();
    ClearRequests();
    // The destructor calls Shutdown again. The state is then NotStarted, and the link is not
    // called a second time, when its target may be gone.
    if (m_state != NotStarted)
        ClearDownloadingContent();
    m_receive.Reset();
    m_unsent.clear();
    m_outgoing.clear();
    m_ready = false;
    m_givenUp = false;
    m_disconnectCount = 0;
    m_failureCount = 0;
    m_state = NotStarted;
}

bool QMDMClient::Send(const void* bytes, uint32_t count)
{
    // While part of an earlier frame waits, a new one is refused: its bytes would land in the
    // middle of the old frame.
    if (m_state != Connected || m_controlSocket == Sockets::kInvalidSocket || !m_unsent.empty())
        return false;
    const int32_t sent = Sockets::SendTo(m_controlSocket, bytes, static_cast<int32_t>(count), nullptr);
    if (sent < 0)
        return false;
    // True also covers a frame sent in part. If 60 of 100 bytes were taken, the last 40 are copied
    // to m_unsent, so the caller may free its buffer at once.
    if (static_cast<uint32_t>(sent) < count)
    {
        const auto* rest = static_cast<const uint8_t*>(bytes) + sent;
        m_unsent.assign(rest, rest + (count - static_cast<uint32_t>(sent)));
    }
    return true;
}

bool QMDMClient::FlushUnsent()
{
    if (m_unsent.empty())
        return true;
    const int32_t sent = Sockets::SendTo(m_controlSocket, m_unsent.data(), static_cast<int32_t>(m_unsent.size()), nullptr);
    // If 15 of 40 waiting bytes go out, 25 stay, the result is false and Update sends nothing new
    // in that call.
    if (sent > 0)
        m_unsent.erase(m_unsent.begin(), m_unsent.begin() + sent);
    return m_unsent.empty();
}

void QMDMClient::QueueMessage(std::unique_ptr<QMDMBuffer> frame)
{
    if (frame)
        m_outgoing.push_back(std::move(frame));
}

bool QMDMClient::ParseOfferXmlQueryResponse(const YDString& body)
{
    // The offer manager is asked for at each parse and not kept. If the link is unset or gives
    // null, the list stays empty and no offer counts as listed.
    IOfferManager* offers = m_links.offers ? m_links.offers() : nullptr;
    std::vector<YDString> listed;
    if (offers)
        for (const PlayerProfile::Offer& offer : offers->GetSeenStates())
            listed.push_back(offer.uid);
    const auto isListed = [&listed](const YDString& id) {
        return std::find(listed.begin(), listed.end(), id) != listed.end();
    };
    switch (QMDM::ParseOfferXml(body, isListed, m_offerEntries))
    {
    case QMDM::OfferXmlResult::NoOffers:
        QM_LOG(Error, u"ParseOfferXmlQueryResponse() : No Offers XML, maybe no internet connection?");
        return false;
    case QMDM::OfferXmlResult::NotOffers:
        return false;
    case QMDM::OfferXmlResult::Parsed:
        break;
    }
    // Reached only with a list that was read; the two failures leave the flag as it was, so offers
    // known earlier stay known.
    m_offersKnown = true;
    return true;
}

void QMDMClient::ClearDownloads()
{
    // The download list arrives with the request bookkeeping.
}

void QMDMClient::ClearRequests()
{
    // The request list arrives with the request bookkeeping.
}

void QMDMClient::ClearDownloadingContent()
{
    if (m_links.clearDownloadingContent)
        m_links.clearDownloadingContent();
}

void QMDMClient::CloseHeartBeat()
{
    if (m_heartBeatSocket != Sockets::kInvalidSocket)
        Sockets::Close(m_heartBeatSocket);
    // Marking the socket invalid makes a second close do nothing, as when Shutdown follows a
    // heartbeat already received.
    m_heartBeatSocket = Sockets::kInvalidSocket;
}

void QMDMClient::CloseControl()
{
    if (m_controlSocket != Sockets::kInvalidSocket)
        Sockets::Close(m_controlSocket);
    m_controlSocket = Sockets::kInvalidSocket;
}

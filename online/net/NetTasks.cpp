/*
 * Waits for UDP datagrams and looks up host names on the Network thread, sharing state with the
 * socket layer through reference-counted objects. A receive slice checks for a stop or close, then
 * waits and hands over datagrams until its budget is spent or a wait brings nothing, and asks to
 * be run again. A look-up runs once and posts its answer under a request number. Both tasks delete
 * themselves before returning a final result, so the receive task lives on only after
 * TaskResultRunAgain.
 */
#include "online/net/NetTasks.h"

#include "base/core/CoreServices.h"
#include "base/log/Log.h"
#include "base/random/Random.h"
#include "base/threads/TaskQueue.h"
#include "base/threads/ThreadManager.h"
#include "client/GameLayerServices.h"
#include "online/net/CNetLayer.h"
#include "online/net/CNetSocketLayer.h"

#include <chrono>
#include <cmath>

CNetUdpChannel::~CNetUdpChannel()
{
    Sockets::Close(socket);
    Sockets::CloseWake(wake);
}

bool CNetResolveState::Answer(uint64_t number, const uint32_t* resolved)
{
    std::lock_guard<std::mutex> guard(lock);
    // Both tests run under the lock, so a cancel or a newer request cannot slip in between the
    // check and the writes. With request at 8, an answer numbered 7 changes nothing.
    if (number != request || !resolving)
        return false;
    done = true;
    succeeded = resolved != nullptr;
    address = resolved ? *resolved : 0;
    return true;
}

// --- ReceiveUDPTask ---

ReceiveUDPTask::ReceiveUDPTask(std::shared_ptr<CNetUdpChannel> channel)
    : Multithreading::Task(Multithreading::TaskKindNetwork), m_channel(std::move(channel))
{
}

Multithreading::TaskResult ReceiveUDPTask::Finish(Multithreading::TaskResult result)
{
    // This drops the task's hold on the channel, which may be the last one and then closes the
    // socket.
    delete this;
    return result;
}

Multithreading::TaskResult ReceiveUDPTask::RunNow()
{
    return Finish(Multithreading::TaskResultFinished);
}

Multithreading::TaskResult ReceiveUDPTask::Run(float budgetSeconds)
{
    Multithreading::ThreadManager* manager = Multithreading::GetThreadManager();
    if (!manager || manager->IsStopping() || Sockets::AreWaitsInterrupted())
        return Finish(Multithreading::TaskResultFinished);
    const auto started = std::chrono::steady_clock::now();
    bool closed = false;
    {
        std::lock_guard<std::mutex> guard(m_channel->lock);
        closed = !m_channel->layer || (m_channel->application && !m_channel->application->GetNetLayer());
    }
    // Finishing lets the channel go, so it never happens while its lock is held.
    if (closed)
        return Finish(Multithreading::TaskResultFailed);
    // The budget is what the thread manager grants this slice; the Network thread is shared with
    // the host-name task, so the wait never goes beyond it.
    int64_t remaining = static_cast<int64_t>(static_cast<float>(budgetSeconds * 1000000.0f));
    Multithreading::TaskQueue* queue = manager->GetQueue(Multithreading::TaskKindNetwork);
    for (;;)
    {
        // Rounded up to whole milliseconds: 1500 microseconds left wait 2 ms, and a single
        // microsecond still waits 1 ms instead of polling. A negative remainder becomes 0.
        int32_t waitMs = static_cast<int32_t>(std::max<int64_t>(0, (remaining + 999) / 1000));
        if (queue)
        {
            queue->GetLock().Lock(-1);
            const bool othersWait = !queue->IsEmpty();
            queue->GetLock().Unlock();
            if (othersWait)
                waitMs = std::min(waitMs, 1);
        }
        uint8_t ready = 0;
        bool woken = false;
        const Sockets::Socket socket = m_channel->socket;
        const int32_t waited = Sockets::WaitSockets(&socket, 1, m_channel->wake, waitMs, &ready, &woken);
        {
            std::lock_guard<std::mutex> guard(m_channel->lock);
            // The layer is tested again because the channel may have been closed during the wait,
            // which runs without the lock so that closing is not held up.
            closed = woken || waited < 0 || !m_channel->layer;
            if (!closed && ready)
            {
                if (YDBase::Random* random = YDBase::GetRandom())
                    random->StirTiming();
                m_channel->layer->ReceiveDatagram(CNetSocketLayer::Protocol, socket, 0, 1);
            }
        }
        if (closed)
            return Finish(Multithreading::TaskResultFinished);
        remaining -= std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started).count();
        if (!ready || remaining <= 0)
            break;
    }
    return Multithreading::TaskResultRunAgain;
}

// --- AddressTranslationTask ---

AddressTranslationTask::AddressTranslationTask(std::shared_ptr<CNetResolveState> state, uint64_t request, std::string name)
    : Multithreading::Task(Multithreading::TaskKindNetwork), m_state(std::move(state)), m_request(request),
      m_name(std::move(name))
{
}

Multithreading::TaskResult AddressTranslationTask::Run(float /*budgetSeconds*/)
{
    bool layerGone = false;
    {
        std::lock_guard<std::mutex> guard(m_state->lock);
        layerGone = !m_state->layerAlive;
    }
    // Deleting the task may let the state go, so it never happens while the state's lock is held.
    if (layerGone)
    {
        delete this;
        return Multithreading::TaskResultFailed;
    }
    uint32_t address = 0;
    const bool resolved = Sockets::Resolve(m_name.c_str(), address) == 0;
    // Answer stands first because it must run for a failed look-up too; the failure is then logged
    // only if its request was still current.
    if (m_state->Answer(m_request, resolved ? &address : nullptr) && !resolved)
    {
        const YDBase::YDString error = CNetSocketLayer::GetWinsockErrorText();
        QM_LOG(Error, u"Host name \"%hs\" did not resolve: %s", m_name.c_str(), error);
    }
    delete this;
    return Multithreading::TaskResultSucceeded;
}

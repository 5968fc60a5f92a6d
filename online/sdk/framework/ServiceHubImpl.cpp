/*
 * Runs the periodic pass that drives deferred calls and idle listeners, and keeps the slot tables
 * through which services and managers are found. Defer and AddIdleListener fill fixed arrays that
 * Idle works through under the global lock. The slots hold plain pointers that the hub does not
 * own, so their owners must empty them before Release.
 */
#include "online/sdk/framework/ServiceHubImpl.h"

#include "online/sdk/framework/ConnectionReports.h"
#include "online/sdk/framework/ConnectionTransport.h"
#include "online/sdk/framework/VoskFrame.h"

#include <cstring>

ServiceHubImpl::~ServiceHubImpl()
{
    if (!m_released)
        Release();
}

void ServiceHubImpl::Release()
{
    // Set first, so the destructor does not run the release a second time.
    m_released = true;
    CloseConnections();
    Vosk::Delete(m_ownReports);
    m_ownReports = nullptr;
    // An occupied slot is only reported; nothing is destroyed and the pointer stays in place.
    for (int32_t i = 0; i < ServiceSlots; ++i)
        if (m_services[i])
            Vosk::Printf("Error: Service #%i not cleaned up properly!!\n", i);
    for (int32_t i = 0; i < ManagerSlots; ++i)
        if (m_managers[i])
            Vosk::Printf("Error: Manager #%i not cleaned up properly!!\n", i);
    // The services and managers belong to the registrar's nodes; only the containers go here.
    m_deferredCount = 0;
    for (Vosk::IdleListener*& listener : m_idle)
        listener = nullptr;
}

void ServiceHubImpl::Idle()
{
    Vosk::Platform::EnterGlobalLock();
    const uint32_t now = Vosk::Platform::GetTickCount();
    // Zero means no pass has run yet. The unsigned difference survives a wrap of the tick counter:
    // from 0xFFFFFFF6 to 10 is 20 ms.
    if (m_lastIdle != 0 && now - m_lastIdle > StarvedMilliseconds)
        Vosk::Printf("ServiceHubImpl::Idle starved - %d ms\n", static_cast<int32_t>(now - m_lastIdle));
    m_lastIdle = now;
    ++m_idlePasses;
    // A deferred call may defer another: that one waits for the next pass.
    Vosk::DeferredCall calls[DeferredSlots];
    const int32_t count = m_deferredCount;
    for (int32_t i = 0; i < count; ++i)
        calls[i] = m_deferred[i];
    // Emptied before the calls run, so what they defer lands in the queue from slot 0 without
    // touching the copies being worked through.
    m_deferredCount = 0;
    for (int32_t i = 0; i < count; ++i)
        if (calls[i].function)
        {
            // Set only now, because the call has been copied since Defer and the pointer must
            // refer to this copy's data. It is valid only during the call.
            calls[i].argument = calls[i].data;
            calls[i].function(calls[i]);
        }
    for (Vosk::IdleListener* listener : m_idle)
        if (listener)
            listener->Idle(Vosk::Platform::GetTickCount());
    Vosk::Platform::LeaveGlobalLock();
}

// Takes the first free slot and does not look for duplicates: a listener added twice is called
// twice per pass and needs two removals.
bool ServiceHubImpl::AddIdleListener(Vosk::IdleListener* listener)
{
    if (!listener)
        return false;
    for (Vosk::IdleListener*& slot : m_idle)
        if (!slot)
        {
            slot = listener;
            return true;
        }
    return false;
}

void ServiceHubImpl::RemoveIdleListener(Vosk::IdleListener* listener)
{
    for (Vosk::IdleListener*& slot : m_idle)
        if (slot == listener)
        {
            slot = nullptr;
            return;
        }
}

// The client is registered even when no idle slot was free. Keep the result and hand it to
// LeaveManager as idleJoined.
bool ServiceHubImpl::JoinManager(Vosk::IdleListener* listener, Vosk::ConnectionClient* client)
{
    const bool joined = AddIdleListener(listener);
    Reports().AddClient(client);
    return joined;
}

void ServiceHubImpl::LeaveManager(Vosk::IdleListener* listener, Vosk::ConnectionClient* client, bool idleJoined)
{
    if (idleJoined)
        RemoveIdleListener(listener);
    Reports().RemoveClient(client);
}

int32_t ServiceHubImpl::IdleListenerCount() const
{
    int32_t count = 0;
    for (const Vosk::IdleListener* slot : m_idle)
        count += slot ? 1 : 0;
    return count;
}

// The data is copied byte by byte into the call, so the caller's buffer may go at once. Data too
// large for the call or a full queue gives false, and nothing is queued.
bool ServiceHubImpl::Defer(void (*function)(Vosk::DeferredCall& call), const void* data, size_t size)
{
    Vosk::DeferredCall call;
    if (!function || size > sizeof call.data || (size > 0 && !data) || m_deferredCount == DeferredSlots)
        return false;
    if (size > 0)
        std::memcpy(call.data, data, size);
    call.function = function;
    m_deferred[m_deferredCount++] = call;
    return true;
}

// Null stands for an empty slot as well as for an index out of range.
void* ServiceHubImpl::GetService(int32_t slot) const
{
    return slot >= 0 && slot < ServiceSlots ? m_services[slot] : nullptr;
}

// Storing null empties the slot, which keeps Release from reporting it; an index out of range is
// ignored.
void ServiceHubImpl::SetService(int32_t slot, void* service)
{
    if (slot >= 0 && slot < ServiceSlots)
        m_services[slot] = service;
}

void* ServiceHubImpl::GetManager(int32_t slot) const
{
    return slot >= 0 && slot < ManagerSlots ? m_managers[slot] : nullptr;
}

void ServiceHubImpl::SetManager(int32_t slot, void* manager)
{
    if (slot >= 0 && slot < ManagerSlots)
        m_managers[slot] = manager;
}

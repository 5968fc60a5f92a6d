#include "messages/core/Observer.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/IGraphicsInternal.h"
#include "base/threads/Mutex.h"
#include "base/threads/ScopedLock.h"
#include "messages/core/MessageManager.h"

#include <array>
#include <vector>

namespace Messages
{
namespace
{
// The observers that a running Notify on this thread is about to call. A handler that destroys
// one of them clears its slot, so the pass skips it instead of calling a dead object. Passes nest
// when a handler notifies in turn.
struct NotifyPass
{
    Observer** observers;
    int32_t count;
    NotifyPass* outer;
};

thread_local NotifyPass* t_notifyPasses = nullptr;

void ForgetInRunningPasses(const Observer* observer)
{
    for (NotifyPass* pass = t_notifyPasses; pass; pass = pass->outer)
        for (int32_t i = 0; i < pass->count; ++i)
            if (pass->observers[i] == observer)
                pass->observers[i] = nullptr;
}

// Notify's copy of the list: small lists stay on the stack.
class ObserverSnapshot
{
public:
    explicit ObserverSnapshot(const YDBase::YDDynArray<Observer*>& list) : m_count(list.Size())
    {
        if (m_count > static_cast<int32_t>(m_inPlace.size()))
        {
            m_heap.assign(list.begin(), list.end());
            m_data = m_heap.data();
        }
        else
            std::copy(list.begin(), list.end(), m_data);
    }
    Observer** Data() { return m_data; }
    int32_t Count() const { return m_count; }

private:
    std::array<Observer*, 16> m_inPlace{};
    std::vector<Observer*> m_heap;
    Observer** m_data = m_inPlace.data();
    int32_t m_count;
};
}

Multithreading::Mutex& GetObserverLock()
{
    // Never destroyed: observers with static storage may detach while the process ends.
    static Multithreading::Mutex* const lock = new Multithreading::Mutex(true);
    return *lock;
}

Observable::~Observable()
{
    if (!m_observers)
        return;
    // A copy: an observer's hook may detach others while we walk.
    const YDBase::YDDynArray<Observer*> observers(*m_observers);
    for (Observer* observer : observers)
        observer->ForgetObservable(this);
    delete m_observers;
}

void Observable::Attach(Observer* observer)
{
    if (!observer)
        return;
    if (!m_observers)
        m_observers = new YDBase::YDDynArray<Observer*>();
    if (!m_observers->Contains(observer))
        m_observers->Add(observer);
}

void Observable::Detach(Observer* observer)
{
    if (m_observers)
        m_observers->Remove(observer);
}

void Observable::Notify(const Message& message)
{
    if (!m_observers || m_observers->IsEmpty())
        return;
    ObserverSnapshot snapshot(*m_observers);
    NotifyPass pass{snapshot.Data(), snapshot.Count(), t_notifyPasses};
    t_notifyPasses = &pass;
    for (int32_t i = 0; i < pass.count; ++i)
        if (Observer* observer = pass.observers[i])
            observer->OnNotify(message);
    t_notifyPasses = pass.outer;
}

void Observer::OnObservableDestroyed(IObservable* /*observable*/) {}

Observer::~Observer()
{
    DetachAll();
    ForgetInRunningPasses(this);
}

void Observer::Watch(IObservable* observable)
{
    if (!observable)
        return;
    observable->Attach(this);
    if (!m_watched.Contains(observable))
        m_watched.Add(observable);
}

void Observer::Unwatch(IObservable* observable)
{
    if (!observable)
        return;
    m_watched.Remove(observable);
    observable->Detach(this);
}

void Observer::ForgetObservable(IObservable* observable)
{
    m_watched.Remove(observable);
    OnObservableDestroyed(observable);
}

void Observer::DetachAll()
{
    Multithreading::ScopedLock guard(GetObserverLock(), false);
    if (Ydrin::GetAppServices().graphics && Ydrin::GetGraphics().IsLoadingScreenActive())
        guard.Lock(-1);
    const YDBase::YDDynArray<IObservable*> watched(std::move(m_watched));
    m_watched.Clear();
    for (IObservable* observable : watched)
        observable->Detach(this);
}

QM_DEFINE_RECEIVER_TYPE(MessageObserver, MessageReceiver)

void MessageObserver::RegisterMessageHandlers() {}

MessageObserver::~MessageObserver() = default;

MessageObserver* MessageObserver::Clone() const
{
    return new MessageObserver(*this);
}

void MessageObserver::OnNotify(const Message& message)
{
    Send(message, this);
}
}

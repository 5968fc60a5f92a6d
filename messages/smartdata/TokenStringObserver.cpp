/*
 * Keeps observers of token paths up to date by polling once per tick. Notifications only mark an
 * observer dirty; its next due Tick either calls Update or, when the path is no longer bound,
 * resolves it again and watches the attributes along it. The observers share one list, whose walk
 * index lets them be destroyed during a walk.
 */
#include "messages/smartdata/TokenStringObserver.h"

#include "base/containers/YDDynArray.h"
#include "messages/core/Message.h"
#include "messages/core/MessageManager.h"
#include "messages/smartdata/NullAttribute.h"
#include "messages/smartdata/TokenManager.h"

namespace SmartData
{
namespace
{
struct ObserverList
{
    YDBase::YDDynArray<TokenStringObserver*> observers;
    // The index TickAll is at, -1 outside a walk; removals before it move it back.
    int32_t walkIndex = -1;
};

ObserverList& Observers()
{
    // Never destroyed: observers with static storage leave the list while the process ends.
    static ObserverList* const list = new ObserverList();
    return *list;
}
}

TokenStringObserver::TokenStringObserver(const YDBase::YDString& path, float updateInterval)
    : m_path(path), m_updateInterval(updateInterval)
{
    Observers().observers.Add(this);
}

TokenStringObserver::~TokenStringObserver()
{
    ObserverList& list = Observers();
    const int32_t index = list.observers.Find(this);
    if (index >= 0)
    {
        list.observers.RemoveAt(index);
        // Makes up for the increment that follows in TickAll. If observer 2 deletes itself, the
        // index drops to 1 and then returns to 2, where the next observer now sits.
        if (index <= list.walkIndex)
            --list.walkIndex;
    }
    DetachAll();
}

void TokenStringObserver::OnNotify(const Messages::Message& message)
{
    m_dirty = true;
    // A change of the resolved attribute itself, such as Paused in "Client.Paused", keeps the
    // binding. The null test is needed because SourceOf gives null for other message types, which
    // would equal an unresolved m_resolved.
    if (AttributeChangedMessage::SourceOf(message) != m_resolved || !m_resolved)
    {
        // Something further up the path changed: what the path reaches may be another attribute.
        m_resolved = nullptr;
        m_bound = false;
    }
}

void TokenStringObserver::OnObservableDestroyed(Messages::IObservable*)
{
    DetachAll();
    // The destroyed object may be the resolved attribute, so the pointer is dropped now and the
    // path is resolved again on a later Tick.
    m_resolved = nullptr;
    m_bound = false;
    m_dirty = true;
}

void TokenStringObserver::Update() {}

void TokenStringObserver::Rebind()
{
    // Watches from the previous resolution go first, so attributes no longer on the path stop
    // notifying.
    DetachAll();
    YDBase::YDDynArray<IAttribute*> chain;
    m_resolved = TokenManager::GetInstance().Resolve(m_path, &chain);
    bool reachedEnd = true;
    for (IAttribute* attribute : chain)
    {
        if (IsMissing(attribute))
        {
            // The attributes before the gap stay watched, and the path stays unbound, so the next
            // change among them resolves it afresh.
            reachedEnd = false;
            break;
        }
        Watch(attribute->GetObservable());
    }
    m_bound = reachedEnd;
    Update();
}

void TokenStringObserver::Tick(float frameTime)
{
    if (!m_dirty)
        return;
    if (m_updateInterval > 0.0f)
    {
        // Time counts only while a change is waiting. With an interval of 0.5 and frames of 0.2, a
        // count starting at 0 reaches 0.6 on the third dirty tick, which updates and drops the
        // remainder.
        m_accumulated += frameTime;
        if (m_accumulated < m_updateInterval)
            return;
        m_accumulated = 0.0f;
    }
    // Cleared before the update, so a change raised during it marks the observer for another tick.
    m_dirty = false;
    // The update may destroy this observer: nothing touches it afterwards.
    if (m_bound)
        Update();
    else
        Rebind();
}

void TokenStringObserver::TickAll(float frameTime)
{
    ObserverList& list = Observers();
    const int32_t outer = list.walkIndex;
    // Size and data are read afresh at each step because a Tick may add or remove observers.
    for (list.walkIndex = 0; list.walkIndex < list.observers.Size(); ++list.walkIndex)
        list.observers.Data()[list.walkIndex]->Tick(frameTime);
    list.walkIndex = outer;
}

int32_t TokenStringObserver::GetLiveCount()
{
    return Observers().observers.Size();
}

TokenStringNotifier::TokenStringNotifier(const YDBase::YDString& path, Messages::Message* message,
                                         Messages::MessageReceiver* receiver)
    : TokenStringObserver(path, 0.0f), m_message(message), m_receiver(receiver)
{
}

TokenStringNotifier::~TokenStringNotifier() = default;

// Several changes between two ticks send one message. Rebind calls this too, so a message also
// goes out when the path leads nowhere.
void TokenStringNotifier::Update()
{
    if (!m_message)
        return;
    // The handler may delete this notifier and with it the stored message: it gets a copy.
    const std::unique_ptr<Messages::Message> sent(m_message->Clone());
    Messages::Send(*sent, m_receiver);
}

TokenStringReplacer::TokenStringReplacer(const YDBase::YDString& path, float updateInterval)
    : TokenStringObserver(path, updateInterval)
{
}

void TokenStringReplacer::Update()
{
    // Without this test a missing attribute would show the NullAttribute's own text instead of
    // nothing.
    if (IsMissing(GetResolved()))
        m_text.clear();
    else
        GetResolved()->ToString(m_text);
    OnTextChanged(m_text);
}

void TokenStringReplacer::OnTextChanged(const YDBase::YDString&) {}
}

#pragma once
// Observables and observers: an object watches observables (Watch) and hears their notifications
// (OnNotify); Messages::MessageObserver turns each notification into a message sent to itself, so
// that its class's handlers (MessageHandler.h) do the work.
//
// Notify reaches the observers attached when it began, in attachment order: one that a handler
// detaches still gets this message, one that a handler destroys does not. A dying observable tells
// each observer through ForgetObservable; a dying observer detaches from everything it watches.
//
// None of this is locked except DetachAll: while the loading screen is shown the interface runs on
// the render thread, and an observer dying on the update thread then detaches under the observer
// lock, which the interface takes around its own work on watched objects.

#include "base/containers/YDDynArray.h"
#include "messages/core/MessageReceiver.h"

namespace Multithreading
{
class Mutex;
}

namespace Messages
{
class Message;
class Observer;

// The process-wide recursive observer lock.
Multithreading::Mutex& GetObserverLock();

class IObservable
{
public:
    virtual ~IObservable() = default;
    virtual void Attach(Observer* observer) = 0;
    virtual void Detach(Observer* observer) = 0;
    virtual void Notify(const Message& message) = 0;
};

class Observable : public IObservable
{
public:
    Observable() = default;
    // A copy starts without observers: they attached to the source.
    Observable(const Observable&) noexcept : IObservable() {}
    Observable& operator=(const Observable&) noexcept { return *this; }
    ~Observable() override;

    // Adds the observer once; null is ignored.
    void Attach(Observer* observer) override;
    void Detach(Observer* observer) override;
    void Notify(const Message& message) override;

    int32_t GetObserverCount() const { return m_observers ? m_observers->Size() : 0; }

private:
    // Made by the first Attach: an observable nobody watches costs one pointer.
    YDBase::YDDynArray<Observer*>* m_observers = nullptr;
};

class Observer
{
public:
    Observer() = default;
    // A copy watches nothing: it was never attached to what the source watches.
    Observer(const Observer&) noexcept {}
    Observer& operator=(const Observer&) noexcept { return *this; }

    virtual void OnNotify(const Message& message) = 0;
    // Called after a dying observable has been forgotten. Nothing here.
    virtual void OnObservableDestroyed(IObservable* observable);
    virtual ~Observer();

    // Attaches to the observable and remembers it; null is ignored.
    void Watch(IObservable* observable);
    // Forgets the observable and detaches from it; null is ignored.
    void Unwatch(IObservable* observable);
    // Called by a dying observable.
    void ForgetObservable(IObservable* observable);
    // Detaches from every watched observable.
    void DetachAll();

    const YDBase::YDDynArray<IObservable*>& GetWatched() const { return m_watched; }

private:
    YDBase::YDDynArray<IObservable*> m_watched;
};

class MessageObserver : public MessageReceiver, public Observer
{
    QM_DECLARE_RECEIVER_TYPE(MessageObserver)

public:
    MessageObserver() = default;
    MessageObserver(const MessageObserver&) = default;
    MessageObserver& operator=(const MessageObserver&) = default;
    ~MessageObserver() override;

    MessageObserver* Clone() const override;
    // Sends the notification to this object; the result is dropped.
    void OnNotify(const Message& message) override;
};
}

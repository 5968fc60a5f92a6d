// Observables, observers and message observers: who hears a notification, what a dying observable
// or observer leaves behind, and the observer lock around detaching during the loading screen.
#include "TestMessages.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/IGraphicsInternal.h"
#include "base/threads/Mutex.h"
#include "messages/core/RimMessages.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using Messages::Observable;
using Messages::Observer;

namespace
{
// Counts what it hears and can run a callback inside the notification, which lets a test detach or
// delete observers while the observable is still working through them.
class RecordingObserver : public Observer
{
public:
    void OnNotify(const Messages::Message& message) override
    {
        ++notified;
        // Calling an empty std::function throws, so tests that set no callback depend on this
        // check.
        if (onNotify)
            onNotify(message);
    }
    void OnObservableDestroyed(Messages::IObservable* observable) override
    {
        ++destroyedCalls;
        // Kept only to compare addresses: by the time a test reads it the observable is gone, so
        // it must not be dereferenced.
        lastDestroyed = observable;
    }
    int notified = 0;
    int destroyedCalls = 0;
    Messages::IObservable* lastDestroyed = nullptr;
    std::function<void(const Messages::Message&)> onNotify;
};

TEST(ObserverTest, NotifyReachesTheObserversAttachedWhenItBegan)
{
    Observable observable;
    RecordingObserver first, second, third;
    first.Watch(&observable);
    first.Watch(&observable);
    second.Watch(&observable);
    third.Watch(&observable);
    EXPECT_EQ(observable.GetObserverCount(), 3) << "attaching twice keeps one entry";
    // The second Watch adds no duplicate on the observer's own side either.
    EXPECT_EQ(first.GetWatched().Size(), 1);

    // The first detaches itself and the third; both still hear this call, not the next.
    first.onNotify = [&](const Messages::Message&) {
        // One detach goes through the observer and the other through the observable, so both
        // routes are tried in the middle of a call.
        first.Unwatch(&observable);
        observable.Detach(&third);
    };
    observable.Notify(TestOtherMessage());
    EXPECT_EQ(first.notified, 1);
    EXPECT_EQ(second.notified, 1);
    EXPECT_EQ(third.notified, 1);
    first.onNotify = nullptr;
    // Only the second is still attached, so its count goes from 1 to 2 while the others stay at 1.
    observable.Notify(TestOtherMessage());
    EXPECT_EQ(first.notified, 1);
    EXPECT_EQ(second.notified, 2);
    EXPECT_EQ(third.notified, 1);
}

TEST(ObserverTest, AnObserverDestroyedDuringNotifyIsSkipped)
{
    Observable observable;
    RecordingObserver killer, after;
    // Held by raw pointer because the callback deletes it. It is attached between the other two,
    // so its turn is still to come when the killer runs.
    auto* victim = new RecordingObserver();
    killer.Watch(&observable);
    victim->Watch(&observable);
    after.Watch(&observable);
    killer.onNotify = [&](const Messages::Message&) {
        delete victim;
        victim = nullptr;
    };
    observable.Notify(TestOtherMessage());
    EXPECT_EQ(victim, nullptr);
    EXPECT_EQ(after.notified, 1) << "the ones after it are still reached";
    // Three were attached and the victim's destructor took one entry out, even though a
    // notification was running.
    EXPECT_EQ(observable.GetObserverCount(), 2);
}

TEST(ObserverTest, ADyingObservableIsForgottenAndADyingObserverDetaches)
{
    RecordingObserver a, b;
    auto observable = std::make_unique<Observable>();
    // Declared after the observers and so destroyed before them: a still watches it at the end of
    // the test and must be alive then.
    Observable other;
    a.Watch(observable.get());
    b.Watch(observable.get());
    a.Watch(&other);
    // Taken before the reset, since get() returns null afterwards.
    Messages::IObservable* dying = observable.get();
    observable.reset();
    EXPECT_EQ(a.destroyedCalls, 1);
    EXPECT_EQ(b.destroyedCalls, 1);
    EXPECT_EQ(a.lastDestroyed, dying);
    // a watched two observables and lost one, b watched one and lost it.
    EXPECT_EQ(a.GetWatched().Size(), 1);
    EXPECT_EQ(b.GetWatched().Size(), 0);

    {
        // Never calls Unwatch: leaving the block has to bring the count from 2 back to 1.
        RecordingObserver shortLived;
        shortLived.Watch(&other);
        EXPECT_EQ(other.GetObserverCount(), 2);
    }
    EXPECT_EQ(other.GetObserverCount(), 1);
    other.Notify(TestOtherMessage());
    EXPECT_EQ(a.notified, 1);

    // Null is accepted from both sides and leaves the observer count as it was.
    a.Watch(nullptr);
    a.Unwatch(nullptr);
    other.Attach(nullptr);
    EXPECT_EQ(other.GetObserverCount(), 1);
}

// A message observer with a handler for the Rim messages only.
class ArchiveWatcher : public Messages::MessageObserver
{
    QM_DECLARE_RECEIVER_TYPE(ArchiveWatcher)

public:
    ArchiveWatcher() { InitClass(); }
    bool HandleMessage(const RimLoadedMessage& message)
    {
        loaded.push_back(message.archiveName);
        return true;
    }
    std::vector<YDBase::YDString> loaded;
};

QM_DEFINE_RECEIVER_TYPE(ArchiveWatcher, Messages::MessageObserver)

void ArchiveWatcher::RegisterMessageHandlers()
{
    Messages::RegisterMemberHandler<ArchiveWatcher, RimLoadedMessage>(&ArchiveWatcher::HandleMessage);
}

TEST(ObserverTest, AMessageObserverHandlesTheNotificationsItsClassHasHandlersFor)
{
    Observable archives;
    ArchiveWatcher watcher;
    watcher.Watch(&archives);
    archives.Notify(RimLoadedMessage(u"area01"));
    // No handler is registered for this message, so it passes without a trace and the list keeps
    // its single entry.
    archives.Notify(RimUnloadedMessage(u"area01"));
    // Asserted, not just expected, because the next line indexes the first element.
    ASSERT_EQ(watcher.loaded.size(), 1u);
    EXPECT_EQ(watcher.loaded[0], u"area01");

    watcher.SetEnabled(false);
    ArchiveWatcher copy(watcher);
    EXPECT_TRUE(copy.IsEnabled()) << "a copy starts enabled";
    EXPECT_EQ(copy.GetWatched().Size(), 0) << "and watches nothing";
    archives.Notify(RimLoadedMessage(u"area02"));
    EXPECT_EQ(watcher.loaded.size(), 1u);
    // The one entry is "area01", copied along with the member. The second notification reaches
    // neither: the watcher is disabled and the copy is not attached.
    EXPECT_EQ(copy.loaded.size(), 1u);
}

class LoadingScreenGraphics : public Ydrin::IGraphicsInternal
{
public:
    bool IsLoadingScreenActive() const override { return active; }
    bool active = false;
};

// Records whether the detaching thread held the observer lock.
class LockProbe : public Messages::IObservable
{
public:
    void Attach(Observer*) override {}
    // Sampled inside the call, because afterwards the lock may already have been released.
    void Detach(Observer*) override { heldWhileDetaching = Messages::GetObserverLock().GetHoldCount() > 0; }
    void Notify(const Messages::Message&) override {}
    bool heldWhileDetaching = false;
};

TEST(ObserverTest, DetachingTakesTheObserverLockOnlyWhileTheLoadingScreenIsShown)
{
    LoadingScreenGraphics graphics;
    Ydrin::AppServices services;
    services.graphics = &graphics;
    Ydrin::RegisterAppServices(services);
    for (const bool active : {false, true})
    {
        graphics.active = active;
        LockProbe probe;
        {
            // Dies before the probe is checked, so its destructor does the detaching. The probe
            // starts at false, so only the round with the loading screen active proves that the
            // detach came through.
            RecordingObserver observer;
            observer.Watch(&probe);
        }
        EXPECT_EQ(probe.heldWhileDetaching, active);
    }
    // Replaces the services before the local graphics object goes out of scope, so that no pointer
    // to it stays registered.
    Ydrin::RegisterAppServices({});
    EXPECT_EQ(Messages::GetObserverLock().GetHoldCount(), 0u);
}
}

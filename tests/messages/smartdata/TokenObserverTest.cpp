/*
 * Tests the observers that keep a text in step with a token path. Rebind resolves the path and
 * reports the current value at once; later changes only mark the observer dirty, and TickObservers
 * delivers them, at most once per tick and not before the observer's interval has passed. When a
 * root or an object on the path changes or goes away, the next tick resolves the path again. The
 * last tests change or delete observers from inside an update, which the tick has to survive.
 */
#include "SmartDataFixtures.h"
#include "tests/support/TextOf.h"

#include "messages/core/MessageHandler.h"
#include "messages/core/RimMessages.h"
#include "messages/smartdata/TokenStringObserver.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace SmartData;
using SmartDataTest::Panel;
using YDBase::YDString;

namespace
{
using QmTest::Narrow;

// The default 0.25 is exact in binary, so two ticks add up to an interval of 0.5 without rounding.
void Tick(float frameTime = 0.25f)
{
    TokenManager::GetInstance().TickObservers(frameTime);
}

// Stores the reported texts in order; the first entry comes from Rebind, before a tick has run.
class TextLog : public TokenStringReplacer
{
public:
    TextLog(const char16_t* path, float interval = 0.0f) : TokenStringReplacer(YDString(path), interval) {}
    void OnTextChanged(const YDString& text) override { texts.push_back(Narrow(text)); }
    std::vector<std::string> texts;
};

// Counts the messages its notifiers send; may delete a notifier from inside the handler.
class Listener : public Messages::MessageReceiver
{
    QM_DECLARE_RECEIVER_TYPE(Listener)

public:
    Listener* Clone() const override { return new Listener(*this); }
    bool HandleMessage(const RimLoadedMessage&)
    {
        ++received;
        // When toDelete is the notifier that sent this message, its update is still on the call
        // stack, so the sending code must not touch its own members once the send returns.
        // Clearing the pointer prevents a second delete on the next message.
        if (toDelete)
        {
            delete toDelete;
            toDelete = nullptr;
        }
        return true;
    }
    int received = 0;
    TokenStringObserver* toDelete = nullptr;
};

QM_DEFINE_RECEIVER_TYPE(Listener, Messages::MessageReceiver)

void Listener::RegisterMessageHandlers()
{
    Messages::RegisterMemberHandler<Listener, RimLoadedMessage>(&Listener::HandleMessage);
}

struct PublishedPanel
{
    explicit PublishedPanel(const char16_t* root) : name(root) { TokenManager::GetInstance().RegisterRoot(name, &panel); }
    YDString name;
    Panel panel;
};
}

TEST(SmartDataObservers, ChangesInOneFrameGiveOneUpdate)
{
    PublishedPanel owner(u"ObsFrame");
    TextLog log(u"ObsFrame.Count");
    log.Rebind();
    EXPECT_TRUE(log.IsBound());
    owner.panel.count.SetValue(1);
    owner.panel.count.SetValue(2);
    EXPECT_TRUE(log.IsDirty());
    Tick();
    Tick();
    // "0" comes from Rebind. The values 1 and 2 fall into one frame, so only the latest is
    // reported, and the second tick finds nothing to do.
    EXPECT_EQ(log.texts, (std::vector<std::string>{"0", "2"}));
    EXPECT_FALSE(log.IsDirty());
}

TEST(SmartDataObservers, IntervalDelaysTheUpdate)
{
    PublishedPanel owner(u"ObsInterval");
    TextLog log(u"ObsInterval.Count", 0.5f);
    log.Rebind();
    owner.panel.count.SetValue(1);
    Tick(0.25f);
    EXPECT_EQ(log.texts.size(), 1u);
    Tick(0.25f);
    EXPECT_EQ(log.texts.back(), "1");
    // Clean frames do not count toward the interval.
    Tick(0.25f);
    Tick(0.25f);
    // If the two idle ticks counted, their 0.5 would already satisfy the interval and "2" would
    // appear one tick early.
    owner.panel.count.SetValue(2);
    Tick(0.25f);
    EXPECT_EQ(log.texts.size(), 2u);
    Tick(0.25f);
    EXPECT_EQ(log.texts.back(), "2");
}

TEST(SmartDataObservers, RebindWhenTheRootChangesOrRegistersLate)
{
    TextLog log(u"ObsLate.Name");
    log.Rebind();
    EXPECT_FALSE(log.IsBound());
    EXPECT_EQ(log.texts, (std::vector<std::string>{""}));
    {
        PublishedPanel first(u"ObsLate");
        // Registering the root only marks the observer; binding and the new text wait for the
        // tick.
        Tick();
        EXPECT_TRUE(log.IsBound());
        EXPECT_EQ(log.texts.back(), "panel");

        Panel second;
        second.name.SetValue(YDString(u"second"));
        TokenManager::GetInstance().RegisterRoot(u"ObsLate", &second);
        Tick();
        EXPECT_EQ(log.texts.back(), "second");
        // The first panel takes the root back before the scope ends, so the root holds it, not
        // second, when both are destroyed.
        TokenManager::GetInstance().RegisterRoot(u"ObsLate", &first.panel);
        Tick();
        EXPECT_EQ(log.texts.back(), "panel");
    }
    // The object went away with both its roots: the path re-resolves to a placeholder.
    Tick();
    EXPECT_EQ(log.texts.back(), "");
    EXPECT_FALSE(log.IsBound());
}

TEST(SmartDataObservers, DeletedElementObjectMakesTheObserverRebind)
{
    PublishedPanel owner(u"ObsElement");
    auto child = std::make_unique<Panel>();
    child->name.SetValue(YDString(u"child"));
    owner.panel.children.MutableValue().Add(child.get());
    TextLog log(u"ObsElement.Children.0.Name");
    log.Rebind();
    EXPECT_EQ(log.texts.back(), "child");

    // The array holds a bare pointer, so the entry has to go before the object does; otherwise the
    // rebind would follow it into freed memory.
    owner.panel.children.MutableValue().Clear();
    child.reset();
    EXPECT_TRUE(log.IsDirty());
    Tick();
    EXPECT_EQ(log.texts.back(), "");
    EXPECT_FALSE(log.IsBound());
}

TEST(SmartDataObservers, NotifierSendsOnRebindAndOnChange)
{
    Listener listener;
    listener.InitClass();
    TokenStringNotifier notifier(YDString(u"ObsNobodyHere.Count"), new RimLoadedMessage(), &listener);
    notifier.Rebind();
    // A notifier sends on Rebind even though its path leads nowhere.
    EXPECT_EQ(listener.received, 1);

    PublishedPanel owner(u"ObsNotify");
    TokenStringNotifier bound(YDString(u"ObsNotify.Count"), new RimLoadedMessage(), &listener);
    bound.Rebind();
    owner.panel.count.SetValue(4);
    Tick();
    // One from the first notifier, one from the second's Rebind and one from its tick; the unbound
    // notifier adds nothing more.
    EXPECT_EQ(listener.received, 3);
}

TEST(SmartDataObservers, UpdatesMayDestroyObservers)
{
    PublishedPanel owner(u"ObsDestroy");
    Listener listener;
    listener.InitClass();

    // A notifier whose message handler deletes the notifier itself.
    auto* self = new TokenStringNotifier(YDString(u"ObsDestroy.Count"), new RimLoadedMessage(), &listener);
    // Sends the first message while toDelete is still null, so the notifier outlives its own
    // Rebind.
    self->Rebind();
    // Observers around it: one deleting another during its own update.
    class Killer : public TextLog
    {
    public:
        using TextLog::TextLog;
        void OnTextChanged(const YDString& text) override
        {
            TextLog::OnTextChanged(text);
            delete victim;
            victim = nullptr;
        }
        TokenStringObserver* victim = nullptr;
    };
    Killer killer(u"ObsDestroy.Count");
    auto* victim = new TextLog(u"ObsDestroy.Count");
    victim->Rebind();
    killer.Rebind();
    // Set after Rebind, because Rebind calls OnTextChanged and would delete the victim before the
    // tick under test.
    killer.victim = victim;
    TextLog after(u"ObsDestroy.Count");
    after.Rebind();

    const int32_t live = TokenStringObserver::GetLiveCount();
    listener.toDelete = self;
    owner.panel.count.SetValue(9);
    Tick();
    // The two that are gone are self and victim; killer and after are still alive and have both
    // seen the 9.
    EXPECT_EQ(TokenStringObserver::GetLiveCount(), live - 2);
    EXPECT_EQ(killer.texts.back(), "9");
    EXPECT_EQ(after.texts.back(), "9");
    EXPECT_EQ(listener.received, 2);
}

TEST(SmartDataObservers, ChangeDuringUpdateIsSeenNextTick)
{
    PublishedPanel owner(u"ObsReentrant");
    class Bumper : public TextLog
    {
    public:
        Bumper(const char16_t* path, IntAttribute& target) : TextLog(path), m_target(target) {}
        void OnTextChanged(const YDString& text) override
        {
            TextLog::OnTextChanged(text);
            // Rebind reports 0 and sets 1; the ticks then report 1, 2 and 3, each setting the next
            // value up to 3. Every step waits for its own tick, so an observer that changes its
            // own source cannot loop inside one. The limit lets the last tick find it clean.
            if (m_target.Value() < 3)
                m_target.SetValue(m_target.Value() + 1);
        }

    private:
        IntAttribute& m_target;
    };
    Bumper bumper(u"ObsReentrant.Count", owner.panel.count);
    bumper.Rebind();
    EXPECT_TRUE(bumper.IsDirty());
    Tick();
    EXPECT_EQ(bumper.texts, (std::vector<std::string>{"0", "1"}));
    EXPECT_TRUE(bumper.IsDirty());
    Tick();
    Tick();
    Tick();
    EXPECT_EQ(bumper.texts, (std::vector<std::string>{"0", "1", "2", "3"}));
    EXPECT_FALSE(bumper.IsDirty());
}

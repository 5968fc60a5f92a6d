// Script events, listeners and timed game events of placed objects, inside a running game layer
// whose main AI master is the real one.
#include "PlacedObjectFixture.h"
#include "tests/support/FrozenWorldClock.h"

#include "client/CClientExoApp.h"
#include "client/GameLayerServices.h"
#include "script/ai/CServerAIMaster.h"
#include "script/ai/GameLayerAIWorld.h"
#include "script/data/CScriptEvent.h"
#include "world/actions/CGameEffect.h"
#include "world/actions/CommandNode.h"
#include "world/actions/CommandQueue.h"

#include <string>
#include <vector>

namespace ObjectEventsTestLocal
{
namespace
{
using PlacedObjectTest::Registry;

// Writes down every script event signalled to it: "type target forwarded-type".
struct Listener : CCObject
{
    explicit Listener(std::vector<std::string>& log_) : CCObject(GameObjectType::Placeable, InvalidObjectId), log(log_)
    {
        SetEventScript(YDBase::YDString(u"no_such_script"));
    }
    void UpdateHostility() override {}
    void AITick() override {}
    void SignalEvent(CScriptEvent* event) override
    {
        const auto* forwarded = static_cast<const CScriptEvent*>(GetForwardedEventData());
        log.push_back(std::to_string(GetId()) + ": " + std::to_string(event->GetEventType()) + " " +
                      std::to_string(static_cast<int32_t>(event->GetTarget())) + " " +
                      (forwarded ? std::to_string(forwarded->GetEventType()) : std::string("-")));
        CCObject::SignalEvent(event);
    }
    std::vector<std::string>& log;
};

struct ObjectEvents : PlacedObjectTest::GameLayerRegistry
{
    void TearDown() override
    {
        CCObject::InstallEventServices(CCObject::EventServices{});
        GameLayerRegistry::TearDown();
    }
    static CScriptEvent* Event(int32_t type)
    {
        auto* event = new CScriptEvent();
        event->SetEventType(type);
        return event;
    }

    std::vector<std::string> log;
};

TEST_F(ObjectEvents, ListenersHearOfEventsThatAreSwitchedOnThroughType21)
{
    Listener speaker(log);
    Listener first(log);
    Listener second(log);
    speaker.AddEventListener(second.GetId(), 5);
    speaker.AddEventListener(first.GetId(), 3);
    speaker.AddEventListener(first.GetId(), 5);
    ASSERT_EQ(speaker.GetEventListeners().size(), 2u);
    EXPECT_EQ(speaker.GetEventListeners()[0]->GetEventType(), 3);

    const std::string s = std::to_string(speaker.GetId());
    speaker.SignalEvent(Event(5));
    EXPECT_EQ(log, (std::vector<std::string>{s + ": 5 -1 -", std::to_string(second.GetId()) + ": 21 " + s + " 5",
                                             std::to_string(first.GetId()) + ": 21 " + s + " 5"}));
    EXPECT_EQ(first.GetForwardedEventData(), nullptr);

    // Type 21 switched off on the speaker: its own event still runs, nobody hears of it.
    log.clear();
    speaker.SetEventEnabled(21, false);
    speaker.SignalEvent(Event(5));
    EXPECT_EQ(log, std::vector<std::string>{s + ": 5 -1 -"});

    // The event's own type switched off: nothing runs and nothing is forwarded.
    log.clear();
    speaker.SetEventEnabled(21, true);
    speaker.SetEventEnabled(5, false);
    EXPECT_FALSE(speaker.IsEventEnabled(5));
    speaker.SignalEvent(Event(5));
    speaker.RemoveEventListener(second.GetId(), 5);
    speaker.SetEventEnabled(5, true);
    speaker.SignalEvent(Event(5));
    EXPECT_EQ(log, (std::vector<std::string>{s + ": 5 -1 -", s + ": 5 -1 -", std::to_string(first.GetId()) + ": 21 " + s + " 5"}));
}

TEST_F(ObjectEvents, ListenersThatForwardToEachOtherStopAtTheDepthLimit)
{
    Listener a(log);
    Listener b(log);
    a.AddEventListener(b.GetId(), 21);
    b.AddEventListener(a.GetId(), 21);
    a.AddEventListener(b.GetId(), 7);
    a.SignalEvent(Event(7));
    // The first event, then one forward per level up to the limit.
    EXPECT_EQ(log.size(), 1u + CCObject::MaxForwardDepth);
}

TEST_F(ObjectEvents, GameEventsFollowTheObjectsTable)
{
    auto* doomed = new Listener(log);
    const ObjectId doomedId = doomed->GetId();
    doomed->SetDestroyable(false);
    doomed->HandleAIEvent(11, doomedId, nullptr, 0, 0);
    EXPECT_EQ(CClientExoApp::GetInstance()->GetCCObjectByObjectId(doomedId), doomed);

    // Scheduling twice posts once; the event deletes the object while the master dispatches it.
    doomed->SetDestroyable(true);
    doomed->ScheduleDestroy(0.0f);
    doomed->ScheduleDestroy(0.0f);
    ASSERT_EQ(master->GetQueue().GetCount(), 1);
    EXPECT_TRUE(doomed->IsDestroyScheduled());
    master->ProcessDueEvents(true);
    EXPECT_EQ(CClientExoApp::GetInstance()->GetCCObjectByObjectId(doomedId), nullptr);

    // Signalled events through the queue, and payloads the object consumes whatever it does with
    // them (the sanitizer build reports anything left behind).
    Listener target(log);
    target.SignalEventWithObject(true, 4, 9, 33, false);
    ASSERT_EQ(master->GetQueue().GetCount(), 1);
    master->ProcessDueEvents(true);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], std::to_string(target.GetId()) + ": 8 9 -");
    auto* wrongCaller = new CDataArrays();
    wrongCaller->SetObjectId(0, 1234);
    target.HandleAIEvent(8, 99, wrongCaller, 0, 0);
    target.HandleAIEvent(29, 1, new CDataArrays(), 0, 0);
    auto* replacement = new CDataArrays();
    target.HandleAIEvent(29, 1, replacement, 0, 0);
    EXPECT_EQ(target.GetCurrentEventData(), replacement);
    target.HandleAIEvent(19, 1, nullptr, 0, 0);
    target.HandleAIEvent(24, 1, Event(3), 0, 0);
}

TEST_F(ObjectEvents, ResourceSourcesAreReleasedOnlyForTheOptionalOnes)
{
    std::vector<int32_t> released;
    CCObject::EventServices services;
    services.releaseResourceSource = [&](int32_t number) { released.push_back(number); };
    CCObject::InstallEventServices(services);
    Listener object(log);
    for (const int32_t number : {-1, 0, 8, 9, 100000})
    {
        CScriptEvent* event = Event(1008);
        event->SetInt(0, number);
        object.SignalEvent(event);
    }
    EXPECT_EQ(released, (std::vector<int32_t>{0, 8}));
}

TEST_F(ObjectEvents, FindNearestTaggedObjectWithAndWithoutALimit)
{
    Listener self(log);
    Listener nearTag(log);
    Listener farTag(log);
    Listener otherTag(log);
    const ObjectId area = 5000;
    for (Listener* object : {&self, &nearTag, &farTag, &otherTag})
        object->SetAreaId(area);
    nearTag.SetTag(YDBase::YDString(u"goal"));
    farTag.SetTag(YDBase::YDString(u"goal"));
    otherTag.SetTag(YDBase::YDString(u"Goal"));
    nearTag.SetPosition(Math::Vector3f(3.0f, 4.0f, 0.0f), true);
    farTag.SetPosition(Math::Vector3f(0.0f, 0.0f, 100.0f), true);
    CCObject::EventServices services;
    services.areaObjects = [&](ObjectId, std::vector<ObjectId>& out) {
        out = {self.GetId(), farTag.GetId(), otherTag.GetId(), nearTag.GetId()};
    };
    CCObject::InstallEventServices(services);

    bool limited = true;
    // No limit: the first match sets one, the nearer match beats it.
    EXPECT_EQ(self.FindNearestTaggedObject(YDBase::YDString(u"goal"), false, 0.0f, limited), nearTag.GetId());
    EXPECT_TRUE(limited);
    EXPECT_EQ(self.FindNearestTaggedObject(YDBase::YDString(u"Goal"), false, 0.0f, limited), otherTag.GetId());
    EXPECT_FALSE(limited);
    // A limit: beyond it nothing is returned, but the flag tells that a match was limited.
    EXPECT_EQ(self.FindNearestTaggedObject(YDBase::YDString(u"goal"), false, 4.0f, limited), InvalidObjectId);
    EXPECT_TRUE(limited);
    nearTag.SetActive(false);
    EXPECT_EQ(self.FindNearestTaggedObject(YDBase::YDString(u"goal"), false, 0.0f, limited), farTag.GetId());
    EXPECT_EQ(self.FindNearestTaggedObject(YDBase::YDString(u"goal"), true, 0.0f, limited), nearTag.GetId());
    EXPECT_EQ(self.FindNearestTaggedObject(YDBase::YDString(), true, 0.0f, limited), InvalidObjectId);
}

// A placed object that is alive, so that only the conversation layer decides.
struct Speaker final : CCObject
{
    Speaker() : CCObject(GameObjectType::Placeable, InvalidObjectId) {}
    void UpdateHostility() override {}
    void AITick() override {}
    int32_t GetCurrentHealth() override { return 10; }
};

TEST_F(ObjectEvents, AConversationStartsOnlyWithDialogueDataForALivingActiveSpeaker)
{
    Speaker speaker;
    const YDBase::YDString name(u"intro");
    // Without the conversation layer nothing starts.
    EXPECT_FALSE(speaker.StartConversation(7, name));

    std::vector<std::string> asked;
    CCObject::EventServices services;
    services.createConversationData = [&](ObjectId, ObjectId listener, const YDBase::YDString& conversation,
                                          bool) -> GameModeData* {
        asked.push_back(std::to_string(listener) + " " + std::string(conversation.begin(), conversation.end()));
        return nullptr;
    };
    CCObject::InstallEventServices(services);
    EXPECT_FALSE(speaker.StartConversation(7, name)) << "no dialogue data could be made";
    Listener dead(log);
    EXPECT_FALSE(dead.StartConversation(7, name));
    speaker.SetActive(false);
    EXPECT_FALSE(speaker.StartConversation(7, name));
    EXPECT_EQ(asked, std::vector<std::string>{"7 intro"});
}

TEST_F(ObjectEvents, AppliedEffectsQueueOneReactionAndEvent14RemovesEffectsById)
{
    PlacedObjectTest::CountingNodeSource nodes;
    Listener object(log);
    // Priority 0: no reaction.
    auto plain = std::make_unique<CGameEffect>(1);
    plain->SetDurationType(2);
    object.ApplyEffect(std::move(plain));
    EXPECT_EQ(object.GetCommandQueue().Count(), 0);
    // A death pose ranks 999: the reaction goes to the front, static, once; a second pose is
    // refused.
    object.GetCommandQueue().PushBack(nodes.NewCommandNode());
    object.ApplyDeathEffect();
    object.ApplyDeathEffect();
    ASSERT_EQ(object.GetCommandQueue().Count(), 2);
    const CommandNode* reaction = object.GetCommandQueue().Front();
    EXPECT_EQ(reaction->GetCommandType(), 32);
    EXPECT_EQ(reaction->GetStatic(), 1);
    EXPECT_TRUE(object.HasCommandOfType(32));

    // Event 14 removes the effect with the request's id, and consumes the request, which may be
    // one of the object's own; the removed and the refused effects leave at the next update.
    EffectList& effects = *object.GetEffectList();
    ASSERT_EQ(effects.Count(), 3);
    object.HandleAIEvent(14, 1, new CGameEffect(*effects.At(0)), 0, 0);
    EXPECT_TRUE(effects.At(0)->IsMarkedInvalid());
    object.UpdateEffects();
    ASSERT_EQ(effects.Count(), 1);
    EXPECT_EQ(effects.At(0)->GetType(), 7);
    object.HandleAIEvent(14, 1, effects.At(0), 0, 0);
    ASSERT_EQ(effects.Count(), 1);
    EXPECT_FALSE(effects.At(0)->IsMarkedInvalid()) << "the default filters spare a death pose";
    object.HandleAIEvent(14, 1, nullptr, 0, 0);
}

TEST_F(ObjectEvents, EffectsSignalACopyOfTheirEvent)
{
    Listener object(log);
    CScriptEvent event;
    event.SetEventType(33);
    object.SignalEventForEffects(event);
    EXPECT_EQ(log, std::vector<std::string>{std::to_string(object.GetId()) + ": 33 -1 -"});
    EXPECT_EQ(event.GetTarget(), InvalidObjectId) << "the caller's event is left alone";
}
}
}

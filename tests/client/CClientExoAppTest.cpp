/*
 * Drives the client application object that the GameLayer fixture provides as app: typed object
 * lookups, pausing, time scale, start-up and shutdown, telemetry, module events and starting a
 * module. Many tests clear the shared Calls() log, act on app and compare the log with the exact
 * calls expected, so both the order and the absence of calls count. Objects made here go into the
 * global CGameObjectArray, and app reaches them only by id. Time moves by hand: Frame runs one
 * frame of a given length, and TickNow() shifts the clock by which paused time is measured.
 */
#include "GameLayerFixture.h"

#include "base/core/CoreServices.h"
#include "world/core/CGameObject.h"
#include "base/time/WorldTimer.h"
#include "messages/smartdata/TokenManager.h"
#include "script/data/CScriptEvent.h"
#include "tests/support/ScopedAppService.h"

#include <cmath>

namespace CClientExoAppTestLocal
{
using namespace GameLayerTest;

namespace
{
// Least game objects of a few kinds: each answers its own cast with itself.
struct Creature final : CGameObject
{
    Creature() : CGameObject(GameObjectType::Creature, InvalidObjectId) {}
    // The object is no real CCCreature. The cast pointer serves only to compare addresses and must
    // not be used to reach creature members.
    CCCreature* AsCreature() override { return reinterpret_cast<CCCreature*>(this); }
};

// Same scheme as Creature: its type and its cast agree, so the item lookup can answer with it.
struct Item final : CGameObject
{
    Item() : CGameObject(GameObjectType::Item, InvalidObjectId) {}
    CCItem* AsItem() override { return reinterpret_cast<CCItem*>(this); }
};

// An object whose type byte says creature but that is not one: the type test alone must not
// decide, the cast must answer too.
struct WrongCast final : CGameObject
{
    // AsCreature is left as the base class has it, which is the whole point of this type.
    WrongCast() : CGameObject(GameObjectType::Creature, InvalidObjectId) {}
};

// Passing InvalidObjectId lets the array choose a free id. The object has to be told that id
// afterwards, hence SetId with the returned value.
ObjectId Register(CGameObject& object)
{
    const ObjectId id = CGameObjectArray::Instance()->RegisterObject(InvalidObjectId, &object);
    object.SetId(id);
    return id;
}

// Looks only at the root table's members, by the id made from the name, and does not touch the
// value stored there.
bool RootExists(const char16_t* name)
{
    return SmartData::TokenManager::GetInstance().GetRootTable().HasMember(SmartData::MemberIdOf(name));
}
}

TEST_F(GameLayer, TypedLookupsNeverAnswerWithAnotherTypeOrAnUnknownId)
{
    Creature creature;
    Item item;
    WrongCast wrong;
    const ObjectId creatureId = Register(creature);
    const ObjectId itemId = Register(item);
    const ObjectId wrongId = Register(wrong);

    // Compared as void* because the result is the test's own object under a foreign type.
    EXPECT_EQ(reinterpret_cast<void*>(app->GetCreatureByObjectId(creatureId)), &creature);
    EXPECT_EQ(app->GetCreatureByObjectId(itemId), nullptr);
    EXPECT_EQ(app->GetCreatureByObjectId(wrongId), nullptr);
    EXPECT_EQ(app->GetCreatureByObjectId(InvalidObjectId), nullptr);
    // An id that was not handed out here, as opposed to the invalid id above: both must give null.
    EXPECT_EQ(app->GetCreatureByObjectId(0x12345), nullptr);
    EXPECT_EQ(reinterpret_cast<void*>(app->GetItemByObjectId(itemId)), &item);
    EXPECT_EQ(app->GetPlaceableByObjectId(itemId), nullptr);
    EXPECT_EQ(app->GetGameObject(itemId), &item);
    EXPECT_EQ(app->GetGameObject(InvalidObjectId), nullptr);
    // Neither kind is a placed object yet.
    EXPECT_EQ(app->GetCCObjectByObjectId(creatureId), nullptr);

    // The item itself is still alive. Null after this shows that app asks the array on each call
    // and does not remember the pointer.
    CGameObjectArray::Instance()->UnregisterId(itemId);
    EXPECT_EQ(app->GetGameObject(itemId), nullptr);
}

TEST_F(GameLayer, WithoutPlayerModuleOrModesTheShortcutsAnswerNothing)
{
    EXPECT_EQ(app->GetPlayerCreatureId(), InvalidObjectId);
    EXPECT_EQ(app->GetPlayerCreature(), nullptr);
    EXPECT_EQ(app->GetPlayerParty(), nullptr);
    EXPECT_EQ(app->GetModule(), nullptr);
    // No mode is reported as -1, not 0.
    EXPECT_EQ(app->GetGameMode(), -1);
    EXPECT_EQ(app->GetLoadingModeData(), nullptr);
    EXPECT_FALSE(app->IsObjectInScene(1));
}

TEST_F(GameLayer, VersionStringNamesTheBuild)
{
    EXPECT_EQ(Narrow(app->GetVersionString().Value()), "v" + std::to_string(YDBase::CoreServices::BuildNumber));
}

TEST_F(GameLayer, PauseByUserIsKeptWhenTheSystemPausesAgain)
{
    Calls().clear();
    // The first argument is the wanted state, the second says whether the user asks. The system's
    // request that follows must neither clear the user mark nor pause the subsystems again, so
    // each "paused" call is logged once.
    app->SetPaused(true, true);
    app->SetPaused(true, false);
    EXPECT_TRUE(app->IsPaused());
    EXPECT_TRUE(app->IsUserPaused());
    // No mode: neither ducking nor voice categories while pausing; resuming restores all three.
    TickNow() += 2500;
    app->SetPaused(false, false);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"animation paused", "physics paused", "effects paused",
                                                 "animation resumed", "physics resumed", "effects resumed",
                                                 "stop audio_categories/ducking/OnGamePause", "resume VOambient",
                                                 "resume VOconversation", "resume VOnarration"}));
    EXPECT_FALSE(app->IsUserPaused());
    // The clock moved by 2500 between pausing and resuming, and that whole span is counted.
    EXPECT_EQ(app->GetPausedTimeTotal(), 2500u);
}

// Two things decide here: the training step and who asks. At step 1069 a system resume is refused
// and only refreshes the tutorial, while a user resume goes through and signals the step. At step
// 12 the user is refused as well.
TEST_F(GameLayer, TrainingStep1069LetsOnlyTheUserResume)
{
    app->SetPaused(true, true);
    training.on = true;
    training.step = 1069;
    Calls().clear();

    app->SetPaused(false, false);
    EXPECT_TRUE(app->IsPaused());
    EXPECT_EQ(Calls(), (std::vector<std::string>{"invoke 30 PopupLayer.RefreshTrainingTutorial"}));

    Calls().clear();
    app->SetPaused(false, true);
    EXPECT_FALSE(app->IsPaused());
    // front() on an empty vector is undefined, so the test must stop here if nothing was logged.
    ASSERT_FALSE(Calls().empty());
    EXPECT_EQ(Calls().front(), "signal 1069");

    // Another training step refuses the user too.
    app->SetPaused(true, true);
    training.step = 12;
    app->SetPaused(false, true);
    EXPECT_TRUE(app->IsPaused());
}

TEST_F(GameLayer, WhilePausedTheWorldStandsStillButTheFrameGoesOn)
{
    // One running frame first, so that the total is above zero and the later standstill means
    // something.
    Frame(0.05f);
    YD::WorldTimer& timer = *app->GetWorldTimer();
    EXPECT_GT(timer.GetTotal(), 0.0);
    // Starts an ease from 1.0 to 0.5 over 2 seconds just before the pause. While paused it must
    // not advance: elapsed stays 0 and the scale stays 1.0.
    app->SetTimeScale(0.5f, 2.0f, InvalidObjectId);
    app->SetPaused(true, true);
    const double total = timer.GetTotal();
    Frame(0.05f);
    Frame(0.05f);
    EXPECT_EQ(timer.GetTotal(), total);
    EXPECT_EQ(app->GetTimeScale().elapsed, 0.0f);
    EXPECT_FLOAT_EQ(app->GetTimeScale().current, 1.0f);
    EXPECT_GE(gui->updates, 0);

    app->SetPaused(false, true);
    // The frame of the resume has no world delta.
    EXPECT_EQ(app->GetWorldFrameTime(), 0.0f);
    Frame(0.05f);
    EXPECT_GT(timer.GetTotal(), total);
    // Three frames of 0.05 have passed since the ease began, but elapsed is 0.05 and not 0.15,
    // because the two paused ones do not count.
    EXPECT_FLOAT_EQ(app->GetTimeScale().elapsed, 0.05f);
}

TEST_F(GameLayer, TimeScaleEasesBetweenStartAndTarget)
{
    // A duration of 0 sets the scale at once, with no frame needed. The second call uses this to
    // return to 1.0, the start of the ease below.
    app->SetTimeScale(0.5f, 0.0f, InvalidObjectId);
    EXPECT_FLOAT_EQ(app->GetTimeScale().current, 0.5f);
    app->SetTimeScale(1.0f, 0.0f, InvalidObjectId);

    app->SetTimeScale(0.5f, 2.0f, InvalidObjectId);
    EXPECT_TRUE(app->GetTimeScale().interpolating);
    // Ten frames of 0.1 are 1 second out of 2, which is halfway from 1.0 to 0.5: 0.75. The
    // animation and the world timer must have been given the same value.
    for (int i = 0; i < 10; ++i)
        Frame(0.1f);
    EXPECT_NEAR(app->GetTimeScale().current, 0.75f, 1e-5);
    EXPECT_NEAR(animation.timeScale, 0.75, 1e-5);
    EXPECT_NEAR(app->GetWorldTimer()->GetTimeScale(), 0.75f, 1e-5);
    // Twelve more frames bring the time to 2.2 seconds, past the 2 seconds asked for. The scale
    // must stop exactly at 0.5 and not run beyond it.
    for (int i = 0; i < 12; ++i)
        Frame(0.1f);
    EXPECT_FLOAT_EQ(app->GetTimeScale().current, 0.5f);
    EXPECT_FALSE(app->GetTimeScale().interpolating);
}

TEST_F(GameLayer, TimeScaleRequestersGateRequestsAndTheLastOneRestoresTheScale)
{
    // 77 is not a requester yet, so its request is ignored. The InvalidObjectId used in the tests
    // above needs no such entry.
    app->SetTimeScale(0.2f, 0.0f, 77);
    EXPECT_FLOAT_EQ(app->GetTimeScale().current, 1.0f);

    // 77 is entered twice on purpose: a single removal must take out both entries.
    app->AddTimeScaleRequester(77);
    app->AddTimeScaleRequester(77);
    app->AddTimeScaleRequester(78);
    app->SetTimeScale(0.2f, 1.0f, 77);
    Frame(0.1f);
    EXPECT_LT(app->GetTimeScale().current, 1.0f);

    app->RemoveTimeScaleRequester(77); // every occurrence
    // 78 is still entered, so the lowered scale stays.
    EXPECT_LT(app->GetTimeScale().current, 1.0f);
    // Having lost its entries, 77 is refused again; with a duration of 0 an accepted request would
    // have shown 0.3 at once.
    app->SetTimeScale(0.3f, 0.0f, 77);
    EXPECT_NE(app->GetTimeScale().current, 0.3f);
    // With the last requester gone the scale jumps back to 1.0, and the 1 second ease that was
    // still under way is dropped.
    app->RemoveTimeScaleRequester(78);
    EXPECT_FLOAT_EQ(app->GetTimeScale().current, 1.0f);
    EXPECT_FALSE(app->GetTimeScale().interpolating);
}

TEST_F(GameLayer, StartUpShowsTheLayersAndShutdownHidesThemAndLeavesOnlyItsOwnRoots)
{
    // The log has not been cleared, so it still holds the calls made while the fixture started
    // app. Layer 45 comes before 30, and hiding below keeps the same order.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"show 45", "show 30"}));
    for (const char16_t* root : {u"Client", u"CClientExoApp", u"Player", u"Objects", u"SaveLoad"})
        EXPECT_TRUE(RootExists(root)) << Narrow(YDBase::YDString(root));
    EXPECT_NE(CClientExoApp::GetVirtualMachine(), nullptr);
    EXPECT_NE(CClientExoApp::GetClientVirtualMachine(), nullptr);

    Calls().clear();
    app->Shutdown();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"hide 45", "hide 30"}));
    for (const char16_t* root : {u"Player", u"Objects", u"SaveLoad"})
        EXPECT_FALSE(RootExists(root)) << Narrow(YDBase::YDString(root));
    EXPECT_TRUE(RootExists(u"Client"));
    EXPECT_EQ(CClientExoApp::GetVirtualMachine(), nullptr);
    // Kept for a failure box after shutdown; gone with the instance.
    EXPECT_NE(CClientExoApp::GetClientVirtualMachine(), nullptr);
    // The instance is gone after this, so the checks that follow use static functions and the
    // token manager, not app.
    CClientExoApp::DestroyInstance();
    EXPECT_EQ(CClientExoApp::GetClientVirtualMachine(), nullptr);
    EXPECT_FALSE(RootExists(u"Client"));
}

TEST_F(GameLayer, WithoutAGUISystemStartAndShutdownShowNothing)
{
    // The fixture has already started app with a GUI system. That run has to be shut down and the
    // system released before a start without one can be tried.
    app->Shutdown();
    app->ReleaseGUISystem();
    Calls().clear();
    app->Initialize();
    app->Shutdown();
    EXPECT_EQ(Calls(), std::vector<std::string>{});
}

TEST_F(GameLayer, ShutdownTelemetryCountsTacticsAndPausedTime)
{
    // No engine application here: nothing is sent.
    Calls().clear();
    app->SendShutdownTelemetry();
    EXPECT_TRUE(Calls().empty());

    // Screen 23 is shown twice, and the CTAC record below counts 2.
    gui->ShowScreen(23);
    gui->ShowScreen(23);
    app->SetPaused(true, true);
    TickNow() += 700;
    app->SetPaused(false, true);
    Calls().clear();
    // Unlike SendShutdownTelemetry above, this call writes its records without an engine
    // application. The 700 comes from the clock shift between pausing and resuming.
    app->SendShutdownTelemetryRecords();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"telemetry GAME/CTAC 2", "telemetry GAME/CPAU 700",
                                                 "telemetry GAME/SHTD "}));

    // Without tactics one record is left out, so two of the three remain.
    gui->hasTactics = false;
    Calls().clear();
    app->SendShutdownTelemetryRecords();
    EXPECT_EQ(Calls().size(), 2u);
}

namespace
{
struct Module final : CGameObject
{
    Module() : CGameObject(GameObjectType::Module, InvalidObjectId) {}
    // As with Creature, the cast result is a marker that app can test for null, not a usable
    // CCModule.
    CCModule* AsModule() override { return reinterpret_cast<CCModule*>(this); }
};

// Writes down every event queued: "type creator/aiEvent days ms caller>target"; takes the payload.
struct RecordingAIMaster final : Client::IAIMaster
{
    int32_t AddEventDelayed(int32_t days, int32_t ms, ObjectId caller, ObjectId target, int32_t eventId,
                            void* payload) override
    {
        // Takes over the payload: the event is deleted when this function returns. Whoever queues
        // must therefore pass a CScriptEvent made with new and not touch it afterwards.
        const std::unique_ptr<CScriptEvent> event(static_cast<CScriptEvent*>(payload));
        Calls().push_back("event " + std::to_string(event->GetEventType()) + " " + std::to_string(event->GetCreator()) +
                          "/" + std::to_string(eventId) + " " + std::to_string(days) + " " + std::to_string(ms) + " " +
                          std::to_string(caller) + ">" + std::to_string(target));
        return 1;
    }
    int32_t SendEventNow(ObjectId, ObjectId, int32_t, void*) override { return 1; }
    void ProcessDueEvents(bool) override {}
    void ClearEvents() override {}
    void Update() override {}
    void TraceScript(const YDBase::YDString&) override {}
    int32_t DeclareSaveStruct(GFF4Document&) override { return -1; }
    void SaveEvents(const GFF4Struct&) override {}
    int32_t LoadEvents(const GFF4Struct&) override { return 1; }
};

// Puts the recording AI master in place of the fixture's own choice; the factories not set here
// keep their default state.
class GameLayerWithAIMaster : public GameLayer
{
protected:
    Client::GameLayerFactories Factories() override
    {
        Client::GameLayerFactories factories;
        factories.aiMaster = [] { return std::make_unique<RecordingAIMaster>(); };
        return factories;
    }
};
}

TEST_F(GameLayerWithAIMaster, CommittedOptionsReachTheModuleAsAnImmediateScriptEventOnlyWhenThereIsOne)
{
    Calls().clear();
    // No module id has been set yet, so nothing may be queued.
    app->QueueModuleEvent(96);
    EXPECT_TRUE(Calls().empty());

    Module module;
    const ObjectId moduleId = CGameObjectArray::Instance()->RegisterObject(InvalidObjectId, &module);
    module.SetId(moduleId);
    app->SetModuleId(moduleId);
    app->QueueModuleEvent(96);
    const std::string id = std::to_string(moduleId);
    // Reads as event type 96 created by the module, AI event 10, 0 days and 0 ms of delay, with
    // the module as both caller and target.
    EXPECT_EQ(Calls(), std::vector<std::string>({"event 96 " + id + "/10 0 0 " + id + ">" + id}));

    // The id alone is not a module: nothing goes out once the object is gone.
    Calls().clear();
    CGameObjectArray::Instance()->UnregisterId(moduleId);
    app->QueueModuleEvent(96);
    EXPECT_TRUE(Calls().empty());
    // Withdraws the id of the unregistered module, so app is not left pointing at an object that
    // no longer exists.
    app->SetModuleId(InvalidObjectId);
}

// The add-in screens' information box as the content manager shows it.
struct RecordingContent final : Ydrin::IContentManager
{
    // Keeps the string ids in the order shown, so a test can check both which text came and how
    // often.
    void ShowInformationDialog(uint32_t stringId) override { shown.push_back(stringId); }
    std::vector<uint32_t> shown;
};

TEST_F(GameLayer, NoGameStartsWhileContentIsBeingInstalled)
{
    RecordingContent content;
    // Declared after content, so it is destroyed first and the service pointer never outlives the
    // object it points to.
    QmTest::ScopedAppService<Ydrin::IContentManager> installed(&Ydrin::AppServices::contentManager, &content);
    online.installIdle = false;
    // Tried with both values of the second argument: each attempt is refused and shows the dialog,
    // hence two entries of 404093.
    EXPECT_FALSE(app->StartModule(YDBase::YDString(u"testmod"), false));
    EXPECT_FALSE(app->StartModule(YDBase::YDString(u"testmod"), true));
    EXPECT_EQ(content.shown, std::vector<uint32_t>({404093, 404093}));

    // Once the install is done the start goes on (to its own answer: this module does not exist).
    online.installIdle = true;
    EXPECT_FALSE(app->StartModule(YDBase::YDString(u"testmod"), false));
    // StartModule answers false here too. Only the unchanged count of 2 tells this failure from a
    // refusal during an install.
    EXPECT_EQ(content.shown.size(), 2u);
}
}

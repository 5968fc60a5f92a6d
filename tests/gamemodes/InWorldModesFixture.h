#pragma once
// The game layer with the real game-mode controller, a player's creature standing in an area of
// its own, scripted input that writes down its context changes, an 800 x 600 window, and an AI
// master that writes down the module's script events. The in-world modes (explore, combat, dead,
// fixed camera, fly camera) and target cycling are driven through it.

#include "tests/gamemodes/TestWindow.h"
#include "tests/support/StubAnimatedModel.h"
#include "tests/world/areas/PlayerWorldFixture.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/ISystems.h"
#include "base/objects/CGameObjectArray.h"
#include "gamemodes/GameModeController.h"
#include "gamemodes/GameModeExplore.h"
#include "gamemodes/targeting/TargetingState.h"
#include "script/data/CScriptEvent.h"
#include "world/areas/CCArea.h"
#include "world/areas/CCParty.h"
#include "world/core/CGameObject.h"
#include "world/objects/CCCreature.h"
#include "world/objects/IAnimatedModel.h"

#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace InWorldModesTest
{
using GameLayerTest::Calls;
using GameLayerTest::Narrow;

struct ScriptedInput final : Ydrin::IInputSystem
{
    bool IsActionActive(int32_t action) override { return held.count(action) != 0; }
    // Looks with count first because reading a map with brackets would insert the missing entry.
    // An action the test has not set reads as 0.
    float GetActionValue(int32_t action) override { return values.count(action) ? values[action] : 0.0f; }
    float GetActionDelta(int32_t action) override { return deltas.count(action) ? deltas[action] : 0.0f; }
    void SetActiveContext(int32_t slot, const YDBase::YDString& name) override
    {
        Calls().push_back("context " + std::to_string(slot) + " " + Narrow(name));
        contexts[slot] = Narrow(name);
    }
    void ClearActiveContext(int32_t slot, const YDBase::YDString& name) override
    {
        Calls().push_back("clear " + std::to_string(slot) + " " + Narrow(name));
        // Clears the slot only if it still holds this name. If a slot was set to A and then to B,
        // a late clear of A leaves B in place. The call is logged in both cases.
        if (contexts[slot] == Narrow(name))
            contexts[slot].clear();
    }
    std::set<int32_t> held;
    std::map<int32_t, float> values;
    std::map<int32_t, float> deltas;
    std::map<int32_t, std::string> contexts;
};

using GameModesTest::Window;

// The front end's camera planes and the interface's screens.
struct Graphics final : Ydrin::IGraphicsInternal
{
    void SetActiveCameraPlanes(float nearPlane, float farPlane) override
    {
        // to_string writes six decimals, so a plane at 0.5 appears as "0.500000" in the expected
        // text.
        Calls().push_back("planes " + std::to_string(nearPlane) + " " + std::to_string(farPlane));
    }
};

struct Interface final : IGUISystem
{
    void ShowScreen(int32_t id) override { Calls().push_back("show " + std::to_string(id)); }
    void HideScreen(int32_t id) override { Calls().push_back("hide " + std::to_string(id)); }
    void CloseAllScreens() override { Calls().push_back("close all"); }
    void ShowPendingDialogBox() override { Calls().push_back("pending dialog"); }
};

// The module's script events; 60 (the mode changes) is left out.
struct Master final : Client::IAIMaster
{
    int32_t AddEventDelayed(int32_t days, int32_t ms, ObjectId caller, ObjectId target, int32_t eventId,
                            void* payload) override
    {
        // Takes ownership of the payload, so the event is freed on return whether or not it is
        // logged. It has to be a CScriptEvent made with new, and the sender may not touch it
        // afterwards.
        std::unique_ptr<CScriptEvent> event(static_cast<CScriptEvent*>(payload));
        if (eventId == ScriptEventId && event->GetEventType() != 60)
            Calls().push_back("event " + std::to_string(event->GetEventType()) + " after " + std::to_string(days) +
                              "d" + std::to_string(ms) + "ms " + Id(caller) + "->" + Id(target) + " by " +
                              Id(event->GetCreator()) + " object " + Id(event->GetObjectId(0)));
        return 1;
    }
    int32_t SendEventNow(ObjectId, ObjectId, int32_t, void*) override { return 0; }
    void ProcessDueEvents(bool) override {}
    void ClearEvents() override {}
    void Update() override { ++updates; }
    void TraceScript(const YDBase::YDString&) override {}
    int32_t DeclareSaveStruct(GFF4Document&) override { return 0; }
    void SaveEvents(const GFF4Struct&) override {}
    int32_t LoadEvents(const GFF4Struct&) override { return 0; }
    // Printing through a signed type turns ids above 2147483647 into negative numbers, which is
    // how they appear in expected event texts.
    static std::string Id(ObjectId id) { return std::to_string(static_cast<int32_t>(id)); }
    int updates = 0;
};

// A loaded model at a level of detail, shown or hidden.
struct Model final : QmTest::StubAnimatedModel
{
    void SetHidden(bool value) override { hidden = value; }
    bool IsHidden() const override { return hidden; }
    bool IsLoaded() const override { return loaded; }
    int32_t GetDetailLevel() const override { return level; }
    bool loaded = true;
    bool hidden = false;
    int32_t level = 0;
};

struct ModuleObject final : CGameObject
{
    ModuleObject() : CGameObject(GameObjectType::Module, InvalidObjectId) {}
};

class InWorldModes : public PlayerWorldTest::GameLayerWithPlayerWorld
{
protected:
    Client::GameLayerFactories Factories() override
    {
        Client::GameLayerFactories factories;
        factories.gameModeController = [] { return std::make_unique<GameModeController>(); };
        factories.aiMaster = [] { return std::make_unique<Master>(); };
        return factories;
    }

    void SetUp() override
    {
        GameLayerWithPlayerWorld::SetUp();
        Use(planes, &input);
        // The game layer owns its interface.
        app->SetGUISystem(new Interface());
        // The object's id is not known until the array has registered it, so it is set on the
        // object and passed to the app afterwards.
        auto* module = new ModuleObject();
        moduleId = CGameObjectArray::Instance()->RegisterObject(InvalidObjectId, module);
        module->SetId(moduleId);
        app->SetModuleId(moduleId);
        // Family state, targeting state and the target radius are shared by the whole process. A
        // test that changes them would otherwise alter the next one.
        GameModeExplore::GetFamilyState() = ExploreFamilyState{};
        TargetingState::Get().Reset();
        GameModeExplore::GetClassAttributes().targetRadius.SetValue(40.0f);
        // The area has to exist before the hero, because Make reads its id and adds the creature
        // to it.
        area = std::make_unique<CCArea>(YDBase::YDString(u"qm_%s_field"), InvalidObjectId);
        party = app->GetPlayer()->CreateParty(InvalidObjectId);
        hero = &Make({0.0f, 0.0f, 0.0f});
        party->AddActiveMember(hero->GetId());
        app->GetPlayer()->SetPlayerObjectId(hero->GetId());
        // Drops whatever the setup wrote, so a test's first Take begins with its own actions.
        Calls().clear();
    }

    void TearDown() override
    {
        GameModeExplore::GetFamilyState() = ExploreFamilyState{};
        TargetingState::Get().Reset();
        GameModeExplore::GetClassAttributes().targetRadius.SetValue(40.0f);
        // Creatures go first, while party and area still exist, then the party, then the area.
        // From here on hero and party point at destroyed objects.
        creatures.clear();
        app->GetPlayer()->DestroyParty();
        area.reset();
        GameLayerWithPlayerWorld::TearDown();
    }

    GameModeController& Modes() { return static_cast<GameModeController&>(*app->GetGameModeController()); }
    GameCamera& Rig() { return Modes().GetCameraRig(); }
    template <class Mode>
    Mode& ModeOf(int32_t number)
    {
        // A cast to a reference throws std::bad_cast when the number belongs to another class, so
        // a wrong pairing ends the test there and then.
        return dynamic_cast<Mode&>(*Modes().GetMode(number));
    }
    // Asks for the mode and runs the frame that enters it.
    void Enter(int32_t mode)
    {
        Modes().SetGameMode(mode, 0, nullptr);
        // A frame of zero length carries out the change of mode without letting any game time
        // pass.
        Modes().Update(0.0f);
        ASSERT_EQ(Modes().GetCurrentGameMode(), mode);
    }
    // Returns the log and empties it, so successive calls each give what happened since the last
    // one.
    std::vector<std::string> Take()
    {
        std::vector<std::string> out = Calls();
        Calls().clear();
        return out;
    }

    // A creature of the area at the point, with a loaded model.
    CCCreature& Make(const Math::Vector3f& at)
    {
        auto creature = std::make_unique<CCCreature>(InvalidObjectId);
        creature->SetPosition(at, true);
        creature->SetAreaId(area->GetId());
        creature->SetAnimatedModel(std::make_unique<Model>());
        area->AddObject(creature->GetId(), false);
        // The list holds pointers, so the returned reference stays good while more creatures are
        // made; it ends when TearDown clears the list.
        creatures.push_back(std::move(creature));
        return *creatures.back();
    }
    // Valid for creatures from Make, which gives each of them a Model. An object with another kind
    // of model must not be passed in.
    static Model& ModelOf(CCObject& object) { return static_cast<Model&>(*object.GetAnimatedModel()); }

    Graphics planes;
    ScriptedInput input;
    Window window;
    ObjectId moduleId = InvalidObjectId;
    std::unique_ptr<CCArea> area;
    CCParty* party = nullptr;
    CCCreature* hero = nullptr;
    std::deque<std::unique_ptr<CCCreature>> creatures;
};
}

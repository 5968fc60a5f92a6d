/*
 * Builds a complete client application around the recorders for each test and takes it down again
 * afterwards. SetUp registers the services, factories and clocks first and creates the application
 * last, because the application reaches the recorders through those registrations. What the
 * application then asks for lands in one shared call list or in plain fields of the recorders,
 * which tests read and compare. Tests move time by writing to the two clocks or by calling Frame,
 * and TearDown undoes the registrations so that nothing global still points into a finished
 * fixture.
 */
#pragma once
// A game layer over recording services: the audio, animation, physics, graphics, online features
// and GUI system write down what the game layer asks of them, and the tick clock and the world
// clock are the test's.

#include "base/app/services/AppServices.h"
#include "base/app/services/IGraphicsInternal.h"
#include "base/app/services/ISystems.h"
#include "base/core/CoreServices.h"
#include "base/math/Vector3f.h"
#include "base/objects/CGameObjectArray.h"
#include "client/CClientExoApp.h"
#include "client/GameLayerServices.h"
#include "resources/rules/C2DAManager.h"
#include "tests/support/TextOf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace GameLayerTest
{
// Every recorder appends "what(args)" to one shared list, so the order across services shows.
inline std::vector<std::string>& Calls()
{
    // One list for the whole test program, as a static in an inline function is shared by every
    // file that includes it. It outlives each test, so SetUp empties it.
    static std::vector<std::string> calls;
    return calls;
}

using QmTest::Narrow;

struct RecordingAudio final : Ydrin::IAudioDirector
{
    void PlaySound(const YDBase::YDString& name) override { Calls().push_back("play " + Narrow(name)); }
    void StopSoundsByName(const YDBase::YDString& name) override { Calls().push_back("stop " + Narrow(name)); }
    void SetCategoryPaused(const YDBase::YDString& category, bool paused) override
    {
        Calls().push_back((paused ? "pause " : "resume ") + Narrow(category));
    }
    // Kept in fields instead of the call list, so listener updates do not show up when a test
    // compares the list. Of the focus, just whether one was given is kept.
    void SetListenerPosition(const Math::Vector3f& position, const Math::Vector3f* focus) override
    {
        listener = position;
        hasFocus = focus != nullptr;
    }
    bool GetListenerPosition(Math::Vector3f& out) const override
    {
        out = listener;
        return true;
    }
    void SetReverbPreset(const YDBase::YDString& name, float fadeSeconds, float parameter) override
    {
        // std::to_string writes six decimals, so a fade of 0.5 with parameter 1 ends in "0.500000
        // 1.000000".
        Calls().push_back("reverb " + Narrow(name) + " " + std::to_string(fadeSeconds) + " " + std::to_string(parameter));
    }
    // Starts away from the origin and with a focus, so a call that sets the origin or passes no
    // focus changes something a test can see.
    Math::Vector3f listener{9.0f, 9.0f, 9.0f};
    bool hasFocus = true;
};

struct RecordingAnimation final : Ydrin::IAnimationManager
{
    void SetPaused(bool paused) override { Calls().push_back(paused ? "animation paused" : "animation resumed"); }
    void SetTimeScale(double scale) override { timeScale = scale; }
    double timeScale = 0.0;
};

struct RecordingPhysics final : Ydrin::IPhysicsManager
{
    bool HasActiveScene() const override { return true; }
    void SetActiveScenePaused(bool paused) override { Calls().push_back(paused ? "physics paused" : "physics resumed"); }
};

struct RecordingGraphics final : Ydrin::IGraphicsInternal
{
    void SetEffectTimePaused(bool paused) override { Calls().push_back(paused ? "effects paused" : "effects resumed"); }
};

struct RecordingOnline final : Ydrin::IOnlineFeatures
{
    // Group and id each hold four characters, highest byte first: 0x41424344 reads "ABCD". The
    // loop puts the eight characters in one string, which is then split as "group/id". The last
    // argument is not recorded.
    void SendTelemetry(uint32_t group, uint32_t id, const YDBase::YDString& text, int32_t) override
    {
        std::string code;
        for (uint32_t value : {group, id})
            for (int shift = 24; shift >= 0; shift -= 8)
                code += static_cast<char>((value >> shift) & 0xFF);
        Calls().push_back("telemetry " + code.substr(0, 4) + "/" + code.substr(4) + " " + Narrow(text));
    }
    // The application saves the profile when it is asked to end.
    bool SaveProfile() override
    {
        Calls().push_back("save profile");
        return true;
    }
    bool IsContentInstallIdle() const override { return installIdle; }
    bool installIdle = true;
};

struct RecordingGUI final : IGUISystem
{
    // Every screen is recorded, but just screen 23 is counted. HasScreen and GetScreenShowCount
    // know that one screen too and answer false and 0 for other ids; hiding it does not lower the
    // count.
    void ShowScreen(int32_t id) override
    {
        Calls().push_back("show " + std::to_string(id));
        if (id == 23)
            ++tacticsShown;
    }
    void HideScreen(int32_t id) override { Calls().push_back("hide " + std::to_string(id)); }
    bool HasScreen(int32_t id) const override { return id == 23 && hasTactics; }
    int32_t GetScreenShowCount(int32_t id) const override { return id == 23 ? tacticsShown : 0; }
    void InvokeScreenMethod(int32_t id, const YDBase::YDString& method) override
    {
        Calls().push_back("invoke " + std::to_string(id) + " " + Narrow(method));
    }
    // Counted without an entry in the call list, so stepping frames does not disturb comparisons
    // of that list.
    void Update(float, float, bool) override { ++updates; }
    bool hasTactics = true;
    int32_t tacticsShown = 0;
    int32_t updates = 0;
};

// Tests set the fields to steer the answers. SetEnabled writes enabled, while IsTrainingMode reads
// on, so the application switching training off does not change what it is told about the mode.
struct Training final : Client::ITrainingState
{
    bool IsTrainingMode() const override { return on; }
    int32_t GetTrainingStep() const override { return step; }
    void SignalTrainingStep(int32_t s, int32_t) override { Calls().push_back("signal " + std::to_string(s)); }
    void SetEnabled(bool value) override { enabled = value; }
    void ClearTutorialPause() override { ++pauseClears; }
    bool on = false;
    int32_t step = 0;
    bool enabled = true;
    int32_t pauseClears = 0;
};

// Returns a reference, so a test moves the clock by assigning to it. Frame does not move this one.
inline uint32_t& TickNow()
{
    static uint32_t now = 1000;
    return now;
}

// Counts microseconds: Frame multiplies its seconds by 1000000, so Frame(0.5f) adds 500000.
inline int64_t& WorldNow()
{
    static int64_t now = 0;
    return now;
}

class GameLayer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Calls().clear();
        TickNow() = 1000;
        WorldNow() = 0;
        YDBase::CoreServices::Create();
        CGameObjectArray::Create();
        Ydrin::AppServices services;
        services.audio = &audio;
        services.animation = &animation;
        services.physics = &physics;
        services.graphics = &graphics;
        services.online = &online;
        Ydrin::RegisterAppServices(services);
        // Called from SetUp and not from a constructor, so a derived fixture's override is
        // reached. The training state is filled in afterwards and replaces one that an override
        // may have set.
        Client::GameLayerFactories factories = Factories();
        factories.trainingState = [this]() -> Client::ITrainingState* { return &training; };
        Client::RegisterGameLayerFactories(factories);
        Client::SetTickClock([] { return TickNow(); });
        CClientExoApp::SetWorldTimerClock([](void*) { return WorldNow(); }, nullptr);
        // The rule tables the game layer reads at start-up need no pause to settle here.
        C2DAManager::SetSleepFunction([](uint32_t) {});
        CClientExoApp::CreateInstance();
        app = CClientExoApp::GetInstance();
        gui = new RecordingGUI();
        // Installed before Initialize, so requests made to the GUI during start-up are recorded
        // too.
        app->SetGUISystem(gui);
        app->Initialize();
    }

    void TearDown() override
    {
        // A test may have destroyed the application itself. One that has just shut it down still
        // comes through here, so Shutdown must bear a second call.
        if (CClientExoApp::GetInstance())
        {
            app->Shutdown();
            CClientExoApp::DestroyInstance();
        }
        // From here the registrations are undone. The services point at members of this fixture
        // and the training factory captures it, so they must be replaced before it is destroyed.
        // The object array and the core services, created first, go last.
        C2DAManager::SetSleepFunction(nullptr);
        CClientExoApp::SetWorldTimerClock(nullptr, nullptr);
        Client::SetTickClock(nullptr);
        Client::RegisterGameLayerFactories(Client::GameLayerFactories{});
        Ydrin::RegisterAppServices(Ydrin::AppServices{});
        CGameObjectArray::Destroy();
        YDBase::CoreServices::Destroy();
    }

    // The services the test adds; the game modes' tests add the controller.
    virtual Client::GameLayerFactories Factories() { return {}; }

    // The fixture's services with another graphics front end and input.
    void Use(Ydrin::IGraphicsInternal& front, Ydrin::IInputSystem* input)
    {
        // Registers the full set again, since the new set stands in for the old one. Both
        // arguments are kept as pointers and must live until the next registration, at the latest
        // the one in TearDown.
        Ydrin::AppServices services;
        services.audio = &audio;
        services.animation = &animation;
        services.physics = &physics;
        services.graphics = &front;
        services.online = &online;
        services.input = input;
        Ydrin::RegisterAppServices(services);
    }

    // One frame of `seconds` on the world clock too.
    void Frame(float seconds)
    {
        // The clock moves before the step, so the application already sees the new time during the
        // frame.
        WorldNow() += static_cast<int64_t>(seconds * 1000000.0f);
        app->Step(seconds);
    }

    RecordingAudio audio;
    RecordingAnimation animation;
    RecordingPhysics physics;
    RecordingGraphics graphics;
    RecordingOnline online;
    Training training;
    RecordingGUI* gui = nullptr;
    CClientExoApp* app = nullptr;
};
}

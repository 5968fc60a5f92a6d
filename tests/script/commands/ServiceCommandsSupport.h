/*
 * Turns the service calls made by script commands into lines of text or stored values that a test
 * can compare as a whole. A test assembles a script and runs it through the fixture; the commands
 * then reach services either through pointers on the game layer or through the program-wide
 * service table. The game-layer pointers start null and are set by the test. The table is
 * untouched until Register is called, so a test of the online, audio, graphics or option commands
 * must call it before running its script. The fixture's end restores the table.
 */
#pragma once
// Doubles for the service, store and sound commands: the online features, the audio director,
// the graphics front end, the options, the GUI system and the game-mode controller record what
// the commands ask of them; the game layer hands out a module, a party, a faction table and the
// player's area. The fixture registers the doubles as the program's services for one test and
// gives the old table back after it.

#include "tests/support/IdleGameModeController.h"
#include "tests/script/commands/CommandsTestSupport.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/IGameClient.h"
#include "base/app/services/IGraphicsInternal.h"
#include "base/app/services/ISystems.h"
#include "client/module/CCModule.h"
#include "messages/game/GameFlowMessages.h"
#include "messages/game/InterfaceMessages.h"
#include "world/actions/FactionTable.h"
#include "world/areas/CCParty.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace CommandsTest
{
// Telemetry and statistics are logged in call order, while achievements are kept as state that
// later queries read back. An unlock therefore shows up in the sets and not in the call list.
class RecordingOnline : public Ydrin::IOnlineFeatures
{
public:
    void SendTelemetry(uint32_t group, uint32_t id, const YDBase::YDString& text, int32_t count) override
    {
        calls.push_back("telemetry " + std::to_string(group) + " " + std::to_string(id) + " " + N(text) + " " +
                        std::to_string(count));
    }
    // The comma expression inserts the name and then yields true, so a repeated unlock also
    // reports success.
    bool UnlockAchievement(const YDBase::YDString& name) override { return unlockedNames.insert(N(name)), true; }
    bool UnlockAchievementById(int32_t index) override { return unlocked.insert(index), true; }
    // Names and indices live in separate sets: an achievement unlocked by name is not found by
    // index, nor the other way round.
    bool HasAchievement(const YDBase::YDString& name) const override { return unlockedNames.count(N(name)) != 0; }
    bool HasAchievementById(int32_t index) const override { return unlocked.count(index) != 0; }
    // Achievement i unlocks when its count reaches 3.
    bool IncrementAchievementCount(int32_t index, int32_t amount) override
    {
        // A first use starts from 0, because the map creates the missing entry. Amounts of 2 and
        // then 1 return false and then true. A later call returns false, since the index is
        // already unlocked, but still adds to the count.
        counts[index] += amount;
        if (counts[index] < 3 || unlocked.count(index) != 0)
            return false;
        unlocked.insert(index);
        return true;
    }
    bool UpdateStat(const YDBase::YDString& stat, int32_t i1, int32_t i2, float value,
                    const YDBase::YDString& text) override
    {
        // std::to_string writes a float with six decimals, so 1.5 is expected as "1.500000".
        calls.push_back("stat " + N(stat) + " " + std::to_string(i1) + " " + std::to_string(i2) + " " +
                        std::to_string(value) + " " + N(text));
        return true;
    }
    bool RequestStat(const YDBase::YDString& stat, int32_t i) override
    {
        calls.push_back("request " + N(stat) + " " + std::to_string(i));
        return true;
    }

    std::vector<std::string> calls;
    std::set<std::string> unlockedNames;
    std::set<int32_t> unlocked;
    std::map<int32_t, int32_t> counts;
};

class RecordingAudio : public Ydrin::IAudioDirector
{
public:
    void StopSoundsByName(const YDBase::YDString& event) override { calls.push_back("stop " + N(event)); }
    using Ydrin::IAudioDirector::PlaySound;
    // The using declaration above keeps the base class's other PlaySound overloads visible, which
    // this override would otherwise hide. The owner is written as a signed number, so 0xFFFFFFFF
    // reads as -1.
    void PlaySound(const YDBase::YDString& event, const Math::Vector3f& at, uint32_t flags, ObjectId owner) override
    {
        calls.push_back("play " + N(event) + " " + std::to_string(at.x) + " " + std::to_string(at.y) + " " +
                        std::to_string(at.z) + " " + std::to_string(flags) + " " +
                        std::to_string(static_cast<int32_t>(owner)));
    }
    void SetMusicIntensity(float intensity, float transition) override
    {
        calls.push_back("intensity " + std::to_string(intensity) + " " + std::to_string(transition));
    }

    std::vector<std::string> calls;
};

class RecordingGraphics : public Ydrin::IGraphicsInternal
{
public:
    void SetFrameBufferNodeActive(const YDBase::YDString& effect, bool active) override
    {
        // The bool is written as 1 or 0, whatever number the script passed.
        calls.push_back("active " + N(effect) + " " + std::to_string(active));
    }
    void SetFrameBufferEffectFloat(const YDBase::YDString& effect, const YDBase::YDString& resource,
                                   float value) override
    {
        calls.push_back("float " + N(effect) + " " + N(resource) + " " + std::to_string(value));
    }

    std::vector<std::string> calls;
};

class FakeOptions : public Ydrin::IClientOptions
{
public:
    // An option that was not set reads as 0, and so as false through GetBool. Keys are the narrow
    // form of the name.
    int32_t GetInt(const char16_t* name) const override
    {
        const auto found = ints.find(N(YDBase::YDString(name)));
        return found == ints.end() ? 0 : found->second;
    }
    bool GetBool(const char16_t* name) const override { return GetInt(name) != 0; }

    std::map<std::string, int32_t> ints;
};

class RecordingGUI : public IGUISystem
{
public:
    bool OfferMessage(const Messages::Message& message) override
    {
        // The cast picks out the full-screen message; a message of another type is logged as
        // "other", so an unexpected one still shows in the list.
        const auto* panel = dynamic_cast<const SetFullScreenGUIMessage*>(&message);
        offered.push_back(panel ? "full screen " + N(panel->panel) : "other");
        return true;
    }
    void PreloadCharGen() override { ++preloads; }
    void AddAlert(const YDBase::YDString& text, const YDBase::YDString& second, int32_t kind) override
    {
        // Bars separate the fields, so an empty second text stays visible, as in "Screenshot
        // taken||0".
        alerts.push_back(N(text) + "|" + N(second) + "|" + std::to_string(kind));
    }

    std::vector<std::string> offered;
    std::vector<std::string> alerts;
    int preloads = 0;
};

class RecordingGameModes : public QmTest::IdleGameModeController
{
public:
    bool HandleMessage(const TakeScreenshotMessage& m) override
    {
        // The fields are flag, title, description, kind and number. An empty kind gives two bars
        // in a row, as in "1|Title|Text||shot".
        screenshots.push_back(std::to_string(m.flag) + "|" + N(m.title) + "|" + N(m.description) + "|" + N(m.kind) +
                              "|" + N(m.number));
        return true;
    }

    std::vector<std::string> screenshots;
};

// The game layer with the services of a running game; each may be taken away.
class ServiceGameLayer : public FakeGameLayer
{
public:
    CCModule* GetModule() const override { return module; }
    Client::IFactionTable* GetFactionTable() const override { return factions; }
    IGameModeController* GetGameModeController() const override { return modes; }
    IGUISystem* GetGUISystem() const override { return gui; }
    CCParty* GetPlayerParty() const override { return party; }
    ObjectId GetPlayerAreaId() const override { return playerArea; }

    // These pointers are borrowed: the layer deletes none of them. A test points them at its own
    // locals and leaves the others null to act out a service that is absent.
    CCModule* module = nullptr;
    Client::IFactionTable* factions = nullptr;
    IGameModeController* modes = nullptr;
    IGUISystem* gui = nullptr;
    CCParty* party = nullptr;
    ObjectId playerArea = InvalidObjectId;
};

// The program's services replaced by the doubles for one test.
class ScopedServices
{
public:
    ScopedServices() : m_saved(Ydrin::GetAppServices()) {}
    // The destructor body runs before the members are destroyed, so the program's table stops
    // pointing at the doubles while they still exist.
    ~ScopedServices() { Ydrin::RegisterAppServices(m_saved); }
    // A copy would restore the saved table a second time, at the end of its own life.
    ScopedServices(const ScopedServices&) = delete;
    ScopedServices& operator=(const ScopedServices&) = delete;

    void Register()
    {
        // Starting from the saved table keeps every service that is not replaced below as it was.
        Ydrin::AppServices services = m_saved;
        services.online = &online;
        services.audio = &audio;
        services.graphics = &graphics;
        services.options = &options;
        Ydrin::RegisterAppServices(services);
    }

    RecordingOnline online;
    RecordingAudio audio;
    RecordingGraphics graphics;
    FakeOptions options;

private:
    Ydrin::AppServices m_saved;
};

class ServiceCommandsFixture : public CommandsFixture
{
protected:
    // The members are already built when this body runs, so the commands receive a finished game
    // layer.
    ServiceCommandsFixture() { commands.SetGameLayer(&game); }

    // Runs the code; the values it left on the stack, in push order.
    std::vector<Captured> Values(ScriptAssembler code) { return Capture(std::move(code)); }

    ServiceGameLayer game;
    ScopedServices services;
};

// Pushes an object id as an argument: compiled code has no object constants but self and none.
inline ScriptAssembler& PushObject(ScriptAssembler& code, int32_t id)
{
    // The integer is pushed and then turned into an object by a one-argument command, so one
    // object is left on the stack. Ids that belong to no object, such as -1, can be passed this
    // way too.
    return code.Int(id).Command(ObjectOf, 1);
}
}

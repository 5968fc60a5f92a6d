#pragma once
// A game GUI system to test game screens on: the real message manager, token manager and
// SmartData under the GUI framework's test world (interface movies in memory for the kit stand-in,
// whose calls it records), with a recording host standing in for the game beneath the screens:
// the module and its AI master (every queued script event and every dispatch, in one ordered
// log), the party's focus creature, the creatures by id, and the mode requests. The interface
// services' telemetry is recorded too. Screens are made through the factory table as the program
// makes them; register the factories before constructing the harness.

#include "gamemodes/InterfaceServices.h"
#include "gui/framework/GameScreens.h"
#include "gui/framework/QuellmoorGUISystem.h"
#include "messages/MessageCatalogue.h"
#include "messages/core/MessageManager.h"
#include "tests/gui/framework/GUITestSupport.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ScreenTest
{
using YDBase::YDString;

// What the game beneath the screens answers, and what the screens asked of it.
class RecordingHost : public GUI::GameGUIHost
{
public:
    struct Telemetry
    {
        uint32_t group = 0;
        uint32_t code = 0;
        std::string text;
    };

    bool HasModule() const override { return moduleLoaded; }
    bool QueueModuleEvent(const ModuleEvent& event) override
    {
        if (!moduleLoaded)
            return false;
        events.push_back(event);
        log.push_back("event " + std::to_string(event.eventType));
        return true;
    }
    void ProcessDueScriptEvents() override { log.push_back("dispatch"); }
    void EndCharacterCreation() override { log.push_back("end creation"); }
    void ResetHeroRecord() override { log.push_back("reset hero"); }
    bool LoadHeroFromSave(int32_t hero, uint32_t save, int32_t mode, bool flag) override
    {
        log.push_back("load hero " + std::to_string(hero) + " " + std::to_string(save) + " " + std::to_string(mode) +
                      (flag ? " 1" : " 0"));
        return heroLoads;
    }
    void RecordPartyHero(uint32_t creature) override { log.push_back("party hero " + std::to_string(creature)); }
    bool HasHeroFolder() const override { return heroSaved; }
    void FinishCharGen() override { log.push_back("finish chargen"); }
    void RecordLevelSnapshot() override { log.push_back("level snapshot"); }
    bool CanPlayerLevelUp() const override { return levelUpPending; }
    int32_t GetGameMode() const override { return gameMode; }
    uint32_t GetPlayerCreature() const override { return focusCreature; }
    SmartData::SmartObject* GetCreatureObject(uint32_t creature) const override
    {
        auto found = creatures.find(creature);
        return found == creatures.end() ? nullptr : found->second;
    }
    YDString GetTalkText(uint32_t stringId) const override
    {
        auto found = talk.find(stringId);
        return found == talk.end() ? YDString() : YDString(found->second.c_str());
    }

    // The events of one type, in the order queued.
    std::vector<ModuleEvent> EventsOf(int32_t type) const
    {
        std::vector<ModuleEvent> found;
        for (const ModuleEvent& event : events)
            if (event.eventType == type)
                found.push_back(event);
        return found;
    }

    bool moduleLoaded = true;
    bool heroLoads = false;
    bool heroSaved = false;
    bool levelUpPending = false;
    int32_t gameMode = 11;
    uint32_t focusCreature = 0xFFFFFFFFu;
    std::map<uint32_t, SmartData::SmartObject*> creatures;
    std::map<uint32_t, std::u16string> talk;
    std::vector<ModuleEvent> events;
    std::vector<std::string> log;
};

class RecordingInterfaceServices final : public InterfaceServices
{
public:
    bool HasApplication() override { return true; }
    void SendTelemetry(uint32_t group, uint32_t code, const YDString& text) override
    {
        telemetry.push_back({group, code, GUITest::Utf8(text)});
    }
    std::vector<RecordingHost::Telemetry> telemetry;
};

class ScreenHarness : public GUITest::GUIWorld
{
protected:
    // The movies of the screens the test shows.
    explicit ScreenHarness(std::initializer_list<const char*> movies = {})
    {
        gui->Shutdown();
        gui.reset();
        // The game's messages are made by name as in the program, where the controller enters them.
        MessageCatalogue::RegisterGameMessages();
        for (const char* name : movies)
            AddMovie(std::string(name) + ".gfx");
        previousInterface = InterfaceServices::Install(&interface);
        game = std::make_unique<GUI::QuellmoorGUISystem>();
        game->SetHost(&host);
        EXPECT_TRUE(game->Initialise(YDString(u"en-us")));
    }
    ~ScreenHarness() override
    {
        game->Shutdown();
        game.reset();
        InterfaceServices::Install(previousInterface);
    }

    template <class T>
    T& ScreenOf(int32_t id)
    {
        auto* screen = dynamic_cast<T*>(game->GetScreen(id));
        EXPECT_NE(screen, nullptr) << "screen " << id;
        return *screen;
    }

    // Delivered as the movie's message of that text would be; false when nothing handled it.
    bool SendText(int32_t screen, const YDString& text);

    RecordingHost host;
    RecordingInterfaceServices interface;
    InterfaceServices* previousInterface = nullptr;
    std::unique_ptr<GUI::QuellmoorGUISystem> game;
};

inline bool ScreenHarness::SendText(int32_t screen, const YDString& text)
{
    std::unique_ptr<Messages::Message> message(MessageCatalogue::GetInterfaceCatalogue().MessageFromText(text));
    if (!message)
        return false;
    return Messages::Send(*message, game->GetScreen(screen));
}
}

#pragma once
// Doubles for the client commands on the party's selection, the player's orders and the game
// flow: a party that answers from its own lists and records where the selection was sent, the
// player's interactions and a game layer's way back to the start menu recorded as text lines, a
// game-mode controller whose current mode the test sets, and a game clock the test moves.

#include "tests/script/commands/ClientCommandsSupport.h"
#include "tests/script/commands/FlowCommandsSupport.h"
#include "tests/script/commands/ServiceCommandsSupport.h"
#include "tests/support/IdleGameModeController.h"

#include "client/GameLayerServices.h"
#include "gamemodes/PlayerInteraction.h"
#include "world/areas/PartyFollowers.h"
#include "world/areas/PartyServices.h"

#include <string>
#include <vector>

namespace ClientPartyTest
{
using namespace ClientTest;

inline std::string Text(const Math::Vector3f& v)
{
    return std::to_string(v.x) + "," + std::to_string(v.y) + "," + std::to_string(v.z);
}

struct SelectionParty final : PartyServices
{
    SelectionParty() { previous = Install(this); }
    ~SelectionParty() override { Install(previous); }

    PartyFollowers* GetPlayerParty() override { return hasParty ? &party : nullptr; }
    ObjectId GetPlayerCreature() override { return player; }
    void MoveSelectionTo(const Math::Vector3f& target, int32_t flag) override
    {
        moves.push_back(Text(target) + " " + std::to_string(flag));
    }

    bool hasParty = true;
    PartyFollowers party{[](ObjectId) { return 0; }};
    ObjectId player = InvalidObjectId;
    std::vector<std::string> moves;
    PartyServices* previous = nullptr;
};

struct RecordingInteraction final : PlayerInteraction
{
    RecordingInteraction() { previous = Install(this); }
    ~RecordingInteraction() override { Install(previous); }

    void Attack(ObjectId actor, ObjectId target) override { calls.push_back(Line("attack", actor, target)); }
    void Interact(ObjectId actor, ObjectId target, int32_t state) override
    {
        calls.push_back(Line("interact", actor, target, state));
    }
    void Talk(ObjectId actor, ObjectId target, const YDBase::YDString& conversation) override
    {
        calls.push_back(Line("talk", actor, target, N(conversation)));
    }
    void UseAbility(int32_t ability, ObjectId actor, ObjectId item, ObjectId target,
                    const Math::Vector3f& position) override
    {
        calls.push_back(Line("ability", ability, actor, item, target, Text(position)));
    }
    bool ChooseResponse(int32_t response) override
    {
        calls.push_back(Line("response", response));
        return response >= 0;
    }

    std::vector<std::string> calls;
    PlayerInteraction* previous = nullptr;
};

// The game layer of a running game that records the way back to the start menu.
struct PartyGameLayer final : ServiceGameLayer
{
    void StartMainMenuOrNewGame(bool showCredits) override { menu.push_back(Line("start menu", showCredits)); }

    std::vector<std::string> menu;
};

struct ModeController final : QmTest::IdleGameModeController
{
    int32_t GetCurrentGameMode() const override { return mode; }
    int32_t mode = 0;
};

// The game layer's tick clock, moved by the test.
struct ScopedTickClock
{
    ScopedTickClock() { Client::SetTickClock([] { return now; }); }
    ~ScopedTickClock() { Client::SetTickClock(nullptr); }
    static inline uint32_t now = 0;
};

// A placed object that offers the interaction state the test sets.
struct InteractiveObject final : CCObject
{
    InteractiveObject() : CCObject(GameObjectType::Placeable, InvalidObjectId) {}
    void UpdateHostility() override {}
    void AITick() override {}
    uint16_t GetInteractionState(int32_t) override { return state; }
    uint16_t state = 0;
};

class ClientPartyCommandsFixture : public ClientCommandsFixture
{
protected:
    ClientPartyCommandsFixture() { client.SetGameLayer(&game); }

    PartyGameLayer game;
    SelectionParty party;
    RecordingInteraction interaction;
    ModeController modes;
};
}

// A creature's game event 27 in the game layer: its message is shown, and the game layer's
// network layer is asked once to drop the peer of the creature's player number.
#include "CreatureEventFixture.h"

#include "client/CClientExoApp.h"
#include "client/GameLayerServices.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace CreatureNetEventTestLocal
{
namespace
{
using namespace CreatureWorld;

// Stands in for the network layer and only records drop requests; the other calls return fixed
// values and leave no trace, so the log holds nothing else.
struct DropRecorder final : Client::INetLayer
{
    explicit DropRecorder(std::vector<std::string>& log_) : log(log_) {}
    bool Initialize() override { return true; }
    int32_t StopHosting() override { return 0; }
    int32_t CloseUDP(int32_t) override { return 1; }
    int32_t Shutdown() override { return 1; }
    int32_t DisconnectIfConnected() override { return 0; }
    int32_t DropConnection(int32_t player, int32_t a, int32_t b, int32_t c) override
    {
        log.push_back(std::to_string(player) + " " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c));
        return 0;
    }
    // Refers to the fixture's list, so the test can read the requests without reaching the layer
    // itself; the list must outlive the layer.
    std::vector<std::string>& log;
};

struct CreatureNetEvent : testing::Test, Fixture
{
    void SetUp() override
    {
        Client::GameLayerFactories factories;
        factories.netLayer = [this](Client::INetApplication&) { return std::make_unique<DropRecorder>(drops); };
        // Registered before the application is created and initialized, so the recorder's factory
        // is in place whenever a network layer is asked for.
        Client::RegisterGameLayerFactories(factories);
        CClientExoApp::CreateInstance();
        ASSERT_TRUE(CClientExoApp::GetInstance()->Initialize());
    }
    void TearDown() override
    {
        CClientExoApp::GetInstance()->Shutdown();
        CClientExoApp::DestroyInstance();
        // The factory lambda captures this fixture, so leaving it registered would keep a dangling
        // pointer for the next test.
        Client::RegisterGameLayerFactories(Client::GameLayerFactories{});
    }

    std::vector<std::string> drops;
};

TEST_F(CreatureNetEvent, EventTwentySevenShowsTheMessageAndAsksTheLayerToDropThePlayerOnce)
{
    auto creature = MakeCreature(nullptr);
    // This 2 comes back twice: as the second half of the shown message and as the player in the
    // drop request.
    creature->SetMessageStringId(2);
    creature->HandleAIEvent(CCCreature::MessageEvent, InvalidObjectId, nullptr, 0, 0);
    ASSERT_EQ(creatures.messages.size(), 1u);
    EXPECT_EQ(creatures.messages[0], std::make_pair(63227u, 2u));
    // Comparing the whole list also checks the count, since a second request would add a second
    // string.
    EXPECT_EQ(drops, std::vector<std::string>{"2 63227 1 1"});
}
}
}

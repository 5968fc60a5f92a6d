// The game layer and its network layer: the layer is made for the application, which is its
// message hook and its way back to the main menu, and it is closed after the application has left
// any server it was connected to.
#include "GameLayerFixture.h"

#include "client/IGameModeController.h"
#include "tests/support/IdleGameModeController.h"

#include <gtest/gtest.h>

#include <memory>

namespace GameLayerNetTestLocal
{
namespace
{
// Each entry starts with "net ", which lets a test pick this layer's calls out of the list shared
// with the other recorders.
struct RecordingNetLayer final : Client::INetLayer
{
    explicit RecordingNetLayer(Client::INetApplication& app) : application(app) {}
    bool Initialize() override
    {
        GameLayerTest::Calls().push_back("net Initialize");
        return true;
    }
    int32_t StopHosting() override
    {
        GameLayerTest::Calls().push_back("net StopHosting");
        return 0;
    }
    int32_t CloseUDP(int32_t protocol) override
    {
        GameLayerTest::Calls().push_back("net CloseUDP " + std::to_string(protocol));
        return 1;
    }
    int32_t Shutdown() override
    {
        GameLayerTest::Calls().push_back("net Shutdown");
        return 1;
    }
    int32_t DisconnectIfConnected() override
    {
        GameLayerTest::Calls().push_back("net DisconnectIfConnected");
        return 0;
    }
    int32_t DropConnection(int32_t player, int32_t a, int32_t b, int32_t c) override
    {
        GameLayerTest::Calls().push_back("net DropConnection " + std::to_string(player) + " " + std::to_string(a) + " " +
                          std::to_string(b) + " " + std::to_string(c));
        return 0;
    }
    Client::INetApplication& application;
};

// SetGameMode receives ownership of data and deletes it here, as nobody else would; deleting null
// does nothing.
struct ModeRecorder final : QmTest::IdleGameModeController
{
    void SetGameMode(int32_t mode, int32_t, GameModeData* data) override
    {
        GameLayerTest::Calls().push_back("mode " + std::to_string(mode));
        delete data;
    }
};

class GameLayerNet : public GameLayerTest::GameLayer
{
protected:
    // Runs inside the base SetUp, before the application exists. The lambdas run later, when the
    // application asks for its parts, so made is null until then.
    Client::GameLayerFactories Factories() override
    {
        Client::GameLayerFactories factories;
        factories.netLayer = [this](Client::INetApplication& application) {
            auto layer = std::make_unique<RecordingNetLayer>(application);
            // The raw pointer is taken before ownership moves to the application. It may be
            // followed just as long as the application keeps the layer.
            made = layer.get();
            return layer;
        };
        factories.gameModeController = [] { return std::make_unique<ModeRecorder>(); };
        return factories;
    }

    RecordingNetLayer* made = nullptr;
};

TEST_F(GameLayerNet, TheLayerIsMadeForTheApplicationAndClosedAfterLeavingAnyServer)
{
    ASSERT_NE(made, nullptr);
    // The cast matters: an interface base can lie at another address than the object itself, so
    // both sides are compared as INetApplication.
    EXPECT_EQ(&made->application, static_cast<Client::INetApplication*>(app));
    EXPECT_EQ(app->GetNetLayer(), made);
    EXPECT_EQ(static_cast<Client::INetApplication*>(app)->GetNetLayer(), made);
    // Drops what start-up recorded, such as "net Initialize", so the list holds the shutdown
    // alone.
    GameLayerTest::Calls().clear();
    app->Shutdown();
    std::vector<std::string> net;
    for (const std::string& call : GameLayerTest::Calls())
        if (call.rfind("net ", 0) == 0)
            net.push_back(call);
    EXPECT_EQ(net, (std::vector<std::string>{"net DisconnectIfConnected", "net StopHosting", "net CloseUDP 1", "net Shutdown"}));
    // Looks at the unfiltered list, so a call to any other recorder ahead of the disconnect would
    // fail here.
    EXPECT_EQ(GameLayerTest::Calls().front(), "net DisconnectIfConnected") << "before anything of the game layer goes";
    EXPECT_EQ(app->GetNetLayer(), nullptr);
}

TEST_F(GameLayerNet, TheApplicationTakesEveryMessageAndReturnsToTheMainMenu)
{
    // Used through the interface, the way the network layer holds the application.
    Client::INetApplication& application = *app;
    const uint8_t bytes[3] = {1, 2, 3};
    EXPECT_EQ(application.HandleNetMessage(0, bytes, 3, 0), 1);
    EXPECT_EQ(application.HandleNetMessage(7, bytes, 3, 1), 1);
    GameLayerTest::Calls().clear();
    application.ReturnToMainMenu(66866);
    // Comparing the whole list also shows that no screen was shown or hidden and that no call went
    // to the network layer.
    EXPECT_EQ(GameLayerTest::Calls(), std::vector<std::string>{"mode 8"}) << "the main menu's pregame, without a screen of its own";
}
}
}

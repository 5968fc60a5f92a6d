// The engine command implementer as the running game layer attaches it to the game machine, made
// through the same factory the program registers.
#include "tests/support/ScriptAssembler.h"
#include "tests/support/FrozenWorldClock.h"
#include "tests/support/ScriptFolder.h"

#include "world/core/CGameObject.h"
#include "base/objects/CGameObjectArray.h"
#include "client/CClientExoApp.h"
#include "script/ai/CServerAIMaster.h"
#include "script/ai/GameLayerAIWorld.h"
#include "client/GameLayerServices.h"
#include "script/commands/CVirtualMachineCommands.h"
#include "script/vm/CVirtualMachine.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace GameLayerCommandsTestLocal
{
namespace
{
using QmTest::ScriptAssembler;

// The time the game layer's clock reads. It is returned by reference so that a test can set it,
// and it keeps its value from one test to the next within the process.
uint32_t& TickNow()
{
    static uint32_t now = 0;
    return now;
}

// Builds the client application anew for each test and runs compiled scripts from a temporary
// script folder through its virtual machine.
class GameLayerCommands : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = std::make_unique<QmTest::ScriptFolder>();
        CGameObjectArray::Create();
        Client::GameLayerFactories factories;
        factories.engineCommands = &CVirtualMachineCommands::Create;
        factories.aiMaster = [] {
            // Static, so that the world outlives the master made from it, which the application
            // owns.
            static AI::GameLayerAIWorld world;
            return std::make_unique<AI::CServerAIMaster>(world, &QmTest::FrozenBudgetClock, nullptr);
        };
        // The factories and the clock are set before the application is created and initialized,
        // so that they are in place when it builds its parts.
        Client::RegisterGameLayerFactories(factories);
        Client::SetTickClock([] { return TickNow(); });
        CClientExoApp::CreateInstance();
        app = CClientExoApp::GetInstance();
        ASSERT_TRUE(app->Initialize());
        machine = CClientExoApp::GetVirtualMachine();
        ASSERT_NE(machine, nullptr);
    }

    // The application goes first, while the object array and the script folder still exist. Then
    // the clock and the factories are cleared so that later tests in the process do not inherit
    // them.
    void TearDown() override
    {
        app->Shutdown();
        CClientExoApp::DestroyInstance();
        Client::SetTickClock(nullptr);
        Client::RegisterGameLayerFactories(Client::GameLayerFactories{});
        CGameObjectArray::Destroy();
        folder.reset();
    }

    // Runs the code as the game script `name`; the int it leaves, or nothing when it failed.
    std::optional<int32_t> Run(const std::string& name, ScriptAssembler code)
    {
        // Adds the final return, so callers pass just the commands that leave the result.
        code.Return();
        folder->Add(name + ".ncs", code.File());
        // The script is stored with its extension but started by its bare name. Any answer but 1
        // counts as a failure and gives an empty optional, which equals no expected number.
        if (machine->RunScriptEvent(QmTest::ScriptFolder::Wide(name), -1, 0, -1) != 1)
            return std::nullopt;
        int32_t type = 0;
        int32_t value = 0;
        if (!machine->GetReturnValue(type, value))
            return std::nullopt;
        return value;
    }

    std::unique_ptr<QmTest::ScriptFolder> folder;
    CClientExoApp* app = nullptr;
    CVirtualMachine* machine = nullptr;
};

TEST_F(GameLayerCommands, GameScriptsReachTheEngineCommandsAndTheGameLayersClock)
{
    auto* master = static_cast<AI::CServerAIMaster*>(app->GetAIMaster());
    ASSERT_NE(master, nullptr);
    // Tracing has to be on before the scripts run; the trace then lists each name followed by a
    // comma.
    master->SetScriptTraceEnabled(true);

    EXPECT_EQ(Run("absolute", ScriptAssembler().Int(-42).Command(26, 1)), 42);
    // Above the largest signed 32-bit value, so the command must keep the bits: the script sees
    // -16.
    TickNow() = 0xFFFFFFF0u;
    EXPECT_EQ(Run("ticks", ScriptAssembler().Command(176, 0)), static_cast<int32_t>(0xFFFFFFF0u));
    EXPECT_EQ(master->GetScriptTrace(), YDBase::YDString(u"absolute,ticks,"));
}

TEST_F(GameLayerCommands, ObjectsResolveThroughTheGameLayersLookups)
{
    struct Item final : CGameObject
    {
        Item() : CGameObject(GameObjectType::Item, InvalidObjectId) {}
    } item;
    // The array holds a pointer to an object on this test's stack, so the id is unregistered at
    // the end, before the item goes out of scope.
    const ObjectId id = CGameObjectArray::Instance()->RegisterObject(InvalidObjectId, &item);

    auto* commands = static_cast<CVirtualMachineCommands*>(machine->GetCommandImplementer());
    IScriptGameLayer* gameLayer = commands->GetGameLayer();
    ASSERT_NE(gameLayer, nullptr);
    ScriptObjectDescription description;
    ASSERT_TRUE(gameLayer->DescribeObject(static_cast<int32_t>(id), description));
    EXPECT_EQ(description.objectType, 7);
    EXPECT_FALSE(description.placed);
    // The next id was not given to an object and -1 names none; both must be refused rather than
    // described.
    EXPECT_FALSE(gameLayer->DescribeObject(static_cast<int32_t>(id) + 1, description));
    EXPECT_FALSE(gameLayer->DescribeObject(-1, description));
    CGameObjectArray::Instance()->UnregisterId(id);
}
}
}

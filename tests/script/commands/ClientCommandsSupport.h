#pragma once
// Fixtures of the client command tests.
//
// ClientCommandsFixture runs assembled scripts on a machine whose implementer is the client one;
// the engine test implementer of the same fixture stays beside it and still answers its capture
// and object commands (ids the client table never lists), so a script hands its results to the
// test exactly as on the game machine.
//
// ClientGameLayerFixture starts the game layer with the client implementer on the client machine,
// a per-frame AI master and a world clock that moves only when the test sets the date.

#include "tests/script/commands/CommandsTestSupport.h"
#include "tests/support/FrozenWorldClock.h"

#include "base/globals/ConsoleCommands.h"
#include "base/time/WorldTimer.h"
#include "client/CClientExoApp.h"
#include "client/GameLayerServices.h"
#include "script/ai/CPerFrameAIMaster.h"
#include "script/ai/GameLayerAIWorld.h"
#include "script/commands/CClientVirtualMachineCommands.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace ClientTest
{
using namespace CommandsTest;

class TestClientCommands : public CClientVirtualMachineCommands
{
public:
    // Pops an int and records it.
    static constexpr int16_t MarkId = 506;

    TestClientCommands(CVirtualMachine& machine, TestCommands* probe)
        : CClientVirtualMachineCommands(machine), m_probe(probe)
    {
    }

    int32_t RunCommand(int32_t id, int32_t argumentCount) override
    {
        if (m_probe && (id == TestCommands::CaptureId || id == TestCommands::ObjectOfId))
            return m_probe->RunCommand(id, argumentCount);
        if (id == MarkId)
        {
            int32_t value = 0;
            if (!Pop(value))
                return ErrorPop;
            marks.push_back(value);
            return 0;
        }
        return CClientVirtualMachineCommands::RunCommand(id, argumentCount);
    }

    std::vector<int32_t> marks;

private:
    TestCommands* m_probe;
};

class ClientCommandsFixture : public CommandsFixture
{
protected:
    ClientCommandsFixture() : client(*machine, &commands)
    {
        client.SetGameLayer(&world);
        machine->SetCommandImplementer(&client);
    }
    // The machine goes before the client implementer that releases what it holds.
    ~ClientCommandsFixture() override { machine.reset(); }

    TestClientCommands client;
};

class ClientGameLayerFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = std::make_unique<QmTest::ScriptFolder>();
        CGameObjectArray::Create();
        Client::GameLayerFactories factories;
        factories.clientCommands = [](CVirtualMachine& machine, IScriptGameLayer& gameLayer) {
            auto commands = std::make_unique<TestClientCommands>(machine, nullptr);
            commands->SetGameLayer(&gameLayer);
            CClientVirtualMachineCommands::RegisterScriptRunner();
            return std::unique_ptr<CVirtualMachineCmdImplementer>(std::move(commands));
        };
        factories.perFrameAI = [] {
            static AI::GameLayerAIWorld world;
            return std::make_unique<AI::CPerFrameAIMaster>(world);
        };
        Client::RegisterGameLayerFactories(factories);
        CClientExoApp::SetWorldTimerClock(&QmTest::FrozenWorldClock, nullptr);
        CClientExoApp::CreateInstance();
        app = CClientExoApp::GetInstance();
        ASSERT_TRUE(app->Initialize());
        clientMachine = CClientExoApp::GetClientVirtualMachine();
        ASSERT_NE(clientMachine, nullptr);
        client = static_cast<TestClientCommands*>(clientMachine->GetCommandImplementer());
        perFrame = static_cast<AI::CPerFrameAIMaster*>(app->GetPerFrameAI());
        ASSERT_NE(perFrame, nullptr);
        clock = app->GetWorldTimer();
        ASSERT_NE(clock, nullptr);
        SetTime(0);
    }

    void TearDown() override
    {
        if (app)
            app->Shutdown();
        CClientExoApp::DestroyInstance();
        CClientExoApp::SetWorldTimerClock(nullptr, nullptr);
        Client::RegisterGameLayerFactories(Client::GameLayerFactories{});
        Globals::SetScriptRunner(nullptr);
        CGameObjectArray::Destroy();
        folder.reset();
    }

    // World time in milliseconds of day 3.
    void SetTime(int32_t ms) { clock->SetDate(3, ms, false); }
    // Sets the world time and runs the per-frame master's update.
    void UpdateAt(int32_t ms)
    {
        SetTime(ms);
        perFrame->Update();
    }

    void AddClient(const std::string& name, const ScriptAssembler& code) { folder->Add(name + ".ncc", code.File()); }
    void AddGame(const std::string& name, const ScriptAssembler& code) { folder->Add(name + ".ncs", code.File()); }
    int32_t RunClient(const std::string& name, int32_t caller = -1)
    {
        return clientMachine->RunScriptEvent(W(name), caller, caller != -1 ? 1 : 0, -1);
    }

    std::unique_ptr<QmTest::ScriptFolder> folder;
    CClientExoApp* app = nullptr;
    CVirtualMachine* clientMachine = nullptr;
    TestClientCommands* client = nullptr;
    AI::CPerFrameAIMaster* perFrame = nullptr;
    YD::WorldTimer* clock = nullptr;
};
}

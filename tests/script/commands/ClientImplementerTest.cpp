// The client implementer's frame: its table, the engine structures a client script handles, the
// waits of client scripts on the per-frame AI master, and the console's "runscript".

#include "tests/script/commands/ClientCommandsSupport.h"

#include "base/console/Console.h"
#include "base/globals/ConsoleCommands.h"
#include "client/module/CCModule.h"

namespace ClientImplementerTestLocal
{
namespace
{
using namespace ClientTest;

using ClientImplementer = ClientCommandsFixture;

TEST_F(ClientImplementer, IdsWithoutCommandFailAndEveryHandlerCopesWithAnEmptyStack)
{
    // Both gaps inside the id range and values far outside it, negative ones included, must give
    // no handler and the answer -642.
    for (const int32_t id : {36, 69, 172, 173, 1000, -1, -32768})
    {
        EXPECT_EQ(client.GetClientHandler(id), nullptr) << id;
        // The qualified call bypasses the override in TestClientCommands, so neither the probe nor
        // MarkId can answer in place of the client table.
        EXPECT_EQ(client.CClientVirtualMachineCommands::RunCommand(id, 0), -642) << id;
    }
    for (int32_t id = 0; id < CClientVirtualMachineCommands::ClientCommandCount; ++id)
    {
        if (!client.GetClientHandler(id))
            continue;
        // No argument is on the stack, so a handler either needs none and answers 0 or fails its
        // pop with -639; any other result fails the test.
        const int32_t result = client.CClientVirtualMachineCommands::RunCommand(id, 0);
        EXPECT_TRUE(result == 0 || result == -639) << "id " << id << " answered " << result;
        // A handler that answered 0 may have pushed a result. Clearing it gives the next id an
        // empty stack too.
        machine->GetStack().ClearStack();
    }
}

TEST_F(ClientImplementer, StructuresStartEmptyNeverCompareEqualAndAreReleasedByKind)
{
    for (int32_t kind = 0; kind <= 5; ++kind)
        EXPECT_EQ(client.CreateEngineStructure(kind), nullptr) << kind;
    CommandNode node;
    // Even a node compared with itself answers 0, so identity is no shortcut to equality.
    EXPECT_EQ(client.CompareEngineStructure(2, &node, &node), 0);

    // Values a client script pushes and pops are copies that go back where they came from; a
    // leak shows in the node pool and, for the others, under the leak checker.
    const size_t used = handler.GetNodePool().GetUsedCount();
    CScriptEvent event;
    CScriptLocationValue location;
    CGameEffect effect(0);
    for (int i = 0; i < 1000; ++i)
    {
        ASSERT_TRUE(machine->StackPushEngineStructure(0, &event));
        ASSERT_TRUE(machine->StackPushEngineStructure(1, &location));
        ASSERT_TRUE(machine->StackPushEngineStructure(2, &node));
        ASSERT_TRUE(machine->StackPushEngineStructure(3, &effect));
        // The stack gives back the last push first, so the kinds are popped from 3 down to 0.
        for (int32_t kind = 3; kind >= 0; --kind)
        {
            void* popped = nullptr;
            ASSERT_TRUE(machine->StackPopEngineStructure(kind, popped));
            ASSERT_NE(popped, nullptr);
            // A popped structure belongs to the caller and must be destroyed under the kind it was
            // popped as; the locals pushed above stay untouched.
            client.DestroyEngineStructure(kind, popped);
        }
    }
    EXPECT_EQ(handler.GetNodePool().GetUsedCount(), used);
}

class ClientSituations : public ClientGameLayerFixture
{
protected:
    // A script that waits in steps: each resumption marks its counter; a refused step marks -1 and
    // the script ends.
    static ScriptAssembler WaitingLoop()
    {
        // One int, the counter, stays on the stack throughout. The step pushes its result: zero
        // jumps to "wait", which drops the counter and returns, while nonzero marks -1 first. A
        // resumption finds the advanced counter on top, and CopyTop duplicates it because MarkId
        // pops what it records, leaving the original for the next round.
        return ScriptAssembler()
            .Int(0)
            .Label("loop")
            .StoreStateAll("resume")
            .Op(ScriptCode::SITUATION_STEP)
            .Jump(ScriptCode::JUMP_IF_ZERO, "wait")
            .Int(-1)
            .Command(TestClientCommands::MarkId, 1)
            .Label("wait")
            .MoveStackTop(-4)
            .Return()
            .Label("resume")
            .CopyTop(-4, 4)
            .Command(TestClientCommands::MarkId, 1)
            .Jump("loop");
    }
};

TEST_F(ClientSituations, AWaitingScriptResumesEvery500MsUntilTheLimitAndIsThenRefused)
{
    EXPECT_EQ(client->GetSituationStepLimit(), 30000);
    // With steps of 500, a limit of 2000 lets the counters 500, 1000 and 1500 through and refuses
    // the fourth step.
    client->SetSituationStepLimit(2000);
    AddClient("waiting", WaitingLoop());
    ASSERT_EQ(RunClient("waiting"), 1);
    EXPECT_TRUE(client->marks.empty());
    EXPECT_EQ(client->IsSituationStepLimitReached(), 0);

    UpdateAt(499);
    EXPECT_TRUE(client->marks.empty()) << "resumed before its step was due";
    for (int32_t step = 1; step <= 2; ++step)
    {
        UpdateAt(step * 500);
        ASSERT_EQ(client->marks.size(), static_cast<size_t>(step));
        EXPECT_EQ(client->marks.back(), step * 500);
    }
    // The next counter reaches the limit: the step is refused at once and the script goes on.
    UpdateAt(1500);
    // One update does both: the resumption marks 1500, then the loop asks for the step to 2000, is
    // refused and marks -1.
    EXPECT_EQ(client->marks, (std::vector<int32_t>{500, 1000, 1500, -1}));
    EXPECT_EQ(client->IsSituationStepLimitReached(), 1);
    UpdateAt(5000);
    EXPECT_EQ(client->marks.size(), 4u) << "a refused situation must not be queued";

    // The pacing commands read and change the same state.
    client->marks.clear();
    // Command 54's answer reaches the test through MarkId. Command 10 takes seconds as a float, so
    // 2.5 becomes a limit of 2500 ms.
    AddClient("pacing", ScriptAssembler()
                            .Command(54, 0)
                            .Command(TestClientCommands::MarkId, 1)
                            .Float(2.5f)
                            .Command(10, 1)
                            .Return());
    ASSERT_EQ(RunClient("pacing"), 1);
    EXPECT_EQ(client->marks, std::vector<int32_t>{0});
    EXPECT_EQ(client->GetSituationStepLimit(), 2500);
}

TEST_F(ClientSituations, ADelayOfZeroResumesInTheNextUpdateAndANegativeOneWaitsNothing)
{
    for (const float delay : {0.0f, -3.0f})
    {
        client->marks.clear();
        const std::string name = delay == 0.0f ? "nowait" : "negative";
        AddClient(name, ScriptAssembler()
                            .StoreStateAll("resume")
                            .Float(delay)
                            .Op(ScriptCode::DELAY_SITUATION)
                            .Return()
                            .Label("resume")
                            .Int(7)
                            .Command(TestClientCommands::MarkId, 1)
                            .Return());
        // The run and the update below share the time 1000, so the resumption can't depend on the
        // clock moving on. It still needs the update: nothing is marked when RunClient returns.
        SetTime(1000);
        ASSERT_EQ(RunClient(name), 1);
        EXPECT_TRUE(client->marks.empty());
        UpdateAt(1000);
        EXPECT_EQ(client->marks, std::vector<int32_t>{7}) << name;
    }
}

class RunScriptCommand : public ClientGameLayerFixture
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because it creates the game object array and the application
        // that the module and the tests rely on.
        ClientGameLayerFixture::SetUp();
        Console::RegisterFunction(&Globals::RunScript, YDBase::YDString(u"runscript"));
        module = std::make_unique<CCModule>(YDBase::YDString(u"Single Player"));
        // The template declares the variable; only then does the command keep its argument.
        module->GetScriptVariables()->SetString(Variable(), W("unset"), true, false);
        AddGame("ok", ScriptAssembler().Return());
        // Command 0 is unknown to the placeholder engine command set: the run fails.
        AddGame("bad", ScriptAssembler().Command(0, 0).Return());
    }
    void TearDown() override
    {
        // The application must forget the id before the module is destroyed, and the module must
        // go before the base tear-down destroys the object array.
        app->SetModuleId(InvalidObjectId);
        module.reset();
        ClientGameLayerFixture::TearDown();
    }

    static YDBase::NameRef Variable() { return ScriptVarTable::Name(W("RUNSCRIPT_VAR")); }
    std::string Argument() { return N(module->GetScriptVariables()->GetString(Variable())); }
    static std::string Line(const std::string& text) { return N(Console::GetConsole().Execute(W(text), false)); }

    std::unique_ptr<CCModule> module;
};

TEST_F(RunScriptCommand, AnswersEachResultAndSplitsTheArgument)
{
    // The script exists, but no module id is set yet, so the command fails and the variable keeps
    // "unset".
    EXPECT_EQ(Line("runscript ok"), "FAILURE") << "no module";
    EXPECT_EQ(Argument(), "unset");

    app->SetModuleId(module->GetId());
    EXPECT_EQ(Line("runscript ok"), "Success");
    // Without a second word the variable receives the script name itself. With one, the text after
    // the name is kept whole and its leading spaces are dropped: "ok  two words" gives "two
    // words".
    EXPECT_EQ(Argument(), "ok");
    EXPECT_EQ(Line("runscript ok  two words"), "Success");
    EXPECT_EQ(Argument(), "two words");
    EXPECT_EQ(Line("runscript bad x"), "FAILURE");
    // The argument is stored before the script runs, so a failing run still leaves "x" behind.
    EXPECT_EQ(Argument(), "x");
    EXPECT_EQ(Line("runscript missing arg"), "Failure: No such script");
    EXPECT_EQ(Argument(), "x") << "a missing script leaves the variable alone";
}
}
}

#pragma once
// The fixture of the engine command tests: the game machine with the engine command implementer
// over a folder of assembled scripts, a fake game layer, and a counting command node source. The
// test implementer adds one command in a slot the table never lists (505): it takes every
// value off the stack and records it, so a script can hand its results to the test.
//
// After every test no command node may be left out of the source and the machine must be idle.

#include "tests/support/ScriptAssembler.h"
#include "tests/support/ScriptFolder.h"

#include "script/commands/CVirtualMachineCommands.h"
#include "client/IScriptGameLayer.h"
#include "script/vm/CVirtualMachine.h"
#include "world/actions/CommandNode.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace CommandsTest
{
using QmTest::ScriptAssembler;
using namespace ScriptCode;

inline YDBase::YDString W(const std::string& s)
{
    return QmTest::ScriptFolder::Wide(s);
}

inline std::string N(const YDBase::YDString& s)
{
    return std::string(s.ToMultiByte().c_str());
}

class FakeGameLayer : public IScriptGameLayer
{
public:
    uint32_t GetTickCount() override { return ticks; }
    bool DescribeObject(int32_t objectId, ScriptObjectDescription& out) override
    {
        const auto found = objects.find(objectId);
        if (found == objects.end())
            return false;
        out = found->second;
        return true;
    }
    void TraceScriptStarted(const YDBase::YDString& name) override { traced.push_back(N(name)); }

    void Add(int32_t id, int32_t type, bool placed, const std::string& tag, const std::string& name = "")
    {
        ScriptObjectDescription d;
        d.objectType = type;
        d.placed = placed;
        d.tag = W(tag);
        d.displayName = W(name);
        objects[id] = d;
    }

    uint32_t ticks = 0;
    std::map<int32_t, ScriptObjectDescription> objects;
    std::vector<std::string> traced;
};

// Nodes stamped with ids counting up from 1, as the command handler's pool stamps them.
class CountingNodeSource : public ICommandNodeSource
{
public:
    CountingNodeSource() : m_previous(SetCommandNodeSource(this)) {}
    ~CountingNodeSource() override { SetCommandNodeSource(m_previous); }

    CommandNode* NewCommandNode() override
    {
        CommandNode* node = AcquireCommandNode();
        node->SetId(++m_nextId);
        return node;
    }
    CommandNode* AcquireCommandNode() override
    {
        ++live;
        return new CommandNode();
    }
    void ReleaseCommandNode(CommandNode* node) override
    {
        if (!node)
            return;
        --live;
        delete node;
    }

    int64_t live = 0;

private:
    ICommandNodeSource* m_previous;
    uint16_t m_nextId = 0;
};

// One value taken off the stack by the capture command.
struct Captured
{
    int32_t type = 0;
    int32_t i = 0;
    float f = 0.0f;
    std::u16string s;
};

class TestCommands : public CVirtualMachineCommands
{
public:
    static constexpr int16_t CaptureId = 505;

    using CVirtualMachineCommands::CVirtualMachineCommands;

    void InitCommands() override
    {
        CVirtualMachineCommands::InitCommands();
        RegisterCommand(CaptureId, static_cast<Handler>(&TestCommands::Capture), "capture");
    }

    // Values in the order they were pushed.
    std::vector<Captured> captured;

private:
    int32_t Capture(int32_t, int32_t)
    {
        std::vector<Captured> values;
        CVirtualMachine& machine = GetMachine();
        while (machine.GetStack().GetCount() > machine.GetStack().GetBasePosition())
        {
            CVirtualMachineValue v;
            if (!machine.StackPopValue(v))
                return ErrorPop;
            Captured c;
            c.type = v.GetType();
            if (c.type == TypeInt || c.type == TypeObject)
                c.i = v.GetValue().i;
            else if (c.type == TypeFloat)
                c.f = v.GetValue().f;
            else if (IsTextType(c.type))
                c.s = std::u16string(v.GetValue().s->c_str(), v.GetValue().s->Length());
            values.insert(values.begin(), c);
        }
        captured = std::move(values);
        return 0;
    }
};

class CommandsFixture : public ::testing::Test
{
protected:
    CommandsFixture()
        : machine(std::make_unique<CVirtualMachine>(W(".ncs"), W(".nss"), W(".ndb"))), commands(*machine)
    {
        commands.SetGameLayer(&world);
        machine->SetCommandImplementer(&commands);
    }

    // The machine goes first: anything it still held is released through the implementer.
    ~CommandsFixture() override { machine.reset(); }

    void TearDown() override
    {
        EXPECT_EQ(machine->GetCurrentLevel(), -1);
        machine->GetStack().ClearStack();
        EXPECT_EQ(nodes.live, 0) << "command nodes not returned";
    }

    // Runs the code as a script of its own: RunScriptEvent's result (1 ran through).
    int32_t Run(const ScriptAssembler& code, int32_t callerId = 7)
    {
        const std::string name = "c" + std::to_string(++counter);
        folder.Add(name + ".ncs", code.File());
        return machine->RunScriptEvent(W(name), callerId, 1, -1);
    }

    // Runs the code followed by the capture command; the captured values, or none when the run
    // failed.
    std::vector<Captured> Capture(ScriptAssembler code, int32_t callerId = 7)
    {
        commands.captured.clear();
        code.Command(TestCommands::CaptureId, 0).Return();
        if (Run(code, callerId) != 1)
            return {};
        return commands.captured;
    }

    QmTest::ScriptFolder folder;
    CountingNodeSource nodes;
    FakeGameLayer world;
    std::unique_ptr<CVirtualMachine> machine;
    TestCommands commands;
    int counter = 0;
};
}

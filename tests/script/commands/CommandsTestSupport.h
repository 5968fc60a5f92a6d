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
#include "script/vm/CVirtualMachineArray.h"
#include "base/objects/CGameObjectArray.h"
#include "script/data/CScriptEvent.h"
#include "script/data/ScriptVarTable.h"
#include "world/actions/CGameEffect.h"
#include "world/actions/CSCommandHandler.h"
#include "world/actions/CScriptLocationValue.h"
#include "world/actions/CommandNode.h"
#include "world/core/ObjectRegistry.h"
#include "world/objects/CCObject.h"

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

// The test world: placed objects, an area and the module in the object registry, each keeping
// script variables that its "template" declares, and a party object that keeps none.
struct TestPlacedObject final : CCObject
{
    explicit TestPlacedObject(GameObjectType type) : CCObject(type, InvalidObjectId) {}
    void UpdateHostility() override {}
    void AITick() override {}
};

struct TestOwner final : CGameObject
{
    explicit TestOwner(GameObjectType type) : CGameObject(type, InvalidObjectId)
    {
        SetId(ObjectRegistry::Register(InvalidObjectId, this));
    }
    ~TestOwner() override { ObjectRegistry::UnregisterId(GetId()); }
    ScriptVarTable* GetScriptVariables() override { return keepsVariables ? &variables : nullptr; }

    bool keepsVariables = true;
    ScriptVarTable variables;
};

class TestWorld
{
public:
    TestWorld() { CGameObjectArray::Create(); }
    ~TestWorld()
    {
        Clear();
        CGameObjectArray::Destroy();
    }
    // Every object goes, with the command nodes its queue and variables hold.
    void Clear()
    {
        placed.clear();
        owners.clear();
    }

    TestPlacedObject& Placed(GameObjectType type = GameObjectType::Placeable, int32_t areaId = -1)
    {
        placed.push_back(std::make_unique<TestPlacedObject>(type));
        placed.back()->SetAreaId(static_cast<ObjectId>(areaId));
        Declare(placed.back()->GetVariables());
        return *placed.back();
    }
    TestOwner& Owner(GameObjectType type)
    {
        owners.push_back(std::make_unique<TestOwner>(type));
        Declare(owners.back()->variables);
        return *owners.back();
    }
    static int32_t Id(const CGameObject& object) { return static_cast<int32_t>(object.GetId()); }

    // What every test template declares: "Count" (int), "count" (int) and "Count" (float), plus
    // one variable of each further type named after it.
    static void Declare(ScriptVarTable& table)
    {
        const auto name = [](const char* text) { return ScriptVarTable::Name(W(text)); };
        table.SetInt(name("Count"), 5, true, false);
        table.SetInt(name("count"), 6, true, false);
        table.SetFloat(name("Count"), 1.5f, true, false);
        table.SetString(name("Text"), W("template"), true, false);
        table.SetObject(name("Object"), 42, true, false);
        table.SetResource(name("Resource"), W("res"), true, false);
        table.SetPlayer(name("Player"), 3, true, false);
        table.SetLocation(name("Location"), CScriptLocationValue(), true, false);
        table.SetEvent(name("Event"), CScriptEvent(), true, false);
        table.SetEffect(name("Effect"), CGameEffect(0), true, false);
        CommandNode command;
        table.SetCommand(name("Command"), command, true, false);
    }

private:
    std::vector<std::unique_ptr<TestPlacedObject>> placed;
    std::vector<std::unique_ptr<TestOwner>> owners;
};

// One value taken off the stack by the capture command.
struct Captured
{
    int32_t type = 0;
    int32_t i = 0;
    float f = 0.0f;
    std::u16string s;
    // Copies of engine structures; null for an empty cell.
    std::shared_ptr<CommandNode> command;
    std::shared_ptr<CGameEffect> effect;
    std::shared_ptr<CScriptLocationValue> location;
    bool empty = false;
    // The elements of an int or object array.
    std::vector<int32_t> elements;
};

class TestCommands : public CVirtualMachineCommands
{
public:
    static constexpr int16_t CaptureId = 505;
    // Turns an int into an object id: object constants in compiled code are only self and none.
    static constexpr int16_t ObjectOfId = 857;

    using CVirtualMachineCommands::CVirtualMachineCommands;

    void InitCommands() override
    {
        CVirtualMachineCommands::InitCommands();
        RegisterCommand(CaptureId, static_cast<Handler>(&TestCommands::Capture), "capture");
        RegisterCommand(ObjectOfId, static_cast<Handler>(&TestCommands::ObjectOf), "objectof");
    }

    // Values in the order they were pushed.
    std::vector<Captured> captured;

private:
    int32_t ObjectOf(int32_t, int32_t)
    {
        int32_t id = 0;
        if (!GetMachine().StackPopInteger(id))
            return ErrorPop;
        return GetMachine().StackPushObject(id) ? 0 : ErrorPush;
    }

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
            else if (c.type >= TypeArrayFirst && c.type <= TypeArrayLast)
            {
                c.i = v.GetValue().a ? static_cast<int32_t>(v.GetValue().a->elements.size()) : 0;
                if (v.GetValue().a && (c.type == TypeArrayInt || c.type == TypeArrayObject))
                    for (const CVirtualMachineCellValue& e : v.GetValue().a->elements)
                        c.elements.push_back(e.i);
            }
            else if (IsEngineStructureType(c.type))
            {
                const void* p = v.GetValue().p;
                c.empty = p == nullptr;
                c.i = static_cast<int32_t>(reinterpret_cast<uintptr_t>(p));
                if (p && c.type == TypeEngineStructure0 + 2)
                    c.command = std::make_shared<CommandNode>(*static_cast<const CommandNode*>(p));
                else if (p && c.type == TypeEngineStructure0 + 3)
                    c.effect = std::make_shared<CGameEffect>(*static_cast<const CGameEffect*>(p));
                else if (p && c.type == TypeEngineStructure0 + 1)
                    c.location = std::make_shared<CScriptLocationValue>(*static_cast<const CScriptLocationValue*>(p));
            }
            values.insert(values.begin(), c);
        }
        captured = std::move(values);
        return 0;
    }
};

constexpr int16_t ObjectOf = TestCommands::ObjectOfId;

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
        objects.Clear();
        EXPECT_EQ(handler.GetNodePool().GetUsedCount(), 0u) << "command nodes not returned";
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
    CSCommandHandler handler;
    TestWorld objects;
    FakeGameLayer world;
    std::unique_ptr<CVirtualMachine> machine;
    TestCommands commands;
    int counter = 0;
};
}

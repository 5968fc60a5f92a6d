#pragma once
// The fixture of the virtual machine tests: a game machine with the counting implementer over a
// folder of assembled scripts. After every test no engine structure may be left alive, the machine
// must be idle with an empty stack and return stack.

#include "tests/support/FakeScriptImplementer.h"
#include "tests/support/ScriptAssembler.h"
#include "tests/support/ScriptFolder.h"
#include "script/vm/CVirtualMachine.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace VmTest
{
using QmTest::ScriptAssembler;
using namespace ScriptCode;

inline YDBase::YDString W(const std::string& s)
{
    return QmTest::ScriptFolder::Wide(s);
}

class VirtualMachineTest : public ::testing::Test
{
protected:
    VirtualMachineTest()
        : machine(std::make_unique<CVirtualMachine>(W(".ncs"), W(".nss"), W(".ndb"))), fake(machine.get())
    {
        machine->SetCommandImplementer(&fake);
    }

    void TearDown() override
    {
        EXPECT_EQ(machine->GetCurrentLevel(), -1);
        EXPECT_EQ(machine->GetReturnDepth(), 0);
        for (CVirtualMachineScript* s : fake.keptSituations)
            machine->DeleteSituation(s);
        fake.keptSituations.clear();
        machine->GetStack().ClearStack();
        EXPECT_EQ(fake.live, 0) << "engine structures left alive";
    }

    // Writes the script under the name (".ncs" added).
    void Add(const std::string& name, const ScriptAssembler& code) { folder.Add(name + ".ncs", code.File()); }

    // Runs the code as a script of its own: RunScriptEvent's result.
    int32_t Run(const ScriptAssembler& code, int32_t callerId = 7, int32_t callerKind = 1)
    {
        const std::string name = "t" + std::to_string(++counter);
        Add(name, code);
        lastName = name;
        return machine->RunScriptEvent(W(name), callerId, callerKind, -1);
    }

    // The error the last run reported to the implementer (0 for a run that stopped without
    // returning), or -1 when it reported none.
    int32_t LastError() const
    {
        if (fake.errors.empty())
            return -1;
        const std::string& e = fake.errors.back();
        return std::stoi(e.substr(e.find(':') + 1));
    }

    // The int result of the last run, or a marker when it left none.
    int32_t Result() const
    {
        int32_t type = 0;
        int32_t value = 0;
        return machine->GetReturnValue(type, value) ? value : INT32_MIN + 1;
    }

    QmTest::ScriptFolder folder;
    std::unique_ptr<CVirtualMachine> machine;
    QmTest::FakeScriptImplementer fake;
    std::string lastName;
    int counter = 0;
};
}

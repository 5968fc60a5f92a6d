// Runs the input as a compiled script, as the game machine runs one: the header check, then the
// interpreter over the code with a counting implementer that has a few commands. Every run must
// end within its instruction budget with the machine idle again.
#include "tests/support/FakeScriptImplementer.h"
#include "script/vm/CVirtualMachine.h"
#include "script/vm/ScriptCode.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!ScriptCode::ParseHeader(data, size) || size - ScriptCode::HeaderSize > 0x7FFFFFFF)
        return 0;
    static CVirtualMachine machine(YDBase::YDString(u".ncs"), YDBase::YDString(u".nss"), YDBase::YDString(u".ndb"));
    QmTest::FakeScriptImplementer implementer(&machine);
    machine.SetCommandImplementer(&implementer);

    // A situation that carries its code runs in place, as a fresh run whose bottom return is -1.
    auto* situation = new CVirtualMachineScript;
    situation->name = u"fuzz";
    situation->code = data + ScriptCode::HeaderSize;
    situation->codeLength = static_cast<int32_t>(size - ScriptCode::HeaderSize);
    situation->returnDepth = 1;
    situation->returnStack[0] = -1;
    machine.RunSituation(situation, 1, 1);

    if (machine.GetCurrentLevel() != -1 || machine.GetInstructionCounter() > CVirtualMachine::InstructionBudget)
        std::abort();
    for (CVirtualMachineScript* kept : implementer.keptSituations)
        machine.DeleteSituation(kept);
    implementer.keptSituations.clear();
    machine.GetStack().ClearStack();
    if (implementer.live != 0)
        std::abort();
    machine.SetCommandImplementer(nullptr);
    return 0;
}

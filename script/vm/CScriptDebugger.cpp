#include "script/vm/CScriptDebugger.h"

#include "script/vm/CVirtualMachine.h"
#include "script/vm/CVirtualMachineCmdImplementer.h"

bool CScriptDebugger::Start()
{
    return false;
}

int32_t CScriptDebugger::Step()
{
    return 0;
}

void CScriptDebugger::Stop()
{
    m_receiveBuffer.clear();
    m_sendBuffer.clear();
    if (m_started && m_machine && m_machine->GetCommandImplementer())
        m_machine->GetCommandImplementer()->DebuggerDisconnect();
    m_started = false;
}

void CVirtualMachine::EnterDebugger(int32_t position)
{
    CScriptDebugger debugger(this, position);
    if (!debugger.Start())
        return;
    while (debugger.Step() == 1)
    {
    }
    debugger.Stop();
}

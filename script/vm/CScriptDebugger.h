#pragma once
// CScriptDebugger: the script debugger's session on a machine stopped at a position. A break
// request makes one after the next engine command; this build has no debugger link, so its start
// step reports failure, the session is discarded at once and the script runs on. Nothing of the
// debugger link is touched before a start succeeds.

#include <cstdint>
#include <vector>

class CVirtualMachine;

class CScriptDebugger
{
public:
    CScriptDebugger(CVirtualMachine* machine, int32_t position) : m_machine(machine), m_position(position) {}

    // Opens the link and announces the stop; false in this build.
    bool Start();
    // Handles one batch of debugger messages: 1 while the session goes on.
    int32_t Step();
    // Frees the buffers and closes the link of a started session.
    void Stop();

    int32_t GetPosition() const { return m_position; }

private:
    CVirtualMachine* m_machine;
    int32_t m_position;
    bool m_started = false;
    std::vector<uint8_t> m_receiveBuffer;
    std::vector<uint8_t> m_sendBuffer;
};

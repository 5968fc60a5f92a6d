// The script debugger link of the engine command implementer.
#include "script/commands/CVirtualMachineCommands.h"

#include "base/app/YDWinApp.h"
#include "base/app/services/INetConnections.h"

#include <cstring>

namespace
{
// The debugger's own message that ends its session; a closed link reads as it.
constexpr uint8_t LinkClosed[4] = {'D', '0', 'X', 'e'};
// The loopback address, so the debugger is looked for on this same machine.
constexpr char LoopbackHost[] = "127.0.0.1";

int32_t ConnectOnce(uint16_t port)
{
    Ydrin::INetConnections* net = Ydrin::GetNetConnections();
    return net ? net->ConnectToHost(CVirtualMachineCommands::DebuggerSlot, LoopbackHost, port) : 0;
}
}

// Tries a debugger that is already listening, and only if that fails starts one and tries once
// more. A starter that was set takes precedence over the application's own. The second attempt
// decides the result.
int32_t CVirtualMachineCommands::DebuggerConnect()
{
    if (ConnectOnce(m_debuggerPort))
        return 1;
    if (m_debugServerStarter)
        m_debugServerStarter(m_debugServerContext);
    else if (YDWinApp* app = YDWinApp::Get())
        app->StartDebugServer();
    return ConnectOnce(m_debuggerPort);
}

void CVirtualMachineCommands::DebuggerDisconnect()
{
    if (Ydrin::INetConnections* net = Ydrin::GetNetConnections())
        net->Disconnect(DebuggerSlot);
}

int32_t CVirtualMachineCommands::DebuggerSend(const uint8_t* bytes, int32_t length)
{
    Ydrin::INetConnections* net = Ydrin::GetNetConnections();
    return net ? net->Send(DebuggerSlot, bytes, length) : 0;
}

int32_t CVirtualMachineCommands::DebuggerReceive(uint8_t* buffer, int32_t& length)
{
    // The buffer must have room for the four-byte closing message, which may have to be written
    // below. A smaller one reads as no data.
    if (!buffer || length < static_cast<int32_t>(sizeof LinkClosed))
    {
        length = 0;
        return 0;
    }
    Ydrin::INetConnections* net = Ydrin::GetNetConnections();
    const int32_t result = net ? net->Receive(DebuggerSlot, buffer, length) : -1;
    // A missing network service counts as a closed link too. The caller then sees an ordinary
    // message of length 4 and a result of 1.
    if (result < 0)
    {
        std::memcpy(buffer, LinkClosed, sizeof LinkClosed);
        length = static_cast<int32_t>(sizeof LinkClosed);
        return 1;
    }
    if (result == 0)
        length = 0;
    return result;
}

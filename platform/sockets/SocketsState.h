#pragma once
// The socket layer's shared state between its source files: the record of open sockets and the
// guard (internal; tests use StandIn.h).

#include "platform/sockets/Sockets.h"

#include <string>

namespace Sockets::Internal
{
void NoteOpened(Socket socket);
void NoteClosed(Socket socket);
// Counts and traces a refusal ("network guard: refused <what>").
void NoteRefusal(const std::string& what);
// The dotted text of a host-order address.
std::string DottedText(uint32_t address);
}

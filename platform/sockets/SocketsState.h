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
// Records the socket library's number of the system error for the calling thread.
void NoteSystemError(int systemError);
}

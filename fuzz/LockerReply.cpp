// Feeds a store's answer to a listing through the locker module: the first byte picks the piece
// size of each receive, the rest is the HTTP reply, read by the module over a scripted connection
// under its HTTP client. Whatever the bytes, the listing ends within a bounded number of idle steps
// with one outcome, 1 or -1; a listing that succeeds holds at most 500 files, numbered in order,
// with terminated texts and no negative size; a failed one leaves no listing. The reply's body
// alone also goes to the listing reader, which holds to the same.
#include "online/sdk/kit/KitBase.h"
#include "online/sdk/locker/SkarrowLocker.h"
#include "tests/support/ScriptedHttpConnection.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace
{
void LockerReplyCheck(const SkarrowLockerDirectory& d)
{
    if (d.numFiles < 0 || d.numFiles > SkarrowLockerMaxFiles || d.maxFiles == 0)
        std::abort();
    for (int32_t i = 0; i < d.numFiles; ++i)
    {
        const SkarrowLockerFile& f = d.files[i];
        if (f.position != i || f.size < 0 || !std::memchr(f.name, 0, sizeof f.name) ||
            !std::memchr(f.idnt, 0, sizeof f.idnt) || !std::memchr(f.game, 0, sizeof f.game))
            std::abort();
    }
    if (!std::memchr(d.pers, 0, sizeof d.pers) || !std::memchr(d.game, 0, sizeof d.game))
        std::abort();
}

struct LockerReplyOutcome
{
    int32_t outcomes = 0;
    int32_t last = 0;
};

void LockerReplyCallback(SkarrowLocker*, int32_t result, const SkarrowLockerFile* file, void* user)
{
    auto* outcome = static_cast<LockerReplyOutcome*>(user);
    if (file)
        std::abort();
    ++outcome->outcomes;
    outcome->last = result;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // The body on its own, as the listing reader takes it.
    const char* text = reinterpret_cast<const char*>(data + 1);
    const std::string body(text, strnlen(text, size - 1));
    auto directory = std::make_unique<SkarrowLockerDirectory>();
    const int32_t error = SkarrowLockerReadListing(body.c_str(), directory.get());
    if (error == SkarrowLockerErrorNone)
        LockerReplyCheck(*directory);
    else if (directory->numFiles != 0 || directory->maxFiles != 0)
        std::abort();

    QmTest::ScriptedHttpConnection connection;
    connection.piece = 1 + (data[0] & 0x3F) * 61;
    connection.data = data + 1;
    connection.size = size - 1;
    LockerReplyOutcome outcome;
    SkarrowLocker* locker = SkarrowLockerCreateWith("https://fuzz.test/locker", &LockerReplyCallback, &outcome,
                                                    QmTest::ScriptedHttpConnection::Calls(), &connection);
    if (!locker)
        std::abort();
    SkarrowLockerSetUser(locker, "key", "Brann");
    if (SkarrowLockerListFiles(locker, nullptr, "/game") != 0)
        std::abort();
    // Every step takes bytes of the input or ends the listing.
    for (size_t step = 0; step < 4 * size + 64 && outcome.outcomes == 0; ++step)
        SkarrowLockerUpdate(locker);
    if (outcome.outcomes != 1 || SkarrowLockerIsIdle(locker) != 1)
        std::abort();
    const SkarrowLockerDirectory* listed = SkarrowLockerGetDirectory(locker);
    if (outcome.last == SkarrowLockerChanged)
    {
        if (!listed)
            std::abort();
        LockerReplyCheck(*listed);
    }
    else if (outcome.last != SkarrowLockerFailed || listed)
        std::abort();
    SkarrowLockerDestroy(locker);
    return 0;
}

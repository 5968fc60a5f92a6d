#pragma once
// SkarrowLocker: the SDK's client of the player's remote file store (the locker), a per-persona
// directory of files on a web server. Four commands go out as plain HTTP requests over the kit's
// HTTP client, their query carrying the command, the login key and the parameters, each value
// percent-encoded: "dir" (the listing, a GET), "get" (a fetch, a GET), "put" (an upload, a POST
// whose body is streamed by the user) and "del" (a POST without a body). Every reply but a fetch's
// is a small XML document: one LOCKER element (error, numFiles, maxFiles, numBytes, maxBytes,
// game, pers) holding one FILE element per file (name, desc, game, type, idnt, vers, attr, size,
// locs, perm, date).
//
// One command runs at a time; one started while another runs is refused. The instance registers
// its idle step with the network link's pump, so the command moves on inside the online
// framework's update on the caller's thread (at most once per 5 ms), and every outcome reaches the
// one callback: 1 the command completed and the directory changed, 2 an upload wants its next
// chunk (SkarrowLockerSendChunk), 3 a fetch has data waiting (SkarrowLockerRecvChunk), 4 the
// command completed without a change to the directory, -1 it failed (SkarrowLockerGetError). The
// instance is back to idle when an outcome (1, 4, -1) is called back, so the callback may start
// the next command or destroy the instance.
//
// The login key rides in every query: the store is only spoken to over https, or on this machine.
// Replies are read whole into a 131072-byte buffer, also when the server states no length (then
// up to the end of the transfer); anything longer fails with error 100. Single-threaded.

#include <cstdint>

struct HttpConnectionCalls;
struct SkarrowLocker;

// One stored file. Texts are terminated and cut to their fields.
struct SkarrowLockerFile
{
    char name[128] = {};
    char desc[128] = {};
    char game[64] = {};
    char type[16] = {};
    char idnt[20] = {};
    int32_t attr = 0;
    int32_t size = 0;
    // The room the file takes in the store; the directory's byte total is their sum.
    int32_t locs = 0;
    int32_t perm = 0;
    int32_t vers = 0;
    // The server's date, used only for sorting.
    int32_t date = 0;
    // The index in the directory, by which a fetch or delete names the file.
    int32_t position = 0;
};

constexpr int32_t SkarrowLockerMaxFiles = 500;
constexpr int32_t SkarrowLockerChunkSize = 4096;
constexpr int32_t SkarrowLockerReplyLimit = 131072;
constexpr int32_t SkarrowLockerTimeoutMs = 60000;

// The listing of one persona's locker.
struct SkarrowLockerDirectory
{
    char pers[32] = {};
    char game[32] = {};
    int32_t numFiles = 0;
    // 500 when the server sends 0 or nothing.
    int32_t maxFiles = 0;
    int32_t numBytes = 0;
    int32_t maxBytes = 0;
    SkarrowLockerFile files[SkarrowLockerMaxFiles];
};

// The outcomes and requests the callback hears.
constexpr int32_t SkarrowLockerChanged = 1;
constexpr int32_t SkarrowLockerWantsData = 2;
constexpr int32_t SkarrowLockerHasData = 3;
constexpr int32_t SkarrowLockerUnchanged = 4;
constexpr int32_t SkarrowLockerFailed = -1;

// Error codes; any other is the server's own "error" value.
constexpr int32_t SkarrowLockerErrorNone = 0;
constexpr int32_t SkarrowLockerErrorTransfer = 1;
constexpr int32_t SkarrowLockerErrorNotFound = 7;
constexpr int32_t SkarrowLockerErrorUnauthorised = 8;
constexpr int32_t SkarrowLockerErrorReply = 100;
constexpr int32_t SkarrowLockerErrorTimeout = 101;

// States.
constexpr int32_t SkarrowLockerIdleState = 0;
constexpr int32_t SkarrowLockerListing = 1;
constexpr int32_t SkarrowLockerFetching = 4;
constexpr int32_t SkarrowLockerUploading = 5;
constexpr int32_t SkarrowLockerDeleting = 7;

// The file is none for a listing, else the file of the command.
using SkarrowLockerCallback = void (*)(SkarrowLocker* locker, int32_t result, const SkarrowLockerFile* file,
                                       void* user);

// Null when the URL is missing, longer than 255 characters, neither https nor on this machine
// (127.0.0.1, localhost), or when memory or a pump slot cannot be had. Without a callback the
// outcomes go nowhere.
SkarrowLocker* SkarrowLockerCreate(const char* baseUrl, SkarrowLockerCallback callback, void* user);
// The same over a connection of the caller's (tests, the fuzz target, the benchmark); it is not
// registered with the link's pump: the caller runs SkarrowLockerUpdate.
SkarrowLocker* SkarrowLockerCreateWith(const char* baseUrl, SkarrowLockerCallback callback, void* user,
                                       const HttpConnectionCalls& calls, void* context);
void SkarrowLockerDestroy(SkarrowLocker* locker);

// The login key (a secret: it goes only into the requests) and the default persona; 127 and 31
// characters kept.
void SkarrowLockerSetUser(SkarrowLocker* locker, const char* loginKey, const char* persona);

// Each command answers 0 when it started, -1 when it was refused (another one runs, no such
// position, a negative size). A listing clears the directory first; a given game becomes the game
// filter, which the next listings keep and every upload sends.
int32_t SkarrowLockerListFiles(SkarrowLocker* locker, const char* persona, const char* game);
// Null until a listing arrived.
const SkarrowLockerDirectory* SkarrowLockerGetDirectory(const SkarrowLocker* locker);
// A stable sort by key (0 name, 1 game, 2 type, 7 idnt, each ignoring ASCII case; 3 locs, 4 date,
// 5 attr, 6 perm): direction +1 highest first (perm lowest first), -1 the other way. Positions
// follow the new order.
void SkarrowLockerSortFiles(SkarrowLocker* locker, int32_t key, int32_t direction);
int32_t SkarrowLockerGetFile(SkarrowLocker* locker, int32_t position);
// A fetch's next min(4096, size - received) bytes into the buffer, all of them or none yet: the
// count, 0, -1 outside a fetch or at the body's end, or another negative HTTP client result.
int32_t SkarrowLockerRecvChunk(SkarrowLocker* locker, void* buffer);
// The upload of the file's size bytes (name, desc, type, idnt, perm, attr with 0x10000 set, locs,
// vers) into the persona's locker (none: the default persona), replacing a stored file of the
// same idnt when overwrite is set. The data follows through SkarrowLockerSendChunk.
int32_t SkarrowLockerPutFile(SkarrowLocker* locker, const SkarrowLockerFile* file, const char* persona,
                             int32_t overwrite);
// Sends up to 4096 of the bytes still due from the buffer: the count taken (0 while the request is
// not out yet), -1 outside an upload, or another negative HTTP client result.
int32_t SkarrowLockerSendChunk(SkarrowLocker* locker, const void* buffer);
int32_t SkarrowLockerDeleteFile(SkarrowLocker* locker, int32_t position);
// The command ends at once, with no callback.
void SkarrowLockerCancel(SkarrowLocker* locker);
int32_t SkarrowLockerGetError(const SkarrowLocker* locker);
int32_t SkarrowLockerIsIdle(const SkarrowLocker* locker);
int32_t SkarrowLockerGetState(const SkarrowLocker* locker);
// The idle step the link's pump runs.
void SkarrowLockerUpdate(SkarrowLocker* locker);

// The reader of a listing reply: the terminated text into the directory. The error code: 0, 1
// without a LOCKER element or its "error", the server's non-zero "error", or 100 when the FILE
// elements are not numFiles (the directory then cleared). Negative sizes and counts read as 0.
int32_t SkarrowLockerReadListing(const char* text, SkarrowLockerDirectory* directory);
// The FILE element at position into the file (texts empty and numbers 0 where missing).
void SkarrowLockerReadFile(const char* position, SkarrowLockerFile* file);

#pragma once
// The telemetry event buffer: small usage events (a module code, a group code and a text of at
// most 15 characters) kept in a fixed ring and uploaded in batches of up to 21 to a telemetry
// server over a packet channel of its own. The server's address, port, locale and
// authentication text come from a token the account service hands out. Uploads run when the
// ring fills to its threshold, every upload interval, and back to back while the server
// acknowledges; nothing leaves while the buffer is halted, blocked or the player's country is on
// the disabled list. Single-threaded: the owner's thread calls every operation.
//
// The upload channel is secure: the batches carry the authentication text. Plain transport is
// taken only for a server on a loopback address (a test server), and only when asked for.

#include <cstdint>

struct TelemetryBuffer;

// Packet kind of uploads and of the server's acknowledgments.
constexpr uint32_t TelemetryUploadKind = 0x266C6772u; // '&lgr'
// The answer of TelemetryConfigure to a token it cannot use.
constexpr int32_t TelemetryTokenMissing = 0x6D697373; // 'miss'
constexpr int32_t TelemetryDefaultCapacity = 64;
constexpr int32_t TelemetryBatchEvents = 21;
constexpr int32_t TelemetryTextLength = 15;
constexpr int32_t TelemetryEventSize = 28;
constexpr uint32_t TelemetryDefaultInterval = 15000;
constexpr int32_t TelemetryChannelSize = 8192;
// TelemetryEvent's refusal when the ring is full and overwrite is off.
constexpr int32_t TelemetryRingFull = -2;

// A capacity of 0 or less means 64; overwrite 1 drops the oldest event when full, 0 refuses the
// new one. Created empty and halted. Null on failure.
TelemetryBuffer* TelemetryCreate(int32_t capacity, int32_t overwrite);
// "address,port,locale,auth": a dotted IPv4 address, a port of 1 to 65535, a locale whose third
// and fourth characters are the country ("en_US"), and the authentication text (127
// characters). 0, or 'miss' when a field is missing or unusable; the fields read before it stay.
int32_t TelemetryConfigure(TelemetryBuffer* buffer, const char* token);
// Creates the upload channel (it connects on the first upload): 1, or 0 when it cannot be made.
int32_t TelemetryConnect(TelemetryBuffer* buffer);
// One last pump (uploading what is queued), then the channel is dropped.
void TelemetryDisconnect(TelemetryBuffer* buffer);
void TelemetryDestroy(TelemetryBuffer* buffer);
// Module and group are four-character codes of ASCII letters and digits (others are ignored:
// -1). 0 when queued, TelemetryRingFull when refused.
int32_t TelemetryEvent(TelemetryBuffer* buffer, uint32_t module, uint32_t group, const char* text);
void TelemetryPump(TelemetryBuffer* buffer);
// 'auth' authentication-allowed flag, 'cdbl' disabled-country list (text), 'halt', 'logc' log
// character (-1 for one outside 0, '+', '-', '=', '~', digits and letters), 'thrs' threshold in
// percent of the capacity (0 to 100), 'time' upload interval (ms, not negative), 'unbl' blocked
// for a value of 0 or less, 'secu' 0 allows plain transport to a loopback server. 0.
int32_t TelemetrySetting(TelemetryBuffer* buffer, uint32_t selector, int32_t value, const char* text);
// 'ctry' 1 unless the country is disabled; 'evth' read index; 'evtt' write index; 'full', 'mpty',
// 'halt' the status bits; 'locl' the country code into `out` (0, or -1 without one); 'maxe'
// capacity; 'nabl' 1 when uploads are enabled; 'nume' queued events; 'ssiz' the record size;
// 'time' the upload interval; 'nflt' 0, 'mflt' 32; 'thrs' the threshold in events; 'pend' 1 from
// an added event until the ring is empty and the channel has sent everything. Others -1.
int32_t TelemetryQuery(TelemetryBuffer* buffer, uint32_t selector, void* out, int32_t size);

// The batch text of the events, as an upload's "STR" carries it: each
// "%08X/%c/%c%c%c%c/%c%c%c%c/%s" (seconds since `baseSeconds`, the log character or '-', module,
// group, the text or "-"), joined by ','. The length written (at most size-1), as the upload and
// the benchmark use it.
struct TelemetryEventRecord
{
    uint32_t module = 0;
    uint32_t group = 0;
    uint32_t seconds = 0;
    char text[TelemetryTextLength + 1] = {};
};
static_assert(sizeof(TelemetryEventRecord) == TelemetryEventSize);
// The queued event at `index` (0 the oldest) without taking it; false past the last.
bool TelemetryPeek(const TelemetryBuffer* buffer, int32_t index, TelemetryEventRecord& out);
int32_t TelemetryFormatBatch(const TelemetryEventRecord* records, int32_t count, uint32_t baseSeconds, char logCharacter,
                             char* out, int32_t size);

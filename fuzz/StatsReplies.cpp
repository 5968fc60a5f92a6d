// A peer's body as the ranking service's statistics reader and the game summary service's
// session notice reader take it: any count, keys and values. Nothing may read past the body or
// write past a record, whatever the count claims.
#include "fuzz/FuzzOnlineReply.h"
#include "online/sdk/framework/GameSummaryService.h"
#include "online/sdk/framework/RankingService.h"
#include "online/sdk/framework/Txn.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzOnlineReply fuzzReply(data, size);
    Vosk::Txn& reply = fuzzReply.Reply();

    Vosk::StatisticsReader stats(reply);
    Vosk::StatRecord record;
    // A claimed count of millions must not make a run long: entries past the body end the walk.
    for (int32_t i = 0; i < 256 && stats.Next(record); ++i)
    {
    }
    stats.Entry(stats.Count(), record);
    Vosk::GameSessionNotice notice;
    Vosk::GameSummaryService::ReadSessionNotice(reply, notice);
    return 0;
}

// A peer's body as the achievement service's readers take it: definitions with their attribute
// maps, group definitions, owned awards in both forms, histories in both forms, status notices and
// exceptions (read through twice, as the reader starts again). Nothing may read past the body or
// write past a record, whatever the keys and values claim.
#include "fuzz/FuzzOnlineReply.h"
#include "online/sdk/framework/AchievementService.h"
#include "online/sdk/framework/Txn.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzOnlineReply fuzzReply(data, size);
    Vosk::Txn& reply = fuzzReply.Reply();

    // Each list ends at its first missing key; the bound only keeps a run short.
    constexpr int kAchievementFuzzEntries = 256;
    Vosk::AchievementDefinitionReader definitions(reply);
    Vosk::AchievementDefinition definition;
    for (int i = 0; i < kAchievementFuzzEntries && definitions.Next(definition); ++i)
    {
    }
    Vosk::AchievementGroupReader groups(reply);
    Vosk::AchievementGroupDefinition group;
    for (int i = 0; i < kAchievementFuzzEntries && groups.Next(group); ++i)
    {
    }
    for (const bool form : {true, false})
    {
        Vosk::OwnedAchievementReader owned(reply, form);
        Vosk::OwnedAchievement award;
        for (int i = 0; i < kAchievementFuzzEntries && owned.Next(award); ++i)
        {
        }
        Vosk::AchievementHistoryReader histories(reply, form);
        Vosk::AchievementHistory history;
        for (int i = 0; i < kAchievementFuzzEntries && histories.Next(history); ++i)
        {
        }
    }
    Vosk::AchievementStatusReader changes(reply);
    Vosk::AchievementStatusEntry change;
    for (int i = 0; i < kAchievementFuzzEntries && changes.Next(change); ++i)
    {
    }
    Vosk::AchievementExceptionReader exceptions(reply);
    char name[8];
    int32_t code = 0;
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < kAchievementFuzzEntries && exceptions.Next(name, sizeof name, code); ++i)
        {
        }
    return 0;
}

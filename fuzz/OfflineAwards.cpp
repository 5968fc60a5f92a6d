// The offline awards text from the player's profile as the achievement manager loads it: any
// bytes at any length. The load may refuse, but it must never read past the length, never write
// into the text, and a text it accepts must save again to one it accepts. An input that starts
// with '#' gets a header with the right checksum for its body, so the entry parser is reached.
#include "online/sdk/framework/AchievementManager.h"
#include "online/sdk/framework/TitleParameters.h"
#include "online/sdk/framework/VoskFrame.h"

#include <algorithm>
#include <cinttypes>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
const Vosk::OfflineAward kOfflineAwardsFuzzTitle[] = {
    {"first-blood", "combat", 18},
    {"healer", "support", -1},
};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TitleParameters* parameters = [] {
        AllocatorImpl::Init(nullptr, nullptr);
        TitleParameters* made = TitleParameters::Initialise("134835", "1.0", "quellmoor-pc", 18081, 1);
        made->achievements.awards = kOfflineAwardsFuzzTitle;
        made->achievements.count = 2;
        return made;
    }();
    (void)parameters;
    std::vector<char> text(data, data + size);
    if (size > 1 && data[0] == '#')
    {
        // The body from byte 128 (padded when short) behind a correct header.
        text.resize(std::max<size_t>(size - 1 + 128, 129), 0);
        std::memset(text.data(), 0, 128);
        std::memcpy(text.data() + 128, data + 1, size - 1);
        text.back() = 0;
        const int32_t length = static_cast<int32_t>(std::strlen(text.data() + 128));
        std::snprintf(text.data(), 128, "3;%" PRId64, Vosk::OfflineAwardsChecksum(text.data() + 128, length));
    }
    const std::vector<char> before = text;
    Vosk::AchievementManager manager(nullptr);
    manager.Initialise();
    const int32_t result = manager.LoadOfflineAwards(text.data(), static_cast<int32_t>(text.size()));
    if (text != before)
        std::abort();
    if (result == 0)
    {
        std::vector<char> saved(static_cast<size_t>(manager.GetOfflineAwardsSize()));
        if (!manager.SaveOfflineAwards(saved.data(), static_cast<int32_t>(saved.size())) ||
            manager.LoadOfflineAwards(saved.data(), static_cast<int32_t>(saved.size())) != 0)
            std::abort();
    }
    return 0;
}

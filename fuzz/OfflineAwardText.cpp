// The player profile's offline award data as the online features import it: a head whose first
// number is the version, then "name;group;count@" records from byte 128 on. Whatever the records
// hold, nothing is read past the data, a long word is cut, and only records of known achievements
// filed under another group are granted again.
#include "online/features/OnlineFeatures.h"
#include "tests/support/FakeOnlineFramework.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace
{
OnlineFeatures& OfflineAwardFeatures()
{
    static OnlineFeatures* features = [] {
        auto framework = std::make_unique<FakeOnlineFramework>();
        framework->Start();
        auto* made = new OnlineFeatures(std::move(framework));
        std::vector<OnlineFeatures::AchievementRecord>& records = made->GetAchievementRecords();
        records.resize(3);
        const char16_t* names[] = {u"ACH_A", u"ach_b", u"ACH_LONG_NAME_OF_THIRTY_ONE_CHA"};
        for (int i = 0; i < 3; ++i)
        {
            records[static_cast<size_t>(i)].Id = i;
            records[static_cast<size_t>(i)].Name = YDBase::YDString(names[i]);
            records[static_cast<size_t>(i)].Group = YDBase::YDString(u"default");
        }
        return made;
    }();
    return *features;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The import only reads the data, whose last byte ends the text: nothing past the input may
    // be read.
    if (size > 1u << 20)
        return 0;
    OfflineAwardFeatures().ImportOfflineAwardText(size ? reinterpret_cast<const char*>(data) : nullptr,
                                                  static_cast<int32_t>(size));
    return 0;
}

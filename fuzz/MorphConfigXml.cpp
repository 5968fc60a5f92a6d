// Reads the character generator's list configuration ("CharGenMorphCfg.xml", game and add-in data)
// from arbitrary bytes: whatever the document, every list but the beards ends non-empty and each
// set's cut codes are as long as its hairs, so the creator's positions always exist.
#include "gui/chargen/core/MorphConfig.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    GUI::MorphConfig config;
    config.ReadBytes(data, static_cast<uint32_t>(size), YDBase::YDString(u"fuzz.xml"));
    for (int32_t set = 0; set < GUI::kRaceGenderSetCount; ++set)
    {
        if (config.GetHeads(set).empty() || config.GetHairs(set).empty() ||
            config.GetHairCuts(set).size() != config.GetHairs(set).size())
            std::abort();
        for (const int32_t cut : config.GetHairCuts(set))
            if (cut < 0 || cut > 4)
                std::abort();
    }
    for (int32_t list = 0; list < static_cast<int32_t>(GUI::MorphConfigList::Count); ++list)
        if (config.GetList(static_cast<GUI::MorphConfigList>(list)).empty())
            std::abort();
    return 0;
}

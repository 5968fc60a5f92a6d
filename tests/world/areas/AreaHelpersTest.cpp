// The area's small helpers: which creature instances an area load creates, the effects tick that
// the module's area list drives, and the return to the area's own reverb.

#include "tests/client/GameLayerFixture.h"

#include "base/time/WorldTimeDelta.h"
#include "base/time/WorldTimer.h"
#include "client/module/ModuleServices.h"
#include "world/areas/CCArea.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <tuple>

namespace
{
using AreaHelpers = GameLayerTest::GameLayer;
}

TEST(CreatureImportanceFilter, EveryCombination)
{
    // The combinations that pass, as (importance, mode, flag); every other one is refused.
    const std::set<std::tuple<int32_t, int32_t, int32_t>> passing = {
        {0, 1, 0}, {1, 1, 0},  // mode 1, flag 0: both importances
        {1, 1, 1},             // mode 1, flag 1: importance 1 only
        {0, 0, 0},             // mode 0, flag 0: importance 0 only
    };
    for (const int32_t importance : {-1, 0, 1, 2, 7})
        for (const int32_t mode : {-1, 0, 1, 2})
            for (const int32_t flag : {-1, 0, 1, 2})
                EXPECT_EQ(CreatureImportanceFilter(importance, mode, flag), passing.count({importance, mode, flag}) != 0)
                    << importance << " " << mode << " " << flag;
}

TEST_F(AreaHelpers, TheAreaListsUpdateMovesTheEffectsClockOn)
{
    CCArea area(u"field", InvalidObjectId);
    Client::IModuleArea& listed = area;
    YD::WorldTimer* clock = app->GetWorldTimer();
    ASSERT_NE(clock, nullptr);
    clock->SetDate(2, 1000, false);
    EXPECT_EQ(area.UpdateEffectsTime(), 1);
    EXPECT_EQ(area.GetTimeDelta()->elapsed, 0u) << "the first tick only notes the time";
    clock->SetDate(2, 1400, false);
    listed.Update();
    EXPECT_EQ(area.GetTimeDelta()->elapsed, 400u);
    EXPECT_EQ(area.GetTimeDelta()->millisecond, 1400u);
}

TEST_F(AreaHelpers, RestoringTheReverbAppliesTheAreasOwnPreset)
{
    CCArea area(u"cave", InvalidObjectId);
    area.SetReverbPreset(YDBase::YDString(u"stone_hall"));
    GameLayerTest::Calls().clear();
    area.RestoreReverb(1.5f);
    CCArea open(u"meadow", InvalidObjectId);
    open.RestoreReverb(0.0f);
    const std::vector<std::string>& calls = GameLayerTest::Calls();
    std::vector<std::string> reverbs;
    std::copy_if(calls.begin(), calls.end(), std::back_inserter(reverbs),
                 [](const std::string& call) { return call.rfind("reverb", 0) == 0; });
    EXPECT_EQ(reverbs, (std::vector<std::string>{"reverb stone_hall 1.500000 0.000000", "reverb  0.000000 0.000000"}))
        << "an area without a preset asks for none";
}

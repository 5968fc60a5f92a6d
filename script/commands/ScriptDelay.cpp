#include "script/commands/ScriptDelay.h"

#include "base/time/WorldTimer.h"
#include "client/CClientExoApp.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ScriptCommands
{
void SplitDelay(float seconds, int32_t& days, int32_t& ms)
{
    days = 0;
    ms = 0;
    CClientExoApp* app = CClientExoApp::GetInstance();
    const YD::WorldTimer* clock = app ? app->GetWorldTimer() : nullptr;
    if (!clock || std::isnan(seconds) || seconds <= 0.0f)
        return;
    int32_t nowDay = 0;
    int32_t nowMs = 0;
    clock->GetWorldTime(nowDay, nowMs);
    const int32_t msPerDay = clock->GetMsPerGameDay();
    const int64_t daysLeft = int64_t(std::numeric_limits<int32_t>::max()) - std::max<int64_t>(nowDay, 0);
    const int64_t wholeDays = clock->WholeDays(seconds);
    if (std::isinf(seconds) || wholeDays >= daysLeft)
    {
        // The last whole day that still fits, with no milliseconds to carry into the next.
        days = static_cast<int32_t>(std::max<int64_t>(daysLeft - 1, 0));
        return;
    }
    days = static_cast<int32_t>(wholeDays);
    // Float rounding can bring the remainder up to a whole day, which no date accepts.
    ms = std::clamp(clock->SecondsToDayMs(seconds), 0, msPerDay - 1);
}
}

// The world timer's part of a save game. It lives here rather than beside the timer because it
// speaks the GFF V4.0 document, which the base library must not depend on.
#include "base/time/WorldTimer.h"

#include "base/log/Log.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"

namespace
{
constexpr uint32_t WorldDateStructType = YDBase::FourCC("WLDT");
constexpr uint32_t DayLabel = 16701;
constexpr uint32_t MsLabel = 16702;
}

namespace YD
{
int32_t WorldTimer::DeclareSaveStruct(GFF4Document& document)
{
    GFF4StructDefinition definition(WorldDateStructType);
    definition.AddField(DayLabel, GFF4::Int32);
    definition.AddField(MsLabel, GFF4::Int32);
    return document.AddStructDefinition(definition);
}

bool WorldTimer::Save(GFF4Struct& data) const
{
    int32_t day = 0;
    int32_t ms = 0;
    GetWorldTime(day, ms);
    // Both setters run even when the first fails, so that what the struct does declare is kept.
    const bool dayWritten = data.SetInt32Field(DayLabel, day);
    const bool msWritten = data.SetInt32Field(MsLabel, ms);
    if (dayWritten && msWritten)
        return true;
    QM_LOG(Error, u"WorldTimer: the save struct does not hold the world date (day %d, ms %d not saved)", day, ms);
    return false;
}

int WorldTimer::Load(const GFF4Struct& data)
{
    // A save without the date starts the world at day 0, as it always has.
    const int32_t day = data.GetInt32Field(DayLabel, 0);
    const int32_t ms = data.GetInt32Field(MsLabel, 0);
    SetDate(day, ms, false);
    // Two ticks settle the previous world time too, so the first frame after a load sees no jump.
    Tick();
    Tick();
    return 1;
}
}

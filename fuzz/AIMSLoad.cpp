// Reads an AI master's saved queue out of a GFF V4.0 document: the "AIMS" struct in field 16636 of
// the top struct. Whatever loads is written into a fresh save and read back; both loads must agree
// on the events kept.
#include "base/binary/LittleEndian.h"
#include "base/time/WorldTimer.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "script/ai/EmptyAIWorld.h"
#include "script/ai/CServerAIMaster.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
constexpr uint32_t QueueField = 16636;

std::vector<int32_t> Ids(const AI::CServerAIMaster& master)
{
    std::vector<int32_t> ids;
    for (const CAIEvent* event : master.GetQueue().GetEvents())
        ids.push_back(event->GetEventId());
    return ids;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    GFF4Document doc;
    if (!doc.Load(data, size))
        return 0;
    // No objects and no machines: every event that would be dispatched is released.
    AI::EmptyAIWorld world;
    AI::CServerAIMaster master(world);
    master.LoadEvents(doc.GetRootStruct().GetStruct(QueueField));

    GFF4Document save;
    save.SetFileType(YDBase::FourCC("SAVE"), YDBase::FourCC("V1.0"));
    const int32_t queue = master.DeclareSaveStruct(save);
    if (queue < 0)
        std::abort();
    GFF4StructDefinition root(YDBase::FourCC("TOP "));
    root.AddField(QueueField, GFF4::StructFlag | static_cast<uint32_t>(queue));
    if (save.SetRootStructDefinition(root) < 0 || !save.ApplySchema())
        std::abort();
    master.SaveEvents(save.GetRootStruct().GetStruct(QueueField));
    std::vector<uint8_t> bytes;
    if (!save.Serialize(bytes))
        std::abort();
    GFF4Document again;
    if (!again.Load(bytes.data(), bytes.size()))
        std::abort();
    AI::CServerAIMaster reread(world);
    reread.LoadEvents(again.GetRootStruct().GetStruct(QueueField));
    if (Ids(reread) != Ids(master))
        std::abort();
    master.ClearEvents();
    reread.ClearEvents();
    return 0;
}

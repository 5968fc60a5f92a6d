// Reads a placeable's outside data. The first byte picks the reader: 0 a walkmesh file (".pwk",
// one footprint grid per state), 1 a save struct ("PLC1" as the root of a GFF V4.0 document, read
// as a save game being restored), anything else a "utp" template (GFF V3.2). A placeable that was
// read is saved again into a document declaring "PLC1" and read back into a second placeable.
#include "base/objects/CGameObjectArray.h"
#include "resources/gff32/CResGFF.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "world/areas/PathGrid.h"
#include "world/items/CCPlaceable.h"
#include "world/items/Inventory.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
void SetupPlaceableFuzz()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    CGameObjectArray::Create();
}

void SaveAndReloadPlaceable(CCPlaceable& placeable)
{
    GFF4Document document;
    const int32_t index = CCPlaceable::DeclareSaveStruct(document);
    GFF4StructDefinition root(YDBase::FourCC("ROOT"));
    root.AddField(1, GFF4::StructFlag | static_cast<uint32_t>(index));
    if (index < 0 || document.SetRootStructDefinition(root) != 0 || !document.ApplySchema())
        std::abort();
    CCObject::SaveGameScope scope(true, true);
    GFF4Struct data = document.GetRootStruct().GetStruct(1);
    placeable.SaveToGff(data);
    const int32_t items = placeable.GetRepository().GetItemCount();
    // The items move: an item lies in one location only.
    placeable.GetRepository().DestroyAllItems();
    CCPlaceable copy(InvalidObjectId);
    if (copy.LoadFromSaveGff(document.GetRootStruct().GetStruct(1)) != 1)
        std::abort();
    if (copy.GetCurrentHealth() != placeable.GetCurrentHealth() || copy.GetState() != placeable.GetState() ||
        copy.GetRepository().GetItemCount() > items)
        std::abort();
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetupPlaceableFuzz();
    if (size < 1)
        return 0;
    const uint8_t reader = data[0];
    ++data;
    --size;
    if (reader == 0)
    {
        for (const auto& grid : CCPlaceable::ReadWalkmeshFile(data, size, u"fuzz.pwk"))
        {
            if (grid && static_cast<size_t>(grid->GetColumnCount()) * static_cast<size_t>(grid->GetRowCount()) > size)
                std::abort();
        }
        return 0;
    }
    CCPlaceable placeable(InvalidObjectId);
    if (reader == 1)
    {
        GFF4Document document;
        if (!document.Load(data, size))
            return 0;
        CCObject::SaveGameScope scope(false, true);
        placeable.LoadFromSaveGff(document.GetRootStruct());
    }
    else
    {
        CResGFF gff(data, size, nullptr);
        CResStruct top;
        if (!gff.IsLoaded() || !gff.GetTopLevelStruct(&top))
            return 0;
        placeable.LoadFromGffStruct(gff, top, 1);
    }
    SaveAndReloadPlaceable(placeable);
    return 0;
}

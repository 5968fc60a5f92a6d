// Reads a store's outside data. The first byte picks the reader: 0 a save struct ("STO1" as the
// root of a GFF V4.0 document, read as a save game being restored), anything else a "utm" template
// (GFF V3.2) with its goods. A store that was read is saved again into a document declaring "STO1"
// and read back into a second store, which must hold no more goods and the same settings.
#include "base/objects/CGameObjectArray.h"
#include "resources/gff32/CResGFF.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "world/items/Inventory.h"
#include "world/items/Store.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
void SetupStoreFuzz()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    CGameObjectArray::Create();
}

void SaveAndReloadStore(Store& store)
{
    GFF4Document document;
    const int32_t index = Store::DeclareSaveStruct(document);
    GFF4StructDefinition root(YDBase::FourCC("ROOT"));
    root.AddField(1, GFF4::StructFlag | static_cast<uint32_t>(index));
    if (index < 0 || document.SetRootStructDefinition(root) != 0 || !document.ApplySchema())
        std::abort();
    CCObject::SaveGameScope scope(true, true);
    GFF4Struct data = document.GetRootStruct().GetStruct(1);
    store.SaveToGff(data);
    const int32_t goods = store.GetInventory().GetItemCount();
    // The goods move: an item lies in one location only.
    store.GetInventory().DestroyAllItems();
    Store copy;
    if (copy.LoadFromSaveGff(document.GetRootStruct().GetStruct(1)) != 1)
        std::abort();
    if (copy.GetMarkUp() != store.GetMarkUp() || copy.GetStoreGold() != store.GetStoreGold() ||
        copy.GetInventory().GetItemCount() > goods || copy.GetInventory().GetCapacity() != -1)
        std::abort();
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetupStoreFuzz();
    if (size < 1)
        return 0;
    const uint8_t reader = data[0];
    ++data;
    --size;
    Store store;
    if (reader == 0)
    {
        GFF4Document document;
        if (!document.Load(data, size))
            return 0;
        CCObject::SaveGameScope scope(false, true);
        store.LoadFromSaveGff(document.GetRootStruct());
    }
    else
    {
        CResGFF gff(data, size, nullptr);
        CResStruct top;
        if (!gff.IsLoaded() || !gff.GetTopLevelStruct(&top))
            return 0;
        store.LoadFromGffStruct(gff, top, 1);
    }
    SaveAndReloadStore(store);
    return 0;
}

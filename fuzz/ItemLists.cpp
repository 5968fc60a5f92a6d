// Reads items from outside data. The first byte chooses the reader: even, the rest is a GFF V4.0
// document whose root struct holds an "ITL1" list in field 16210 and a capacity in 16226, loaded
// into a list location (twice, so that a load over loaded items is covered); odd, the rest is an
// item template read into an item: a GFF V4.0 one when it starts so, else a labelled GFF V3.2 one.
// Whatever was loaded must save into a fresh document with every item it holds. The base-item
// table knows base items 0 to 255, so that templates get past their base item.
#include "base/objects/CGameObjectArray.h"
#include "resources/gff32/CResGFF.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "world/items/CCItem.h"
#include "world/items/ItemLocation.h"
#include "world/items/ItemRules.h"
#include "world/items/ItemTransferFlags.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace
{
constexpr uint32_t ItemsField = 16210;

struct FuzzBag final : ListItemLocation
{
    ~FuzzBag() override = default;
};

// Base items 0 to 255 exist and stack to their number; item types are the number modulo 8.
struct FuzzItemRules final : ItemRules
{
    bool HasTable(int32_t table) const override { return table == BaseItemTable; }
    bool HasRow(int32_t table, int32_t row) const override { return table == BaseItemTable && row >= 0 && row < 256; }
    bool GetInt(int32_t table, int32_t row, uint32_t column, int32_t& out) const override
    {
        if (!HasRow(table, row))
            return false;
        if (column == BaseItemColumn::StackSize)
            out = row;
        else if (column == BaseItemColumn::Type)
            out = row % 8;
        else
            return false;
        return true;
    }
    bool GetFloat(int32_t, int32_t, uint32_t, float&) const override { return false; }
    bool GetString(int32_t, int32_t, uint32_t, YDBase::YDString&) const override { return false; }
    bool GetBool(int32_t, int32_t, uint32_t, bool&) const override { return false; }
    int32_t GetRowCount(int32_t table) const override { return table == BaseItemTable ? 256 : 0; }
};

void CheckSaves(const FuzzBag& bag)
{
    GFF4Document document;
    GFF4StructDefinition root(YDBase::FourCC("BAG1"));
    DeclareItemListField(root, document, ItemsField);
    root.AddField(16226, GFF4::Int32);
    if (document.SetRootStructDefinition(root) != 0 || !document.ApplySchema())
        std::abort();
    GFF4Struct data = document.GetRootStruct();
    bag.SaveItems(data, ItemsField);
    uint32_t kept = 0;
    for (const CCItem* item : bag.GetItems())
        kept += item->IsDefaultAmmo() ? 0 : 1;
    if (data.GetList(ItemsField).GetCount() != kept)
        std::abort();
}

void LoadList(const uint8_t* data, size_t size)
{
    GFF4Document document;
    if (!document.Load(data, size))
        return;
    FuzzBag bag;
    bag.LoadItems(document.GetRootStruct(), ItemsField);
    bag.LoadItems(document.GetRootStruct(), ItemsField);
    CheckSaves(bag);
}

void LoadTemplate(const uint8_t* data, size_t size)
{
    if (size > 8 && std::memcmp(data, "GFF V4.0", 8) == 0)
    {
        GFF4Document document;
        if (!document.Load(data, size))
            return;
        CCItem item(InvalidObjectId);
        item.LoadTransformFromGff(document.GetRootStruct(), 1);
        if (item.GetStackSize() < 0)
            std::abort();
        return;
    }
    CResGFF gff(data, size, "UTI ");
    if (!gff.IsLoaded())
        return;
    CResStruct top;
    if (!gff.GetTopLevelStruct(&top))
        return;
    CCItem item(InvalidObjectId);
    item.LoadFromGffStruct(gff, top, 1);
    if (item.GetStackSize() < 0)
        std::abort();
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static FuzzItemRules rules;
    ItemRules* previous = ItemRules::Install(&rules);
    CGameObjectArray::Create();
    if (data[0] % 2 == 0)
        LoadList(data + 1, size - 1);
    else
        LoadTemplate(data + 1, size - 1);
    if (ItemTransferFlags::Get() != 0)
        std::abort();
    CGameObjectArray::Destroy();
    ItemRules::Install(previous);
    return 0;
}

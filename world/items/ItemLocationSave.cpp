// Saving a location's items into a list of "ITL1" structs and restoring them. Each element is the
// item's own save struct; its position field carries the item's place in the location rather than
// a place in the world, so that slot kinds get every item back where it was.

#include "world/items/ItemLocation.h"

#include "base/log/Log.h"
#include "resources/gff32/CResGFF.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "world/items/CCItem.h"
#include "world/items/ItemTransferFlags.h"

namespace
{
// A list location's capacity.
constexpr uint32_t SavedCapacityField = 16226;

// The item an element stands for: the live item of its id when it lies in no location, else a new
// item of that id made from the element's template. Null, with the reason logged, when neither can
// be had. A live item that another location holds stays there: a damaged or repeated id must not
// take an item from its owner.
std::unique_ptr<CCItem> TakeSavedItem(const GFF4Struct& element, uint32_t field, uint32_t index)
{
    const auto id = static_cast<ObjectId>(element.GetInt32Field(CGameObject::ObjectIdField, -1));
    if (CCItem* live = CCItem::Find(id))
    {
        if (live->GetLocation())
        {
            QM_LOG(Error, u"Item list %u: item %u of element %u is held elsewhere; left out", field, id, index);
            return nullptr;
        }
        return ItemLocation::TakeOut(*live).TakeItem();
    }
    const YDBase::YDString name = element.ReadStringField(CCObject::TemplateField, YDBase::YDString());
    if (name.IsEmpty())
    {
        QM_LOG(Error, u"Item list %u: element %u names no item template; left out", field, index);
        return nullptr;
    }
    auto item = std::make_unique<CCItem>(id);
    if (!item->Load(ResRef(name), true, YDBase::YDString()))
    {
        QM_LOG(Error, u"Item list %u: item template \"%ls\" of element %u does not load; left out", field,
               name.c_str(), index);
        return nullptr;
    }
    item->SetTemplateName(name);
    return item;
}
}

void DeclareItemListField(GFF4StructDefinition& definition, GFF4Document& document, uint32_t field)
{
    GFF4StructDefinition item(ItemListStructType);
    CCItem::DeclareSaveFields(item, document);
    const int32_t index = document.AddStructDefinition(item);
    if (index >= 0)
        definition.AddField(field, GFF4::ListFlag | GFF4::StructFlag | static_cast<uint32_t>(index));
}

ItemTransferResult ItemLocation::AddItemAt(std::unique_ptr<CCItem> item, const ItemLocationDescriptor& place)
{
    return PlaceItem(std::move(item), &place);
}

void ItemLocation::LoadItemsFromTemplateList(const CResGFF& gff, CResStruct data)
{
    CResList list;
    if (!gff.GetList(&list, data, "ItemList"))
        return;
    for (uint32_t i = 0, count = gff.GetListCount(list); i < count; ++i)
    {
        CResStruct entry;
        auto item = std::make_unique<CCItem>(InvalidObjectId);
        if (!gff.GetListElement(&entry, list, i) || !item->LoadFromListEntry(gff, entry))
        {
            QM_LOG(Error, u"Item list: the item of template entry %u does not load; left out", i);
            continue;
        }
        // What the location refuses goes with the result.
        if (!AddItemAnywhere(std::move(item)).Succeeded())
            QM_LOG(Error, u"Item list: the item of template entry %u has no room here; left out", i);
    }
}

void ItemLocation::SaveItems(GFF4Struct& data, uint32_t field) const
{
    if (data.IsEmpty())
        return;
    GFF4List list = data.GetList(field);
    if (list.IsEmpty())
        return;
    // Default ammunition belongs to the launcher that makes it, and is made again on load.
    std::vector<CCItem*> items = GetOwnItems();
    std::erase_if(items, [](const CCItem* item) { return item->IsDefaultAmmo(); });
    // Elements of an earlier save must not lend their values to fields an item leaves unwritten.
    if (!list.Resize(0) || !list.Resize(static_cast<uint32_t>(items.size())))
    {
        QM_LOG(Error, u"Item list %u: no room for %u items; not saved", field, static_cast<uint32_t>(items.size()));
        return;
    }
    for (size_t i = 0; i < items.size(); ++i)
    {
        GFF4Struct element = list.GetStructElement(static_cast<uint32_t>(i));
        items[i]->SaveToGff(element);
        element.SetVector3Field(CCObject::PositionField, PositionFromDescriptor(GetItemDescriptor(*items[i])));
    }
}

void ItemLocation::ClearSavedItems(GFF4Struct& data, uint32_t field) const
{
    if (data.IsEmpty())
        return;
    if (GFF4List list = data.GetList(field); !list.IsEmpty())
        list.Resize(0);
}

void ItemLocation::LoadItems(const GFF4Struct& data, uint32_t field)
{
    if (data.IsEmpty() || !data.HasField(field))
        return;
    const GFF4List list = data.GetList(field);
    if (list.IsEmpty())
    {
        QM_LOG(Error, u"Item list %u: the field is no list of structs; the items are kept", field);
        return;
    }
    // What the location held goes the way any removal goes, so that its owner hears of it.
    DestroyAllItems();
    ScopedItemTransferFlags loading(ItemTransferFlags::Loading);
    for (uint32_t i = 0, count = list.GetCount(); i < count; ++i)
    {
        const GFF4Struct element = list.GetStructElement(i);
        if (element.IsEmpty() || element.GetStructType() != ItemListStructType)
        {
            QM_LOG(Error, u"Item list %u: element %u is no item struct; left out", field, i);
            continue;
        }
        std::unique_ptr<CCItem> item = TakeSavedItem(element, field, i);
        if (!item)
            continue;
        item->LoadFromSaveGff(element);
        const ObjectId id = item->GetId();
        const ItemLocationDescriptor place =
            DescriptorFromPosition(element.GetVector3Field(CCObject::PositionField, Math::Vector3f()));
        ItemTransferResult added = AddItemAt(std::move(item), place);
        if (added.Succeeded())
            continue;
        QM_LOG(Error, u"Item list %u: item %u of element %u has no place here (slot %d, set %d)", field, id, i,
               place.slot, place.weaponSet);
        for (std::unique_ptr<CCItem>& refused : added.TakeItems())
            OnItemRefused(std::move(refused), place);
    }
}

void ItemLocation::OnItemRefused(std::unique_ptr<CCItem> item, const ItemLocationDescriptor& /*place*/)
{
    if (item)
        QM_LOG(Error, u"Item list: item %u left out", item->GetId());
}

void ItemLocation::SetItemLocation(CCItem& item, ItemLocation* location)
{
    item.m_location = location;
}

void ListItemLocation::SaveItems(GFF4Struct& data, uint32_t field) const
{
    ItemLocation::SaveItems(data, field);
    if (!data.IsEmpty())
        data.SetInt32Field(SavedCapacityField, GetCapacity());
}

void ListItemLocation::LoadItems(const GFF4Struct& data, uint32_t field)
{
    if (data.IsEmpty())
        return;
    if (!data.IsFieldUnset(SavedCapacityField))
    {
        const int32_t capacity = data.GetInt32Field(SavedCapacityField, GetCapacity());
        if (capacity >= -1)
            SetCapacity(capacity);
        else
            QM_LOG(Error, u"Item list %u: capacity %d is no capacity; %d kept", field, capacity, GetCapacity());
    }
    // Every saved item comes back even past a smaller capacity: a damaged number must not cost
    // the player items.
    m_ignoreCapacity = true;
    ItemLocation::LoadItems(data, field);
    m_ignoreCapacity = false;
}

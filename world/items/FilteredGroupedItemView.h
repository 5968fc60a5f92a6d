#pragma once
// FilteredGroupedItemView: what the inventory and store screens list of one item location. It keeps
// the items that pass the selected filter, folds runs of items of one stacking group into one row
// with a count (unless the debug option "DisableItemGrouping" is on), hides the recipes the party
// already knows, attaches to each row the ability instance its item grants the view's creature, and
// sorts the rows as the location asks (0 by subgroup and cost, 1 by name). The rows are rebuilt,
// never patched; the screens read them by index (the view is an indexed container of SmartData
// objects) and by attribute name.
//
// Update thread only.

#include "base/objects/ObjectId.h"
#include "messages/smartdata/AttributeTypes.h"
#include "messages/smartdata/MemberLookup.h"
#include "world/items/ItemFilter.h"
#include "world/objects/AbilityInstance.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class ItemLocation;

class FilteredGroupedItemView : public SmartData::SmartObject, public SmartData::IIndexedSmartObjects
{
public:
    // One row: the item that stands for it, how many list entries it folds, and the ability
    // instance the item grants.
    class Entry final : public SmartData::SmartObject
    {
    public:
        Entry();
        Entry(const Entry& other);
        Entry& operator=(const Entry& other);
        ~Entry() override;
        Entry* Clone() const override { return new Entry(*this); }

        ObjectId GetItemId() const { return static_cast<ObjectId>(m_item.Value()); }
        void SetItemId(ObjectId id) { m_item.SetValue(static_cast<uint32_t>(id)); }
        int32_t GetGroupSize() const { return m_groupSize.Value(); }
        void SetGroupSize(int32_t size) { m_groupSize.SetValue(size); }
        AbilityInstance* GetAbilityInstance() const { return m_abilityInstance.Value(); }
        void SetAbilityInstance(AbilityInstance* instance) { m_abilityInstance.SetValue(instance); }

    private:
        void DeclareEntryAttributes();

        SmartData::UIntAttribute m_item{0xFFFFFFFFu};
        SmartData::IntAttribute m_groupSize{0};
        SmartData::ObjectPointerAttribute<AbilityInstance> m_abilityInstance{nullptr};
    };

    // A view of the location (not owned), showing everything, for no creature, with no rows until
    // it is rebuilt.
    explicit FilteredGroupedItemView(ItemLocation* location);
    FilteredGroupedItemView(const FilteredGroupedItemView& other);
    FilteredGroupedItemView& operator=(const FilteredGroupedItemView&) = delete;
    ~FilteredGroupedItemView() override;
    FilteredGroupedItemView* Clone() const override { return new FilteredGroupedItemView(*this); }

    // Rebuilds the rows from the location, or from the view's own when null.
    void Rebuild(ItemLocation* location = nullptr);
    // Null shows everything. Rebuilds.
    void SetFilter(const ItemFilter* filter);
    // The view's filter of that key; a key without one shows everything.
    void SetFilterByKey(int32_t key);
    // The creature whose abilities the rows show; -1 none. Rebuilds.
    void SetCreature(ObjectId creature);
    int32_t GetEntryCount() const { return static_cast<int32_t>(m_entries.size()); }
    // The row, or a shared empty one for an index out of range.
    const Entry& GetEntry(int32_t index) const;
    const ItemFilter* GetFilter() const { return m_filter; }

    // --- IIndexedSmartObjects ---
    int32_t GetSlotCount() const override { return GetEntryCount(); }
    SmartData::SmartObject* GetObjectInSlot(int32_t slot) const override;

    // Sorts the rows again: 0 by subgroup (a subgroup before none, then ascending) and higher cost
    // first, 1 by name; rows whose item is gone go last, by id. Other modes keep the order.
    void Sort(int32_t mode);

private:

    ItemLocation* m_location = nullptr;
    const ItemFilter* m_filter = nullptr;
    std::vector<std::unique_ptr<Entry>> m_entries;
    // Rows of earlier builds, kept for the next: a row object is costly to make.
    std::vector<std::unique_ptr<Entry>> m_spareEntries;
    ObjectId m_creature = InvalidObjectId;
    // The filters of every key; shared by the copies of a view.
    std::shared_ptr<const std::map<int32_t, std::unique_ptr<ItemFilter>>> m_filters;
};

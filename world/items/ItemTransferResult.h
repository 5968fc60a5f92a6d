#pragma once
// ItemTransferResult: what an item operation reports. The verdict (0 success), a cause code and a
// failure text; the item the operation took out of every location, and the items it concerned that
// are left outside every location. The result owns those items until a caller claims them, and
// deletes the unclaimed ones with itself, so a caller that discards a result loses nothing it did
// not mean to. Beside them: whether an add went into an existing stack or a removal split a stack,
// the number of units removed, where the item was put or taken from, and the item an add ended in
// when the location kept it.
//
// Update thread only.

#include "base/text/YDString.h"
#include "world/items/ItemLocationDescriptor.h"

#include <cstdint>
#include <memory>
#include <vector>

class CCItem;
class ItemLocation;

class ItemTransferResult
{
public:
    // Verdicts.
    static constexpr int32_t Success = 0;
    static constexpr int32_t Failed = 1;
    // Causes.
    static constexpr int32_t NoCause = 0;
    static constexpr int32_t LocationFull = 1;
    static constexpr int32_t RemovalRefused = 2;
    static constexpr int32_t NoLocation = 3;

    ItemTransferResult();
    ~ItemTransferResult();
    ItemTransferResult(ItemTransferResult&&) noexcept;
    ItemTransferResult& operator=(ItemTransferResult&&) noexcept;
    ItemTransferResult(const ItemTransferResult&) = delete;
    ItemTransferResult& operator=(const ItemTransferResult&) = delete;

    static ItemTransferResult Failure(int32_t cause, const YDBase::YDString& message = YDBase::YDString());

    bool Succeeded() const { return m_verdict == Success; }
    int32_t GetVerdict() const { return m_verdict; }
    int32_t GetCause() const { return m_cause; }
    const YDBase::YDString& GetMessage() const { return m_message; }
    void Fail(int32_t cause, const YDBase::YDString& message = YDBase::YDString());

    // An add: the item went into an existing stack; a removal: a count was split off a stack.
    bool IsMerged() const { return m_merged; }
    void SetMerged(bool merged) { m_merged = merged; }
    // The units removed.
    int32_t GetCount() const { return m_count; }
    void SetCount(int32_t count) { m_count = count; }
    // Where the item was put, or where it was taken from.
    const ItemLocationDescriptor& GetDescriptor() const { return m_descriptor; }
    void SetDescriptor(const ItemLocationDescriptor& place) { m_descriptor = place; }

    // The item the operation took out, else the item an add ended in (null when none).
    CCItem* GetItem() const { return m_item ? m_item.get() : m_placed; }
    // The item an add ended in, which its location owns.
    void SetPlacedItem(CCItem* item) { m_placed = item; }
    std::unique_ptr<CCItem> TakeItem();
    void SetItem(std::unique_ptr<CCItem> item);

    // The concerned items that lie in no location.
    const std::vector<std::unique_ptr<CCItem>>& GetItems() const { return m_items; }
    void AddItem(std::unique_ptr<CCItem> item);
    std::vector<std::unique_ptr<CCItem>> TakeItems();
    // Schedules every listed item for destruction and empties the list.
    void DestroyItems();
    // Moves every listed item to the location, each to the place the location chooses; what it
    // refuses stays listed.
    void MoveItemsTo(ItemLocation& location);

private:
    int32_t m_verdict = Success;
    int32_t m_cause = NoCause;
    YDBase::YDString m_message;
    std::unique_ptr<CCItem> m_item;
    CCItem* m_placed = nullptr;
    bool m_merged = false;
    int32_t m_count = 0;
    ItemLocationDescriptor m_descriptor;
    std::vector<std::unique_ptr<CCItem>> m_items;
};

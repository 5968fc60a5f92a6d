#pragma once
// ItemTransferResult: what an item operation reports. The verdict (0 success), a cause code and a
// failure text; the item the operation took out of every location, and the items it concerned that
// are left outside every location. The result owns those items until a caller claims them, and
// deletes the unclaimed ones with itself, so a caller that discards a result loses nothing it did
// not mean to.
//
// Update thread only.

#include "base/text/YDString.h"

#include <cstdint>
#include <memory>
#include <vector>

class CCItem;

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

    // The item the operation took out (null when none).
    CCItem* GetItem() const { return m_item.get(); }
    std::unique_ptr<CCItem> TakeItem();
    void SetItem(std::unique_ptr<CCItem> item);

    // The concerned items that lie in no location.
    const std::vector<std::unique_ptr<CCItem>>& GetItems() const { return m_items; }
    void AddItem(std::unique_ptr<CCItem> item);
    std::vector<std::unique_ptr<CCItem>> TakeItems();

private:
    int32_t m_verdict = Success;
    int32_t m_cause = NoCause;
    YDBase::YDString m_message;
    std::unique_ptr<CCItem> m_item;
    std::vector<std::unique_ptr<CCItem>> m_items;
};

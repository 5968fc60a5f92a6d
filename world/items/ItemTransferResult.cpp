#include "world/items/ItemTransferResult.h"

#include "world/items/CCItem.h"

ItemTransferResult::ItemTransferResult() = default;
ItemTransferResult::~ItemTransferResult() = default;
ItemTransferResult::ItemTransferResult(ItemTransferResult&&) noexcept = default;
ItemTransferResult& ItemTransferResult::operator=(ItemTransferResult&&) noexcept = default;

ItemTransferResult ItemTransferResult::Failure(int32_t cause, const YDBase::YDString& message)
{
    ItemTransferResult result;
    result.Fail(cause, message);
    return result;
}

void ItemTransferResult::Fail(int32_t cause, const YDBase::YDString& message)
{
    m_verdict = Failed;
    m_cause = cause;
    m_message = message;
}

std::unique_ptr<CCItem> ItemTransferResult::TakeItem()
{
    return std::move(m_item);
}

void ItemTransferResult::SetItem(std::unique_ptr<CCItem> item)
{
    m_item = std::move(item);
}

void ItemTransferResult::AddItem(std::unique_ptr<CCItem> item)
{
    if (item)
        m_items.push_back(std::move(item));
}

std::vector<std::unique_ptr<CCItem>> ItemTransferResult::TakeItems()
{
    return std::exchange(m_items, {});
}

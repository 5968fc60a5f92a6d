/*
 * Carries items between locations and callers by moving unique pointers, so that each item has one
 * owner at any time. Fail changes the verdict, cause and text but not the items, which lets a
 * failed operation still hand back what it could not place.
 */
#include "world/items/ItemTransferResult.h"

#include "world/items/CCItem.h"
#include "world/items/ItemLocation.h"

// These are defaulted here, where CCItem is a complete type, because destroying a unique_ptr needs
// the full class.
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

void ItemTransferResult::DestroyItems()
{
    // The listed items lie in no location and belong to this result alone: nothing else can
    // reach them before they go.
    m_items.clear();
}

void ItemTransferResult::MoveItemsTo(ItemLocation& location)
{
    std::vector<std::unique_ptr<CCItem>> left;
    // The list taken out lives until the loop ends, while m_items stays empty.
    for (std::unique_ptr<CCItem>& item : TakeItems())
    {
        ItemTransferResult placed = location.AddItem(std::move(item));
        // Refused items must be moved out before `placed` goes out of scope, since it would delete
        // them.
        for (std::unique_ptr<CCItem>& refused : placed.TakeItems())
            left.push_back(std::move(refused));
    }
    m_items = std::move(left);
}

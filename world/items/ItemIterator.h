#pragma once
// The walks over a location's items. A location hands out an iterator of its kind
// (ItemLocation::CreateIterator); ItemIterator owns it. Array iterators walk a copy of the item
// list, so that the location may change while one is in use; map iterators walk a slot map in
// slot order.
//
// Update thread only.

#include "base/objects/ObjectId.h"
#include "world/items/ItemLocationDescriptor.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class CCItem;
class ItemLocation;

class ItemIteratorImpl
{
public:
    virtual ~ItemIteratorImpl() = default;
    virtual void Next() = 0;
    virtual void Previous() = 0;
    virtual bool IsValid() const = 0;
    // Null when the iterator is not valid.
    virtual CCItem* GetItem() const = 0;
    // -1 when the iterator is not valid.
    virtual ObjectId GetItemId() const;
    virtual ItemLocationDescriptor GetDescriptor() const = 0;
};

// Walks a private copy of an item list by index; stepping back from the first item leaves the
// walk.
class ArrayItemIteratorImpl : public ItemIteratorImpl
{
public:
    explicit ArrayItemIteratorImpl(std::vector<CCItem*> items) : m_items(std::move(items)) {}
    void Next() override { ++m_index; }
    void Previous() override { --m_index; }
    bool IsValid() const override { return m_index < m_items.size(); }
    CCItem* GetItem() const override { return IsValid() ? m_items[m_index] : nullptr; }

protected:
    uint32_t GetIndex() const { return m_index; }

private:
    std::vector<CCItem*> m_items;
    uint32_t m_index = 0;
};

// A list location's walk: the place is the running index.
class ListItemIteratorImpl final : public ArrayItemIteratorImpl
{
public:
    using ArrayItemIteratorImpl::ArrayItemIteratorImpl;
    ItemLocationDescriptor GetDescriptor() const override;
};

// A walk over a copy of any location's items, each place as the location names it.
class LocationItemIteratorImpl final : public ArrayItemIteratorImpl
{
public:
    explicit LocationItemIteratorImpl(const ItemLocation& location);
    ItemLocationDescriptor GetDescriptor() const override;

private:
    const ItemLocation& m_location;
};

// Walks a slot location's map from slot number to item, in slot order. The map must outlive the
// iterator; it is valid only on an entry.
class MapItemIteratorImpl : public ItemIteratorImpl
{
public:
    using SlotMap = std::map<int32_t, CCItem*>;
    explicit MapItemIteratorImpl(const SlotMap& slots);
    void Next() override;
    void Previous() override;
    bool IsValid() const override { return m_valid; }
    CCItem* GetItem() const override { return m_valid ? m_position->second : nullptr; }
    // The slot of the current entry; ItemLocationDescriptor::NoSlot when not valid.
    int32_t GetSlotKey() const { return m_valid ? m_position->first : ItemLocationDescriptor::NoSlot; }

private:
    const SlotMap& m_slots;
    SlotMap::const_iterator m_position;
    bool m_valid;
};

// The owning handle every walk uses: while IsValid, read GetItem, act, Next.
class ItemIterator
{
public:
    explicit ItemIterator(const ItemLocation& location);
    ~ItemIterator();
    ItemIterator(const ItemIterator&) = delete;
    ItemIterator& operator=(const ItemIterator&) = delete;

    bool IsValid() const { return m_impl && m_impl->IsValid(); }
    void Next()
    {
        if (m_impl)
            m_impl->Next();
    }
    void Previous()
    {
        if (m_impl)
            m_impl->Previous();
    }
    CCItem* GetItem() const { return m_impl ? m_impl->GetItem() : nullptr; }
    ObjectId GetItemId() const { return m_impl ? m_impl->GetItemId() : InvalidObjectId; }
    ItemLocationDescriptor GetDescriptor() const { return m_impl ? m_impl->GetDescriptor() : ItemLocationDescriptor(); }

private:
    std::unique_ptr<ItemIteratorImpl> m_impl;
};

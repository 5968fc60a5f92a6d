#pragma once
// Inventory: a creature's carried items: its backpack (a list limited to rows x columns items) and
// its money. The possessor whose callbacks hear of the backpack's changes is the owner, found by
// id each time.
//
// Update thread only.

#include "base/objects/ObjectId.h"
#include "messages/smartdata/SmartObject.h"
#include "world/items/ItemLocation.h"
#include "world/items/Money.h"

#include <cstdint>

class Backpack : public ListItemLocation
{
public:
    Backpack(int32_t rows, int32_t columns) : ListItemLocation(rows * columns), m_rows(rows), m_columns(columns) {}
    int32_t GetBackpackRows() const { return m_rows; }
    int32_t GetBackpackColumns() const { return m_columns; }

private:
    int32_t m_rows;
    int32_t m_columns;
};

class Inventory final : public SmartData::SmartObject, public Backpack
{
public:
    Inventory(ObjectId ownerId, int32_t backpackRows, int32_t backpackColumns)
        : Backpack(backpackRows, backpackColumns), m_ownerId(ownerId)
    {
    }
    ObjectId GetOwnerId() const { return m_ownerId; }
    Backpack& GetBackpack() { return *this; }
    Money& GetMoney() { return m_money; }
    ItemPossessor* GetPossessor() const override;

private:
    ObjectId m_ownerId;
    Money m_money;
};

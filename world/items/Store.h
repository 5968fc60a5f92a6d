#pragma once
// Store: the merchant view of a placed store object. Its "MarkUp" and "MarkDown" are published to
// the interface by the object that holds the view (PublishAttributes), and the interface watches
// them; its money and the most it pays for one item start unset (-1)
// until the store's template or a script gives them.
//
// The store screen and the trade itself come with the store's own handling; opening the screen is
// the store's answer to OpenStoreMessage.

#include "messages/smartdata/AttributeTypes.h"

#include <cstdint>

class OpenStoreMessage;

namespace SmartData
{
class SmartObject;
}

class Store
{
public:
    Store() = default;
    virtual ~Store() = default;
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // Declares "MarkUp" and "MarkDown" in the attribute table of the object holding the view.
    void PublishAttributes(SmartData::SmartObject& owner);

    int32_t GetMarkUp() const { return m_markUp.Value(); }
    void SetMarkUp(int32_t value) { m_markUp.SetValue(value); }
    int32_t GetMarkDown() const { return m_markDown.Value(); }
    void SetMarkDown(int32_t value) { m_markDown.SetValue(value); }
    SmartData::IntAttribute& GetMarkUpAttribute() { return m_markUp; }
    SmartData::IntAttribute& GetMarkDownAttribute() { return m_markDown; }

    // Copper; -1 while unset.
    int32_t GetMoney() const { return m_money; }
    void SetMoney(int32_t money) { m_money = money; }
    int32_t GetMaxBuyPrice() const { return m_maxBuyPrice; }
    void SetMaxBuyPrice(int32_t price) { m_maxBuyPrice = price; }

    // Opens the store screen on this store.
    virtual bool HandleMessage(const OpenStoreMessage& message);

private:
    SmartData::IntAttribute m_markUp{100};
    SmartData::IntAttribute m_markDown{100};
    int32_t m_money = -1;
    int32_t m_maxBuyPrice = -1;
};

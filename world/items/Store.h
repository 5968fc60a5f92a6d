#pragma once
// Store: a merchant, the placed object of type 5. It owns an inventory of goods (a list location
// without limit) and trades them with creatures for money: it sells at the items' "Cost" times its
// "MarkUp" percentage and buys at "MarkDown", may refuse base items ("WillNotBuy", "WillOnlyBuy"),
// caps what it pays for one purchase ("MaxBuyPrice", -1 none) and has its own gold ("StoreGold",
// -1 endless).
//
// During a visit (OpenStoreMessage to CloseStoreMessage) an item's "StoreFlag" remembers that it
// was just bought (1) or sold (2), so that the trade is undone at the price it was made at; closing
// the store clears the flags and lets the goods merge with their kind again.
//
// The store screen reads the store through the token "Store" while it is open, and sends the buy,
// sell and close messages handled here. A store runs no commands.
//
// Update thread only.

#include "base/objects/ObjectId.h"
#include "messages/smartdata/AttributeTypes.h"
#include "messages/smartdata/MemberLookup.h"
#include "world/items/Inventory.h"
#include "world/items/ItemPossessor.h"
#include "world/objects/CCObject.h"

#include <cstdint>
#include <memory>
#include <vector>

class BuyItemMessage;
class CCCreature;
class CCItem;
class CloseStoreMessage;
class GFF4Document;
class GFF4StructDefinition;
class OpenStoreMessage;
class SellItemMessage;

class Store : public CCObject, public ItemPossessor
{
    QM_DECLARE_RECEIVER_TYPE(Store)

public:
    // Store templates (".utm").
    static constexpr int32_t TemplateResourceType = 2051;
    // StoreFlag values of an item during a visit.
    static constexpr uint32_t BoughtFromStore = 1;
    static constexpr uint32_t SoldToStore = 2;
    // Save struct "STO1".
    static const uint32_t SaveStructType;
    static constexpr uint32_t MarkDownField = 16150;
    static constexpr uint32_t MarkUpField = 16151;
    static constexpr uint32_t StoreGoldField = 16152;
    static constexpr uint32_t MaxBuyPriceField = 16153;
    static constexpr uint32_t WillNotBuyField = 16154;
    static constexpr uint32_t WillOnlyBuyField = 16155;
    static constexpr uint32_t InventoryField = 16156;
    static constexpr uint32_t InventorySizeField = 16226;

    // `requestedId` -1 asks the registry for a new id.
    explicit Store(ObjectId requestedId = InvalidObjectId);
    // A new store (new id) with the other's prices, gold, limits and lists; the goods are not copied.
    explicit Store(const Store& other);
    Store& operator=(const Store&) = delete;
    ~Store() override;

    // The SmartData copy: a new store of the same settings.
    CCObject* Clone() const override { return new Store(*this); }
    Store* AsStore() override { return this; }
    ItemPossessor* AsItemPossessor() override { return this; }
    void UpdateHostility() override {}
    // A store runs no commands.
    void AITick() override {}

    // --- ItemPossessor ---
    ObjectId GetPossessorId() const override { return GetId(); }
    ItemLocation* GetDefaultItemLocation() override;
    void OnTransferResult(const ItemTransferResult&) override {}
    ItemRepository& GetInventory() { return *m_repository; }

    // --- prices and settings ---
    int32_t GetMarkUp() const { return m_markUp.Value(); }
    void SetMarkUp(int32_t value) { m_markUp.SetValue(value); }
    int32_t GetMarkDown() const { return m_markDown.Value(); }
    void SetMarkDown(int32_t value) { m_markDown.SetValue(value); }
    // Copper; -1 endless.
    int32_t GetStoreGold() const { return m_storeGold; }
    void SetStoreGold(int32_t gold) { m_storeGold = gold; }
    // -1: no limit.
    int32_t GetMaxBuyPrice() const { return m_maxBuyPrice; }
    void SetMaxBuyPrice(int32_t price) { m_maxBuyPrice = price; }
    std::vector<int32_t>& GetWillNotBuy() { return m_willNotBuy; }
    std::vector<int32_t>& GetWillOnlyBuy() { return m_willOnlyBuy; }

    // The units a trade of `count` moves: 0 or less is one unit, and an ordinary stack gives no
    // more than it holds (a store's endless stock gives any count).
    static int32_t TradedCount(const CCItem& item, int32_t count);
    // What a creature pays for `count` units, and what the store pays: the cost at the store's
    // percentage, truncated, times the count; kept within the 32-bit range. An item of this visit
    // goes back at the price it came at.
    int32_t GetSellPrice(const CCItem& item, int32_t count) const;
    int32_t GetBuyPrice(const CCItem& item, int32_t count) const;
    // Whether the store takes the item: its base item is accepted and the store can and will pay.
    bool WillBuyItem(const CCItem& item, int32_t count) const;
    // The creature buys units of one of the store's goods, or sells units of an item it or the
    // player party carries. Anything else, a refusal or a purchase it cannot afford changes nothing.
    bool BuyItemFromStore(CCCreature* creature, CCItem* item, int32_t count);
    bool SellItemToStore(CCCreature* creature, CCItem* item, int32_t count);

    // --- messages ---
    // The store screen opens on this store.
    bool HandleMessage(const OpenStoreMessage& message);
    bool HandleMessage(const BuyItemMessage& message);
    bool HandleMessage(const SellItemMessage& message);
    // Settles the visit: flags cleared, the goods of the visit merged with their kind again, the
    // purchases reported, the token "Store" given up.
    bool HandleMessage(const CloseStoreMessage& message);

    // --- template and save ---
    // The store template `name` (".utm"); false when it does not open.
    bool LoadTemplate(const YDBase::YDString& name, bool fromSave);
    // The template labels and, unless the template is read under a save (flags 9), its goods.
    bool LoadFromGffStruct(const CResGFF& gff, CResStruct data, uint32_t flag) override;
    // From a save struct (its template, then the saved values and goods), else from the area's
    // instance struct (its template, then the instance's labels).
    bool LoadInstance(const CResGFF* gff, const CResStruct* instance, const GFF4Struct* saved);
    void SaveToGff(GFF4Struct& data) override;
    int32_t LoadFromSaveGff(const GFF4Struct& data) override;
    static void DeclareSaveFields(GFF4StructDefinition& definition, GFF4Document& document);
    // The "STO1" struct definition; its index in the document.
    static int32_t DeclareSaveStruct(GFF4Document& document);

private:
    void DeclareStoreAttributes();
    // Whether the item lies with the creature or the player party: the only goods it may sell.
    bool IsCarriedBy(const CCCreature& creature, const CCItem& item) const;
    int32_t Price(const CCItem& item, int32_t count, int32_t percentage) const;
    void AddToStoreGold(int64_t amount);

    using InventoryAttribute = SmartData::Attribute<ItemRepository*, SmartData::IndexedPointerMemberLookup,
                                                    SmartData::InternalStorage, SmartData::ObserverNotification>;

    InventoryAttribute m_inventory{nullptr};
    SmartData::IntAttribute m_markUp{100};
    SmartData::IntAttribute m_markDown{100};
    int32_t m_storeGold = -1;
    int32_t m_maxBuyPrice = -1;
    std::vector<int32_t> m_willNotBuy;
    std::vector<int32_t> m_willOnlyBuy;
    std::unique_ptr<ItemRepository> m_repository;
};

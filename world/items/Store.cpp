/*
 * Runs a shop that trades items between its own repository and a creature's inventory. The buy and
 * sell messages name creature and item by id, and their handlers pass each trade to
 * BuyItemFromStore or SellItemToStore, which fix the price, move the item and then move the money.
 * A flag on each traded item remembers the direction of the trade, so that undoing it within the
 * visit costs the same rate; closing the store clears the flags and restacks the goods. Templates,
 * placed instances and saves fill the same fields, each laid over what was loaded before.
 */
#include "world/items/Store.h"

#include "base/hash/Crc32.h"
#include "base/log/Log.h"
#include "messages/MessageCatalogue.h"
#include "messages/core/MessageHandler.h"
#include "messages/game/InterfaceMessages.h"
#include "messages/game/StoreMessages.h"
#include "messages/smartdata/TokenManager.h"
#include "resources/gff32/CResGFF.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "resources/gff4/GFF4Types.h"
#include "resources/resref/ResRef.h"
#include "world/items/CCItem.h"
#include "world/items/Inventory.h"
#include "world/items/ItemInterfaceServices.h"
#include "world/items/ItemLocation.h"
#include "world/items/ItemSaveValues.h"
#include "world/items/ItemTransferFlags.h"
#include "world/objects/CCCreature.h"

#include <algorithm>
#include <cmath>
#include <limits>

const uint32_t Store::SaveStructType = YDBase::FourCC("STO1");

namespace
{
// A template read under a save leaves the goods to the save.
constexpr uint32_t StoreSaveLoadFlags = 9;
// Must be the hash of the name that the open handler registers, since the token is registered by
// name but looked up and removed by this value.
constexpr uint32_t StoreTokenPanel = Crc32Wide(u"Store");
// Telemetry of the purchases of a visit: group "GAME", one record per item bought ("IMCH") and
// the money spent ("IMON").
constexpr uint32_t TelemetryGroupGame = 0x47414D45u;
constexpr uint32_t TelemetryItemBought = 0x494D4348u;
constexpr uint32_t TelemetryMoneySpent = 0x494D4F4Eu;
// Transfer bits of a trade: the item moves at once; a purchase also without the possessors'
// script noise of a move inside the visit.
constexpr uint32_t StoreSaleFlags = ItemTransferFlags::Immediate;
constexpr uint32_t StorePurchaseFlags = ItemTransferFlags::Immediate | 0x4u;
// Closing only restacks goods whose trade is already done, so the possessors' scripts are told
// nothing of it.
constexpr uint32_t StoreSettlementFlags = ItemTransferFlags::Silent | 0x4u;

int32_t ClampToInt32(int64_t value)
{
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Appends to `out` without clearing it, so reading a template and then an instance collects the
// entries of both. A missing list adds nothing, and an entry without the field adds 0.
void ReadBaseItemList(const CResGFF& gff, CResStruct data, const char* label, std::vector<int32_t>& out)
{
    CResList list;
    if (!gff.GetList(&list, data, label))
        return;
    for (uint32_t i = 0, count = gff.GetListCount(list); i < count; ++i)
    {
        CResStruct entry;
        bool found = false;
        if (gff.GetListElement(&entry, list, i))
            out.push_back(gff.ReadFieldINT(entry, "BaseItem", found, 0));
    }
}

bool StoreListContains(const std::vector<int32_t>& list, int32_t value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Takes each item out and adds it again where the location chooses, so that it merges with its
// kind; what the location refuses goes back where it was.
void PlaceAgain(const std::vector<CCItem*>& items, ItemLocation& target)
{
    // The callers gather `items` beforehand, because taking items out and adding them changes the
    // locations' own lists.
    for (CCItem* item : items)
    {
        // Noted before the item is taken out, since this is where a refused item has to return to.
        ItemLocation* from = item->GetLocation();
        std::unique_ptr<CCItem> taken = ItemLocation::TakeOut(*item).TakeItem();
        if (!taken)
            continue;
        // The flag lasts to the end of this pass, so it covers the way back to `from` as well as
        // the add to the target.
        ScopedItemTransferFlags anywhere(ItemTransferFlags::IgnoreCapacity);
        ItemTransferResult placed = target.AddItemAnywhere(std::move(taken));
        if (!placed.Succeeded() && from)
            placed.MoveItemsTo(*from);
    }
}
}

QM_DEFINE_RECEIVER_TYPE(Store, CCObject)

void Store::RegisterMessageHandlers()
{
    // The message type in the template arguments selects the matching HandleMessage overload.
    Messages::RegisterMemberHandler<Store, OpenStoreMessage>(&Store::HandleMessage);
    Messages::RegisterMemberHandler<Store, BuyItemMessage>(&Store::HandleMessage);
    Messages::RegisterMemberHandler<Store, SellItemMessage>(&Store::HandleMessage);
    Messages::RegisterMemberHandler<Store, CloseStoreMessage>(&Store::HandleMessage);
}

Store::Store(ObjectId requestedId) : CCObject(GameObjectType::Store, requestedId)
{
    DeclareStoreAttributes();
}

// Copies the terms of trade but not the goods: the copy starts with a repository of its own. The
// base is built afresh, without a requested id, so nothing else of `other` carries over.
Store::Store(const Store& other) : CCObject(GameObjectType::Store, InvalidObjectId), ItemPossessor()
{
    DeclareStoreAttributes();
    m_markUp.SetValue(other.GetMarkUp());
    m_markDown.SetValue(other.GetMarkDown());
    m_storeGold = other.m_storeGold;
    m_maxBuyPrice = other.m_maxBuyPrice;
    m_willNotBuy = other.m_willNotBuy;
    m_willOnlyBuy = other.m_willOnlyBuy;
}

void Store::DeclareStoreAttributes()
{
    InitClass();
    // The screen's messages can be made by name (key bindings, the console).
    for (MessageCatalogue* catalogue : {&MessageCatalogue::GetInterfaceCatalogue(), &MessageCatalogue::GetInputCatalogue()})
    {
        catalogue->Register<BuyItemMessage>();
        catalogue->Register<SellItemMessage>();
        catalogue->Register<CloseStoreMessage>();
    }
    // This needs the store's id, which the base constructor has settled by now. The attribute
    // takes the plain pointer while m_repository stays the owner, so the repository must exist
    // first.
    m_repository = std::make_unique<ItemRepository>(GetId());
    m_inventory.SetValue(m_repository.get());
    DeclareAttribute(u"Inventory", m_inventory);
    DeclareAttribute(u"MarkUp", m_markUp);
    DeclareAttribute(u"MarkDown", m_markDown);
}

// The panel token is removed only while it names this store, so destroying one store leaves
// another's open screen alone.
Store::~Store()
{
    if (GetAreaId() != InvalidObjectId)
        RemoveFromArea();
    RemoveTagFromModule();
    // A screen left open must not reach a store that is gone.
    if (SmartData::TokenManager* tokens = SmartData::TokenManager::GetExisting();
        tokens && tokens->GetRootObject(StoreTokenPanel) == this)
        tokens->RemoveRoot(StoreTokenPanel);
    // The attribute lets go of its pointer before the repository is freed, so it does not point at
    // a deleted object.
    m_inventory.SetValue(nullptr);
    m_repository.reset();
}

ItemLocation* Store::GetDefaultItemLocation()
{
    return m_repository.get();
}

// --- prices ------------------------------------------------------------------------------------

int32_t Store::TradedCount(const CCItem& item, int32_t count)
{
    // A count of 0 or less means one unit. With a stack of 5, a count of 8 becomes 5, while
    // endless stock grants all 8; a stack size below 1 counts as 1.
    const int32_t units = count > 0 ? count : 1;
    if (item.IsInfiniteStock())
        return units;
    return std::min(units, std::max(item.GetStackSize(), 1));
}

int32_t Store::Price(const CCItem& item, int32_t count, int32_t percentage) const
{
    // The fraction is dropped per unit, not on the total: at 150 percent an item that costs 25
    // comes to 37, and four of them to 148 rather than 150. Buying units one by one thus costs the
    // same as buying them together.
    const double each = std::trunc(static_cast<double>(percentage) / 100.0 * static_cast<double>(item.GetCost()));
    const int64_t unit = static_cast<int64_t>(std::clamp<double>(each, std::numeric_limits<int32_t>::min(),
                                                                 std::numeric_limits<int32_t>::max()));
    // The unit price was clamped to 32 bits, so its product with a 32-bit count fits in 64 bits
    // before the final clamp.
    return ClampToInt32(unit * TradedCount(item, count));
}

int32_t Store::GetSellPrice(const CCItem& item, int32_t count) const
{
    // What the creature pays. An item that it sold earlier in the visit comes back at the
    // mark-down rate, the rate the store paid: with a cost of 100 and a mark-down of 25, it is
    // sold for 25 and bought back for 25.
    return Price(item, count, item.GetStoreFlag() == SoldToStore ? GetMarkDown() : GetMarkUp());
}

int32_t Store::GetBuyPrice(const CCItem& item, int32_t count) const
{
    // The mirror case: an item bought during the visit is taken back at the mark-up rate that was
    // paid for it.
    return Price(item, count, item.GetStoreFlag() == BoughtFromStore ? GetMarkUp() : GetMarkDown());
}

bool Store::WillBuyItem(const CCItem& item, int32_t count) const
{
    const int32_t baseItem = item.GetBaseItem();
    bool accepted = true;
    // A refusal list makes the acceptance list irrelevant.
    if (!m_willNotBuy.empty())
        accepted = !StoreListContains(m_willNotBuy, baseItem);
    else if (!m_willOnlyBuy.empty())
        accepted = StoreListContains(m_willOnlyBuy, baseItem);
    if (!accepted)
        return false;
    // The price covers the whole count, so both limits apply to the trade and not to one unit.
    // With a highest price of 100 and units at 30, three are accepted for 90 and four are refused
    // for 120.
    const int32_t price = GetBuyPrice(item, count);
    // A limit of -1 means none, and a price equal to a limit is still accepted.
    return !(m_storeGold != -1 && m_storeGold < price) && !(m_maxBuyPrice != -1 && m_maxBuyPrice < price);
}

void Store::AddToStoreGold(int64_t amount)
{
    // -1 stands for unlimited gold and is left alone. Otherwise the result stops at 0, so that
    // spending cannot land on -1 and turn a poor store into one without a limit.
    if (m_storeGold != -1)
        m_storeGold = std::max(ClampToInt32(m_storeGold + amount), 0);
}

// --- trades ------------------------------------------------------------------------------------

bool Store::IsCarriedBy(const CCCreature& creature, const CCItem& item) const
{
    const ItemLocation* location = item.GetLocation();
    if (!location)
        return false;
    // Either match is enough: the location names the creature as its owner, or it is the
    // creature's inventory itself.
    if (location->GetOwnerId() == creature.GetId() || location == creature.GetInventory())
        return true;
    // An item in the party's inventory, or among its plot items, also counts as carried, whichever
    // creature makes the sale.
    const Inventory* party = ItemInterfaceServices::Get().GetPlayerPartyInventory();
    return party && (location == party || location == &const_cast<Inventory*>(party)->GetPlotItems());
}

bool Store::SellItemToStore(CCCreature* creature, CCItem* item, int32_t count)
{
    if (!creature || !item || !WillBuyItem(*item, count))
        return false;
    Inventory* inventory = creature->GetInventory();
    if (!inventory || !IsCarriedBy(*creature, *item))
    {
        QM_LOG(Warning, u"Store %u: creature %u cannot sell item %u, which it does not carry", GetId(),
               creature->GetId(), item->GetId());
        return false;
    }
    ScopedItemTransferFlags flags(StoreSaleFlags);
    // Units, price and flag are read before the removal, which can shrink the stack they depend
    // on.
    const int32_t units = TradedCount(*item, count);
    // Price runs TradedCount again, which leaves a count already in range as it is. WillBuyItem
    // has therefore judged this same price, although it was given the raw count.
    const int32_t price = GetBuyPrice(*item, units);
    const uint32_t flag = item->GetStoreFlag();
    // Selling part of a stack splits it, so from here on the code works with `taken` and leaves
    // `item` alone.
    std::unique_ptr<CCItem> taken = item->GetLocation()->RemoveItem(*item, units).TakeItem();
    if (!taken)
        return false;
    // Returning something bought during this visit cancels that purchase, so its mark is cleared;
    // anything else is marked as sold to the store.
    taken->SetStoreFlag(flag == BoughtFromStore ? 0 : SoldToStore);
    CCItem* sold = taken.get();
    ItemTransferResult moved = m_repository->AddItem(std::move(taken));
    if (!moved.Succeeded())
    {
        // The repository refused the goods: they go back to the inventory with their earlier flag,
        // and no money has moved yet.
        for (std::unique_ptr<CCItem>& back : moved.TakeItems())
        {
            back->SetStoreFlag(flag);
            inventory->AddItem(std::move(back));
        }
        return false;
    }
    (void)sold;
    // Payment comes last, when the item is already on the shelf. The amount is widened before the
    // sign is changed, so that even the lowest 32-bit value can be negated.
    AddToStoreGold(-static_cast<int64_t>(price));
    inventory->GetMoney().Add(price);
    // The attribute still holds the same repository pointer, so its watchers have to be told that
    // the contents changed.
    m_inventory.NotifyChanged();
    return true;
}

bool Store::BuyItemFromStore(CCCreature* creature, CCItem* item, int32_t count)
{
    if (!creature || !item)
        return false;
    Inventory* inventory = creature->GetInventory();
    // Goods must lie directly in this store's repository, which keeps a message from buying an
    // item held elsewhere.
    if (!inventory || item->GetLocation() != m_repository.get())
    {
        QM_LOG(Warning, u"Store %u: item %u is not among its goods", GetId(), item->GetId());
        return false;
    }
    const int32_t units = TradedCount(*item, count);
    // Fixed while the flag and the stack size are still those of the item on the shelf. A purse
    // holding exactly this amount is enough.
    const int32_t price = GetSellPrice(*item, units);
    if (inventory->GetMoney().GetTotal() < price)
        return false;
    ScopedItemTransferFlags flags(StorePurchaseFlags);
    // Both are remembered for the refusal path below, since the removed item gets new values.
    const uint32_t flag = item->GetStoreFlag();
    const bool endless = item->IsInfiniteStock();
    std::unique_ptr<CCItem> taken = m_repository->RemoveItem(*item, units).TakeItem();
    if (!taken)
        return false;
    // An item left endless in the buyer's hands would let TradedCount accept any number of units
    // when it is sold.
    taken->SetInfiniteStock(false);
    // Buying back something sold during this visit cancels the sale, so its mark is cleared.
    taken->SetStoreFlag(flag == SoldToStore ? 0 : BoughtFromStore);
    ItemTransferResult moved = inventory->AddItem(std::move(taken));
    if (moved.Succeeded())
    {
        // Money changes hands only after the inventory has taken the item, so a refusal needs no
        // refund.
        AddToStoreGold(price);
        inventory->GetMoney().Subtract(price);
        return true;
    }
    for (std::unique_ptr<CCItem>& back : moved.TakeItems())
    {
        // A copy of endless stock simply goes; anything else returns to the shelf.
        if (endless)
            continue;
        back->SetStoreFlag(flag);
        m_repository->AddItem(std::move(back));
    }
    // Reached only when the inventory refused the item; its failure text goes to the store screen.
    ItemInterfaceServices::Get().InvokeCallback(YDBase::YDString(u"Store"), YDBase::YDString(u"Store.FlashFullOverlay"),
                                                moved.GetMessage());
    return false;
}

bool Store::HandleMessage(const BuyItemMessage& message)
{
    CCCreature* creature = CCCreature::Find(static_cast<ObjectId>(message.creatureId));
    CCItem* item = CCItem::Find(static_cast<ObjectId>(message.itemId));
    if (!creature || !item)
        return false;
    bool bought = false;
    // One purchase is enough for a single unit, and for a stackable item, whose count can be split
    // off its stack.
    if (message.count < 2 || item->IsStackable())
    {
        bought = BuyItemFromStore(creature, item, message.count);
    }
    else if (item->GetLocation() == m_repository.get())
    {
        // Several single items of one kind: one purchase each, from the items of its group.
        const int32_t group = item->GetStackingGroup();
        int32_t made = 0;
        bought = true;
        for (CCItem* candidate : m_repository->GetItems())
        {
            if (candidate->GetStackingGroup() != group)
                continue;
            // One endless item can supply the whole remaining count, so the search ends with it.
            if (candidate->IsInfiniteStock())
            {
                // The condition also records the outcome: the loop stops at the wanted count with
                // `bought` true, or at the first refused purchase with it false.
                while (made < message.count && (bought = BuyItemFromStore(creature, candidate, 1)))
                    ++made;
                break;
            }
            bought = BuyItemFromStore(creature, candidate, 1);
            // Purchases already made stand. When 5 are asked for and the group holds 3, all three
            // are bought and the answer is true; if the third is refused, two are kept and the
            // answer is false.
            if (!bought || ++made >= message.count)
                break;
        }
    }
    // BuyItemFromStore sends no notice itself, so one follows here for the whole message, also
    // after a failure.
    m_inventory.NotifyChanged();
    return bought;
}

bool Store::HandleMessage(const SellItemMessage& message)
{
    CCCreature* creature = CCCreature::Find(static_cast<ObjectId>(message.creatureId));
    CCItem* item = CCItem::Find(static_cast<ObjectId>(message.itemId));
    if (!creature || !item)
        return false;
    // As with buying, a single unit or a stackable item takes one trade.
    if (message.count < 2 || item->IsStackable())
        return SellItemToStore(creature, item, message.count);
    const ItemLocation* location = item->GetLocation();
    if (!location)
        return false;
    const int32_t group = item->GetStackingGroup();
    int32_t made = 0;
    // The further items come from the location of the named item, so a sale does not reach into
    // other containers.
    for (CCItem* candidate : location->GetItems())
    {
        if (candidate->GetStackingGroup() != group)
            continue;
        // The first refusal ends the message with false, and earlier sales stay done. Running out
        // of matching items before the count is met still answers true.
        if (!SellItemToStore(creature, candidate, 1))
            return false;
        if (++made >= message.count)
            break;
    }
    return true;
}

bool Store::HandleMessage(const OpenStoreMessage&)
{
    QM_LOG(General, u"Stores: store %u (\"%ls\") opens its screen", GetId(), GetTag().c_str());
    // Registered before the message goes out, so that the token already leads to this store when
    // its screen is asked for.
    SmartData::TokenManager::GetInstance().RegisterRoot(u"Store", this);
    ItemInterfaceServices::Get().SendToInterface(SetFullScreenGUIMessage(YDBase::YDString(u"Store")));
    return true;
}

bool Store::HandleMessage(const CloseStoreMessage&)
{
    ItemInterfaceServices& services = ItemInterfaceServices::Get();
    // The traded items are gathered first and moved later, because PlaceAgain changes the lists
    // walked here.
    std::vector<CCItem*> sold;
    for (CCItem* item : m_repository->GetItems())
    {
        if (item->GetStoreFlag() == SoldToStore)
            sold.push_back(item);
        // Ends the visit for each item, so that later prices use the normal rates again.
        item->SetStoreFlag(0);
    }
    std::vector<CCItem*> bought;
    Inventory* party = services.GetPlayerPartyInventory();
    if (party)
    {
        for (CCItem* item : party->GetItems())
        {
            if (item->GetStoreFlag() == BoughtFromStore)
                bought.push_back(item);
            item->SetStoreFlag(0);
        }
    }
    ScopedItemTransferFlags flags(StoreSettlementFlags);
    int64_t spent = 0;
    // The report must come before the restacking: once an item has merged into another stack, its
    // own stack size no longer tells what was bought.
    for (const CCItem* item : bought)
    {
        YDBase::YDString text;
        // Stack size, then base item: three units of base item 12 are sent as "3/12".
        text.Format(u"%d/%d", item->GetStackSize(), static_cast<int32_t>(item->GetBaseItem()));
        services.SendTelemetry(TelemetryGroupGame, TelemetryItemBought, text);
        // The flag is already 0 here, which selects the mark-up rate, the same one that the
        // purchase was charged at.
        spent += GetSellPrice(*item, item->GetStackSize());
    }
    if (spent > 0)
    {
        YDBase::YDString text;
        text.Format(u"%d", ClampToInt32(spent));
        services.SendTelemetry(TelemetryGroupGame, TelemetryMoneySpent, text);
    }
    if (party)
        PlaceAgain(bought, *party);
    PlaceAgain(sold, *m_repository);
    // Another store may have taken over the token since, and its screen must stay registered.
    if (SmartData::TokenManager::GetInstance().GetRootObject(StoreTokenPanel) == this)
        SmartData::TokenManager::GetInstance().RemoveRoot(StoreTokenPanel);
    m_inventory.NotifyChanged();
    return true;
}

// --- template and save -------------------------------------------------------------------------

bool Store::LoadTemplate(const YDBase::YDString& name, bool fromSave)
{
    ResRef resource;
    resource.SetFromString(name);
    CResGFF gff(TemplateResourceType, "UTM ", resource);
    CResStruct top;
    if (!gff.IsLoaded() || !gff.GetTopLevelStruct(&top))
    {
        QM_LOG(Error, u"Stores: template \"%ls\" does not open", name.c_str());
        return false;
    }
    // The flag decides how far the load goes: under a save, LoadFromGffStruct stops before it
    // stocks the shelves.
    LoadFromGffStruct(gff, top, fromSave ? StoreSaveLoadFlags : 1u);
    // Saved under the template it came from, whatever the template's own field says.
    SetTemplateName(name);
    return true;
}

bool Store::LoadFromGffStruct(const CResGFF& gff, CResStruct data, uint32_t flag)
{
    if (!gff.IsLoaded())
        return false;
    CCObject::LoadFromGffStruct(gff, data, flag);
    bool found = false;
    // Each field falls back to the current value, which lets an instance that sets a few fields be
    // read over its template without losing the rest.
    m_markDown.SetValue(gff.ReadFieldINT(data, "MarkDown", found, GetMarkDown()));
    m_markUp.SetValue(gff.ReadFieldINT(data, "MarkUp", found, GetMarkUp()));
    m_storeGold = gff.ReadFieldINT(data, "StoreGold", found, m_storeGold);
    m_maxBuyPrice = gff.ReadFieldINT(data, "MaxBuyPrice", found, m_maxBuyPrice);
    ReadBaseItemList(gff, data, "WillNotBuy", m_willNotBuy);
    ReadBaseItemList(gff, data, "WillOnlyBuy", m_willOnlyBuy);
    // Leaves before the shelves are stocked, as otherwise the template's goods would appear beside
    // the saved ones. The capacity is set by LoadFromSaveGff in that case.
    if (flag == StoreSaveLoadFlags)
        return true;
    CResList shelves;
    if (gff.GetList(&shelves, data, "StoreList"))
    {
        for (uint32_t i = 0, count = gff.GetListCount(shelves); i < count; ++i)
        {
            CResStruct shelf;
            if (gff.GetListElement(&shelf, shelves, i))
                m_repository->LoadItemsFromTemplateList(gff, shelf);
        }
    }
    m_repository->SetCapacity(-1);
    return true;
}

bool Store::LoadInstance(const CResGFF* gff, const CResStruct* instance, const GFF4Struct* saved)
{
    bool loaded = false;
    // A save with content takes precedence over the placed instance.
    if (saved && !saved->IsEmpty())
    {
        // Restoring goods is no trade, so the possessor's scripts are kept from hearing of it.
        ScopedItemTransferFlags restoring(ItemTransferFlags::Silent);
        const YDBase::YDString name = saved->ReadStringField(TemplateField, YDBase::YDString());
        // The order matters: the template supplies the base values, then the save is laid over
        // them. If the template does not open, the save is not read and the load fails.
        loaded = LoadTemplate(name, true) && LoadFromSaveGff(*saved) != 0;
    }
    else if (gff && instance && gff->IsLoaded())
    {
        bool found = false;
        const ResRef name = gff->ReadFieldResRef(*instance, "TemplateResRef", found, ResRef());
        // The instance is read after its template with a flag that still stocks the shelves, so
        // its goods and its refusal and acceptance entries join the template's.
        loaded = found && LoadTemplate(name.ToString(), false) && LoadFromGffStruct(*gff, *instance, 2);
    }
    // Done even when the load failed; the destructor makes the matching removal.
    EnterTagInModule();
    return loaded;
}

void Store::DeclareSaveFields(GFF4StructDefinition& definition, GFF4Document& document)
{
    DeclareBaseFields(definition);
    DeclareTemplateField(definition);
    DeclareOrientationField(definition);
    DeclareActiveField(definition);
    DeclarePlotField(definition);
    DeclareEventScriptField(definition);
    DeclareVarTableField(definition, document);
    DeclareNameField(definition);
    definition.AddField(MarkDownField, GFF4::Int32);
    definition.AddField(MarkUpField, GFF4::Int32);
    definition.AddField(StoreGoldField, GFF4::Int32);
    definition.AddField(MaxBuyPriceField, GFF4::Int32);
    // The element type declared here must be the one passed to WriteIntList and ReadIntList, which
    // find no list under another type and would then skip it.
    definition.AddField(WillNotBuyField, GFF4::ListFlag | GFF4::UInt32);
    definition.AddField(WillOnlyBuyField, GFF4::ListFlag | GFF4::UInt32);
    DeclareItemListField(definition, document, InventoryField);
    definition.AddField(InventorySizeField, GFF4::Int32);
}

int32_t Store::DeclareSaveStruct(GFF4Document& document)
{
    GFF4StructDefinition definition(SaveStructType);
    DeclareSaveFields(definition, document);
    return document.AddStructDefinition(definition);
}

void Store::SaveToGff(GFF4Struct& data)
{
    if (data.IsEmpty())
        return;
    CCObject::SaveToGff(data);
    data.SetInt32Field(MarkDownField, GetMarkDown());
    data.SetInt32Field(MarkUpField, GetMarkUp());
    // Signed, so the -1 that stands for unlimited gold survives saving and loading.
    data.SetInt32Field(StoreGoldField, m_storeGold);
    data.SetInt32Field(MaxBuyPriceField, m_maxBuyPrice);
    ItemSaveValues::WriteIntList(data, WillNotBuyField, m_willNotBuy, GFF4::UInt32);
    ItemSaveValues::WriteIntList(data, WillOnlyBuyField, m_willOnlyBuy, GFF4::UInt32);
    // Structs laid out without the field are saved without their goods.
    if (data.HasField(InventoryField))
        m_repository->SaveItems(data, InventoryField);
}

int32_t Store::LoadFromSaveGff(const GFF4Struct& data)
{
    if (data.IsEmpty())
        return 0;
    CCObject::LoadFromSaveGff(data);
    // A field missing from the save keeps the value that the template has just set.
    m_markDown.SetValue(data.GetInt32Field(MarkDownField, GetMarkDown()));
    m_markUp.SetValue(data.GetInt32Field(MarkUpField, GetMarkUp()));
    m_storeGold = data.GetInt32Field(StoreGoldField, m_storeGold);
    m_maxBuyPrice = data.GetInt32Field(MaxBuyPriceField, m_maxBuyPrice);
    // The saved lists join the template's; an entry both hold is kept once, so that the lists do
    // not grow with every save and load.
    for (const auto& [field, list] : {std::pair{WillNotBuyField, &m_willNotBuy}, std::pair{WillOnlyBuyField, &m_willOnlyBuy}})
    {
        // ReadIntList clears its output, so the saved values go into a separate vector first. A
        // template list of 5 and 7 joined with a saved 7 and 9 becomes 5, 7, 9.
        std::vector<int32_t> values;
        if (ItemSaveValues::ReadIntList(data, field, values, GFF4::UInt32))
            for (const int32_t value : values)
                if (!StoreListContains(*list, value))
                    list->push_back(value);
    }
    if (data.HasField(InventoryField))
        m_repository->LoadItems(data, InventoryField);
    m_repository->SetCapacity(-1);
    // Any nonzero answer means success to LoadInstance; an empty struct gave 0 above.
    return 1;
}

#pragma once
// What the inventory and store screens share: the messages their lists hear (a watched item list
// changed; the movie picks a filter, a sort order or clears an item's "new" mark), a watch that
// follows one token path while the screen is shown, and the slot that owns a published item view.
//
// Update thread only.

#include "messages/core/GameMessageClass.h"
#include "messages/smartdata/Attribute.h"
#include "messages/smartdata/MemberLookup.h"
// The published attribute walks the view's rows, so the view must be complete here.
#include "world/items/FilteredGroupedItemView.h"

#include <cstdint>
#include <functional>
#include <memory>

class ItemLocation;
namespace SmartData
{
class SmartObject;
class TokenStringNotifier;
}

#define QM_ITEM_LIST_MESSAGES(M0, M1, M2, M3, M4, M5)                                                                 \
    M0(PartyBackpackChangedMessage)                                                                                   \
    M0(PartyPlotItemsChangedMessage)                                                                                  \
    M0(ContainerChangedMessage)                                                                                       \
    M0(StoreChangedMessage)                                                                                           \
    M0(SelectedGUICharacterChangedMessage)                                                                            \
    M1(SetItemListFilterMessage, uint32_t, filter)                                                                    \
    M1(ClearNewlyAcquiredFlagMessage, uint32_t, itemId)                                                               \
    M1(SetBackpackSortMessage, uint32_t, order)

QM_DECLARE_GAME_MESSAGES(QM_ITEM_LIST_MESSAGES)

namespace GUI
{
// Files the inventory (8), the store (32) and the character record (0) in the screen factory
// table (called by GUI::RegisterGameScreens).
void RegisterInventoryScreens();

// The movies make the list messages by name; once is enough, again is harmless.
void RegisterItemListMessages();

// Whether the movie's number names a filter of the item views (0 all .. 7 buyback and sellback),
// or a sort order the views know (0 by subgroup and cost, 1 by name). Anything else is logged the
// first time `logged` is clear, so a movie that repeats it every frame does not fill the log.
bool IsKnownItemListFilter(uint32_t filter, bool& logged);
bool IsKnownBackpackSort(uint32_t order, bool& logged);

// The item location of a token root's object (a store's goods, a container's contents); null for
// none or for an object that holds no items.
ItemLocation* TokenRootItemLocation(SmartData::SmartObject* root);

// Sends a fresh copy of its message to the screen whenever the attribute at its path changes,
// while bound. A copy (a cloned screen's) starts unbound and sends to the screen it is given.
class ScreenWatch
{
public:
    using MessageFactory = Messages::Message* (*)();

    ScreenWatch(const char16_t* path, MessageFactory message, Messages::MessageReceiver* screen);
    ScreenWatch(const ScreenWatch& other, Messages::MessageReceiver* screen);
    ScreenWatch& operator=(const ScreenWatch&) = delete;
    ~ScreenWatch();

    // Resolves the path anew (what it reaches may have been replaced since) and sends once.
    void Bind();
    // Watches nothing until the next Bind, and sends nothing: a change noticed before cannot
    // reach the screen after it let go of its views.
    void Unbind();
    bool IsBound() const { return m_notifier != nullptr; }
    const char16_t* GetPath() const { return m_path; }

private:
    const char16_t* m_path;
    MessageFactory m_message;
    Messages::MessageReceiver* m_screen;
    std::unique_ptr<SmartData::TokenStringNotifier> m_notifier;
};

using ItemViewAttribute = SmartData::Attribute<FilteredGroupedItemView*, SmartData::IndexedPointerMemberLookup,
                                               SmartData::InternalStorage, SmartData::ObserverNotification>;

// A published item view the screen owns: the movie reads its rows by index under the attribute's
// name. The view belongs to the screen that made it, so a copy starts empty.
class ScreenItemView
{
public:
    ScreenItemView() = default;
    ScreenItemView(const ScreenItemView&) {}
    ScreenItemView& operator=(const ScreenItemView&) = delete;
    ~ScreenItemView();

    ItemViewAttribute& GetAttribute() { return m_view; }
    FilteredGroupedItemView* Get() const { return m_view.Value(); }
    explicit operator bool() const { return Get() != nullptr; }

    // A new view of the location with the views' defaults (everything, no creature), told to the
    // observers. The view has no rows until it is rebuilt.
    void Make(ItemLocation* location);
    // Rebuilt from its own location, then told; nothing without a view.
    void Refresh();
    // The filter of the key (rebuilds), then told.
    void SelectFilter(int32_t key);
    // The creature whose abilities the rows show (rebuilds), then told.
    void SetCreature(uint32_t creature);
    // Deleted, and null told to the observers.
    void Clear();

private:
    ItemViewAttribute m_view{nullptr};
};

// The movie's sort order becomes the party backpack's ("BackpackSort"), and the backpack's list
// is rebuilt in it; nothing without the list or a party, or for an order the views do not know.
void SortPartyBackpack(ScreenItemView& backpackView, uint32_t order, bool& logged);
}

/*
 * Holds what the item list screens share: screen factories, message registration, number checks
 * and the two helpers that tie a view to live data. ScreenWatch turns changes at a token path into
 * messages for a screen, and ScreenItemView owns a published item view. A screen makes its view,
 * binds the watch and answers the watch's message with Refresh. Filter and sort numbers come from
 * the movie and are checked before they reach a view.
 */
#include "gui/screens/ItemListScreens.h"

#include "base/log/Log.h"
#include "gui/framework/GameScreens.h"
#include "gui/screens/GUICharacterRecord.h"
#include "gui/screens/GUIGameScreens.h"
#include "gui/screens/GUIInventory.h"
#include "gui/screens/GUIStore.h"
#include "gui/screens/ScreenRegistration.h"
#include "messages/smartdata/TokenStringObserver.h"
#include "world/core/CGameObject.h"
#include "world/items/FilteredGroupedItemView.h"
#include "world/items/Inventory.h"
#include "world/items/ItemFilter.h"
#include "world/items/ItemPossessor.h"

QM_DEFINE_GAME_MESSAGES(QM_ITEM_LIST_MESSAGES)

namespace GUI
{
namespace
{
// Sort orders the item views know.
constexpr uint32_t kItemListSortOrders = 2;

// With a count of 2, the values 0 and 1 pass. A 2 fails and is logged, and a later 7 fails
// silently because the caller's flag is now set. A negative number arrives as a huge unsigned one
// and fails too.
bool ItemListNumberKnown(uint32_t value, uint32_t count, bool& logged, const char16_t* what)
{
    if (value < count)
        return true;
    if (!logged)
        QM_LOG(Warning, u"GUI: the movie asks for item list %ls %u, which does not exist; the list keeps its own", what,
               value);
    logged = true;
    return false;
}
}

void RegisterInventoryScreens()
{
    // No screen is made here; each function creates a new one when the factory is called.
    RegisterScreenFactory(ScreenId::Inventory, []() -> GUIScene* { return new GUIInventory(); });
    RegisterScreenFactory(ScreenId::Store, []() -> GUIScene* { return new GUIStore(); });
    RegisterScreenFactory(ScreenId::CharacterRecord, []() -> GUIScene* { return new GUICharacterRecord(); });
}

void RegisterItemListMessages()
{
    RegisterScreenMessage<PartyBackpackChangedMessage>();
    RegisterScreenMessage<PartyPlotItemsChangedMessage>();
    RegisterScreenMessage<ContainerChangedMessage>();
    RegisterScreenMessage<StoreChangedMessage>();
    RegisterScreenMessage<SelectedGUICharacterChangedMessage>();
    RegisterScreenMessage<SetItemListFilterMessage>();
    RegisterScreenMessage<ClearNewlyAcquiredFlagMessage>();
    RegisterScreenMessage<SetBackpackSortMessage>();
}

bool IsKnownItemListFilter(uint32_t filter, bool& logged)
{
    return ItemListNumberKnown(filter, static_cast<uint32_t>(ItemFilterKeyCount), logged, u"filter");
}

bool IsKnownBackpackSort(uint32_t order, bool& logged)
{
    return ItemListNumberKnown(order, kItemListSortOrders, logged, u"sort order");
}

void SortPartyBackpack(ScreenItemView& backpackView, uint32_t order, bool& logged)
{
    Inventory* party = GameScreenHost::Get().GetPartyInventory();
    // The order is checked last, so a request without a view or a party neither logs nor uses up
    // the one warning.
    if (!backpackView || !party || !IsKnownBackpackSort(order, logged))
        return;
    // The sort mode is set on the party's backpack itself, so it outlasts the view; the view shows
    // it only after the refresh.
    party->GetBackpack().SetSortMode(static_cast<int32_t>(order));
    backpackView.Refresh();
}

ItemLocation* TokenRootItemLocation(SmartData::SmartObject* root)
{
    // A null root, an object of another class and one that possesses no items all end in null, so
    // callers need only one check.
    auto* object = dynamic_cast<CGameObject*>(root);
    ItemPossessor* possessor = object ? object->AsItemPossessor() : nullptr;
    return possessor ? possessor->GetDefaultItemLocation() : nullptr;
}

// --- the watch

ScreenWatch::ScreenWatch(const char16_t* path, MessageFactory message, Messages::MessageReceiver* screen)
    : m_path(path), m_message(message), m_screen(screen)
{
}

// The live notifier is not copied, so the new watch stays silent until its own Bind.
ScreenWatch::ScreenWatch(const ScreenWatch& other, Messages::MessageReceiver* screen)
    : m_path(other.m_path), m_message(other.m_message), m_screen(screen)
{
}

ScreenWatch::~ScreenWatch() = default;

void ScreenWatch::Bind()
{
    // A new notifier rather than a rebind: a mark left from before cannot send anything old.
    m_notifier = std::make_unique<SmartData::TokenStringNotifier>(YDBase::YDString(m_path), m_message(), m_screen);
    m_notifier->Rebind();
}

// Harmless when nothing is bound, so a screen may hide without having been shown.
void ScreenWatch::Unbind()
{
    m_notifier.reset();
}

// --- the published view

ScreenItemView::~ScreenItemView()
{
    delete m_view.Value();
}

void ScreenItemView::Make(ItemLocation* location)
{
    FilteredGroupedItemView* old = m_view.Value();
    // The new view is published before the old one is deleted, so the attribute never points at a
    // deleted view.
    m_view.SetValue(new FilteredGroupedItemView(location));
    delete old;
}

void ScreenItemView::Refresh()
{
    if (!Get())
        return;
    Get()->Rebuild();
    // The attribute still holds the same pointer, so observers learn of the new rows only through
    // this explicit notice, sent once the rebuild is done.
    m_view.NotifyChanged();
}

// The key is not checked here; GUIStore passes it through IsKnownItemListFilter first.
void ScreenItemView::SelectFilter(int32_t key)
{
    if (!Get())
        return;
    Get()->SetFilterByKey(key);
    m_view.NotifyChanged();
}

void ScreenItemView::SetCreature(uint32_t creature)
{
    if (!Get())
        return;
    Get()->SetCreature(static_cast<ObjectId>(creature));
    m_view.NotifyChanged();
}

void ScreenItemView::Clear()
{
    FilteredGroupedItemView* view = m_view.Value();
    // The observers hear of null before the rows go: nothing reads a deleted view.
    m_view.SetValue(nullptr);
    delete view;
}
}

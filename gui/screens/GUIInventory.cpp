/*
 * Shows up to three item lists, the party's backpack, its plot items and an opened container, each
 * as a view paired with a watch on the token path of its list. Show makes the views that are
 * missing and binds their watches. While the screen is open, the handlers refresh or filter the
 * views in place. Hide runs the other way: it unbinds each watch before it clears the view, then
 * tidies the party's weapon slots and drops the container root. Whether a container is shown is
 * decided before Show, and that flag also decides whether there is a paperdoll.
 */
#include "gui/screens/GUIInventory.h"

#include "base/hash/Crc32.h"
#include "gui/chargen/core/GUIPaperdoll.h"
#include "gui/framework/GUIMessages.h"
#include "gui/framework/QuellmoorGUISystem.h"
#include "gui/screens/GUIGameScreens.h"
#include "messages/core/MessageHandler.h"
#include "messages/smartdata/TokenManager.h"
#include "world/items/CCItem.h"
#include "world/items/CCPlaceable.h"
#include "world/items/Equipment.h"
#include "world/items/Inventory.h"
#include "world/items/ItemFilter.h"
#include "world/objects/CCCreature.h"

#include <vector>

namespace GUI
{
QM_DEFINE_RECEIVER_TYPE(GUIInventory, GUIScene)

namespace
{
// The lookup on Show and the removal on Hide both use this name, and the container watch's path
// starts with the same word, so the three must change together.
constexpr const char16_t* kInventoryContainerRoot = u"Container";

// Each instantiation is a plain function with the same signature, which lets every watch take its
// own message class as a function pointer.
template <class MessageClass>
Messages::Message* MakeInventoryMessage()
{
    return new MessageClass();
}

// Prefers the system that owns the screen and falls back to the global one. The result can still
// be null, so callers test it.
QuellmoorGUISystem* InventoryGame(const GUIScene& screen)
{
    auto* game = dynamic_cast<QuellmoorGUISystem*>(screen.GetOwner());
    return game ? game : QuellmoorGUISystem::GetGame();
}

// Clears the mark on every item of the group in the list.
void ClearInventoryGroupMarks(const ItemLocation& list, int32_t group)
{
    for (CCItem* item : list.GetOwnItems())
        if (item->GetStackingGroup() == group)
            item->SetNewlyAcquired(false);
}
}

// The watches only learn their paths here; Show binds them. InitClass and the item list
// registration run in this constructor and not in the copy constructor.
GUIInventory::GUIInventory()
    : GUIScene(YDBase::YDString(u"Inventory"), YDBase::YDString(u"inventory"), 3, SceneOnBookBack, 0),
      m_backpackWatch(u"Party.Backpack", &MakeInventoryMessage<PartyBackpackChangedMessage>, this),
      m_plotItemsWatch(u"Party.PlotItems", &MakeInventoryMessage<PartyPlotItemsChangedMessage>, this),
      m_containerWatch(u"Container.Inventory", &MakeInventoryMessage<ContainerChangedMessage>, this),
      m_selectionWatch(u"GUI.SelectedChar", &MakeInventoryMessage<SelectedGUICharacterChangedMessage>, this),
      m_member(u"GUIInventory", this)
{
    DeclareInventoryAttributes();
    InitClass();
    RegisterItemListMessages();
}

// The watches are rebuilt with this object as their target, so a clone gets its own messages. The
// views and the two "logged" flags are left out of the list and start empty and false.
GUIInventory::GUIInventory(const GUIInventory& other)
    : GUIScene(other), IInventoryScreen(other), IFrameUpdatedScreen(other), m_paperdoll(other.m_paperdoll),
      m_backpackWatch(other.m_backpackWatch, this), m_plotItemsWatch(other.m_plotItemsWatch, this),
      m_containerWatch(other.m_containerWatch, this), m_selectionWatch(other.m_selectionWatch, this),
      m_currentFilter(other.m_currentFilter), m_showContainer(other.m_showContainer.Value()),
      m_containerHasPlotItems(other.m_containerHasPlotItems.Value()),
      m_canAddItemsToContainer(other.m_canAddItemsToContainer.Value()), m_member(other.m_member)
{
    DeclareInventoryAttributes();
}

GUIInventory::~GUIInventory() = default;

// Both constructors call this, because each name is tied to a member of this very object and a
// copy has to declare its own.
void GUIInventory::DeclareInventoryAttributes()
{
    DeclareAttribute(u"PartyBackpackView", m_backpackView.GetAttribute());
    DeclareAttribute(u"PartyPlotItemsView", m_plotItemsView.GetAttribute());
    DeclareAttribute(u"ContainerView", m_containerView.GetAttribute());
    DeclareAttribute(u"ShowContainer", m_showContainer);
    DeclareAttribute(u"ContainerHasPlotItems", m_containerHasPlotItems);
    DeclareAttribute(u"CanAddItemsToContainer", m_canAddItemsToContainer);
}

// HandleMessage is an overload set, so the message class named in each registration is what picks
// the overload.
void GUIInventory::RegisterMessageHandlers()
{
    using Self = GUIInventory;
    Messages::RegisterMemberHandler<Self, PartyBackpackChangedMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, ForceInventoryRefreshMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, PartyPlotItemsChangedMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, ContainerChangedMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, SelectedGUICharacterChangedMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, SetItemListFilterMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, ClearNewlyAcquiredFlagMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, SetBackpackSortMessage>(&Self::HandleMessage);
}

bool GUIInventory::Show()
{
    // A paperdoll from an earlier Show is dropped first. With a container shown none is made, and
    // the staging at the end is then skipped.
    m_paperdoll.Release();
    if (!m_showContainer.Value())
        m_paperdoll.Make();
    Inventory* party = GameScreenHost::Get().GetPartyInventory();
    // A second Show without a Hide in between keeps the view and its watch. Without a party the
    // view is still made, over a null list.
    if (!m_backpackView)
    {
        m_backpackView.Make(party ? &party->GetBackpack() : nullptr);
        m_backpackWatch.Bind();
    }
    if (!m_plotItemsView)
    {
        m_plotItemsView.Make(party ? &party->GetPlotItems() : nullptr);
        m_plotItemsWatch.Bind();
    }
    // ShowContainerContents only ever raises this flag, so it has to be lowered here first.
    m_containerHasPlotItems.SetValue(false);
    if (m_showContainer.Value() && !m_containerView)
        ShowContainerContents();
    m_selectionWatch.Bind();
    const bool shown = GUIScene::Show();
    QuellmoorGUISystem* game = InventoryGame(*this);
    if (game && m_paperdoll)
        m_paperdoll.Stage(*this, GameScreenHost::Get().FindCreature(game->GetSelectedCharacter()));
    return shown;
}

// Returns early when the container root is absent or has no item list. No view is made then, the
// watch stays unbound and the plot flag stays false.
void GUIInventory::ShowContainerContents()
{
    SmartData::SmartObject* container =
        SmartData::TokenManager::GetInstance().GetRootObject(YDBase::YDString(kInventoryContainerRoot));
    ItemLocation* contents = TokenRootItemLocation(container);
    if (!contents)
        return;
    m_containerView.Make(contents);
    if (auto* placeable = dynamic_cast<CCPlaceable*>(container))
        placeable->PlayOpenContainerSound();
    // Only plot items (or nothing at all) inside: the movie offers no "take all" into the backpack.
    m_containerView.SelectFilter(ItemFilterKeyPlot);
    // The row count under the plot filter is compared with the count under the full one. With 2
    // plot rows and 3 others it is 2 against 5, and the flag stays false; 2 against 2 or 0 against
    // 0 sets it. The full filter is chosen last, so the view is left showing everything.
    const int32_t plotRows = m_containerView.Get()->GetEntryCount();
    m_containerView.SelectFilter(ItemFilterKeyAll);
    if (plotRows == m_containerView.Get()->GetEntryCount())
        m_containerHasPlotItems.SetValue(true);
    m_containerWatch.Bind();
}

// The statistics are written while the paperdoll still exists, and the release comes last. A
// second call finds none and does nothing, and a screen that made no paperdoll writes no export.
void GUIInventory::ClosePaperdoll()
{
    GUIPaperdoll* paperdoll = m_paperdoll.Get();
    if (!paperdoll)
        return;
    // Every close: the export follows whatever the player changed while the screen was open.
    (void)paperdoll->WriteHeroStats();
    paperdoll->TearDown();
    paperdoll->BindRenderTarget(YDBase::YDString());
    m_paperdoll.Release();
}

void GUIInventory::Hide()
{
    ClosePaperdoll();
    GUIScene::Hide();
    m_backpackWatch.Unbind();
    m_backpackView.Clear();
    m_plotItemsWatch.Unbind();
    m_plotItemsView.Clear();
    m_containerWatch.Unbind();
    m_containerView.Clear();
    m_selectionWatch.Unbind();
    // The repair moves items through the backpack. The backpack watch is already unbound here, so
    // those moves no longer reach this screen's views.
    std::vector<uint32_t> members;
    GameScreenHost& world = GameScreenHost::Get();
    if (world.GetPartyMembers(members))
        for (const uint32_t id : members)
            if (CCCreature* creature = world.FindCreature(id))
                RepairWeaponSlots(*creature);
    // Back to the plain inventory: unless the flag is set again, the next Show makes a paperdoll.
    m_showContainer.SetValue(false);
    m_currentFilter = 0;
    SmartData::TokenManager& tokens = SmartData::TokenManager::GetInstance();
    // The root is looked up by name but removed by the hash of that name. This comes after the
    // container view, which reads the root's item list, has been cleared.
    if (tokens.GetRootObject(YDBase::YDString(kInventoryContainerRoot)))
        tokens.RemoveRoot(Crc32Wide(kInventoryContainerRoot));
}

void GUIInventory::RepairWeaponSlots(CCCreature& creature)
{
    Equipment* equipment = creature.GetEquipment();
    if (!equipment)
        return;
    CCItem* offHand = equipment->FindItemByIndex(OffHandSlot);
    // Nothing moves if the off hand is empty, holds a type 3 item, or the main hand is filled. An
    // item of type 1 in slot 1 with slot 0 empty goes on to the move.
    if (!offHand || offHand->GetItemType() == OffHandOnlyItemType || equipment->FindItemByIndex(MainHandSlot))
        return;
    // If the backpack does not take the item, the equip step is skipped.
    if (!creature.MoveItemToBackpack(*offHand).Succeeded())
        return;
    (void)creature.EquipItem(*offHand, MainHandSlot, equipment->GetActiveWeaponSet());
}

void GUIInventory::UpdateFrame(float frameSeconds)
{
    m_paperdoll.Update(frameSeconds);
}

bool GUIInventory::HandleMessage(const PartyBackpackChangedMessage&)
{
    m_backpackView.Refresh();
    return true;
}

// None of this screen's watches makes this message; it asks for a refresh without a change on the
// backpack's path.
bool GUIInventory::HandleMessage(const ForceInventoryRefreshMessage&)
{
    m_backpackView.Refresh();
    return true;
}

bool GUIInventory::HandleMessage(const PartyPlotItemsChangedMessage&)
{
    m_plotItemsView.Refresh();
    return true;
}

bool GUIInventory::HandleMessage(const ContainerChangedMessage&)
{
    m_containerView.Refresh();
    return true;
}

bool GUIInventory::HandleMessage(const SelectedGUICharacterChangedMessage&)
{
    // The message is only a signal; the selected character is read from the game when it is
    // handled.
    if (QuellmoorGUISystem* game = InventoryGame(*this))
        m_backpackView.SetCreature(game->GetSelectedCharacter());
    return true;
}

bool GUIInventory::HandleMessage(const SetItemListFilterMessage& message)
{
    // Without a backpack view the filter value is not even checked. An unknown filter leaves both
    // the view and m_currentFilter as they were, so the two stay in step.
    if (!m_backpackView || !IsKnownItemListFilter(message.filter, m_badFilterLogged))
        return true;
    m_backpackView.SelectFilter(static_cast<int32_t>(message.filter));
    m_currentFilter = static_cast<int32_t>(message.filter);
    return true;
}

bool GUIInventory::HandleMessage(const ClearNewlyAcquiredFlagMessage& message)
{
    // The item may be gone by the time the message arrives; it then counts as handled.
    CCItem* item = CCItem::Find(static_cast<ObjectId>(message.itemId));
    if (!item)
        return true;
    item->SetNewlyAcquired(false);
    // A row folds a whole group: the marks of the group's other items go with it, but only in the
    // party's own lists, where a row stands for them.
    Inventory* party = GameScreenHost::Get().GetPartyInventory();
    if (!party)
        return true;
    // The list is recognised by its address. If three backpack items share group 7, one message
    // clears all three marks; an item lying in a container loses only its own.
    if (item->GetLocation() == &party->GetBackpack())
        ClearInventoryGroupMarks(party->GetBackpack(), item->GetStackingGroup());
    else if (item->GetLocation() == &party->GetPlotItems())
        ClearInventoryGroupMarks(party->GetPlotItems(), item->GetStackingGroup());
    return true;
}

bool GUIInventory::HandleMessage(const SetBackpackSortMessage& message)
{
    // The party keeps the order; only the backpack's own list follows it.
    SortPartyBackpack(m_backpackView, message.order, m_badSortLogged);
    return true;
}
}

#pragma once
// GUI::GUIInventory (screen 8, "Inventory", movie "inventory"): the party's backpack, its plot
// items and, when the player opens a container, the container's contents, each as an item view
// published under the token member "GUIInventory" ("PartyBackpackView", "PartyPlotItemsView",
// "ContainerView"), with a 3-D paperdoll of the selected party member while no container is
// shown. Each list follows its token path ("Party.Backpack", "Party.PlotItems",
// "Container.Inventory") and the backpack list rates its items for the selected character
// ("GUI.SelectedChar"). The movie picks the backpack's filter and sort order and clears the "new"
// marks of the items the player has seen.
//
// Closing the screen writes the hero statistics export and puts a party member's lone off-hand
// weapon back into the main hand.
//
// Update thread only.

#include "gui/framework/GUIScene.h"
#include "gui/framework/GameScreens.h"
#include "gui/screens/ItemListScreens.h"
#include "gui/screens/ScreenPaperdoll.h"
#include "gui/screens/ScreenRegistration.h"
#include "messages/smartdata/AttributeTypes.h"

class CCCreature;

namespace GUI
{
class ForceInventoryRefreshMessage;

class GUIInventory final : public GUIScene, public IInventoryScreen, public IFrameUpdatedScreen
{
    QM_DECLARE_RECEIVER_TYPE(GUIInventory)

public:
    // The base item "type" of the items a two-handed setup keeps in the off hand.
    static constexpr int32_t OffHandOnlyItemType = 3;
    static constexpr int32_t MainHandSlot = 0;
    static constexpr int32_t OffHandSlot = 1;

    GUIInventory();
    // A copy keeps the watched paths, the filter and the flags; the views and the paperdoll
    // belong to the screen that made them.
    GUIInventory(const GUIInventory& other);
    GUIInventory* Clone() const override { return new GUIInventory(*this); }
    ~GUIInventory() override;

    bool Show() override;
    void Hide() override;
    void UpdateFrame(float frameSeconds) override;
    bool IsShowingContainer() const override { return m_showContainer.Value(); }

    // Each is handled, also when the view or the object it needs is absent.
    bool HandleMessage(const PartyBackpackChangedMessage& message);
    bool HandleMessage(const ForceInventoryRefreshMessage& message);
    bool HandleMessage(const PartyPlotItemsChangedMessage& message);
    bool HandleMessage(const ContainerChangedMessage& message);
    bool HandleMessage(const SelectedGUICharacterChangedMessage& message);
    bool HandleMessage(const SetItemListFilterMessage& message);
    bool HandleMessage(const ClearNewlyAcquiredFlagMessage& message);
    bool HandleMessage(const SetBackpackSortMessage& message);

    // A lone item in the off hand that is no off-hand-only item (type 3) goes to the main hand,
    // through the backpack as a player's move would.
    static void RepairWeaponSlots(CCCreature& creature);

    FilteredGroupedItemView* GetBackpackView() const { return m_backpackView.Get(); }
    FilteredGroupedItemView* GetPlotItemsView() const { return m_plotItemsView.Get(); }
    FilteredGroupedItemView* GetContainerView() const { return m_containerView.Get(); }
    bool ContainerHasPlotItems() const { return m_containerHasPlotItems.Value(); }
    int32_t GetCurrentFilter() const { return m_currentFilter; }
    GUIPaperdoll* GetPaperdoll() const { return m_paperdoll.Get(); }

private:
    void DeclareInventoryAttributes();
    void ShowContainerContents();
    void ClosePaperdoll();

    ScreenPaperdoll m_paperdoll;
    ScreenWatch m_backpackWatch;
    ScreenWatch m_plotItemsWatch;
    ScreenWatch m_containerWatch;
    ScreenWatch m_selectionWatch;
    int32_t m_currentFilter = 0;
    ScreenItemView m_backpackView;
    ScreenItemView m_plotItemsView;
    ScreenItemView m_containerView;
    SmartData::BoolAttribute m_showContainer{false};
    SmartData::BoolAttribute m_containerHasPlotItems{false};
    SmartData::BoolAttribute m_canAddItemsToContainer{false};
    ScreenTokenMember m_member;
    bool m_badFilterLogged = false;
    bool m_badSortLogged = false;
};
}

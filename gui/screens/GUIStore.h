#pragma once
// GUI::GUIStore (screen 32, "Store"): the merchant screen. It lists the party backpack and the
// open store's goods side by side as two item views, published under the token member "GUIStore"
// as "PartyBackpackView" and "StoreView", keeps each list current through a watch of its own
// ("Party.Backpack", "Store.Inventory"), and ends the trade when it hides.
//
// The game registers the store being traded with as the token root "Store" before the screen
// shows; hiding closes that store (one CloseStoreMessage) and removes the registration, so each
// visit starts with fresh views and a new registration. Buying and selling are the store's.
//
// Update thread only.

#include "gui/framework/GUIScene.h"
#include "gui/screens/ItemListScreens.h"
#include "gui/screens/ScreenRegistration.h"

namespace GUI
{
class GUIStore final : public GUIScene
{
    QM_DECLARE_RECEIVER_TYPE(GUIStore)

public:
    GUIStore();
    // The views belong to the screen that made them: a copy starts without, and its watches
    // (unbound) report to the copy.
    GUIStore(const GUIStore& other);
    GUIStore* Clone() const override { return new GUIStore(*this); }
    ~GUIStore() override;

    bool Show() override;
    void Hide() override;

    // Each is handled, also when a view it needs is absent.
    bool HandleMessage(const PartyBackpackChangedMessage& message);
    bool HandleMessage(const StoreChangedMessage& message);
    bool HandleMessage(const SetItemListFilterMessage& message);
    bool HandleMessage(const SetBackpackSortMessage& message);

    FilteredGroupedItemView* GetBackpackView() const { return m_backpackView.Get(); }
    FilteredGroupedItemView* GetStoreView() const { return m_storeView.Get(); }

private:
    void DeclareStoreScreenAttributes();

    ScreenItemView m_backpackView;
    ScreenItemView m_storeView;
    ScreenWatch m_backpackWatch;
    ScreenWatch m_storeWatch;
    ScreenTokenMember m_member;
    bool m_badFilterLogged = false;
    bool m_badSortLogged = false;
};
}

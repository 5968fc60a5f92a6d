/*
 * Shows the party backpack beside the goods of the store registered under the token root "Store".
 * Show makes the views and binds the watches; a watch sends a change message to this screen, whose
 * handler refreshes the matching view. Filter messages go to both views, sort messages to the
 * backpack alone. Hide closes the store and takes down watches and views, so the next Show builds
 * them anew.
 */
#include "gui/screens/GUIStore.h"

#include "base/hash/Crc32.h"
#include "gui/screens/GUIGameScreens.h"
#include "messages/core/MessageHandler.h"
#include "messages/game/StoreMessages.h"
#include "messages/smartdata/TokenManager.h"
#include "platform/win32/Trace.h"
#include "world/items/Inventory.h"

#include <string>

namespace GUI
{
QM_DEFINE_RECEIVER_TYPE(GUIStore, GUIScene)

namespace
{
constexpr const char16_t* kStoreRoot = u"Store";

// The watches take a function instead of a finished message because every Bind asks for a new one.
Messages::Message* MakeStoreBackpackChanged()
{
    return new PartyBackpackChangedMessage();
}

Messages::Message* MakeStoreChanged()
{
    return new StoreChangedMessage();
}
}

// The watches only store the screen pointer here; nothing is observed until Show binds them.
GUIStore::GUIStore()
    : GUIScene(YDBase::YDString(u"Store"), YDBase::YDString(u"Store"), 3, SceneClicks | SceneOnBookBack, 0),
      m_backpackWatch(u"Party.Backpack", &MakeStoreBackpackChanged, this),
      m_storeWatch(u"Store.Inventory", &MakeStoreChanged, this), m_member(u"GUIStore", this)
{
    DeclareStoreScreenAttributes();
    InitClass();
    // The filter and sort messages are the inventory's too; whichever screen comes first enters them.
    RegisterItemListMessages();
    Win32::TraceEvent("game screen", "32 made as GUI::GUIStore");
}

GUIStore::GUIStore(const GUIStore& other)
    : GUIScene(other), m_backpackWatch(other.m_backpackWatch, this), m_storeWatch(other.m_storeWatch, this),
      m_member(other.m_member)
{
    DeclareStoreScreenAttributes();
}

GUIStore::~GUIStore() = default;

void GUIStore::DeclareStoreScreenAttributes()
{
    DeclareAttribute(u"PartyBackpackView", m_backpackView.GetAttribute());
    DeclareAttribute(u"StoreView", m_storeView.GetAttribute());
}

void GUIStore::RegisterMessageHandlers()
{
    Messages::RegisterMemberHandler<GUIStore, PartyBackpackChangedMessage>(&GUIStore::HandleMessage);
    Messages::RegisterMemberHandler<GUIStore, StoreChangedMessage>(&GUIStore::HandleMessage);
    Messages::RegisterMemberHandler<GUIStore, SetItemListFilterMessage>(&GUIStore::HandleMessage);
    Messages::RegisterMemberHandler<GUIStore, SetBackpackSortMessage>(&GUIStore::HandleMessage);
}

bool GUIStore::Show()
{
    // A second Show without a Hide between keeps the existing view and watch.
    if (!m_backpackView)
    {
        Inventory* party = GameScreenHost::Get().GetPartyInventory();
        // With no party inventory the view is still made, over a null location.
        m_backpackView.Make(party ? &party->GetBackpack() : nullptr);
        m_backpackWatch.Bind();
    }
    if (!m_storeView)
    {
        SmartData::SmartObject* root = SmartData::TokenManager::GetInstance().GetRootObject(YDBase::YDString(kStoreRoot));
        // Without a store that has an item location, the goods view stays absent and its watch
        // unbound, and the next Show tries again.
        if (ItemLocation* goods = TokenRootItemLocation(root))
        {
            m_storeView.Make(goods);
            m_storeWatch.Bind();
        }
    }
    return GUIScene::Show();
}

void GUIStore::Hide()
{
    GUIScene::Hide();
    SmartData::TokenManager& tokens = SmartData::TokenManager::GetInstance();
    // The message needs the registered store as its receiver, so it is sent before the
    // registration is removed.
    if (SmartData::SmartObject* store = tokens.GetRootObject(YDBase::YDString(kStoreRoot)))
    {
        Win32::TraceEvent("store screen", "CloseStoreMessage sent");
        Messages::Send(CloseStoreMessage(), store);
    }
    // The store gives its registration up as it closes; one that did not must not outlive the visit.
    if (tokens.GetRootObject(YDBase::YDString(kStoreRoot)))
        tokens.RemoveRoot(Crc32Wide(kStoreRoot));
    // Each watch goes before the view it serves. A change message that arrives later finds no
    // view, and Refresh then does nothing.
    m_backpackWatch.Unbind();
    m_backpackView.Clear();
    m_storeWatch.Unbind();
    m_storeView.Clear();
}

bool GUIStore::HandleMessage(const PartyBackpackChangedMessage&)
{
    m_backpackView.Refresh();
    return true;
}

bool GUIStore::HandleMessage(const StoreChangedMessage&)
{
    m_storeView.Refresh();
    return true;
}

bool GUIStore::HandleMessage(const SetItemListFilterMessage& message)
{
    // An unknown filter leaves both lists as they are, and the message still counts as handled.
    // The flag keeps repeated bad requests from filling the log.
    if (!IsKnownItemListFilter(message.filter, m_badFilterLogged))
        return true;
    m_backpackView.SelectFilter(static_cast<int32_t>(message.filter));
    m_storeView.SelectFilter(static_cast<int32_t>(message.filter));
    return true;
}

bool GUIStore::HandleMessage(const SetBackpackSortMessage& message)
{
    // The party keeps the order; only the backpack's own list follows it.
    SortPartyBackpack(m_backpackView, message.order, m_badSortLogged);
    return true;
}
}

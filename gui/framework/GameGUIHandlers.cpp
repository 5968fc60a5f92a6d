// The game GUI system's handlers of the panel, link, web-page, sound-set and callback messages,
// drag and drop between movies, and the highlight switches of interface elements.

#include "base/app/services/ISystems.h"
#include "base/log/Log.h"
#include "client/GameLayerServices.h"
#include "gui/framework/DragData.h"
#include "gui/framework/GUIMessages.h"
#include "gui/framework/GUIScene.h"
#include "gui/framework/GameScreens.h"
#include "gui/framework/QuellmoorGUISystem.h"
#include "gui/framework/ScaleformManager.h"
#include "gui/framework/ScaleformMovie.h"
#include "messages/core/MessageHandler.h"
#include "messages/game/InterfaceMessages.h"
#include "platform/flash/GFx.h"
#include "platform/win32/Trace.h"
#include "world/objects/creature/CreatureMessages.h"

#include <set>
#include <string>

namespace GUI
{
namespace
{
// Event type of the module event that GoToLevelUpMessage queues; the creature concerned travels as
// the event's object 0.
constexpr int32_t kLevelUpEvent = 24;
// Four ASCII letters packed with the first one in the highest byte, so 0x47 is the G.
constexpr uint32_t kTelemetryGame = 0x47414d45;  // GAME
constexpr uint32_t kTelemetryStore = 0x50535452; // PSTR

// A bool attribute of the screen published under the name; nothing when the screen has none
// (the plain stand-in of a screen not built yet).
template <class AttributeType, class Value>
void SetScreenMember(GUIScene& screen, const char16_t* name, const Value& value)
{
    // The caller's AttributeType has to match the published attribute, since the cast gives null
    // for another type and the value is then dropped without a log line. "Skill" of the crafting
    // screen, for instance, needs UIntAttribute.
    SmartData::IAttribute& table = screen;
    if (auto* member = dynamic_cast<AttributeType*>(table.GetMember(table.MemberIdFromName(YDBase::YDString(name)))))
        member->SetValue(value);
}

bool HandlersIsWebScheme(const std::u16string& lower, const char16_t* scheme)
{
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test. The scheme has to be given in lower case, like the text.
    return lower.rfind(scheme, 0) == 0;
}
}

// --- drag data and highlights ---

DragData::DragData()
    : m_abilityId(0), m_objectId(0), m_stackSize(0), m_infiniteStock(false), m_ownedByStore(false),
      m_ownedByBook(false), m_ownedByInventory(false), m_ownedByQuickbar(false), m_indestructible(false)
{
    // Lookup by name uses these strings, not the member names, and some differ: m_itemTemplate is
    // "RefTemplate" and m_sourceName is "DragSource".
    DeclareAttribute(u"DragImage", m_dragImage);
    DeclareAttribute(u"AbilityID", m_abilityId);
    DeclareAttribute(u"ObjectID", m_objectId);
    DeclareAttribute(u"ItemTag", m_itemTag);
    DeclareAttribute(u"RefTemplate", m_itemTemplate);
    DeclareAttribute(u"DragSource", m_sourceName);
    DeclareAttribute(u"OnPickupCallback", m_pickUpCallback);
    DeclareAttribute(u"OnValidDropCallback", m_validDropCallback);
    DeclareAttribute(u"OnInvalidDropCallback", m_invalidDropCallback);
    DeclareAttribute(u"DragAbortAttribute", m_dragAbortAttribute);
    DeclareAttribute(u"StackSize", m_stackSize);
    DeclareAttribute(u"InfiniteStock", m_infiniteStock);
    DeclareAttribute(u"OwnedByStore", m_ownedByStore);
    DeclareAttribute(u"OwnedByBook", m_ownedByBook);
    DeclareAttribute(u"OwnedByInventory", m_ownedByInventory);
    DeclareAttribute(u"OwnedByQuickbar", m_ownedByQuickbar);
    DeclareAttribute(u"Indestructible", m_indestructible);
}

HighlightInfo::HighlightInfo() : highlight(false), argument(0)
{
    DeclareAttribute(u"Highlight", highlight);
    DeclareAttribute(u"HighlightArg", argument);
}

void QuellmoorGUISystem::SetHighlight(uint32_t index, bool highlight, int32_t argument)
{
    // The index comes from outside and may be too large: with 5 entries, index 5 is ignored
    // without a notification or a trace.
    if (index >= static_cast<uint32_t>(m_highlights.Value().Size()))
        return;
    HighlightInfo& entry = *m_highlights.Value()[index];
    entry.highlight.SetValue(highlight);
    entry.argument.SetValue(argument);
    // The entries were changed in place and the list itself was not assigned, so its watchers have
    // to be told by hand.
    m_highlights.NotifyChanged();
    // The tutorials drive these from scripts: the trace lets a run show what they lit.
    Win32::TraceEvent("interface highlight",
                      std::to_string(index) + (highlight ? " on " : " off ") + std::to_string(argument));
}

// Switches the entries together and resets each argument to 0, also when switching on, so
// arguments from earlier SetHighlight calls do not survive. Watchers get one list notification
// after the loop instead of one per entry.
void QuellmoorGUISystem::SetAllHighlights(bool highlight)
{
    for (HighlightInfo* entry : m_highlights.Value())
    {
        entry->highlight.SetValue(highlight);
        entry->argument.SetValue(0);
    }
    m_highlights.NotifyChanged();
}

void QuellmoorGUISystem::SetInterfaceCursor(const YDBase::YDString& name)
{
    // During a drag the hand replaces whatever cursor is asked for. The requested name is not
    // kept, so after the drag the cursor changes only with the next request.
    GUISystem::SetInterfaceCursor(m_dragging.Value() ? YDBase::YDString(u"hand2") : name);
}

// Starts a drag that the "Tooltips" movie carries out. The dragging mark and the source movie's
// name are set first and stay set even when that movie is not loaded; StopDraggingMessage clears
// both.
bool QuellmoorGUISystem::HandleMessage(const StartDraggingMessage& message)
{
    m_dragging.SetValue(true);
    ScaleformManager* movies = GetMovieManager();
    // The last entry of the list under the cursor is taken as the source. With no movie there the
    // name stays empty, and StopDraggingMessage then has no source to fall back on.
    const ScaleformMovie* source =
        movies && !movies->GetMoviesUnderCursor().empty() ? movies->GetMoviesUnderCursor().back() : nullptr;
    m_dragSourceMovie = source ? source->GetName() : YDBase::YDString();
    ScaleformMovie* tooltips = movies ? movies->FindMovie(YDBase::YDString(u"Tooltips")) : nullptr;
    if (!tooltips)
        return true;
    const auto [x, y] = GetCursorPosition();
    // The press is fed in by hand at the current cursor position, ahead of the move and the
    // update, so that the movie has a pressed button there when StartDragging is invoked.
    if (GFxMovieView* view = tooltips->View())
        view->HandleEvent(KitEvent::Mouse(KitEvent_MouseDown, static_cast<float>(x), static_cast<float>(y), 0));
    tooltips->MouseMove(x, y, true);
    // The kit takes the press in before the drag starts, so the drag begins under the cursor.
    tooltips->Update(0, 0, false);
    const KitValue args[2] = {KitValue::Number(message.a), KitValue::Number(message.b)};
    tooltips->Invoke("Tooltips.StartDragging", nullptr, args, 2);
    // Paired with the RemoveMouseListener call in the StopDraggingMessage handler; a new way of
    // ending a drag has to remove the listener too.
    movies->AddMouseListener(tooltips);
    return true;
}

bool QuellmoorGUISystem::HandleMessage(const StopDraggingMessage& message)
{
    // Cleared before any movie is called, so a cursor requested from here on is shown under its
    // own name again.
    m_dragging.SetValue(false);
    ScaleformManager* movies = GetMovieManager();
    ScaleformMovie* target = nullptr;
    if (movies)
    {
        const std::vector<ScaleformMovie*>& under = movies->GetMoviesUnderCursor();
        // A drop goes to the last movie under the cursor. When the item is let go over no movie at
        // all, the movie the drag came from is told instead, so that it can finish its side of the
        // drag.
        target = under.empty() ? nullptr : under.back();
        // The source is looked up again: its screen may have been closed during the drag.
        if (!target && !m_dragSourceMovie.IsEmpty())
            target = movies->FindMovie(m_dragSourceMovie);
    }
    if (target)
    {
        const KitValue dropped = KitValue::Bool(message.dropped);
        target->Invoke("Behaviour.DragAndDropable.StopExternalDrag", nullptr, &dropped, 1);
    }
    if (movies)
        movies->RemoveMouseListener(movies->FindMovie(YDBase::YDString(u"Tooltips")));
    // Forgotten once the drag is over, so a later stop without a start cannot reach this source.
    m_dragSourceMovie = YDBase::YDString();
    return true;
}

// --- callbacks into movies ---

bool QuellmoorGUISystem::HandleMessage(const InvokeCallbackMessage& message)
{
    ScaleformManager* movies = GetMovieManager();
    ScaleformMovie* movie = movies ? movies->FindMovie(message.movieName) : nullptr;
    if (!movie)
    {
        // Key bindings send these every press: one line per movie name is enough.
        static std::set<std::u16string> s_reported;
        const std::u16string name(message.movieName.c_str(), message.movieName.Length());
        // The insert reports true only for a name not seen before. The set is static, so a name is
        // logged once per run of the program, even if its movie is loaded and unloaded in between.
        if (s_reported.insert(name).second)
            QM_LOG(Warning, u"GUI: a callback names the movie \"%ls\", which is not loaded", message.movieName.c_str());
        return false;
    }
    // Spaces and tabs around the argument are dropped, and what is left goes over as one string,
    // even when empty; a movie function that wants a number has to convert it. The local keeps the
    // characters alive through the Invoke call.
    const YDBase::YDString argument = message.argument.Trim(u" \t");
    const KitValue value = KitValue::Wide(argument.c_str());
    movie->Invoke(message.functionName.ToNarrow().c_str(), nullptr, &value, 1);
    return true;
}

// --- inventory and containers ---

bool QuellmoorGUISystem::HandleMessage(const ShowInventoryGUIMessage& message)
{
    // The attributes are set before the panel is requested, so it opens in the right form. Without
    // an inventory screen they are skipped, but the panel is still requested.
    if (GUIScene* inventory = GetScreen(ScreenId::Inventory))
    {
        if (message.container)
        {
            // An id without an object leaves "Container" on what it was; the panel still opens.
            GetHost().PublishContainer(message.containerId);
            SetScreenMember<SmartData::BoolAttribute>(*inventory, u"ShowContainer", true);
            SetScreenMember<SmartData::BoolAttribute>(*inventory, u"CanAddItemsToContainer", message.canAdd);
            Win32::TraceEvent("inventory container", std::to_string(message.containerId) + (message.canAdd ? " can add" : ""));
        }
        else
            SetScreenMember<SmartData::BoolAttribute>(*inventory, u"ShowContainer", false);
    }
    SetFullScreenPanel(YDBase::YDString(u"Inventory"));
    return true;
}

bool QuellmoorGUISystem::HandleMessage(const ShowContainerGUIMessage& message)
{
    // A container has no screen of its own here: it is shown inside the inventory panel, so this
    // only repacks the message.
    return HandleMessage(ShowInventoryGUIMessage(true, message.containerId, message.canAdd));
}

bool QuellmoorGUISystem::HandleMessage(const HideInventoryGUIMessage&)
{
    HideGameScreen(ScreenId::Inventory);
    return true;
}

bool QuellmoorGUISystem::HandleMessage(const HideContainerGUIMessage&)
{
    // For the same reason, hiding the container hides the whole inventory panel.
    return HandleMessage(HideInventoryGUIMessage());
}

bool QuellmoorGUISystem::HandleMessage(const ForceInventoryRefreshMessage& message)
{
    if (GUIScene* inventory = GetScreen(ScreenId::Inventory))
        Messages::Send(message, inventory);
    return true;
}

bool QuellmoorGUISystem::HandleMessage(const ShowJournalGUIMessage&)
{
    ShowGameScreen(ScreenId::Journal);
    return true;
}

bool QuellmoorGUISystem::HandleMessage(const HideJournalGUIMessage&)
{
    HideGameScreen(ScreenId::Journal);
    return true;
}

bool QuellmoorGUISystem::HandleMessage(const ShowCharGenGUIMessage&)
{
    ShowGameScreen(ScreenId::CharGen);
    return true;
}

bool QuellmoorGUISystem::HandleMessage(const HideCharGenGUIMessage&)
{
    HideGameScreen(ScreenId::CharGen);
    return true;
}

// --- crafting ---

bool QuellmoorGUISystem::HandleMessage(const ShowCraftingGUIMessage& message)
{
    GUIScene* crafting = GetScreen(ScreenId::Crafting);
    if (!crafting)
        return true;
    // Set before the panel is requested, and also when the panel is already up: a second message
    // with another skill then changes the open panel without opening it again.
    SetScreenMember<SmartData::UIntAttribute>(*crafting, u"Skill", message.skill);
    if (!crafting->IsShown())
        SetFullScreenPanel(YDBase::YDString(u"Crafting"));
    return true;
}

bool QuellmoorGUISystem::HandleMessage(const HideCraftingGUIMessage&)
{
    // The message names no screen, so this goes the general way of hiding the full-screen panel.
    return HandleMessage(HideFullScreenGUIMessage());
}

bool QuellmoorGUISystem::HandleMessage(const UpdateFloatyLayerStageSizeMessage& message)
{
    if (Client::IFloatyManager* floaties = Client::GetFloatyManager())
        floaties->SetStageSize(message.width, message.height);
    return true;
}

// --- journal, item and level-up links ---

template <class Link>
bool QuellmoorGUISystem::OpenJournalOn(const Link& link)
{
    // The link is passed on before the panel is requested, so the journal already knows its target
    // when it opens. If the screen is absent or does not implement IJournalScreen, the link is
    // dropped and the panel is still requested.
    if (auto* journal = dynamic_cast<IJournalScreen*>(GetScreen(ScreenId::Journal)))
        link(*journal);
    Messages::Send(SetFullScreenGUIMessage(YDBase::YDString(u"Journal")), this);
    return true;
}

bool QuellmoorGUISystem::HandleMessage(const GoToQuestMessage& message)
{
    // Capturing the message by reference is enough, because OpenJournalOn calls the link before it
    // returns and does not keep it.
    return OpenJournalOn([&](IJournalScreen& journal) { journal.SetQuestNotification(message.quest, message.flag); });
}

bool QuellmoorGUISystem::HandleMessage(const GoToCodexMessage& message)
{
    return OpenJournalOn([&](IJournalScreen& journal) { journal.SetCodexNotification(message.entry); });
}

bool QuellmoorGUISystem::HandleMessage(const GoToJournalPRCTabMessage& message)
{
    return OpenJournalOn([&](IJournalScreen& journal) { journal.SetPRCTabNotification(message.contentId); });
}

bool QuellmoorGUISystem::HandleMessage(const GoToItemMessage&)
{
    Messages::Send(SetFullScreenGUIMessage(YDBase::YDString(u"Inventory")), this);
    return true;
}

bool QuellmoorGUISystem::HandleMessage(const GoToLevelUpMessage& message)
{
    // Picks the creature in two steps. A set flag prefers the player's creature, provided it can
    // level up; otherwise the named creature is taken if it has points to spend. So a set flag
    // with a player who cannot level up still falls through to the message's creature, and if
    // neither fits no event is queued.
    GameGUIHost& host = GetHost();
    uint32_t target = InvalidObjectId;
    if (message.flag && host.CanPlayerLevelUp())
        target = host.GetPlayerCreature();
    else if (host.HasPointsToSpend(message.creatureId))
        target = message.creatureId;
    if (target == InvalidObjectId)
        return true;
    GameGUIHost::ModuleEvent event;
    event.eventType = kLevelUpEvent;
    event.objects.push_back(target);
    host.QueueModuleEvent(event);
    return true;
}

bool QuellmoorGUISystem::HandleMessage(const GoToGuiWithFollowerMessage& message)
{
    if (!GetHost().IsPoolMember(message.followerId))
        return true;
    // Stored before the message is sent, so the choice is in place when the screen opens. An id
    // outside the follower pool ends the call earlier and leaves a former choice alone.
    m_pendingSelectedChar = message.followerId;
    Messages::Send(SetFullScreenGUIMessage(message.screenName), this);
    return true;
}

// --- web pages ---

YDBase::YDString WebAddressHost(const YDBase::YDString& address, bool& secure)
{
    // Lower-cased first, so the scheme test ignores case and the returned host is in lower case.
    const std::u16string lower(address.ToLower().c_str());
    secure = HandlersIsWebScheme(lower, u"https://");
    if (!secure && !HandlersIsWebScheme(lower, u"http://"))
        return YDBase::YDString();
    // Length of the scheme with its slashes: 8 characters for https, 7 for http.
    const size_t start = secure ? 8 : 7;
    // The path, query and fragment are cut off first, so an @ or a colon in them cannot be
    // mistaken for part of the authority.
    const size_t end = lower.find_first_of(u"/?#\\", start);
    std::u16string authority = lower.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
    // User information is removed before the port, because it may hold a colon itself:
    // "me:pw@host:81" becomes "host:81" and then "host". Cutting at the first colon straight away
    // would leave "me".
    const size_t at = authority.rfind(u'@');
    if (at != std::u16string::npos)
        authority.erase(0, at + 1);
    const size_t colon = authority.find(u':');
    if (colon != std::u16string::npos)
        authority.erase(colon);
    return YDBase::YDString(authority.c_str());
}

YDBase::YDString WebPageAddress(const YDBase::YDString& address, const YDBase::YDString& token,
                                const Ydrin::IOnlineFeatures& online)
{
    if (token.IsEmpty())
        return address;
    bool secure = false;
    const YDBase::YDString host = WebAddressHost(address, secure);
    // The token is added only for an https address whose host the online features accept as an
    // account host. In the other cases the address comes back unchanged, so the page still opens,
    // just without the token.
    if (!secure || host.IsEmpty() || !online.IsAccountWebHost(host))
        return address;
    YDBase::YDString withToken(address);
    withToken += u"?token=";
    withToken += token;
    return withToken;
}

void QuellmoorGUISystem::OpenWebPage(uint32_t addressText, bool withToken)
{
    GameGUIHost& host = GetHost();
    const YDBase::YDString address = host.GetTalkText(addressText);
    Ydrin::IOnlineFeatures* online = host.GetOnlineFeatures();
    if (!online)
        return;
    // Only the store page is reported, and only when online features exist, since the early return
    // above comes first.
    if (addressText == kStoreAddressText)
        online->SendTelemetry(kTelemetryGame, kTelemetryStore, YDBase::YDString(), 0);
    // The token is asked for only when the caller wants it passed on.
    online->OpenWebPage(withToken ? WebPageAddress(address, online->GetAuthToken(), *online) : address);
}

bool QuellmoorGUISystem::HandleMessage(const GoToStoreMessage&)
{
    OpenWebPage(kStoreAddressText, true);
    return true;
}

bool QuellmoorGUISystem::HandleMessage(const GoToForumsMessage&)
{
    return false;
}

bool QuellmoorGUISystem::HandleMessage(const GoToOnlineProfileMessage&)
{
    OpenWebPage(kOnlineProfileAddressText, true);
    return true;
}

bool QuellmoorGUISystem::HandleMessage(const GoToForgotPasswordMessage&)
{
    // This page is opened without a token, unlike the store and profile pages.
    OpenWebPage(kForgotPasswordAddressText, false);
    return true;
}

// --- sound sets of the character being created ---

bool QuellmoorGUISystem::HandleMessage(const SetSoundSetMessage& message)
{
    // A missing screen and one that does not implement ICharGenScreen both end as null, and the
    // answer is then false.
    auto* charGen = dynamic_cast<ICharGenScreen*>(GetScreen(ScreenId::CharGen));
    return charGen && charGen->LoadSoundSet(message.soundSetName);
}

bool QuellmoorGUISystem::HandleMessage(const TestSoundSetMessage& message)
{
    auto* charGen = dynamic_cast<ICharGenScreen*>(GetScreen(ScreenId::CharGen));
    return charGen && charGen->PlaySoundSetEntry(message.entry);
}
}

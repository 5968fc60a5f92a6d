/*
 * Holds the contents of one modal dialog as named attributes and turns a scripted dialog's answer
 * into a module event. SetDialogBox clears the attributes and fills them from a description; later
 * the answer arrives as a ScriptDialogResultMessage, is combined with the current input text, and
 * DialogBoxClosedMessage tells the GUI system that the box is done. Both constructors publish the
 * attributes through DeclarePopupAttributes. The last function is separate from the dialog: it
 * fills the screen factory table for this and the other game screens.
 */
#include "gui/screens/GUIPopupLayer.h"
#include "gui/screens/GUIGameScreens.h"

#include "base/app/services/DialogBoxDescription.h"
#include "base/objects/ObjectId.h"
#include "gui/framework/GUIMessages.h"
#include "gui/framework/QuellmoorGUISystem.h"
#include "gui/screens/GUIAbilityScreens.h"
#include "gui/screens/GUIAchievementUnlocked.h"
#include "gui/screens/GUIBookback.h"
#include "gui/screens/GUICommunityFeatures.h"
#include "gui/screens/GUIContentManager.h"
#include "gui/screens/GUICredits.h"
#include "gui/screens/GUIScreenshots.h"
#include "gui/screens/GUIDebugOptions.h"
#include "gui/screens/GUIJournal.h"
#include "gui/screens/GUILogin.h"
#include "gui/screens/GUIMaps.h"
#include "gui/screens/ItemListScreens.h"
#include "messages/core/MessageHandler.h"

QM_DEFINE_GAME_MESSAGES(QM_POPUP_LAYER_MESSAGES)

namespace GUI
{
QM_DEFINE_RECEIVER_TYPE(GUIPopupLayer, GUIScene)

namespace
{
constexpr const char16_t* kPopupMember = u"GUIPopupLayer";
// Entry i here and entry i of the callback names describe the same button, and both are indexed
// together with m_labels and m_callbacks. The arrays must keep the same length.
constexpr const char16_t* kPopupLabelNames[4] = {u"Label0", u"Label1", u"Label2", u"Label3"};
constexpr const char16_t* kPopupCallbackNames[4] = {u"Callback0", u"Callback1", u"Callback2", u"Callback3"};
}

GUIPopupLayer::GUIPopupLayer()
    : GUIScene(YDBase::YDString(u"PopupLayer"), YDBase::YDString(u"PopupLayer"), 7, 0, 32),
      m_member(kPopupMember, this)
{
    DeclarePopupAttributes();
    InitClass();
    RegisterScreenMessage<ScriptDialogResultMessage>();
}

// The values are copied one by one and then declared again, because a declaration ties a name to
// the attribute of one particular object. A new attribute needs an entry here, in
// DeclarePopupAttributes and in ResetDialog; if it is left out here, a clone starts with the
// default value.
GUIPopupLayer::GUIPopupLayer(const GUIPopupLayer& other)
    : GUIScene(other), IPopupLayerScreen(other), m_text(other.m_text.Value()), m_numButtons(other.m_numButtons.Value()),
      m_inputBox(other.m_inputBox.Value()), m_inputText(other.m_inputText.Value()), m_filter(other.m_filter.Value()),
      m_checkbox(other.m_checkbox.Value()), m_checkboxText(other.m_checkboxText.Value()),
      m_checkboxControlledAttribute(other.m_checkboxControlledAttribute.Value()),
      m_pickerList(other.m_pickerList.Value()), m_pickerDescriptions(other.m_pickerDescriptions.Value()),
      m_pickerDefault(other.m_pickerDefault.Value()), m_pickerResult(other.m_pickerResult.Value()),
      m_itemSplitAmount(other.m_itemSplitAmount.Value()), m_itemSplitMax(other.m_itemSplitMax.Value()),
      m_itemStack(other.m_itemStack.Value()), m_member(other.m_member)
{
    for (int32_t i = 0; i < 4; ++i)
    {
        m_labels[i].SetValue(other.m_labels[i].Value());
        m_callbacks[i].SetValue(other.m_callbacks[i].Value());
    }
    DeclarePopupAttributes();
}

// These strings are the names under which the movie finds the values, so renaming one means
// changing the movie as well. The C++ member names can change freely.
void GUIPopupLayer::DeclarePopupAttributes()
{
    DeclareAttribute(u"DialogBoxText", m_text);
    DeclareAttribute(u"NumButtons", m_numButtons);
    DeclareAttribute(u"InputBox", m_inputBox);
    DeclareAttribute(u"InputText", m_inputText);
    DeclareAttribute(u"Filter", m_filter);
    DeclareAttribute(u"Checkbox", m_checkbox);
    DeclareAttribute(u"CheckboxText", m_checkboxText);
    DeclareAttribute(u"CheckboxControlledAttribute", m_checkboxControlledAttribute);
    DeclareAttribute(u"PickerList", m_pickerList);
    DeclareAttribute(u"PickerDescriptions", m_pickerDescriptions);
    DeclareAttribute(u"PickerDefault", m_pickerDefault);
    DeclareAttribute(u"PickerResult", m_pickerResult);
    for (int32_t i = 0; i < 4; ++i)
    {
        DeclareAttribute(kPopupLabelNames[i], m_labels[i]);
        DeclareAttribute(kPopupCallbackNames[i], m_callbacks[i]);
    }
    DeclareAttribute(u"ItemSplitAmount", m_itemSplitAmount);
    DeclareAttribute(u"ItemSplitMax", m_itemSplitMax);
    DeclareAttribute(u"ItemStack", m_itemStack);
}

void GUIPopupLayer::RegisterMessageHandlers()
{
    Messages::RegisterMemberHandler<GUIPopupLayer, ScriptDialogResultMessage>(&GUIPopupLayer::HandleMessage);
}

// Also clears the values that SetDialogBox does not fill itself, such as the filter, check box,
// picker and item split, so nothing of one dialog shows up in the next. The item stack goes back
// to the invalid id and not to 0 like the integers.
void GUIPopupLayer::ResetDialog()
{
    const YDBase::YDString empty;
    for (SmartData::StringAttribute* text : {&m_text, &m_inputText, &m_checkboxText, &m_checkboxControlledAttribute,
                                             &m_pickerList, &m_pickerDescriptions})
        text->SetValue(empty);
    for (SmartData::IntAttribute* value : {&m_numButtons, &m_inputBox, &m_filter, &m_checkbox, &m_pickerDefault,
                                           &m_pickerResult, &m_itemSplitAmount, &m_itemSplitMax})
        value->SetValue(0);
    for (int32_t i = 0; i < 4; ++i)
    {
        m_labels[i].SetValue(empty);
        m_callbacks[i].SetValue(empty);
    }
    m_itemStack.SetValue(InvalidObjectId);
}

// Because everything is reset first, SetFilter and SetItemSplit have to be called after this for
// the same dialog; values set earlier are lost.
void GUIPopupLayer::SetDialogBox(const DialogBoxDescription& description)
{
    ResetDialog();
    int32_t count = 0;
    // Counts up to the first empty label, and the bound is tested before the array is read. Labels
    // "Yes", empty, "No", empty give a count of 1, although "No" still ends up in Label2.
    while (count < DialogBoxDescription::kMaxButtons && !description.buttons[count].label.IsEmpty())
        ++count;
    m_numButtons.SetValue(count);
    m_text.SetValue(description.text);
    // All four are copied whatever the count: the movie decides what a gap means.
    for (int32_t i = 0; i < DialogBoxDescription::kMaxButtons; ++i)
    {
        m_labels[i].SetValue(description.buttons[i].label);
        m_callbacks[i].SetValue(description.buttons[i].message);
    }
    m_inputBox.SetValue(description.inputBox ? 1 : 0);
    m_inputText.SetValue(description.inputText);
}

// Stores the numbers as given, without comparing amount with max. The three values stay until the
// next ResetDialog.
void GUIPopupLayer::SetItemSplit(int32_t amount, int32_t max, uint32_t stack)
{
    m_itemSplitAmount.SetValue(amount);
    m_itemSplitMax.SetValue(max);
    m_itemStack.SetValue(stack);
}

// The game system comes from the screen's owner if that has the right type, otherwise from the
// global accessor, and may still be null. The event is built and queued before the close message
// goes out, so the input text is read while the dialog's values are still in place.
bool GUIPopupLayer::HandleMessage(const ScriptDialogResultMessage& message)
{
    auto* game = dynamic_cast<QuellmoorGUISystem*>(GetOwner());
    if (!game)
        game = QuellmoorGUISystem::GetGame();
    // A plain host stands in when there is no game system, which spares the code below a null
    // check. It lives on the stack, so the reference must not be kept beyond this call.
    GameGUIHost fallback;
    GameGUIHost& host = game ? game->GetHost() : fallback;
    bool queued = false;
    if (host.HasModule())
    {
        GameGUIHost::ModuleEvent event;
        event.eventType = ScriptDialogEvent;
        event.creator = host.GetPlayerCreature();
        // For popup row 12, button 2 and object 7 the event carries objects {7}, ints {12, 2} and
        // the typed text as its only string. The order of the ints is what the receiver relies on
        // to tell row from button. The cast turns an object id of -1 into 0xFFFFFFFF.
        event.objects = {static_cast<uint32_t>(message.objectId)};
        event.ints = {message.popupId, message.button};
        event.strings = {m_inputText.Value()};
        queued = host.QueueModuleEvent(event);
    }
    // The box closes whether or not a module hears the answer; a box kept open would refuse
    // every later one, error boxes included.
    if (game)
        Messages::Send(DialogBoxClosedMessage(), game);
    return queued;
}

// No screen is built here; each lambda creates a new one when its factory is called. The helper
// calls cover groups of screens that are registered elsewhere, so a missing screen may belong to
// one of them.
void RegisterGameScreens()
{
    RegisterThinGameScreens();
    RegisterCharacterPanelScreens();
    RegisterMapScreens();
    RegisterScreenFactory(29, []() -> GUIScene* { return new GUIDebugOptions(); });
    RegisterScreenFactory(ScreenId::PopupLayer, []() -> GUIScene* { return new GUIPopupLayer(); });
    RegisterScreenFactory(ScreenId::Journal, []() -> GUIScene* { return new GUIJournal(); });
    // This constructor takes arguments, so the factory passes fixed starting texts and a value of
    // 5.0.
    RegisterScreenFactory(ScreenId::AchievementUnlocked, []() -> GUIScene* {
        return new GUIAchievementUnlocked(YDBase::YDString(u"Title"), YDBase::YDString(u"Text"),
                                          YDBase::YDString(u"Icon"), 5.0f);
    });
    RegisterScreenFactory(ScreenId::ItemExamine, []() -> GUIScene* { return new GUIItemExamine(); });
    RegisterScreenFactory(ScreenId::BookBack, []() -> GUIScene* { return new GUIBookback(); });
    RegisterScreenFactory(ScreenId::Credits, []() -> GUIScene* { return new GUICredits(); });
    RegisterScreenFactory(ScreenId::Screenshots, []() -> GUIScene* { return new GUIScreenshots(); });
    RegisterScreenFactory(ScreenId::CommunityFeatures, []() -> GUIScene* { return new GUICommunityFeatures(); });
    RegisterScreenFactory(ScreenId::ContentManager, []() -> GUIScene* { return new GUIContentManager(); });
    RegisterLoginScreen();
    RegisterInventoryScreens();
}
}

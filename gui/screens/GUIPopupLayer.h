#pragma once
// GUI::GUIPopupLayer (screen 30): the screen every modal dialog box shows on. It publishes the
// dialog as attributes under the token member "GUIPopupLayer" that the "PopupLayer" movie reads
// (text, up to four labels with their callback texts, the input box and its text, and the check
// box, picker and item split values the movie keeps), fills them from a dialog description, and
// turns the answer to a dialog a script raised into a script event for the module (event type 76).
// Whether a dialog is in flight is the GUI system's business, not this screen's.

#include "gui/framework/GUIScene.h"
#include "gui/framework/GameScreens.h"
#include "gui/screens/ScreenRegistration.h"
#include "messages/core/GameMessageClass.h"

#define QM_POPUP_LAYER_MESSAGES(M0, M1, M2, M3, M4, M5)                                                               \
    /* The answer to a script's popup: its table row, the button (1 to 4) and the script's object. */               \
    M3(ScriptDialogResultMessage, int32_t, popupId, int32_t, button, int32_t, objectId)

QM_DECLARE_GAME_MESSAGES(QM_POPUP_LAYER_MESSAGES)

namespace GUI
{
class GUIPopupLayer final : public GUIScene, public IPopupLayerScreen
{
    QM_DECLARE_RECEIVER_TYPE(GUIPopupLayer)

public:
    // The module's event type of a script popup's answer.
    static constexpr int32_t ScriptDialogEvent = 76;

    GUIPopupLayer();
    GUIPopupLayer(const GUIPopupLayer& other);
    GUIPopupLayer* Clone() const override { return new GUIPopupLayer(*this); }

    void SetDialogBox(const DialogBoxDescription& description) override;
    void SetFilter(int32_t value) override { m_filter.SetValue(value); }
    // Every attribute back to its value before any dialog.
    void ResetDialog();

    // False without a module: nothing is queued, though the dialog still closes.
    bool HandleMessage(const ScriptDialogResultMessage& message);

    const YDBase::YDString& GetText() const { return m_text.Value(); }
    int32_t GetNumButtons() const { return m_numButtons.Value(); }
    const YDBase::YDString& GetLabel(int32_t i) const { return m_labels[i].Value(); }
    const YDBase::YDString& GetCallback(int32_t i) const { return m_callbacks[i].Value(); }
    int32_t GetInputBox() const { return m_inputBox.Value(); }
    const YDBase::YDString& GetInputText() const { return m_inputText.Value(); }
    void SetInputText(const YDBase::YDString& text) { m_inputText.SetValue(text); }
    int32_t GetFilter() const { return m_filter.Value(); }
    int32_t GetItemSplitAmount() const { return m_itemSplitAmount.Value(); }
    int32_t GetItemSplitMax() const { return m_itemSplitMax.Value(); }
    uint32_t GetItemStack() const { return m_itemStack.Value(); }
    void SetItemSplit(int32_t amount, int32_t max, uint32_t stack);

private:
    void DeclarePopupAttributes();

    SmartData::StringAttribute m_text;
    SmartData::IntAttribute m_numButtons{0};
    SmartData::IntAttribute m_inputBox{0};
    SmartData::StringAttribute m_inputText;
    SmartData::IntAttribute m_filter{0};
    SmartData::IntAttribute m_checkbox{0};
    SmartData::StringAttribute m_checkboxText;
    SmartData::StringAttribute m_checkboxControlledAttribute;
    SmartData::StringAttribute m_pickerList;
    SmartData::StringAttribute m_pickerDescriptions;
    SmartData::IntAttribute m_pickerDefault{0};
    SmartData::IntAttribute m_pickerResult{0};
    SmartData::StringAttribute m_labels[4];
    SmartData::StringAttribute m_callbacks[4];
    SmartData::IntAttribute m_itemSplitAmount{0};
    SmartData::IntAttribute m_itemSplitMax{0};
    SmartData::ObjectIdAttribute m_itemStack{0xFFFFFFFFu};
    ScreenTokenMember m_member;
};

// Puts the screens of this library into the game GUI system's factory table (the debug options,
// the popup layer, the journal, the achievement toast, item examine, the book's back layer and the
// credits); run at program start, before the GUI system is created.
void RegisterGameScreens();
}

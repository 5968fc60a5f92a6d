#pragma once
// SaveLoadProxy: the model behind the save/load and hero screens, published as "SaveLoad". It
// takes the save and load requests of the key bindings and the interface and decides whether
// saving is possible now ("SavingEnabled"). The save lists, slots and heroes come with the
// save/load model's own work; until then a save request that may go ahead is handed to the game
// layer as it stands, an automatic or quick save to slot 1.

#include "messages/smartdata/AttributeTypes.h"
#include "messages/smartdata/SmartObject.h"

class LoadExternalSaveMessage;
class LoadGameMessage;
class ResumeGameMessage;
class SaveGameMessage;

class SaveLoadProxy final : public SmartData::SmartObject
{
    QM_DECLARE_RECEIVER_TYPE(SaveLoadProxy)

public:
    SaveLoadProxy();
    ~SaveLoadProxy() override;
    SaveLoadProxy* Clone() const override { return nullptr; }

    // The current game mode allows saving (set as a mode is entered).
    void SetSavingAllowedByMode(bool allowed) { m_allowedByMode = allowed; }
    bool IsSavingAllowedByMode() const { return m_allowedByMode; }
    // "SavingEnabled": the mode allows it, a module runs and no training is on.
    void RecomputeSavingEnabled();
    bool IsSavingEnabled() const { return m_savingEnabled.Value(); }

    // The main menu is shown again: nothing is selected or pending.
    void ResetForMainMenu();
    void Refresh() {}

    // The save key frame: a save starts only after more than half a second of frame time since
    // the last key frame. Adds the time; true (and the timer back at 0) once the sum passes 0.5.
    bool AdvanceKeyFrameTimer(float seconds);
    void ResetKeyFrameTimer() { m_keyFrameTimer = 0.0f; }
    // The screenshot of a slot: "screen.dds" in its folder. With `mustExist`, empty when the file
    // cannot be opened.
    static YDBase::YDString GetSlotScreenshotPath(const YDBase::YDString& heroFolderName, int32_t slot,
                                                  int32_t saveType, bool mustExist);
    // After a save: the hero's entry and its saves are read again (with the save lists).
    void RefreshCurrentHero() {}

    // False when the save is refused.
    bool HandleMessage(const SaveGameMessage& message);
    bool HandleMessage(const LoadGameMessage& message);
    bool HandleMessage(const ResumeGameMessage& message);
    bool HandleMessage(const LoadExternalSaveMessage& message);

private:
    SmartData::BoolAttribute m_savingEnabled{false};
    bool m_allowedByMode = false;
    float m_keyFrameTimer = 0.0f;
};

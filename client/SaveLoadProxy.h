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

    // False when the save is refused.
    bool HandleMessage(const SaveGameMessage& message);
    bool HandleMessage(const LoadGameMessage& message);
    bool HandleMessage(const ResumeGameMessage& message);
    bool HandleMessage(const LoadExternalSaveMessage& message);

private:
    SmartData::BoolAttribute m_savingEnabled{false};
    bool m_allowedByMode = false;
};

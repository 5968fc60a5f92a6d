#pragma once
// GameModePregame (mode 8): the start menu. No module is loaded, the menu music plays, the start
// menu's screen is up and the credits can be listed and shown. It is entered with a start-menu
// payload when the game starts, when the player leaves a game and when a load fails (the payload
// then carries the failure's dialog). It yields to any queued request at once.
//
// Published to the interface as "GameModePregame": "ShowStartMenuContents" turns true once the
// global archives have loaded, and "CreditEntryNames" lists the credits that can be shown.
//
// Update thread only.

#include "gamemodes/GameMode.h"
#include "messages/smartdata/AttributeTypes.h"

#include <memory>

class RefreshCreditEntriesMessage;
class ShowCreditsMessage;

namespace GUI
{
struct DialogBoxDescription;
}

class GameModePregame final : public GameMode
{
    QM_DECLARE_RECEIVER_TYPE(GameModePregame)

public:
    static constexpr int32_t StartMenuScreen = 18;
    static constexpr int32_t CreditsScreen = 62;
    // The display name of the core game's credits.
    static constexpr uint32_t CoreCreditsText = 407432;

    explicit GameModePregame(GameCamera* rig);
    ~GameModePregame() override;

    // Takes the screen and the dialog of a start-menu payload; others are refused.
    bool SetData(GameModeData& data) override;
    void OnEnter() override;
    void OnExit(int32_t next) override;
    void Update(float frameSeconds) override;
    bool NeedsData() const override { return true; }
    bool YieldsToQueuedMode() const override { return true; }

    bool HandleMessage(const RefreshCreditEntriesMessage& message);
    bool HandleMessage(const ShowCreditsMessage& message);

    // "<name without blanks>_<Locale>.cre"; empty (logged) when the name or the locale could
    // leave the folder the file is looked up in.
    static YDBase::YDString CreditsFileName(const YDBase::YDString& name);

    int32_t GetScreenToShow() const { return m_screenToShow; }
    const GUI::DialogBoxDescription* GetDialog() const { return m_dialog.get(); }
    bool GetShowStartMenuContents() const { return m_showStartMenuContents.Value(); }
    const YDBase::YDDynArray<YDBase::YDString>& GetCreditEntryNames() const { return m_creditEntryNames.Value(); }
    const YDBase::YDDynArray<YDBase::YDString>& GetCreditFiles() const { return m_creditFiles; }

private:
    int32_t m_screenToShow = -1;
    std::unique_ptr<GUI::DialogBoxDescription> m_dialog;
    SmartData::BoolAttribute m_showStartMenuContents{false};
    SmartData::StringListValueAttribute m_creditEntryNames;
    YDBase::YDDynArray<YDBase::YDString> m_creditFiles;
};

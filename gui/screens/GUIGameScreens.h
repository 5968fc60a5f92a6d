#pragma once
// The thin screens of the game: the party picker and army control, the tooltip window and the
// floaty layer, the menus, and the heads-up display with the cutscene and conversation screens.
// Each is a scene with its fixed set-up; a few do a little on Show or Hide, through
// GUI::GameScreenHost, which answers from the running game client (tests install a double).
//
// GUI::GUIPartyPicker (27): Show has the player party rebuild its picker rows (skipped, logged,
// without a party), saves whether the game was paused and lets it run; Hide puts the saved state
// back. The tutorial clears the saved state through the screen flag "PausedOnShow", so closing
// the picker then leaves the game running.
// GUI::GUITooltips (45): the one tooltip window; its texts and geometry are written through the
// root "GUITooltips" and kept while hidden.
// GUI::GUIFloatyLayer (47): Show refreshes the plot marker of every object of the player's area
// that still exists, so quest markers appear at once.
// GUI::GUIStartMenu (18): Hide gives the screen back to the GUI system, which makes a fresh one
// once the Hide has returned. GUI::GUIMainMenu (20): Show turns the tutorial off and hides the
// in-game overlays. GUI::GUIOptions (17): Show snapshots the options, Hide reverts to the snapshot
// (a commit takes a new one, so committed values stay). GUI::GUISaveLoad (21): Hide resets the
// save/load model's mode, emptying its lists. GUI::GUIDeath (19): "DeathHint" emptied on Hide.
// GUI::GUITactics (23): counts its Shows for the telemetry report. GUI::GUIChanters (22).
// GUI::GUIMain (7): "MinimapDistance" under "GUIMain". GUI::GUICutscene (5), GUI::GUIConversation (4).

#include "gui/framework/GUIScene.h"
#include "gui/framework/GameScreens.h"
#include "gui/screens/ScreenRegistration.h"
#include "messages/smartdata/AttributeTypes.h"
#include "resources/tlk/TlkString.h"

#include <cstdint>
#include <vector>

class CCCreature;
class Inventory;

namespace GUI
{
class GameScreenHost
{
public:
    virtual ~GameScreenHost() = default;
    virtual bool IsPaused() const;
    virtual void SetPaused(bool paused);
    // False when there is no player party to rebuild the rows of.
    virtual bool RebuildPartyPickerList();
    virtual void DisableTutorial();
    virtual void SnapshotOptions();
    virtual void RevertOptions();
    virtual void ResetSaveLoadMode();
    // The object ids of the area that holds the player; empty without one.
    virtual std::vector<uint32_t> GetPlayerAreaObjectIds() const;
    // False when the object no longer exists.
    virtual bool UpdatePlotMarker(uint32_t objectId);
    // The player party's inventory (its backpack and known recipes); null without a party.
    virtual Inventory* GetPartyInventory() const;
    // The party's "PoolMembers"; false without a party.
    virtual bool GetPoolMembers(std::vector<uint32_t>& members) const;
    // The party's active "Members"; false without a party.
    virtual bool GetPartyMembers(std::vector<uint32_t>& members) const;
    // Null when no creature has the id.
    virtual CCCreature* FindCreature(uint32_t creature) const;

    // Null restores the game client's host; the caller keeps its host.
    static void Install(GameScreenHost* host);
    static GameScreenHost& Get();
};

class GUIPartyPicker final : public GUIScene
{
    QM_DECLARE_RECEIVER_TYPE(GUIPartyPicker)

public:
    static constexpr const char16_t* PausedOnShowFlag = u"PausedOnShow";

    GUIPartyPicker();
    GUIPartyPicker* Clone() const override { return new GUIPartyPicker(*this); }

    bool Show() override;
    void Hide() override;
    bool IsPausedOnShow() const { return m_pausedOnShow; }

    bool GetFlag(const YDBase::YDString& name, bool& value) override;
    bool SetFlag(const YDBase::YDString& name, bool value) override;

private:
    bool m_pausedOnShow = false;
};

class GUIArmyControl final : public GUIScene
{
    QM_DECLARE_RECEIVER_TYPE(GUIArmyControl)

public:
    GUIArmyControl();
    GUIArmyControl* Clone() const override { return new GUIArmyControl(*this); }
};

class GUITooltips final : public GUIScene
{
    QM_DECLARE_RECEIVER_TYPE(GUITooltips)

public:
    GUITooltips();
    GUITooltips(const GUITooltips& other);
    GUITooltips* Clone() const override { return new GUITooltips(*this); }

    const YDBase::YDString& GetTooltipText() const { return m_text.Value(); }

private:
    void DeclareTooltipAttributes();

    SmartData::StringAttribute m_text;
    SmartData::StringAttribute m_compare0;
    SmartData::StringAttribute m_compare1;
    SmartData::IntAttribute m_type{0};
    SmartData::IntAttribute m_hostAnchor{0};
    SmartData::IntAttribute m_tooltipAnchor{0};
    SmartData::FloatAttribute m_minWidth{0.0f};
    SmartData::FloatAttribute m_maxWidth{0.0f};
    SmartData::FloatAttribute m_hostX{0.0f};
    SmartData::FloatAttribute m_hostY{0.0f};
    SmartData::FloatAttribute m_hostWidth{0.0f};
    SmartData::FloatAttribute m_hostHeight{0.0f};
    ScreenTokenMember m_member;
};

class GUIFloatyLayer final : public GUIScene
{
    QM_DECLARE_RECEIVER_TYPE(GUIFloatyLayer)

public:
    GUIFloatyLayer();
    GUIFloatyLayer* Clone() const override { return new GUIFloatyLayer(*this); }

    bool Show() override;
};

class GUIStartMenu final : public GUIScene
{
    QM_DECLARE_RECEIVER_TYPE(GUIStartMenu)

public:
    GUIStartMenu();
    GUIStartMenu(const GUIStartMenu& other);
    GUIStartMenu* Clone() const override { return new GUIStartMenu(*this); }

    void Hide() override;

private:
    ScreenTokenMember m_member;
};

class GUIMainMenu final : public GUIScene
{
    QM_DECLARE_RECEIVER_TYPE(GUIMainMenu)

public:
    GUIMainMenu();
    GUIMainMenu* Clone() const override { return new GUIMainMenu(*this); }

    bool Show() override;
};

class GUIOptions final : public GUIScene
{
    QM_DECLARE_RECEIVER_TYPE(GUIOptions)

public:
    GUIOptions();
    GUIOptions* Clone() const override { return new GUIOptions(*this); }

    bool Show() override;
    void Hide() override;
};

class GUISaveLoad final : public GUIScene
{
    QM_DECLARE_RECEIVER_TYPE(GUISaveLoad)

public:
    GUISaveLoad();
    GUISaveLoad* Clone() const override { return new GUISaveLoad(*this); }

    void Hide() override;
};

class GUIDeath final : public GUIScene
{
    QM_DECLARE_RECEIVER_TYPE(GUIDeath)

public:
    GUIDeath();
    GUIDeath(const GUIDeath& other);
    GUIDeath* Clone() const override { return new GUIDeath(*this); }

    void Hide() override;
    const TlkString& GetDeathHint() const { return m_hint.Value(); }
    void SetDeathHint(const TlkString& hint) { m_hint.SetValue(hint); }

private:
    SmartData::TlkStringAttribute m_hint;
    ScreenTokenMember m_member;
};

class GUITactics final : public GUIScene, public ICountedScreen
{
    QM_DECLARE_RECEIVER_TYPE(GUITactics)

public:
    GUITactics();
    GUITactics* Clone() const override { return new GUITactics(*this); }

    bool Show() override;
    int32_t GetTimesShown() const override { return m_timesShown; }

private:
    int32_t m_timesShown = 0;
};

class GUIChanters final : public GUIScene
{
    QM_DECLARE_RECEIVER_TYPE(GUIChanters)

public:
    GUIChanters();
    GUIChanters* Clone() const override { return new GUIChanters(*this); }
};

class GUIMain final : public GUIScene
{
    QM_DECLARE_RECEIVER_TYPE(GUIMain)

public:
    static constexpr float DefaultMinimapDistance = 36.0f;

    GUIMain();
    GUIMain(const GUIMain& other);
    GUIMain* Clone() const override { return new GUIMain(*this); }

    float GetMinimapDistance() const { return m_minimapDistance.Value(); }

private:
    SmartData::FloatAttribute m_minimapDistance{DefaultMinimapDistance};
    ScreenTokenMember m_member;
};

class GUICutscene final : public GUIScene
{
    QM_DECLARE_RECEIVER_TYPE(GUICutscene)

public:
    GUICutscene();
    GUICutscene* Clone() const override { return new GUICutscene(*this); }
};

class GUIConversation final : public GUIScene
{
    QM_DECLARE_RECEIVER_TYPE(GUIConversation)

public:
    GUIConversation();
    GUIConversation* Clone() const override { return new GUIConversation(*this); }
};

// Files the screens of this header, the loading screens and the scoreboards in the screen factory
// table (called by GUI::RegisterGameScreens).
void RegisterThinGameScreens();
}

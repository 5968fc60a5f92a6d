#pragma once
// The character screens: the character generator (screen 1, GUI::GUICharGen) and the level-up
// screen (screen 46, GUI::GUILevelUp) over their shared base GUI::GUICharGenBase. They hold no
// rules: every choice the movie sends becomes a script event for the current module's event script
// (game event 10 through the AI master, the module as caller and target), which changes the
// creature. The creature being made is published to the movie as the token root
// "CharGenCreature" while it is edited; the root goes whenever the screen hides.
//
// The generator shows the hero in its paperdoll (GUI::GUIPaperdoll) from Show to Hide; it keeps
// the attribute points and abilities chosen. The world the paperdoll stages its display creature
// in is not given to it yet, so it shows no creature; the steps that need a shown one are skipped.
//
// Update thread only.

#include "gui/chargen/CharGenMessages.h"
#include "gui/framework/GUIScene.h"
#include "gui/framework/GameScreens.h"
#include "gui/screens/ScreenRegistration.h"
#include "messages/smartdata/AttributeTypes.h"

#include <cstdint>
#include <initializer_list>
#include <memory>

class UpdateHeroAppearanceMessage;
class ImportHeroMessage;
class CharGenUpdateBeardMessage;

namespace GUI
{
class GameGUIHost;
class GUIPaperdoll;

// Script events of the character screens (the module event script's event types).
namespace CharGenEvent
{
inline constexpr int32_t Start = 44;
inline constexpr int32_t Race = 46;
inline constexpr int32_t Class = 47;
inline constexpr int32_t AppearanceAndSoundSet = 48;
inline constexpr int32_t Name = 49;
inline constexpr int32_t AttributePoint = 50;
inline constexpr int32_t Ability = 51;
inline constexpr int32_t Specialization = 52;
inline constexpr int32_t Gender = 54;
inline constexpr int32_t Background = 55;
inline constexpr int32_t AutoLevelUp = 56;
inline constexpr int32_t End = 59;
}

inline constexpr uint32_t kNoCharGenCreature = 0xFFFFFFFFu;
// The root under which the movies read the creature being made.
inline constexpr const char16_t* kCharGenCreatureRoot = u"CharGenCreature";

// The paperdoll tells its screen that the shown appearance changed.
class IPaperdollLister
{
public:
    virtual ~IPaperdollLister() = default;
    virtual void AppearanceValuesChanged() = 0;
};

class GUICharGenBase : public GUIScene, public ICharacterCreationScreen
{
    QM_DECLARE_RECEIVER_TYPE(GUICharGenBase)

public:
    GUICharGenBase(const GUICharGenBase& other);
    GUICharGenBase* Clone() const override { return new GUICharGenBase(*this); }

    void SetCharGenCreature(uint32_t creature) override { m_creature = creature; }
    uint32_t GetCharGenCreature() const override { return m_creature; }

    bool HandleMessage(const ResetMessage& message);
    bool HandleMessage(const CharGenEndMessage& message);
    bool HandleMessage(const CharGenAssignAttributeMessage& message);
    bool HandleMessage(const CharGenAssignAbilityMessage& message);
    bool HandleMessage(const AutoLevelUpMessage& message);

    // The screen's paperdoll while it is shown; null otherwise.
    virtual GUIPaperdoll* GetPaperdoll() const { return nullptr; }

protected:
    GUICharGenBase(const char16_t* movie, uint32_t showFlags);

    static GameGUIHost& Host();
    // Queued for the module's event script, the creature as object 0; false without a module.
    static bool PostEvent(int32_t type, uint32_t creature, std::initializer_list<int32_t> ints,
                          const YDBase::YDString* text = nullptr);
    static void RemoveCreatureRoot();

private:
    uint32_t m_creature = kNoCharGenCreature;
};

class GUICharGen final : public GUICharGenBase,
                         public IPaperdollLister,
                         public IFrameUpdatedScreen,
                         public ISeededCharacterScreen
{
    QM_DECLARE_RECEIVER_TYPE(GUICharGen)

public:
    GUICharGen();
    GUICharGen(const GUICharGen& other);
    GUICharGen* Clone() const override { return new GUICharGen(*this); }
    ~GUICharGen() override;

    bool Show() override;
    void Hide() override;
    GUIPaperdoll* GetPaperdoll() const override { return m_paperdoll.get(); }
    // The paperdoll's frame.
    void UpdateFrame(float frameSeconds) override;
    void AppearanceValuesChanged() override {}

    bool IsImportEnabled() const { return m_importEnabled.Value(); }
    bool IsCharCreatorRunning() const { return m_charCreatorRunning.Value(); }
    const YDBase::YDString& GetTempCharName() const { return m_tempCharName.Value(); }
    void SetTempCharName(const YDBase::YDString& name) { m_tempCharName.SetValue(name); }

    bool HandleMessage(const CharGenResetCreatureMessage& message);
    bool HandleMessage(const CharGenStartMessage& message);
    bool HandleMessage(const CharGenSelectGenderMessage& message);
    bool HandleMessage(const CharGenSelectRaceMessage& message);
    bool HandleMessage(const CharGenSelectClassMessage& message);
    bool HandleMessage(const CharGenSelectSpecializationMessage& message);
    bool HandleMessage(const CharGenSelectBackgroundMessage& message);
    bool HandleMessage(const CharGenStartAppearanceSceneMessage& message);
    bool HandleMessage(const CharGenSelectAppearanceAndSoundSetMessage& message);
    bool HandleMessage(const CharGenSelectNameMessage& message);
    bool HandleMessage(const UpdateHeroAppearanceMessage& message);
    bool HandleMessage(const ImportHeroMessage& message);
    bool HandleMessage(const CharGenUpdateBeardMessage& message);
    bool HandleMessage(const CharGenUploadInfoMessage& message);
    bool HandleMessage(const CharGenSaveInfoMessage& message);

    // --- the pre-made heroes (GUICharGenSeeded.cpp) ---
    GUIPaperdoll* GetSeededCharacterPaperdoll() const override { return m_paperdoll.get(); }
    void ReplaySeededChoices(uint32_t creature, uint32_t gender, uint32_t race, uint32_t heroClass,
                             uint32_t background) override;

private:
    void DeclareCharGenAttributes();
    // The race, class and background choices: one event per non-zero value, the second flagged.
    bool PostSelection(int32_t type, uint32_t creature, uint32_t first, uint32_t second);
    // Publishes the creature of the id as the root; false when no creature has it.
    bool RegisterCreatureRoot(uint32_t creature);

    SmartData::BoolAttribute m_importEnabled{false};
    SmartData::BoolAttribute m_charCreatorRunning{false};
    SmartData::StringAttribute m_tempCharName;
    uint32_t m_missingCreatureLogged = kNoCharGenCreature;
    ScreenTokenMember m_member;
    std::unique_ptr<GUIPaperdoll> m_paperdoll;
};

class GUILevelUp final : public GUICharGenBase
{
    QM_DECLARE_RECEIVER_TYPE(GUILevelUp)

public:
    GUILevelUp();
    GUILevelUp(const GUILevelUp& other);
    GUILevelUp* Clone() const override { return new GUILevelUp(*this); }

    bool HandleMessage(const CharGenStartMessage& message);
    bool HandleMessage(const CharGenSelectLevelupClassMessage& message);

private:
    ScreenTokenMember m_member;
};

// Files the two screens in the game GUI system's factory table (screens 1 and 46); the program
// calls it before the GUI system is made. The screens enter the chargen messages when made.
void RegisterCharGenScreens();
}

#pragma once
// The character screens: the character generator (screen 1, GUI::GUICharGen) and the level-up
// screen (screen 46, GUI::GUILevelUp) over their shared base GUI::GUICharGenBase. They hold no
// rules: every choice the movie sends becomes a script event for the current module's event script
// (game event 10 through the AI master, the module as caller and target), which changes the
// creature. The creature being made is published to the movie as the token root
// "CharGenCreature" while it is edited; the root goes whenever the screen hides.
//
// The generator shows the hero in its paperdoll (GUI::GUIPaperdoll) from Show to Hide, on the
// module's shared character stage (GUI::GamePaperdollWorld); it keeps the attribute points and
// abilities chosen.
//
// Update thread only.

#include "gui/chargen/CharGenMessages.h"
#include "gui/chargen/core/PaperdollLister.h"
#include "gui/framework/GUIScene.h"
#include "gui/framework/GameScreens.h"
#include "gui/screens/ScreenRegistration.h"
#include "messages/smartdata/AttributeTypes.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

class CCCreature;
class UpdateHeroAppearanceMessage;
namespace SmartData
{
class TokenStringNotifier;
}
class ImportHeroMessage;
class CharGenUpdateBeardMessage;

namespace GUI
{
class GameGUIHost;
class GamePaperdollWorld;
class GUIPaperdoll;
class AppearanceSliderGroup;
template <class T>
class AppearanceSlider;
class IPaperdollWorld;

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
    // Every slider's value is read again by whatever watches it.
    void AppearanceValuesChanged() override;
    void FinishPaperdoll() override;
    // The display creatures of the generator's combinations, built in the paperdoll's world.
    void PreloadCharGen() override;
    void ReleasePreloadedCreatures() override;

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

    // --- the appearance sliders ---
    static constexpr int32_t kSliderGroupCount = 10;
    // The groups a shown beard covers.
    static constexpr int32_t kBeardCoveredGroups[2] = {5, 6};
    // The sliders of the page now, in the page's order (empty before the page and after Hide).
    const YDBase::YDDynArray<SmartData::SmartObject*>& GetAppearanceSliders() const { return m_sliders.Value(); }
    AppearanceSliderGroup* GetSliderGroup(int32_t index) const;
    // The beard's slider in the list, or -1.
    int32_t GetBeardSliderIndex() const { return m_beardSlider; }

    // --- the pre-made heroes (GUICharGenSeeded.cpp) ---
    GUIPaperdoll* GetSeededCharacterPaperdoll() const override { return m_paperdoll.get(); }
    void ReplaySeededChoices(uint32_t creature, uint32_t gender, uint32_t race, uint32_t heroClass,
                             uint32_t background) override;

private:
    void MakeSliderGroups();
    // The sliders go (the array emptied, its observers told) and the beard observer with them.
    void ClearAppearanceSliders();
    // The framing of the portrait table's "default" row (row 1 without one) into the creature's
    // portrait.
    static void ApplyDefaultPortraitRow(CCCreature& creature);
    void DeclareCharGenAttributes();
    // The race, class and background choices: one event per non-zero value, the second flagged.
    bool PostSelection(int32_t type, uint32_t creature, uint32_t first, uint32_t second);
    // A selection that asks for it shows the creature again and gives it the first head of its set.
    void RefreshPreview(int32_t step);
    // Publishes the creature of the id as the root; false when no creature has it.
    bool RegisterCreatureRoot(uint32_t creature);
    // A hero loaded from a save becomes the creature being made and the one the paperdoll shows.
    void ShowLoadedHero(uint32_t creature);
    // The world the paperdoll and the preload stage their display creatures in.
    IPaperdollWorld& GetPaperdollWorld();

    SmartData::BoolAttribute m_importEnabled{false};
    SmartData::BoolAttribute m_charCreatorRunning{false};
    SmartData::StringAttribute m_tempCharName;
    uint32_t m_missingCreatureLogged = kNoCharGenCreature;
    ScreenTokenMember m_member;
    // The paperdoll's world goes after the paperdoll that stages in it.
    std::unique_ptr<GamePaperdollWorld> m_paperdollWorld;
    std::unique_ptr<GUIPaperdoll> m_paperdoll;

    // --- the appearance sliders: owned here, published through the two arrays ---
    std::vector<std::unique_ptr<AppearanceSliderGroup>> m_ownedGroups;
    std::vector<std::unique_ptr<AppearanceSlider<float>>> m_ownedSliders;
    SmartData::SmartObjectArrayAttribute m_sliderGroups;
    SmartData::SmartObjectArrayAttribute m_sliders;
    int32_t m_beardSlider = -1;
    std::unique_ptr<SmartData::TokenStringNotifier> m_beardObserver;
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

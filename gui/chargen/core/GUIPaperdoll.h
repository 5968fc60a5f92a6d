#pragma once
// GUI::GUIPaperdoll: a hero shown as a posed 3-D display copy of a creature inside the character
// screens, in a small scene of its own rendered into the movie's "paperdoll" image (scene mode 0)
// or on the shared character stage (scene mode 1). Rebuilding the copy or composing its head takes
// several frames, so every change goes through a queue that advances one step per frame; a
// generation counter makes commands that a later change overtook stale, and stale commands are
// dropped without building anything.
//
// Published to the movies as the token root "Paperdoll". It also keeps the generator's choices the
// hero file records (CharGenState).
//
// Everything runs on the update thread except the head composition (ComposeMorphTask), which runs
// on the worker pool and reports through its state record.

#include "base/math/Quaternion.h"
#include "base/math/Vector3f.h"
#include "gui/chargen/core/HeadMorph.h"
#include "gui/chargen/core/PaperdollLister.h"
#include "gui/chargen/core/PaperdollWorld.h"
#include "messages/core/GameMessageClass.h"
#include "messages/smartdata/AttributeTypes.h"
#include "messages/smartdata/SmartObject.h"

#include <array>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <vector>

namespace YD
{
class ITimer;
}
namespace SmartData
{
class TokenStringNotifier;
}
class GFF4Struct;
class GFF4StructView;

#define QM_PAPERDOLL_MESSAGES(M0, M1, M2, M3, M4, M5)                                                                 \
    M0(EquipmentChangedMessage)                                                                                       \
    M1(SetCameraPresetMessage, int32_t, preset)

QM_DECLARE_GAME_MESSAGES(QM_PAPERDOLL_MESSAGES)

class RotatePaperdollLeftMessage;
class RotatePaperdollRightMessage;
class LoadSeededCharactersMessage;
class UpdatePaperDollFromSeededCharacterMessage;

namespace GUI
{
class ComposeMorphTask;
struct AppearanceSliderDescription;

// The points the player gave each attribute (by id) and the abilities chosen, in order.
struct CharGenState
{
    std::map<uint32_t, int32_t> attributePoints;
    std::vector<int32_t> abilities;

    // Adds the points; an attribute whose sum comes back to 0 is no longer listed.
    void AssignAttribute(uint32_t attribute, int32_t points);
    // A negative id takes the ability back; a new one is appended, a repeated one changes nothing.
    void AssignAbility(int32_t ability);
    void Clear();
};

class GUIPaperdoll : public SmartData::SmartObject
{
    QM_DECLARE_RECEIVER_TYPE(GUIPaperdoll)

public:
    class Command;
    class CommandCreateMorph;
    class CommandCreateCreature;
    class CommandApplyMorph;

    static constexpr int32_t kCharGenMode = 11;
    static constexpr int32_t kPresetBody = 0;
    static constexpr int32_t kPresetHead = 1;
    static constexpr float kRotationSpeed = 25.0f;
    static constexpr float kCameraMoveSeconds = 4.0f;
    static constexpr float kPitchMin = -60.0f;
    static constexpr float kPitchMax = 10.0f;
    static constexpr float kPresetPitch = -10.0f;
    // A display creature whose model never finishes loading is given up after this long.
    static constexpr float kModelLoadLimitSeconds = 10.0f;

    // -1 by -1 takes the bound image's own size. The world is not owned and outlives the paperdoll.
    GUIPaperdoll(int32_t renderWidth, int32_t renderHeight, IPaperdollWorld& world);
    GUIPaperdoll(const GUIPaperdoll& other);
    GUIPaperdoll& operator=(const GUIPaperdoll&) = delete;
    ~GUIPaperdoll() override;
    GUIPaperdoll* Clone() const override { return new GUIPaperdoll(*this); }

    // "Paperdoll" in the token manager, and the camera preset message in the interface catalogue.
    void RegisterAttributes();
    void Unregister();
    static void RegisterPaperdollMessages();
    void RebindEquipmentObserver();

    // The screen told when the appearance values change as a whole (null: none); a copy tells none.
    void SetLister(IPaperdollLister* lister) { m_lister = lister; }

    void SetSceneMode(int32_t mode);
    int32_t GetSceneMode() const { return m_sceneMode; }
    void SetUpScene();
    void TearDownScene();
    // With a movie the render texture of its "paperdoll" image; with an empty name none.
    void BindRenderTarget(const YDBase::YDString& movie);
    void TearDown() { TearDownScene(); }

    void SetCreature(CCCreature* creature, bool resetMorph, bool freshPose);
    void RefreshCreature() { SetCreature(m_source, false, false); }
    void PlaceCreature(CCCreature* creature, bool selectHead, bool usePreloaded, int32_t depth);
    void RequestMorphRebuild();
    void RemoveShownCreature();
    void Update(float seconds);
    // The generator closes on a hero already saved: the queue is run out, so the display shows the
    // hero as last chosen, and its pictures are written again from that look.
    void Finish();

    // --- the camera ---
    void ApplyCameraPreset(int32_t preset);
    void SetEffectsVisible(bool visible);
    void SetViewOrientation(const Math::Quaternion& orientation);
    // Turns the creature by the frame's share of the rotation speed (negative: the other way).
    void RotateCreature(float direction, float frameSeconds);
    // Turns the creature and, in the head preset, tilts the camera about the head.
    void RotateCamera(float turnDegrees, float tiltDegrees);

    bool HandleMessage(const EquipmentChangedMessage& message);
    bool HandleMessage(const SetCameraPresetMessage& message);
    bool HandleMessage(const RotatePaperdollLeftMessage& message);
    bool HandleMessage(const RotatePaperdollRightMessage& message);

    // --- state the screens and the tests read ---
    CharGenState& GetCharGenState() { return m_charGen; }
    CCCreature* GetSourceCreature() const { return m_source; }
    IPaperdollCreature* GetShownCreature() const { return m_shown.get(); }
    int32_t GetCameraMode() const { return m_cameraMode.Value(); }
    bool HasTattoo() const { return m_hasTattoo.Value(); }
    int32_t GetGeneration() const { return m_generation; }
    int32_t GetApplyCounter() const { return m_applyCounter; }
    const std::list<std::unique_ptr<Command>>& GetQueue() const { return m_queue; }
    float GetIdleTimer() const { return m_idleTimer; }
    float GetPitch() const { return m_pitch; }
    const Math::Vector3f& GetFocus() const { return m_focus; }
    const Math::Vector3f& GetCameraPosition() const { return m_cameraPosition; }
    const Math::Quaternion& GetCameraOrientation() const { return m_cameraOrientation; }
    const Math::Vector3f& GetTargetPosition() const { return m_targetPosition; }
    const Math::Quaternion& GetTargetOrientation() const { return m_targetOrientation; }
    bool IsCameraMoving() const { return m_cameraMoving != 0; }
    const Math::Quaternion& GetCreatureOrientation() const { return m_orientation; }
    const Math::Vector3f& GetStagePosition() const { return m_stagePosition; }
    IPaperdollWorld& GetWorld() const { return m_world; }

    // The head compositions' task (the head-morph composition fills it in; by default a task
    // that composes nothing).
    using MorphTaskFactory = std::function<std::unique_ptr<ComposeMorphTask>()>;
    void SetMorphTaskFactory(MorphTaskFactory factory) { m_morphTaskFactory = std::move(factory); }
    // The clock the bounded model-load wait reads (by default the application's).
    void SetLoadClock(YD::ITimer* clock) { m_loadClock = clock; }

    // --- the hero's files and the pre-made heroes (HeroFile.h, GUIPaperdollHeroFile.cpp) ---
    class CharData;
    // Writes the hero file of the source creature to the full path, then the statistics export
    // (also when the hero file failed). False, nothing written, without a source creature or a head
    // morph; false with the cause logged when the file could not be written.
    bool WriteHeroFile(const YDBase::YDString& path);
    // Writes "<hero folder>.xml" into the player's hero folder below PLAYERS for the player
    // party's focus creature. False, nothing written, without a party, creature, hero folder,
    // appearance or stats; false with the cause logged when the file could not be written.
    bool WriteHeroStats();
    // Lists the hero files of the pre-made heroes' folder in SeededCharacters (a file that cannot
    // be read is listed with defaults and no Filename); the list's observers hear of it once.
    void LoadSeededCharacters();
    const YDBase::YDDynArray<SmartData::SmartObject*>& GetSeededCharacters() const
    {
        return m_seededCharacters.Value();
    }
    // The head part of the hero file of that name onto the shown creature (the head reset first;
    // an empty name or an unsound file leaves it reset).
    void ApplySeededHeadMorph(const YDBase::YDString& fileName);
    bool HandleMessage(const LoadSeededCharactersMessage& message);
    // Replays pre-made hero number `index` through the generator (screen 1); false when there is no
    // such hero or no generator with this paperdoll.
    bool HandleMessage(const UpdatePaperDollFromSeededCharacterMessage& message);

    // The composed head waiting to be put on: one for the process (the screenshot copy never
    // queues commands).
    static HeadMorphPointer& PendingHeadMorph();

    // --- hero pictures and character upload ---
    static constexpr int32_t kScreenshotWidth = 256;
    static constexpr int32_t kScreenshotHeight = 512;
    // Re-renders the hero into the screenshot paperdoll, a second paperdoll with a scene of its
    // own drawn into the render texture "CharGenScreenshot<n>", made on first use and kept until
    // the stage is torn down.
    void UpdateScreenshotPaperdoll();
    // Writes the hero's portrait "<hero>_portrait.png" and picture "<hero>.jpg" into the hero's
    // folder below PLAYERS.
    void SavePortraitImages();
    // Queues the uploads of the statistics export, the picture and the portrait, stopping at the
    // first refusal. An automatic upload follows the option "AutoUploadProfile" and fails
    // silently; one the player asked for tells of a failure in a dialog box.
    void UploadCharacterFiles(bool automatic);
    GUIPaperdoll* GetScreenshotPaperdoll() const { return m_screenshot.get(); }

    // The display creatures ready in advance (owned by the list, in the order built), and the
    // composed head made for each.
    static std::vector<IPaperdollCreature*>& PreloadedCreatureList();
    static std::map<const IPaperdollCreature*, HeadMorphPointer>& PreloadedMorphCache();

    // --- the head morph: the description the composer is given, and the fifty appearance values ---
    // The race-gender set (0 human male ... 5 elf female) of the creature shown; 0 without one.
    int32_t GetRaceGenderIndex() const;
    // Targets by their morph's name (any case): position or -1; weight, 0 when absent.
    int32_t FindTarget(const YDBase::YDString& name) const;
    float GetTargetWeight(const YDBase::YDString& name) const;
    // Sets (or with `add` adds to) the weight, finding or loading the target first; a target that
    // cannot be had changes nothing, and a weight that comes within the threshold of zero goes.
    void SetTargetWeight(const YDBase::YDString& name, float value, bool add);
    // One side of a slider against its base head: the base head takes back the target's weight
    // (unless skipGiveBack) and gives up the new one, which the target then has.
    void SetPairedTarget(const YDBase::YDString& name, float value, bool positiveSide, int32_t baseType,
                         bool skipGiveBack);
    int32_t FindFloatParameter(const YDBase::YDString& material, const YDBase::YDString& parameter,
                               int32_t index) const;
    int32_t FindVectorParameter(const YDBase::YDString& material, const YDBase::YDString& parameter,
                                int32_t index) const;
    int32_t FindTextureParameter(const YDBase::YDString& material, const YDBase::YDString& parameter) const;
    // Each appends the entry when it is missing, then sets its value.
    void SetFloatParameter(const YDBase::YDString& material, const YDBase::YDString& parameter, int32_t index,
                           float value);
    void SetVectorParameter(const YDBase::YDString& material, const YDBase::YDString& parameter, int32_t index,
                            const Math::Vector4f& value);
    void SetTextureParameter(const YDBase::YDString& material, const YDBase::YDString& parameter,
                             const YDBase::YDString& texture);
    // The slider's extents for the current race-gender set; 1 and 1 where the table has none.
    MorphSliderExtents GetMorphExtents(int32_t slider) const;
    float SliderFromStoredValue(int32_t slider, float stored, bool inverted, bool bipolar) const;
    float StoredValueFromSlider(int32_t slider, float position, bool inverted, bool bipolar) const;
    // A morph slider's position and its setter (slider 13 inverted, 32 unipolar, all others
    // bipolar); the setter asks for a rebuild, and the targets follow at the next bake.
    float GetMorphSliderPosition(int32_t slider) const;
    void SetMorphSliderPosition(int32_t slider, float position);
    // The slider rows, then the two shape choices (from the paperdoll's own values 10 and 30),
    // onto the targets; `fromSnapshot` starts from the base snapshot and gives nothing back.
    void ApplyValuesToMorph(std::span<const float, kAppearanceValueCount> values, bool fromSnapshot);
    void SnapshotMorphBase();
    // The appearance values read back from the description (after a head or hero file).
    void SyncValuesFromMorph();
    void ResetHeadMorph();
    // Head `index` of the race-gender set; with `rebuild` the head is composed again (queued, or
    // at once).
    void SelectHead(float index, bool rebuild, bool queued);
    // A "GFF V4.0" head file by resource name; false (the description as it was) when it is
    // missing, too short, of another kind or refused.
    bool LoadHeadFile(const YDBase::YDString& resourceName);
    // The same over a head file's bytes; `name` only names them in the log.
    bool ReadHeadFile(std::span<const uint8_t> bytes, const YDBase::YDString& name);
    // A head morph struct (a head file's root, or the hero file's head); false, with the
    // description as it was and the reason logged, for a struct whose lists its bytes do not
    // hold or whose parameters are of an unknown kind.
    bool ReadMorphDescription(const GFF4StructView& root, bool applyOriginTattoo);
    // The fifty values applied from the snapshot, beard and gender rules, then a copy of the
    // description. The caller sets the compose-busy flag around it.
    void BakeHeadMorph(HeadMorphDescription& out);
    // Bakes and composes at once onto the shown creature (no queue).
    void ComposeHeadMorph();
    // Runs the queue out and keeps the confirmed head in the game state (field 16950) and on the
    // game creature; the second form writes into the given character struct.
    void StoreHeadMorphInGameState();
    void StoreHeadMorphInGameState(const GFF4Struct& character);
    // The setters the composer itself calls (palette position, choice or bits as the movie sends
    // them; each asks for a rebuild).
    void SetEyeMakeupColour(float choice);
    void SetBlushColour(float choice);
    void SetLipColour(float choice);
    void SetTattoo(float choice);
    void SetTattooColour(float choice);
    void SetFacialHairPattern(float bits);
    void SetBeard(float choice);
    // The tattoo choices for the creature's racial type and origin (and the configured masks).
    void RebuildTattooChoices();
    const HeadMorphDescription& GetHeadMorph() const { return *m_headMorph; }
    HeadMorphDescription& GetHeadMorph() { return *m_headMorph; }
    // Appearance value 0..49 (0 outside); the setter stores the number and nothing more.
    float GetAppearanceValue(int32_t index) const;
    void SetAppearanceValue(int32_t index, float value);
    const std::array<float, kAppearanceValueCount>& GetAppearanceValues() const { return m_values; }
    const std::vector<TattooChoice>& GetTattooChoices() const { return m_tattooChoices; }
    const std::vector<MorphTargetEntry>& GetMorphBase() const { return m_morphBase; }
    bool IsComposeBusy() const { return m_composeBusy; }
    void SetComposeBusy(bool busy) { m_composeBusy = busy; }

    // --- the appearance sliders: the controls the appearance page shows, and the portrait framing ---
    // The controls of the creature shown, appended in the page's table order (race, gender and
    // beard decide some of them); the counts of the lists are taken now.
    void ListAppearanceSliders(std::vector<AppearanceSliderDescription>& list);
    // Every control's value by id (0..49 the appearance values, 50..57 the portrait framing); a
    // value that is no number or infinite changes nothing.
    float GetSliderValue(int32_t id);
    void SetSliderValue(int32_t id, float value);
    // The bound forms of the two, one per id, which the sliders' functors call.
    template <int32_t Id>
    float GetSlider()
    {
        return GetSliderValue(Id);
    }
    template <int32_t Id>
    void SetSlider(float value)
    {
        SetSliderValue(Id, value);
    }
    // The shown creature's portrait framing into the game state's character struct (fields
    // 16332..16338, each only where the struct has it as a float); nothing without a creature or
    // a struct.
    void StorePortraitValues();
    void StorePortraitValues(const GFF4Struct& character);
    // The creature whose portrait the framing controls move: the one published, else the source.
    CCCreature* PortraitCreature() const;

    // --- a creature shown without taking it over (the preload composes its heads so) ---
    // Shows a creature another owner keeps, with the game creature whose race and gender its head
    // follows; null takes it off again. The paperdoll never deletes it; no stage sees it.
    void ShowBorrowedCreature(IPaperdollCreature* creature, CCCreature* source);

protected:
    // Called once per head composition that is queued, with the busy flag set: bakes the
    // description into the task.
    virtual void PrepareMorphTask(ComposeMorphTask& task);
    // After a display creature changed (the screenshot copy follows it).
    virtual void OnShownCreatureChanged() { UpdateScreenshotPaperdoll(); }

private:
    void DeclarePaperdollAttributes();
    void ShowCreature(std::unique_ptr<IPaperdollCreature> creature);
    void PlaceOnStage();
    void StartCameraMove(float seconds);
    void ApplyCameraPose();
    void PutSceneCamera();
    // Waits, within the load limit, while the creature's model loads; false when it never did.
    bool WaitForModel(IPaperdollCreature& creature);
    void RunQueueStep();
    // Every queued command is carried out and finished at once (a composition awaited, never
    // taken back), and the queue emptied.
    void RunQueueOut();
    bool IsCurrent(CCCreature* source, int32_t generation) const
    {
        return source == m_source && generation == m_generation;
    }

    IPaperdollWorld& m_world;
    IPaperdollLister* m_lister = nullptr;
    SmartData::ObjectPointerAttribute<SmartData::SmartObject> m_paperCreature{nullptr};
    SmartData::IntAttribute m_cameraMode{0};
    SmartData::BoolAttribute m_hasTattoo{false};

    CCCreature* m_source = nullptr;
    std::unique_ptr<IPaperdollCreature> m_shown;
    // A preloaded creature shown is the list's, not the paperdoll's.
    bool m_shownOwned = true;
    int32_t m_renderWidth;
    int32_t m_renderHeight;
    bool m_hasTexture = false;
    int32_t m_textureWidth = 0;
    int32_t m_textureHeight = 0;
    YDBase::YDString m_boundMovie;
    bool m_stageSet = false;
    int32_t m_sceneMode = 0;
    Math::Quaternion m_orientation;
    Math::Vector3f m_stagePosition{0.0f, 0.0f, 0.0f};
    float m_frameSeconds = 0.0f;

    float m_pitch = kPresetPitch;
    Math::Vector3f m_cameraPosition{0.0f, 0.0f, 0.0f};
    Math::Quaternion m_cameraOrientation;
    Math::Vector3f m_targetPosition{0.0f, 0.0f, 0.0f};
    Math::Quaternion m_targetOrientation;
    Math::Vector3f m_focus{0.0f, 0.0f, 0.0f};
    int32_t m_cameraMoving = 0;
    int32_t m_snapNext = 1;
    float m_moveElapsed = 0.0f;
    float m_fov = 40.0f;

    float m_idleTimer = 0.0f;
    bool m_composeBusy = false;
    bool m_portraitUpdates = true;
    int32_t m_preloadedDepth = 0;
    CharGenState m_charGen;

    std::list<std::unique_ptr<Command>> m_queue;
    CommandCreateMorph* m_lastMorph = nullptr;
    int32_t m_generation = 0;
    int32_t m_applyCounter = 0;
    MorphTaskFactory m_morphTaskFactory;
    YD::ITimer* m_loadClock = nullptr;
    std::unique_ptr<SmartData::TokenStringNotifier> m_equipmentObserver;

    // --- the screenshot paperdoll's (its world outlives it) ---
    void ReleaseScreenshotPaperdoll();
    bool m_isScreenshot = false;
    std::unique_ptr<IPaperdollWorld> m_screenshotWorld;
    std::unique_ptr<GUIPaperdoll> m_screenshot;

    // --- the head morph ---
    // The racial type and gender of the creature shown (-1 and 0 without one).
    int32_t SourceRacialType() const;
    int32_t SourceGender() const;
    // A palette or list entry by position (empty outside the list).
    static YDBase::YDString EntryAt(const std::vector<YDBase::YDString>& list, float position);
    std::unique_ptr<HeadMorphDescription> m_headMorph = std::make_unique<HeadMorphDescription>();
    std::vector<MorphTargetEntry> m_morphBase;
    std::array<float, kAppearanceValueCount> m_values{};
    std::vector<TattooChoice> m_tattooChoices;
    // The synchronous composition's head, and the workers' (only tasks write it, one at a time).
    MergedHeadObject m_mergedHead;
    std::shared_ptr<MergedHeadObject> m_workerHead = std::make_shared<MergedHeadObject>();

    // --- the appearance sliders ---
    void SetPortraitFraming(int32_t id, float value);

    // --- the pre-made heroes: CharData objects the list owns ---
    void ClearSeededCharacters();
    SmartData::SmartObjectArrayAttribute m_seededCharacters;
};
}

#pragma once
// GUI::GamePaperdollWorld: the world a paperdoll stages its display creatures in while the game
// runs. Display creatures are creatures of no area, made from a copy of the shown creature's
// appearance and built by the creature's own model path, so they load in the background like any
// creature's model. In scene mode 1 they stand on the module's shared character stage, at its
// "char_chargen" waypoint, framed by the game camera; what the camera held before the stage is
// given back when the stage is torn down.
//
// The paperdoll's own scene (mode 0) is drawn into a render texture: the screenshot world
// (CreateScreenshotWorld) has one of its own and draws on request; any other world binds the
// "paperdoll" image of the movie it is given, which then shows the scene drawn every frame.
//
// Update thread only.

#include "gui/chargen/core/PaperdollWorld.h"

#include <memory>

class CAppearance;
class CCModule;
class SharedCharacterStage;

namespace GUI
{
class PaperdollRenderTexture;
class ScaleformMovie;

// Marks a creature made only to be shown (a display or portrait copy): its integer script
// variable keyed 11, the predefined name "PHYSICS_DISABLED", is 1, so nothing gives it physics.
void MarkDisplayCreature(CCCreature& creature);

// A creature of no area built for the paperdoll, deleted with this object.
class GamePaperdollCreature final : public IPaperdollCreature
{
public:
    // The creature takes the appearance and starts building its model (in the background).
    explicit GamePaperdollCreature(const CAppearance& appearance);
    ~GamePaperdollCreature() override;
    GamePaperdollCreature(const GamePaperdollCreature&) = delete;
    GamePaperdollCreature& operator=(const GamePaperdollCreature&) = delete;

    CCCreature& GetCreature() const { return *m_creature; }
    // The composed head last handed over.
    std::shared_ptr<GraphicsStructures::Morph> GetHeadMorph() const override
    {
        return m_headMorph ? m_headMorph->GetMorph() : nullptr;
    }
    HeadMorphPointer GetComposedHeadMorph() const override { return m_headMorph; }
    void DropHeadMorph() override { m_headMorph.reset(); }
    // The stage scene the creature's model was put in (null: none).
    void SetScene(void* scene);

    SmartData::SmartObject* GetCreatureObject() override;
    bool IsModelLoading() const override;
    bool HasMesh() const override;
    void FinishDisplay(CCCreature& source, const Math::Quaternion& orientation) override;
    void PlayAnimation(uint32_t animation, float speed, float blend, int32_t loop) override;
    bool GetAnimation(uint32_t& animation, float& seconds) const override;
    void SetAnimationTime(float seconds) override;
    void RefreshModel() override;
    void ProcessAnimationEvents() override;
    void SetPlacement(const Math::Vector3f& position, const Math::Quaternion& orientation) override;
    void SetOrientation(const Math::Quaternion& orientation) override;
    float GetHeight() const override;
    int32_t GetAppearanceType() const override;
    bool GetBounds(Math::Vector3f& first, Math::Vector3f& second, Math::Vector3f& third) const override;
    bool GetNodePosition(const YDBase::YDString& node, Math::Vector3f& position) const override;
    void SetEffectLayersVisible(bool visible) override;
    void ApplyHeadMorph(const HeadMorphPointer& morph) override;
    void CopyPaperdollEffects(CCCreature& source) override;
    bool HasModel() const override;
    void MarkPreloaded() override;
    // A display creature gets its portrait renderer when its portrait is first asked for.
    bool SaveHeroPortrait() override;

private:
    std::unique_ptr<CCCreature> m_creature;
    void* m_scene = nullptr;
    HeadMorphPointer m_headMorph;
};

class GamePaperdollWorld : public IPaperdollWorld
{
public:
    // The tag of the stage waypoint the creature stands at.
    static constexpr const char16_t* kStageWaypoint = u"char_chargen";
    // Display creatures play as the engine's model mode 14 (no combat or movement posture).
    static constexpr uint32_t kDisplayModelMode = 14;

    GamePaperdollWorld();
    ~GamePaperdollWorld() override;
    GamePaperdollWorld(const GamePaperdollWorld&) = delete;
    GamePaperdollWorld& operator=(const GamePaperdollWorld&) = delete;

    int32_t GetGameMode() const override;
    uint32_t NextRandom() override;

    std::unique_ptr<PaperdollAppearanceCopy> CopyAppearance(CCCreature& source) override;
    std::unique_ptr<IPaperdollCreature> CreateDisplayCreature(PaperdollAppearanceCopy& appearance) override;
    std::unique_ptr<IPaperdollCreature> CreateDisplayCreatureNow(CCCreature& source) override;
    bool MatchesPreloaded(CCCreature& source, IPaperdollCreature& preloaded, int32_t depth) const override;
    YDBase::YDString GetTag(CCCreature& source) const override;
    int32_t GetAppearanceType(CCCreature& source) const override;
    bool IsCreatureModelType(int32_t appearanceType) const override;
    CCCreature* GetSelectedCharacter() override;

    std::unique_ptr<PaperdollAppearanceCopy> LoadTemplateAppearance(const YDBase::YDString& templateName) override;
    std::unique_ptr<IPaperdollCreature> CreatePreloadedCreature(PaperdollAppearanceCopy& appearance,
                                                                 const PreloadedCreatureChoice& choice) override;

    int32_t GetRacialType(CCCreature& source) const override;
    int32_t GetGender(CCCreature& source) const override;
    int32_t GetOrigin(CCCreature& source) const override;
    void ConfirmAppearance(CCCreature& source, const HeadMorphPointer& head) override;

    std::unique_ptr<IPaperdollWorld> CreateScreenshotWorld(const YDBase::YDString& textureName, int32_t width,
                                                           int32_t height) override;
    void RequestRender() override;
    bool SaveRenderTarget(const YDBase::YDString& path, int32_t format) override;
    bool SetUpOwnScene() override;
    bool BindRenderTexture(const YDBase::YDString& movie, int32_t& width, int32_t& height) override;
    void ReleaseRenderTexture() override;
    // The movie's image the own scene is drawn into.
    static constexpr const char16_t* kMovieImage = u"paperdoll";
    // The movie's "paperdoll" image gets a render texture of the size (-1: the image's own) that
    // the own scene draws into; false, with a log line, when the movie has no such image or no
    // texture can be made for it.
    bool BindMovieImage(ScaleformMovie& movie, int32_t& width, int32_t& height);
    void SetSceneCamera(const Math::Vector3f& position, const Math::Quaternion& orientation, float fovRadians,
                        float nearPlane, float farPlane, int32_t width, int32_t height) override;

    bool SetUpSharedStage(Math::Vector3f& position, Math::Vector3f& angles) override;
    void TearDownStage(int32_t sceneMode) override;
    void AddToStage(IPaperdollCreature& creature) override;
    void RemoveFromStage(IPaperdollCreature& creature) override;

    void SetGameCameraFieldOfView(float degrees) override;
    void SetGameCameraPose(const Math::Vector3f& position, const Math::Quaternion& orientation) override;

    void UpdateArea(float seconds) override;
    void UpdateEffectsAndDetail(float seconds) override;
    void UpdateDetail(float seconds) override;

    // The stage set up now (null before SetUpSharedStage or after TearDownStage).
    SharedCharacterStage* GetStage() const { return CurrentStage(); }

private:
    struct OwnScene;
    // A world drawing its own scene into the texture.
    explicit GamePaperdollWorld(std::unique_ptr<PaperdollRenderTexture> target);
    void TearDownOwnScene();

    // The stage while it is set up, if the module that owns it is still the game's.
    SharedCharacterStage* CurrentStage() const;

    SharedCharacterStage* m_stage = nullptr;
    CCModule* m_stageModule = nullptr;
    // What the game camera held before the stage took it over.
    bool m_cameraSaved = false;
    Math::Vector3f m_savedPosition{0.0f, 0.0f, 0.0f};
    Math::Quaternion m_savedOrientation;
    float m_savedFov = 0.0f;
    // The screenshot world's texture, and its scene while it is set up.
    std::unique_ptr<PaperdollRenderTexture> m_target;
    // The texture is a movie image's, bound and released by the paperdoll, drawn every frame.
    bool m_imageTarget = false;
    std::unique_ptr<OwnScene> m_ownScene;
};
}

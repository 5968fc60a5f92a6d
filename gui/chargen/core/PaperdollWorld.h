#pragma once
// What the paperdoll asks of the world it stages its display creatures in: making a display copy
// of a creature from a copy of its appearance, the stage (its own scene or the shared character
// stage), the cameras, the per-frame updates and the rules it reads. The paperdoll keeps the
// order of things; everything that touches creatures, models and scenes goes through here, so
// the screens that own a paperdoll and the tests see one queue over one interface.
//
// A world without a stage (the default answers) shows nothing: no display creature is made and
// every camera call is dropped.
//
// Update thread only.

#include "base/math/Quaternion.h"
#include "base/math/Vector3f.h"
#include "base/text/YDString.h"

#include <cstdint>
#include <memory>

class CCCreature;
namespace GraphicsStructures
{
class Morph;
}
namespace SmartData
{
class SmartObject;
}

namespace GUI
{
// A composed head: the morph the merged head object wore when it was composed (null: none). The
// morph is shared, so it stays valid until the last command, appearance or creature lets go.
class ComposedHeadMorph
{
public:
    ComposedHeadMorph() = default;
    explicit ComposedHeadMorph(std::shared_ptr<GraphicsStructures::Morph> morph) : m_morph(std::move(morph)) {}
    virtual ~ComposedHeadMorph() = default;
    const std::shared_ptr<GraphicsStructures::Morph>& GetMorph() const { return m_morph; }

private:
    std::shared_ptr<GraphicsStructures::Morph> m_morph;
};
using HeadMorphPointer = std::shared_ptr<const ComposedHeadMorph>;

// A private copy of a creature's appearance, taken when a rebuild is asked for, so that a later
// change of the creature does not reach a rebuild already queued.
class PaperdollAppearanceCopy
{
public:
    virtual ~PaperdollAppearanceCopy() = default;
    // The composed head the build is to put on (null: none).
    virtual void SetHeadMorph(HeadMorphPointer morph) = 0;
};

// A display creature on the stage.
class IPaperdollCreature
{
public:
    virtual ~IPaperdollCreature() = default;

    // The object published as "PaperCreature" (the game creature behind the copy, or null).
    virtual SmartData::SmartObject* GetCreatureObject() { return nullptr; }
    // While the background build of its model runs.
    virtual bool IsModelLoading() const = 0;
    // Whether the built model has a mesh to frame.
    virtual bool HasMesh() const = 0;
    // Lets go of a build still running (the creature is about to be deleted).
    virtual void CancelBuild() {}
    // Once built: the display flags, the model at the origin turned by `orientation`, the source's
    // sound set, the model's refresh flag, the animation bank of animation 1 in front and
    // animation 1 playing.
    virtual void FinishDisplay(CCCreature& source, const Math::Quaternion& orientation) = 0;
    virtual void PlayAnimation(uint32_t animation, float speed, float blend, int32_t loop) = 0;
    // The animation playing and its time in seconds; false when none plays.
    virtual bool GetAnimation(uint32_t& animation, float& seconds) const = 0;
    virtual void SetAnimationTime(float seconds) = 0;
    // Sets the model's refresh flag: it brings what it draws up to date at its next poll.
    virtual void RefreshModel() {}
    virtual void ProcessAnimationEvents() {}
    virtual void SetPlacement(const Math::Vector3f& position, const Math::Quaternion& orientation) = 0;
    virtual void SetOrientation(const Math::Quaternion& orientation) = 0;
    // The appearance's height and type.
    virtual float GetHeight() const = 0;
    virtual int32_t GetAppearanceType() const = 0;
    // The model's bounds as three corner points; false without a model.
    virtual bool GetBounds(Math::Vector3f& first, Math::Vector3f& second, Math::Vector3f& third) const = 0;
    // The world position of a node of the model; false when it has none of that name.
    virtual bool GetNodePosition(const YDBase::YDString& node, Math::Vector3f& position) const = 0;
    // Effect layers 3 and 4 (the head preset hides them).
    virtual void SetEffectLayersVisible(bool visible) = 0;
    // Rebuilds the creature at once from its own appearance carrying the composed head.
    virtual void ApplyHeadMorph(const HeadMorphPointer& morph) = 0;
    // Copies the visual effects shown on the paperdoll from the source creature's model.
    virtual void CopyPaperdollEffects(CCCreature& /*source*/) {}

    // --- the head morph ---
    // The composed head the model wears now (null: none).
    virtual std::shared_ptr<GraphicsStructures::Morph> GetHeadMorph() const { return nullptr; }
    // The model lets go of its head morph and shows its own head again.
    virtual void DropHeadMorph() {}

    // --- the character generator's preload ---
    virtual bool HasModel() const { return false; }
    // The composed head the model wears now, as the paperdoll hands heads on (null: none).
    virtual HeadMorphPointer GetComposedHeadMorph() const
    {
        std::shared_ptr<GraphicsStructures::Morph> morph = GetHeadMorph();
        return morph ? std::make_shared<const ComposedHeadMorph>(std::move(morph)) : nullptr;
    }
    // Marks the model as one of the preload's, so the stage does not give it back when it leaves.
    virtual void MarkPreloaded() {}

    // --- the hero pictures ---
    // Through the portrait renderer of the creature published for it: the hero's
    // "<hero>_portrait.png" saved into the hero's folder and written at once; false without one.
    virtual bool SaveHeroPortrait();
};

// The body a preloaded display creature is built as.
struct PreloadedCreatureChoice
{
    int32_t race = 0;
    // 1 to 3; anything else is stored as 1.
    int32_t gender = 1;
    int32_t appearanceType = 15;
    int32_t classId = 0;
    int32_t background = 0;
};

class IPaperdollWorld
{
public:
    virtual ~IPaperdollWorld() = default;

    // The game mode running now (-1 none; 11 character creation).
    virtual int32_t GetGameMode() const { return -1; }
    virtual uint32_t NextRandom() { return 0; }

    // --- creatures ---
    // While set the game creature ignores appearance changes (the generator edits it).
    virtual void SetAppearanceUpdates(CCCreature& /*source*/, bool /*enabled*/) {}
    virtual std::unique_ptr<PaperdollAppearanceCopy> CopyAppearance(CCCreature& /*source*/) { return nullptr; }
    // A new display creature built in the background from the copy; null when none can be made.
    virtual std::unique_ptr<IPaperdollCreature> CreateDisplayCreature(PaperdollAppearanceCopy& /*appearance*/)
    {
        return nullptr;
    }
    // At once from the creature's own appearance (the placement that needs no queue).
    virtual std::unique_ptr<IPaperdollCreature> CreateDisplayCreatureNow(CCCreature& /*source*/) { return nullptr; }
    // Whether a preloaded display creature can stand for the source: the same gender and race,
    // and from a depth of 3 the same class and background.
    virtual bool MatchesPreloaded(CCCreature& /*source*/, IPaperdollCreature& /*preloaded*/, int32_t /*depth*/) const
    {
        return false;
    }
    virtual YDBase::YDString GetTag(CCCreature& /*source*/) const { return {}; }
    virtual int32_t GetAppearanceType(CCCreature& /*source*/) const { return -1; }
    // Whether the appearance type's model type is a plain creature's ("C"), framed to the image.
    virtual bool IsCreatureModelType(int32_t /*appearanceType*/) const { return false; }
    // The game creature of the selected character (the equipment token's owner), or null.
    virtual CCCreature* GetSelectedCharacter() { return nullptr; }

    // --- the character generator's preload ---
    // The appearance of a creature template ("utc") with the visual items of its equipment; null
    // when the template cannot be loaded.
    virtual std::unique_ptr<PaperdollAppearanceCopy> LoadTemplateAppearance(const YDBase::YDString& /*templateName*/)
    {
        return nullptr;
    }
    // A display creature tagged "paperdoll", built at once from the template's appearance as the
    // choice says; null when none can be made.
    virtual std::unique_ptr<IPaperdollCreature> CreatePreloadedCreature(PaperdollAppearanceCopy& /*appearance*/,
                                                                         const PreloadedCreatureChoice& /*choice*/)
    {
        return nullptr;
    }

    // --- the head morph ---
    // The creature's racial type (its stats', else its appearance's; -1 none), gender (1 male,
    // 2 female; 0 unknown) and origin (creature property 37; 0 without one).
    virtual int32_t GetRacialType(CCCreature& /*source*/) const { return -1; }
    virtual int32_t GetGender(CCCreature& /*source*/) const { return 0; }
    virtual int32_t GetOrigin(CCCreature& /*source*/) const { return 0; }
    // The game creature takes its edited appearance for good: in character creation its chargen
    // flag is set; its model lets go of its animation banks and, its appearance type set to 0, it
    // is rebuilt from a copy of its appearance carrying the confirmed head.
    virtual void ConfirmAppearance(CCCreature& /*source*/, const HeadMorphPointer& /*head*/) {}

    // --- the stage ---
    // Scene mode 0: the own scene into the bound image; false without an image.
    virtual bool SetUpOwnScene() { return false; }
    // Scene mode 1: the shared character stage becomes the current area and is activated; the
    // marked waypoint's place and angles when it has one.
    virtual bool SetUpSharedStage(Math::Vector3f& /*position*/, Math::Vector3f& /*angles*/) { return false; }
    virtual void TearDownStage(int32_t /*sceneMode*/) {}
    virtual void AddToStage(IPaperdollCreature& /*creature*/) {}
    virtual void RemoveFromStage(IPaperdollCreature& /*creature*/) {}
    // Binds the movie's "paperdoll" image at the size (-1: the image's own); its size comes back,
    // false without an image.
    virtual bool BindRenderTexture(const YDBase::YDString& /*movie*/, int32_t& /*width*/, int32_t& /*height*/)
    {
        return false;
    }
    virtual void ReleaseRenderTexture() {}

    // --- the hero pictures ---
    // The world of a screenshot paperdoll: its own scene (the second byte flag 0, the third 1)
    // drawn into a new render texture of the name and size, cleared to (0, 0, 0, 0); null when
    // the texture cannot be made.
    virtual std::unique_ptr<IPaperdollWorld> CreateScreenshotWorld(const YDBase::YDString& /*textureName*/,
                                                                   int32_t /*width*/, int32_t /*height*/)
    {
        return nullptr;
    }
    // The own scene is drawn on the next frame.
    virtual void RequestRender() {}
    // Saves the own scene's render target to the path in the image format (4 JPEG, 3 PNG) at
    // once; false when nothing was written.
    virtual bool SaveRenderTarget(const YDBase::YDString& /*path*/, int32_t /*format*/) { return false; }

    // --- cameras ---
    virtual void SetGameCameraFieldOfView(float /*degrees*/) {}
    virtual void SetGameCameraPose(const Math::Vector3f& /*position*/, const Math::Quaternion& /*orientation*/) {}
    // The own scene's camera; the size is given only while an image is bound (else 0 by 0).
    virtual void SetSceneCamera(const Math::Vector3f& /*position*/, const Math::Quaternion& /*orientation*/,
                                float /*fovRadians*/, float /*nearPlane*/, float /*farPlane*/, int32_t /*width*/,
                                int32_t /*height*/)
    {
    }

    // --- the frame ---
    virtual void UpdateArea(float /*seconds*/) {}
    // The visual-effect and level-of-detail managers.
    virtual void UpdateEffectsAndDetail(float /*seconds*/) {}
    // The level-of-detail manager alone, while a build is waited for.
    virtual void UpdateDetail(float /*seconds*/) {}
};
}

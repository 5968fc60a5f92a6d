#pragma once
// PortraitRenderer: a creature's live portrait. A private copy of the creature (never in the game
// world) stands in a small scene of its own, lit by its own light rig and probe and seen by its own
// camera, and is drawn into a 146 x 146 render texture whenever the scene is marked; the creature's
// "Portrait" attribute names that texture, so the party bar and the record screen show it. The
// framing comes from the creature's PortraitProperties and the portrait rules table (table 7),
// whose "override" column can put a fixed image in place of the rendered one.
//
// One per creature, made by the factory InstallPortraitRendererFactory holds (the program installs
// it) and owned by the creature. Update thread only; the drawing happens when the graphics front
// end draws its off-screen scenes.

#include "base/math/Quaternion.h"
#include "base/math/Vector3f.h"
#include "base/text/YDString.h"
#include "base/threads/SynchSafePointer.h"
#include "world/objects/PortraitRenderer.h"

#include <array>
#include <cstdint>
#include <memory>

class CAppearance;
class CCCreature;
namespace Graphics
{
class Texture;
class IBaseObject;
class ISceneInstance;
class IViewport;
class GraphicsDriver;
}
namespace GraphicsStructures
{
class SceneCamera;
}
namespace Renderer::Core
{
class Renderer;
}

// Where the camera goes for framing inputs a0 to a4 around a creature standing at `standing`; the
// creature then faces `facing`. Kept apart from the renderer so that the framing is checked
// without a scene.
struct PortraitCameraPose
{
    Math::Vector3f position{0.0f, 0.0f, 0.0f};
    Math::Quaternion orientation;
    Math::Vector3f facing{0.0f, 1.0f, 0.0f};
};
PortraitCameraPose ComputePortraitCameraPose(float a0, float a1, float a2, float a3, float a4,
                                             const Math::Vector3f& standing);

class PortraitRenderer final : public IPortraitRenderer
{
public:
    static constexpr int32_t kTextureSize = 146;
    static constexpr int32_t kPortraitTable = 7;
    // A framing input of this value is taken from the portrait table's row.
    static constexpr float kFromTable = 65505.0f;
    static constexpr uint32_t kPortraitAnimation = 677;
    static constexpr uint32_t kFemalePortraitAnimation = 678;
    static constexpr uint32_t kPortraitModelMode = 14;
    static constexpr float kFieldOfViewRadians = 0.17453f;
    static constexpr float kNearPlane = 0.15f;
    static constexpr float kFarPlane = 40.0f;
    using FramingInputs = std::array<float, 8>;
    using TexturePointer = Multithreading::TypedSynchSafePointer<Graphics::Texture>;

    explicit PortraitRenderer(CCCreature& owner);
    ~PortraitRenderer() override;
    PortraitRenderer(const PortraitRenderer&) = delete;
    PortraitRenderer& operator=(const PortraitRenderer&) = delete;

    // The factory the program installs.
    static std::unique_ptr<IPortraitRenderer> Create(CCCreature& owner);

    bool Refresh(bool redress, bool reframe, bool checkOverride) override { return Update(redress, reframe, checkOverride); }

    // False while the owner, its model, the model's nodes or its appearance are not there yet.
    bool Update(bool redress, bool reframe, bool checkOverride);
    // The tint and pose value of the owner's table row into its PortraitProperties.
    void ReadDefaults();
    // Builds the scene, the texture and the private creature; once.
    void SetUp();
    // Null: the owner's appearance.
    void DressPortraitCreature(const CAppearance* appearance);
    void FrameCamera(const FramingInputs& inputs);
    // Queues the PNG of the texture in the hero's folder (empty name: "<hero>_portrait.png").
    void SavePortrait(const YDBase::YDString& fileName = YDBase::YDString());
    // The same for a known hero folder (one path component).
    void QueuePortraitSave(const YDBase::YDString& heroFolder, const YDBase::YDString& fileName);
    // Carries out the queued saves now.
    void FlushRequests();
    void Teardown();

    bool IsSetUp() const { return m_setUp; }
    int32_t GetPortraitRow() const { return m_portraitRow; }
    const YDBase::YDString& GetTextureName() const { return m_textureName; }
    const TexturePointer& GetTexture() const { return m_texture; }
    Renderer::Core::Renderer* GetTextureRenderer() const { return m_textureRenderer.get(); }
    GraphicsStructures::SceneCamera* GetCamera() const { return m_camera.get(); }
    Graphics::ISceneInstance* GetScene() const { return m_scene; }
    CCCreature* GetPortraitCreature() const { return m_creature.get(); }
    Graphics::IBaseObject* GetLightRig() const { return m_lightRig.get(); }
    // The path the last SavePortrait queued (empty when it queued none).
    const YDBase::YDString& GetLastSavePath() const { return m_lastSavePath; }

private:
    void PlayPortraitAnimation();
    void SetPortraitAttribute(const YDBase::YDString& name);
    void PreparePortraitCreature();

    TexturePointer m_texture;
    Graphics::GraphicsDriver* m_driver = nullptr;
    Graphics::IViewport* m_viewport = nullptr;
    std::unique_ptr<GraphicsStructures::SceneCamera> m_camera;
    std::unique_ptr<Graphics::IBaseObject> m_lightRig;
    std::unique_ptr<Graphics::IBaseObject> m_lightProbe;
    Graphics::ISceneInstance* m_scene = nullptr;
    std::unique_ptr<Renderer::Core::Renderer> m_textureRenderer;
    std::unique_ptr<CCCreature> m_creature;
    CCCreature* m_owner;
    bool m_setUp = false;
    int32_t m_portraitRow = 1;
    YDBase::YDString m_textureName;
    YDBase::YDString m_lastSavePath;
};

#pragma once
// A scene's mirror in the occlusion library: one library object per renderable node (or per object
// handled as a whole), the frame's visibility query for the scene camera, the fading of marked
// objects and the boxes of sprite emitters. Owned by a full scene instance, which registers its
// objects here before its sub-managers and removes them before it destroys this.

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

namespace Graphics
{
class IBaseObject;
class IRenderableNode;
class ISceneInstance;
}
namespace GraphicsStructures
{
class ObjectNodeEmitter;
}
namespace Umbra
{
class Camera;
class Cell;
class SphereModel;
}
namespace Renderer
{
class ICameraInternal;
class YdrinUmbraCommander;

class YdrinUmbraScene
{
public:
    explicit YdrinUmbraScene(Graphics::ISceneInstance* scene);
    virtual ~YdrinUmbraScene();
    YdrinUmbraScene(const YdrinUmbraScene&) = delete;
    YdrinUmbraScene& operator=(const YdrinUmbraScene&) = delete;

    Graphics::ISceneInstance* GetSceneInstance() const { return m_scene; }

    // Meshes that report the second mesh flag are switched on or off together.
    virtual void SetMeshObjectsEnabled(bool enabled);

    void AddObject(Graphics::IBaseObject* object);
    void RemoveObject(Graphics::IBaseObject* object);
    // Also called directly by area layouts for the static nodes of rooms and exterior chunks.
    void AddRenderableNode(Graphics::IRenderableNode* node);
    void RemoveRenderableNode(Graphics::IRenderableNode* node);

    // The frame's visibility query; it also drives the depth pre-pass and the submission of the
    // visible nodes. A disabled scene or a null camera resolves nothing.
    void ResolveVisibility(ICameraInternal* camera);
    // Advances the library's state without drawing or collecting anything (cutscene start).
    void ResolveVisibilityQuietly();

    void SetFadeFactor(float factor, bool force);
    // Once per frame from the scene instance: each sprite emitter's distance fade advances by the
    // time since the last call (at most 0.1 s), it fades in or out by its distance from the
    // camera against its level of detail's range, and its library box follows its bounds.
    void UpdateEmitterObjects();

    // The millisecond tick count the emitter fades advance by; tests replace it, null restores the
    // game layer's clock. Process-wide.
    using EmitterTickSource = uint32_t (*)();
    static void SetEmitterTickSource(EmitterTickSource source);
    // How many sprite emitters have their fades and boxes kept.
    size_t GetEmitterCount() const { return m_emitters.size(); }

    void SetDisabled(bool disabled) { m_disabled = disabled; }
    bool IsDisabled() const { return m_disabled; }

    // The process-wide fade factor of the last SetFadeFactor (1 at start); the tree renderer reads
    // it as the global tree alpha.
    static float GetCurrentFadeFactor();
    // The material classes never drawn as occluders: "3dgui", "transparent" and "PunchThrough".
    static uint64_t GetExcludedClassMask();

    // The camera of the last query and its position.
    ICameraInternal* GetSceneCamera() const { return m_sceneCamera; }
    void GetCameraPosition(float* out) const
    {
        out[0] = m_cameraPosition[0];
        out[1] = m_cameraPosition[1];
        out[2] = m_cameraPosition[2];
    }
    YdrinUmbraCommander& GetCommander() const { return *m_commander; }
    float GetFadeFactor() const { return m_fadeFactor; }
    void SetFadingEnabled(bool enabled) { m_fadingEnabled = enabled; }
    // A node whose record goes (removed, or destroyed with its record) leaves the scene's lists.
    void ForgetNode(Graphics::IRenderableNode* node);
    size_t GetNodeCount() const { return m_nodes.size(); }

private:
    void SetUpCamera(ICameraInternal& camera);
    // Fades one node; true when the fade hides it.
    bool FadeNode(Graphics::IRenderableNode& node, float factor);
    bool FadeHides(Graphics::IRenderableNode& node) const;
    // The emitters of a fadeable object take the scene's fade factor as their alpha.
    static void FadeEmitter(Graphics::IRenderableNode& node, float factor);
    void AddWholeObject(Graphics::IBaseObject& object);

    Graphics::ISceneInstance* m_scene = nullptr;
    std::unique_ptr<YdrinUmbraCommander> m_commander;
    Umbra::Cell* m_mainCell = nullptr;
    Umbra::Cell* m_shadowCell = nullptr;
    Umbra::Cell* m_thirdCell = nullptr;
    Umbra::Camera* m_camera = nullptr;
    ICameraInternal* m_sceneCamera = nullptr;
    float m_cameraPosition[3] = {0.0f, 0.0f, 0.0f};
    Umbra::SphereModel* m_unitSphere = nullptr;
    uint64_t m_guiMask = 0;
    float m_fadeFactor = 1.0f;
    bool m_fadingEnabled = true;
    bool m_disabled = false;
    // The library run the scene's cells, camera and sphere belong to (0: made while none ran).
    uint32_t m_run = 0;
    // Every node with a record of this scene.
    std::unordered_set<Graphics::IRenderableNode*> m_nodes;
    // The sprite emitters, each under its node's address too: a node destroyed with its record is
    // forgotten from its renderable-node part, which no longer knows it was an emitter.
    struct EmitterEntry
    {
        Graphics::IRenderableNode* node;
        GraphicsStructures::ObjectNodeEmitter* emitter;
    };
    std::vector<EmitterEntry> m_emitters;
    uint32_t m_lastTick = 0;
};

// True between the depth pre-pass's begin and end commands of the visibility query; the scene
// graph and tree renderers draw differently while it is set.
bool IsInDepthPass();
}

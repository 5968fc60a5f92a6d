#pragma once
// A scene's mirror in the occlusion library: one library object per renderable node (or per object
// handled as a whole), the frame's visibility query for the scene camera, the fading of marked
// objects and the boxes of sprite emitters. Owned by a full scene instance, which registers its
// objects here before its sub-managers and removes them before it destroys this.

#include <cstdint>

namespace Graphics
{
class IBaseObject;
class IRenderableNode;
class ISceneInstance;
}
namespace Renderer
{
class ICameraInternal;

class YdrinUmbraScene
{
public:
    explicit YdrinUmbraScene(Graphics::ISceneInstance* scene);
    virtual ~YdrinUmbraScene();
    YdrinUmbraScene(const YdrinUmbraScene&) = delete;
    YdrinUmbraScene& operator=(const YdrinUmbraScene&) = delete;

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
    // Once per frame from the scene instance: emitter fades and boxes.
    void UpdateEmitterObjects();

    void SetDisabled(bool disabled) { m_disabled = disabled; }
    bool IsDisabled() const { return m_disabled; }

    // The process-wide fade factor of the last SetFadeFactor (1 at start); the tree renderer reads
    // it as the global tree alpha.
    static float GetCurrentFadeFactor();

private:
    Graphics::ISceneInstance* m_scene = nullptr;
    bool m_disabled = false;
};

// True between the depth pre-pass's begin and end commands of the visibility query; the scene
// graph and tree renderers draw differently while it is set.
bool IsInDepthPass();
}

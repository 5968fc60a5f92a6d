#include "graphics/renderer/YdrinUmbraScene.h"

// Least form until the occlusion library layer and the engine's services exist: the scene keeps
// nothing and resolves nothing, so every node counts as visible to whoever draws without it.
namespace Renderer
{
namespace
{
float g_currentFadeFactor = 1.0f;
}

YdrinUmbraScene::YdrinUmbraScene(Graphics::ISceneInstance* scene) : m_scene(scene) {}
YdrinUmbraScene::~YdrinUmbraScene() = default;

void YdrinUmbraScene::SetMeshObjectsEnabled(bool) {}
void YdrinUmbraScene::AddObject(Graphics::IBaseObject*) {}
void YdrinUmbraScene::RemoveObject(Graphics::IBaseObject*) {}
void YdrinUmbraScene::AddRenderableNode(Graphics::IRenderableNode*) {}
void YdrinUmbraScene::RemoveRenderableNode(Graphics::IRenderableNode*) {}
void YdrinUmbraScene::ResolveVisibility(ICameraInternal*) {}
void YdrinUmbraScene::ResolveVisibilityQuietly() {}
void YdrinUmbraScene::SetFadeFactor(float factor, bool) { g_currentFadeFactor = factor; }
void YdrinUmbraScene::UpdateEmitterObjects() {}

float YdrinUmbraScene::GetCurrentFadeFactor() { return g_currentFadeFactor; }

bool IsInDepthPass() { return false; }
}

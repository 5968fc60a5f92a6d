#pragma once
// Renderer::YdrinUmbraCommander: what the renderer does with the occlusion library's callbacks while
// a scene's camera resolves visibility. It collects the visible nodes, draws the occluders into
// depth before anything else (nearest first, then the colour depth pass far to near through the
// null queue), runs the hardware occlusion queries through the driver's occlusion renderer and
// draws the library's debug lines. One per occlusion scene; used on the thread that resolves.

#include "platform/umbra/Commander.h"

#include <vector>

namespace Graphics
{
class IBaseObject;
class IRenderableNode;
}

namespace Renderer
{
class YdrinUmbraScene;

// The user data of every library object the occlusion scene makes: the node (for node objects) or
// the object (for objects handled as a whole), and the scene that made it while that scene lives.
struct OcclusionUserData
{
    Graphics::IRenderableNode* node = nullptr;
    Graphics::IBaseObject* object = nullptr;
    YdrinUmbraScene* scene = nullptr;
};

class YdrinUmbraCommander : public Umbra::Commander
{
public:
    static constexpr size_t kDepthReserve = 512;
    static constexpr size_t kVisibleReserve = 1024;
    static constexpr size_t kColourDepthReserve = 256;

    explicit YdrinUmbraCommander(YdrinUmbraScene* scene);
    ~YdrinUmbraCommander() override;

    // Codes the renderer does not handle are ignored.
    void command(Command code) override;

    YdrinUmbraScene* GetScene() const { return m_scene; }
    std::vector<Graphics::IRenderableNode*>& GetVisibleNodes() { return m_visible; }
    const std::vector<Graphics::IRenderableNode*>& GetDepthNodes() const { return m_depth; }
    const std::vector<Graphics::IRenderableNode*>& GetColourDepthNodes() const { return m_colourDepth; }
    bool IsTestDrawing() const { return m_testDrawing; }
    // Leaves the occlusion renderer's query-drawing state when the commander entered it.
    void EndTestDrawing();
    // A node leaving its scene leaves every list, so that nothing reaches it afterwards.
    void ForgetNode(Graphics::IRenderableNode* node);

private:
    void InstanceVisible();
    void InstanceToDepth();
    void SetUpView();
    void Flush();
    void BeginDepthPass();
    void EndDepthPass();
    const OcclusionUserData* CurrentUserData() const;

    YdrinUmbraScene* m_scene;
    bool m_testDrawing = false;
    std::vector<Graphics::IRenderableNode*> m_depth;
    std::vector<Graphics::IRenderableNode*> m_visible;
    std::vector<Graphics::IRenderableNode*> m_colourDepth;
};

// A commander that ignores every command: a query through it only advances the library's state.
class IdleUmbraCommander final : public Umbra::Commander
{
public:
    void command(Command) override {}
};
}

/*
 * Connects the story side's cutscenes to the renderer through two hooks, an effect loader and a
 * running-game environment, which are installed together and cleared together. The loader turns a
 * name into an effect node that the caller owns. The cutscene then asks that node for resources by
 * name, keeps the returned numbers and passes them back to the setters. Whether an effect is in
 * the transient list and whether it is switched on are separate states, set by separate calls.
 */
#include "app/CutsceneEffects.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/IGraphicsInternal.h"
#include "graphics/renderer/EmitterManager.h"
#include "graphics/renderer/FrameBufferEffect.h"
#include "graphics/renderer/FrameBufferGlobals.h"
#include "graphics/renderer/YdrinUmbraScene.h"
#include "graphics/scene/SceneInstance.h"
#include "story/cutscene/Cutscene.h"
#include "world/objects/IAnimatedModel.h"

#include <memory>
#include <vector>

namespace Quellmoor
{
namespace
{
// One effect that a cutscene owns: it joins the renderer's transient effects while its action
// runs, and goes out of them before it is deleted.
class CutsceneEffect final : public YD::Cutscene::EffectNode
{
public:
    explicit CutsceneEffect(Renderer::FrameBufferEffect* effect) : m_effect(effect) {}
    // The transient list holds a raw pointer to the effect, so it must leave the list before the
    // delete or the list would keep a dangling entry.
    ~CutsceneEffect() override
    {
        SetInActiveSet(false);
        Renderer::SetFrameBufferNodeActive(m_effect, false);
        delete m_effect;
    }
    CutsceneEffect(const CutsceneEffect&) = delete;
    CutsceneEffect& operator=(const CutsceneEffect&) = delete;

    // The returned handle is an index into m_resources and means nothing to another node. Each
    // successful lookup appends, so asking twice for one name gives, say, 0 and then 1, both
    // reaching the same resource. On -1, kind is left unwritten; the setters ignore that handle.
    int32_t FindResource(const YDBase::YDString& name, int32_t& kind) override
    {
        Renderer::FrameBufferResource* resource = m_effect->FindResource(name);
        if (!resource)
            return -1;
        kind = resource->type;
        m_resources.push_back(resource);
        return static_cast<int32_t>(m_resources.size() - 1);
    }
    void SetFloat(int32_t resource, float value) override
    {
        if (auto* r = Find(resource, Renderer::FBResourceFloat32))
            static_cast<Renderer::FBFloat32Resource*>(r)->SetValue(value);
    }
    void SetVector(int32_t resource, const float (&values)[4]) override
    {
        if (auto* r = Find(resource, Renderer::FBResourceVector4f))
            static_cast<Renderer::FBVector4fResource*>(r)->value =
                Math::VectorUA4f(values[0], values[1], values[2], values[3]);
    }
    void HoldEngineValue(int32_t resource) override
    {
        if (auto* r = Find(resource, Renderer::FBResourceYdrin))
            static_cast<Renderer::FBYdrinResource*>(r)->hold = true;
    }
    // Writes the number alone and leaves the hold flag as it is; HoldEngineValue raises that flag
    // separately.
    void SetEngineValue(int32_t resource, float value) override
    {
        if (auto* r = Find(resource, Renderer::FBResourceYdrin))
            static_cast<Renderer::FBYdrinResource*>(r)->value = value;
    }
    void SetInActiveSet(bool in) override
    {
        Renderer::FrameBufferEffectList& transient = Renderer::GetTransientEffects();
        // The Contains test keeps a repeated call with true from listing the effect twice.
        if (in && !transient.Contains(m_effect))
            transient.Add(m_effect, true);
        else if (!in)
            transient.Remove(m_effect);
    }
    void SetSwitch(bool on) override { Renderer::SetFrameBufferNodeActive(m_effect, on); }

private:
    // Guards the setters' static_casts: a handle out of range or a resource of another type gives
    // null, and the setter does nothing. With two resources found, 0 and 1 pass the range test
    // while -1 and 2 fail.
    Renderer::FrameBufferResource* Find(int32_t resource, int32_t type) const
    {
        if (resource < 0 || static_cast<size_t>(resource) >= m_resources.size())
            return nullptr;
        Renderer::FrameBufferResource* r = m_resources[static_cast<size_t>(resource)];
        return r->type == type ? r : nullptr;
    }

    Renderer::FrameBufferEffect* m_effect;
    // Not deleted here; entries are only appended, so handles already given out keep their
    // meaning.
    std::vector<Renderer::FrameBufferResource*> m_resources;
};

std::unique_ptr<YD::Cutscene::EffectNode> LoadCutsceneEffect(const YDBase::YDString& name)
{
    // The file may hold several effects: the one named exactly like the file is the cutscene's.
    Renderer::FrameBufferEffectList loaded;
    Renderer::LoadFrameBufferEffect(name, loaded);
    Renderer::FrameBufferEffect* mine = nullptr;
    for (size_t i = 0; i < loaded.Size(); ++i)
        if (loaded.At(i)->id == name)
        {
            // Taking the effect out of the list keeps it alive through DeleteAll, which disposes
            // of the others. The loop must end here, as the list has just changed under its index.
            mine = loaded.TakeAt(i);
            break;
        }
    loaded.DeleteAll();
    if (!mine)
        return nullptr;
    return std::make_unique<CutsceneEffect>(mine);
}

// The running game's answers with the renderer's switches that the story side cannot reach: the
// emitters' run switch, the occlusion scene's quiet resolve before the first frame and the front
// end's cutscene flag, which a conversation line's cutscene sets as the cutscene mode does.
class ProgramCutsceneWorld final : public YD::Cutscene::Environment
{
public:
    void SetEmitterRunSwitch(bool on) override { Renderer::EmitterManager::SetEmittersEnabled(on); }
    void ResolveVisibility() override
    {
        // The cast gives null for a missing scene or one of another type, and the resolve is then
        // skipped.
        auto* scene = dynamic_cast<Graphics::SceneInstance*>(GetScene());
        if (Renderer::YdrinUmbraScene* occlusion = scene ? scene->GetOcclusionScene() : nullptr)
            occlusion->ResolveVisibilityQuietly();
    }
    void SetFrontEndCutsceneFlag(bool on) override
    {
        if (on)
            Ydrin::GetGraphics().BeginCutsceneMode();
        else
            Ydrin::GetGraphics().EndCutsceneMode();
    }
};

ProgramCutsceneWorld& CutsceneProgramWorld()
{
    // Built on the first call and kept until the program exits, so the pointer given to
    // SetRunningGame stays valid while installed.
    static ProgramCutsceneWorld world;
    return world;
}
}

void InstallCutsceneEffects()
{
    YD::Cutscene::InstallEffectLoader(&LoadCutsceneEffect);
    YD::Cutscene::SetRunningGame(&CutsceneProgramWorld());
}

void UninstallCutsceneEffects()
{
    YD::Cutscene::SetRunningGame(nullptr);
    YD::Cutscene::InstallEffectLoader(nullptr);
}
}

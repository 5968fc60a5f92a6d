#include "app/CutsceneEffects.h"

#include "graphics/renderer/FrameBufferEffect.h"
#include "graphics/renderer/FrameBufferGlobals.h"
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
    ~CutsceneEffect() override
    {
        SetInActiveSet(false);
        Renderer::SetFrameBufferNodeActive(m_effect, false);
        delete m_effect;
    }
    CutsceneEffect(const CutsceneEffect&) = delete;
    CutsceneEffect& operator=(const CutsceneEffect&) = delete;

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
    void SetEngineValue(int32_t resource, float value) override
    {
        if (auto* r = Find(resource, Renderer::FBResourceYdrin))
            static_cast<Renderer::FBYdrinResource*>(r)->value = value;
    }
    void SetInActiveSet(bool in) override
    {
        Renderer::FrameBufferEffectList& transient = Renderer::GetTransientEffects();
        if (in && !transient.Contains(m_effect))
            transient.Add(m_effect, true);
        else if (!in)
            transient.Remove(m_effect);
    }
    void SetSwitch(bool on) override { Renderer::SetFrameBufferNodeActive(m_effect, on); }

private:
    Renderer::FrameBufferResource* Find(int32_t resource, int32_t type) const
    {
        if (resource < 0 || static_cast<size_t>(resource) >= m_resources.size())
            return nullptr;
        Renderer::FrameBufferResource* r = m_resources[static_cast<size_t>(resource)];
        return r->type == type ? r : nullptr;
    }

    Renderer::FrameBufferEffect* m_effect;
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
            mine = loaded.TakeAt(i);
            break;
        }
    loaded.DeleteAll();
    if (!mine)
        return nullptr;
    return std::make_unique<CutsceneEffect>(mine);
}
}

void InstallCutsceneEffects()
{
    YD::Cutscene::InstallEffectLoader(&LoadCutsceneEffect);
}

void UninstallCutsceneEffects()
{
    YD::Cutscene::InstallEffectLoader(nullptr);
}
}

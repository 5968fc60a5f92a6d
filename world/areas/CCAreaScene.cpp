// The area's scene: made with the area (with its physics and the game's trigger report), shown
// while the area is active and given back when the area goes; the colour grading and room effects
// the area puts on the frame while it is shown.

#include "world/areas/CCArea.h"

#include "base/app/YDWinApp.h"
#include "base/app/services/ISceneInstance.h"
#include "base/log/Log.h"
#include "client/CClientExoApp.h"
#include "client/module/CCModule.h"
#include "resources/rules/CRules.h"
#include "world/IPhysicsScene.h"
#include "world/areas/FrameBufferEffects.h"
#include "world/areas/layout/RoomLayout.h"
#include "world/items/CPhysicsTriggerReport.h"

namespace
{
// A function-local static is built on first use, so a static initialiser in another file can
// install a maker without depending on initialisation order.
CCArea::SceneMaker& InstalledSceneMaker()
{
    static CCArea::SceneMaker maker;
    return maker;
}

// Borrowed, not owned: whoever installs an effects object has to take it out again before
// destroying it, or Get would return a dangling reference.
Areas::IFrameBufferEffects* g_frameBufferEffects = nullptr;
}

// While nothing is installed, a plain base-class object stands in, so callers need no null check.
// A reference kept across an Install call would go on naming the old object.
Areas::IFrameBufferEffects& Areas::IFrameBufferEffects::Get()
{
    static IFrameBufferEffects none;
    return g_frameBufferEffects ? *g_frameBufferEffects : none;
}

Areas::IFrameBufferEffects* Areas::IFrameBufferEffects::Install(IFrameBufferEffects* effects)
{
    IFrameBufferEffects* previous = g_frameBufferEffects;
    g_frameBufferEffects = effects;
    return previous;
}

// Hands back the replaced maker so that the caller can restore it later. The old one has to be
// moved out first, because the assignment overwrites the single shared slot.
CCArea::SceneMaker CCArea::InstallSceneMaker(SceneMaker maker)
{
    SceneMaker previous = std::move(InstalledSceneMaker());
    InstalledSceneMaker() = std::move(maker);
    return previous;
}

// An installed maker takes precedence over the application. With neither present the area simply
// has no scene; m_sceneFailed is set only when a source was asked and returned null.
void CCArea::CreateScene()
{
    const SceneMaker& maker = InstalledSceneMaker();
    YDWinApp* frame = YDWinApp::Get();
    if (maker.create)
        m_scene = maker.create();
    else if (frame)
        m_scene = frame->CreateSceneInstance(false, false);
    else
        return;
    if (!m_scene)
    {
        m_sceneFailed = true;
        return;
    }
    m_scene->EnablePhysics();
    // The area owns the report and the physics scene receives only a raw pointer, so the report
    // has to outlive its registration there.
    m_triggerReport = std::make_unique<CPhysicsTriggerReport>();
    if (Physics::IPhysicsScene* physics = m_scene->GetPhysicsScene())
        physics->SetTriggerReport(m_triggerReport.get());
}

// The order matters: the report is detached, the scene given back, and only then is the report
// freed, so the physics scene is not left with a dangling pointer. A second call returns at once
// because m_scene is already null.
void CCArea::DestroyScene()
{
    if (!m_scene)
        return;
    if (Physics::IPhysicsScene* physics = m_scene->GetPhysicsScene())
        physics->SetTriggerReport(nullptr);
    Graphics::ISceneInstance* scene = m_scene;
    m_scene = nullptr;
    // The maker is looked up afresh, so whichever one is installed now receives the scene, even if
    // another created it. Swap makers only while no area holds a scene.
    const SceneMaker& maker = InstalledSceneMaker();
    if (maker.destroy)
        maker.destroy(scene);
    else if (YDWinApp* frame = YDWinApp::Get())
        frame->DestroySceneInstance(scene);
    m_triggerReport.reset();
}

void CCArea::SetActive(bool on)
{
    // The area's scene is the one shown while it is active; without one the main scene stays.
    if (YDWinApp* frame = YDWinApp::Get(); frame && (m_scene || !on))
        frame->SetCurrentScene(on ? m_scene : nullptr);
    ActivateColourGrading(on);
    m_active = on;
}

// Without an application or a loaded module the answer is true, so archives count as forbidden
// until a module says otherwise.
bool CCArea::ModuleForbidsLayoutArchive()
{
    const CClientExoApp* app = CClientExoApp::GetInstance();
    const CCModule* module = app ? app->GetModule() : nullptr;
    return !module || module->ForbidsLayoutArchives();
}

// Rebuilds the area's effect nodes and reads its grading row. The texture is only stored here;
// ActivateColourGrading passes it on, so a newly read texture takes effect at the next activation.
void CCArea::ApplyColourGrading(const GFF4StructView& layoutRoot)
{
    Areas::IFrameBufferEffects& effects = Areas::IFrameBufferEffects::Get();
    m_frameBufferEffects.clear();
    m_frameBufferEffects.reserve(3);
    effects.BuildNodes(layoutRoot, m_frameBufferEffects);
    // Borrowed from a shared pointer in m_frameBufferEffects, so it is good only until that list
    // is rebuilt.
    void* grading = nullptr;
    for (const std::shared_ptr<void>& node : m_frameBufferEffects)
    {
        if (node && effects.GetNodeName(node.get()) == u"qm_hsvmatrix")
        {
            grading = node.get();
            break;
        }
    }
    // A missing row or cell leaves the texture and the node's parameters as they were.
    const CRules* rules = CRules::GetInstance();
    if (!rules)
        return;
    YDBase::YDString texture;
    if (rules->Get2DAString(ColourGradingTable, m_colourGradingRow, GradingTextureColumn, texture) &&
        !texture.IsEmpty())
        m_gradingTexture = texture;
    if (!grading)
        return;
    struct Parameter
    {
        uint32_t column;
        const char16_t* name;
    };
    static constexpr Parameter parameters[] = {{BrightnessColumn, u"Brightness"},
                                               {ContrastColumn, u"Contrast"},
                                               {HueColumn, u"Hue"},
                                               {SaturationColumn, u"Saturation"}};
    for (const Parameter& parameter : parameters)
    {
        float value = 0.0f;
        if (rules->Get2DAFloat(ColourGradingTable, m_colourGradingRow, parameter.column, value))
            effects.SetFloatParameter(grading, YDBase::YDString(parameter.name), value);
    }
}

void CCArea::ActivateColourGrading(bool on)
{
    Areas::IFrameBufferEffects& effects = Areas::IFrameBufferEffects::Get();
    if (!on)
    {
        // Another area may have taken the frame already.
        if (effects.GetCurrentAreaEffects() == &m_frameBufferEffects)
            effects.SetCurrentAreaEffects(nullptr);
        return;
    }
    // The list is handed over by address, and that address is how the switch-off test above
    // recognises it as this area's.
    effects.SetCurrentAreaEffects(&m_frameBufferEffects);
    effects.SetGradingTexture(m_gradingTexture);
}

void CCArea::SetCurrentRoom(IRoomLayout* room)
{
    if (m_scene)
        m_scene->SetCurrentRoom(room);
    SelectRoomEffects(room);
}

// A room's own list wins if it has entries; a null room or an empty list falls back to the area's.
// Lists are compared by address, so moving between two rooms without effects of their own starts
// no transition.
void CCArea::SelectRoomEffects(IRoomLayout* room)
{
    Areas::IFrameBufferEffects& effects = Areas::IFrameBufferEffects::Get();
    const Areas::EffectNodes* own = room ? room->GetAttachedList() : nullptr;
    const Areas::EffectNodes* chosen = own && !own->empty() ? own : &m_frameBufferEffects;
    const Areas::EffectNodes* current = effects.GetCurrentAreaEffects();
    if (chosen != current && current)
    {
        // Effects both lists name blend from what is shown now instead of jumping.
        for (const std::shared_ptr<void>& node : *chosen)
        {
            if (!node)
                continue;
            const YDBase::YDString name = effects.GetNodeName(node.get());
            for (const std::shared_ptr<void>& shown : *current)
            {
                if (shown && effects.GetNodeName(shown.get()) == name)
                {
                    effects.StartTransition(node.get(), shown.get(), RoomEffectTransitionSeconds);
                    break;
                }
            }
        }
    }
    // Switched last, because the transitions above take their starting nodes from the list that
    // was still current.
    effects.SetCurrentAreaEffects(chosen);
}

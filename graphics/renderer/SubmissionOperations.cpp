/*
 * Carries out the steps of a submission program on a list of renderable nodes. The sorts rewrite
 * the list in place, the Apply operations change one node at a time (material overrides, flag
 * reset), and the remaining Run operations ignore the nodes and drive frame-buffer effects, shadow
 * partitions or faded trees. Switches report whether shadows or frame-buffer effects are on. The
 * two factories at the end map numeric types to these objects. The shadow steps carry at most a
 * partition index and act on the process-wide shadow state, so their order in the program matters.
 */
#include "graphics/renderer/SubmissionOperations.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/IGraphicsInternal.h"
#include "graphics/materials/Material.h"
#include "graphics/materials/MaterialClassMask.h"
#include "graphics/materials/MaterialManager.h"
#include "graphics/materials/MaterialObjectInstance.h"
#include "graphics/renderer/FrameBufferEffect.h"
#include "graphics/renderer/FrameBufferGlobals.h"
#include "graphics/renderer/GraphicsInternal.h"
#include "graphics/renderer/RenderContext.h"
#include "graphics/renderer/ShadowMaps.h"
#include "graphics/renderer/SubmissionDirectives.h"
#include "graphics/renderer/SubmissionQueue.h"
#include "graphics/scene/IRenderableNode.h"
#include "graphics/scene/SceneCamera.h"
#include "graphics/scene/SceneInstance.h"
#include "graphics/scene/SpeedTreeForest.h"

#include <algorithm>
#include <functional>
#include <tuple>

namespace Renderer
{
namespace
{
// The position is the fourth column of the world matrix. No square root is taken, because squared
// distances sort in the same order.
float SquaredDistance(const Math::Vector3f& from, const Math::Matrix4x4f& world)
{
    const float dx = world(0, 3) - from.x;
    const float dy = world(1, 3) - from.y;
    const float dz = world(2, 3) - from.z;
    return dx * dx + dy * dy + dz * dz;
}

const void* MaterialObjectOf(Graphics::IRenderableNode& node)
{
    const Graphics::MaterialObjectInstance* instance = node.GetMaterialObjectInstance();
    return instance ? static_cast<const void*>(instance->GetMaterialObject().Get()) : nullptr;
}
}

void SODistanceSort::Run(std::vector<Graphics::IRenderableNode*>& nodes)
{
    Graphics::ISceneInstance* scene = Ydrin::GetGraphics().GetCurrentScene();
    Graphics::ICamera* camera = scene ? scene->GetCamera() : nullptr;
    // Without a current scene or camera there is nothing to measure from, and the list keeps its
    // order.
    if (!camera)
        return;
    const Math::Vector3f from = camera->GetPosition();
    std::vector<std::pair<float, Graphics::IRenderableNode*>> keyed;
    keyed.reserve(nodes.size());
    for (Graphics::IRenderableNode* node : nodes)
        keyed.emplace_back(SquaredDistance(from, node->GetWorldTransform()), node);
    // Direction 1 puts the farthest node first. With the camera at the origin and nodes at x = 3
    // and x = -4 the keys are 9 and 16, so the second node leads; any other direction reverses
    // this. Nodes at equal distance may end up in either order.
    if (m_direction == 1)
        std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    else
        std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < nodes.size(); ++i)
        nodes[i] = keyed[i].second;
}

void SOMaterialSort::Run(std::vector<Graphics::IRenderableNode*>& nodes)
{
    std::vector<std::tuple<const void*, const void*, Graphics::IRenderableNode*>> keyed;
    keyed.reserve(nodes.size());
    for (Graphics::IRenderableNode* node : nodes)
        keyed.emplace_back(EffectiveTechnique(*node), MaterialObjectOf(*node), node);
    // Technique first, material object second, so nodes sharing both end up adjacent; the node
    // address settles ties and makes the result independent of the incoming order. std::less is
    // used because the built-in < guarantees no order for unrelated pointers.
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        const std::less<const void*> before;
        if (std::get<0>(a) != std::get<0>(b))
            return before(std::get<0>(a), std::get<0>(b));
        if (std::get<1>(a) != std::get<1>(b))
            return before(std::get<1>(a), std::get<1>(b));
        return std::less<const Graphics::IRenderableNode*>()(std::get<2>(a), std::get<2>(b));
    });
    for (size_t i = 0; i < nodes.size(); ++i)
        nodes[i] = std::get<2>(keyed[i]);
}

SOSemanticOverride::SOSemanticOverride(const YDBase::YDString& semanticName)
    : ISubmissionOperation(kPerNode), m_nameId(Graphics::GetSemanticNameId(semanticName))
{
}

void SOSemanticOverride::Apply(Graphics::IRenderableNode& node)
{
    Graphics::MaterialObjectInstance* instance = node.GetMaterialObjectInstance();
    if (!instance)
        return;
    const int64_t materialId = instance->GetMaterialId();
    // A failed lookup is cached as null too, so consecutive nodes of a material lacking the
    // semantic do not search again. A cached id of -1 stands for an empty cache and forces a
    // lookup.
    if (m_cachedMaterialId == -1 || materialId != m_cachedMaterialId)
    {
        m_cachedMaterialId = materialId;
        m_cachedSemantic = instance->FindSemanticById(m_nameId);
    }
    if (m_cachedSemantic)
        instance->SetOverrideSemantic(m_cachedSemantic, 1);
}

SOMaterialObjectInstanceOverride::SOMaterialObjectInstanceOverride(const YDBase::YDString& materialObject,
                                                                   const YDBase::YDString& /*second*/,
                                                                   const YDBase::YDString& semanticName)
    : ISubmissionOperation(kPerNode),
      m_instance(Graphics::MaterialObjectManager::GetInstance().CreateInstance(materialObject))
{
    // An empty name keeps whatever semantic the new instance came with.
    if (m_instance && !semanticName.IsEmpty())
        m_instance->SetSemantic(semanticName);
}

SOMaterialObjectInstanceOverride::~SOMaterialObjectInstanceOverride() = default;

void SOMaterialObjectInstanceOverride::Apply(Graphics::IRenderableNode& node)
{
    if (!m_instance)
        return;
    // Every node is given the same instance, which this operation goes on holding; nothing is
    // created per node.
    if (Graphics::MaterialObjectInstance* instance = node.GetMaterialObjectInstance())
        instance->SetOverrideInstance(m_instance.get(), 1);
}

void SOFBEffectEventTrigger::Run(std::vector<Graphics::IRenderableNode*>& /*nodes*/)
{
    RunFrameBufferEvent(m_event);
}

SOFBEffectStage::SOFBEffectStage(const YDBase::YDString& effectName, const YDBase::YDString& stageName)
    : ISubmissionOperation(kBefore)
{
    if (effectName.IsEmpty() || stageName.IsEmpty())
        return;
    FrameBufferEffectList loaded;
    if (loaded.LoadFile(effectName, true))
    {
        if (FrameBufferEffect* effect = loaded.FindById(effectName))
        {
            // Taken out of the list first, so that DeleteAll below does not reach an effect this
            // object may come to own.
            loaded.Remove(effect);
            effect->UpdateResources(0);
            m_stage = effect->FindStage(stageName);
            // The effect is kept only together with a found stage, and the destructor deletes it
            // then. Otherwise it has to be deleted here, since the list no longer holds it.
            if (m_stage)
                m_effect = effect;
            else
                delete effect;
        }
    }
    loaded.DeleteAll();
}

SOFBEffectStage::~SOFBEffectStage()
{
    delete m_effect;
}

void SOFBEffectStage::Run(std::vector<Graphics::IRenderableNode*>& /*nodes*/)
{
    // The stage is handed its own event, so it runs whichever event is current. After a failed
    // load there is no stage and the step does nothing.
    if (m_stage)
        m_stage->Run(m_stage->event);
}

void SOSMResetInvisibles::Apply(Graphics::IRenderableNode& node)
{
    const uint32_t flags = node.GetRenderFlags();
    if (flags & kInvisibleCasterFlag)
    {
        // The new flags are stored before UpdateOcclusionFlags, which receives the old ones: for
        // 0x10003 the node already holds 0x3 when the call is passed 0x10003.
        node.SetRenderFlags(flags & ~kInvisibleCasterFlag);
        node.UpdateOcclusionFlags(static_cast<int32_t>(flags));
    }
    // Done for every node, whether or not the flag was set.
    node.SetCachedProgramVersion(-1);
}

void SOSMStartPartition::Run(std::vector<Graphics::IRenderableNode*>& /*nodes*/)
{
    StartShadowPartition(m_partition);
}

void SOSMStopPartition::Run(std::vector<Graphics::IRenderableNode*>& /*nodes*/)
{
    // No index is passed, so a program has to pair this step with the start step before it.
    StopShadowPartition();
}

void SOSMBlurPartition::Run(std::vector<Graphics::IRenderableNode*>& /*nodes*/)
{
    BlurShadowPartition(m_partition);
}

void SOSMBindBackbuffer::Run(std::vector<Graphics::IRenderableNode*>& /*nodes*/)
{
    BindShadowBackBuffer();
}

bool SSShadowsEnabled::IsOn()
{
    // Asked anew on each call, so turning shadows on or off takes effect without rebuilding the
    // switch.
    return ShadowsEnabled();
}

bool SSFBEffectsEnabled::IsOn()
{
    return AreFrameBufferEffectsEnabled();
}

// The caller owns the result and must expect null for an unknown type. Each type reads only the
// arguments named in its case.
ISubmissionOperation* CreateSubmissionOperation(int32_t type, const SubmissionOperationArguments& arguments)
{
    switch (type)
    {
    case 0:
    case 1:
        // The type doubles as the direction: 0 sorts nearest first, 1 farthest first.
        return new SODistanceSort(type);
    case 2:
        return new SOMaterialSort();
    case 3:
        return new SOSemanticOverride(arguments.first);
    case 4:
        return new SOMaterialObjectInstanceOverride(arguments.first, arguments.second, arguments.third);
    case 5:
        return new SOFBEffectEventTrigger(arguments.phase, arguments.number);
    case 6:
        return new SOFBEffectStage(arguments.first, arguments.second);
    case 7:
        return new SOSMStartPartition(arguments.number);
    case 8:
        return new SOSMStopPartition();
    case 9:
        return new SOSMBlurPartition(arguments.number);
    case 10:
        return new SOSMBindBackbuffer();
    case 11:
        return new SOSMResetInvisibles();
    case 12:
        return new SOSMRenderFadedSpeedTrees();
    default:
        return nullptr;
    }
}

void SOSMRenderFadedSpeedTrees::Run(std::vector<Graphics::IRenderableNode*>&)
{
    // Draws through the current render context; the trees come from the forest, not from the node
    // list.
    GraphicsStructures::SpeedTreeForest::DrawFadedTrees(GetRenderContext());
}

ISubmissionSwitch* CreateSubmissionSwitch(int32_t kind)
{
    switch (kind)
    {
    case 0:
        return new SSShadowsEnabled();
    case 1:
        return new SSFBEffectsEnabled();
    default:
        return nullptr;
    }
}
}

/*
 * Holds what renderable nodes share: finding the texture a material names for a parameter, and
 * keeping an occlusion record. The lookup goes through the instance's semantics, their logic
 * trees, techniques and passes, and stops at the first art parameter with the wanted name. A node
 * owns its record; one handler, common to all nodes, hears of flag changes and of each record
 * about to be deleted.
 */
#include "graphics/scene/IRenderableNode.h"

#include "graphics/materials/Material.h"
#include "graphics/materials/MaterialArtParameter.h"
#include "graphics/materials/MaterialObjectInstance.h"
#include "graphics/materials/MaterialParameterNames.h"
#include "graphics/materials/MaterialPass.h"
#include "graphics/materials/MaterialTechnique.h"

namespace Graphics
{
namespace
{
// Either callback may be empty, so each is tested before its call. A record is released through
// the handler set at that moment, not the one that was set when the node received it.
OcclusionRecordHandler g_occlusionHandler;

// Every technique a logic tree holds, depth first.
template <class Visit>
bool VisitTechniques(const MaterialLogicBlock* block, const Visit& visit)
{
    if (!block)
        return false;
    // A block's own technique comes before its children, and the first visit that answers true
    // ends the whole walk.
    if (block->GetTechnique() && visit(*block->GetTechnique()))
        return true;
    for (const MaterialLogicBlock* child : block->GetChildren())
        if (VisitTechniques(child, visit))
            return true;
    return false;
}
}

void SetOcclusionRecordHandler(const OcclusionRecordHandler& handler)
{
    g_occlusionHandler = handler;
}

IRenderableNode::~IRenderableNode()
{
    ReleaseOcclusionRecord();
}

const YDBase::YDString& IRenderableNode::GetUserParameterName()
{
    // Static, so that the returned reference stays valid after the call.
    static const YDBase::YDString kNone;
    return kNone;
}

bool IRenderableNode::GetDefaultTextureName(const YDBase::YDString& parameterName, YDBase::YDString& textureName)
{
    MaterialObjectInstance* instance = GetMaterialObjectInstance();
    if (!instance)
        return false;
    // The name is turned into its id once, and the search below compares integers. A name without
    // an id cannot match, so the search is skipped.
    const int32_t id = MaterialParameterNames::GetInstance().FindId(parameterName);
    if (id == MaterialParameterNames::kNoId)
        return false;
    // Kept apart from the visitor's result: true from the visitor means that the search is over,
    // while this says whether it ended at a texture.
    bool answer = false;
    for (const MaterialSemantic* semantic : instance->GetSemantics())
    {
        const bool matched = VisitTechniques(semantic ? semantic->GetLogicBlock() : nullptr,
                                             [&](const MaterialTechnique& technique)
                                             {
                                                 for (const MaterialPass* pass : technique.GetPasses())
                                                     for (const MaterialArtParameter* art : pass->GetArtParameters())
                                                     {
                                                         if (art->GetNameId() != id)
                                                             continue;
                                                         // The first parameter of that name decides. If it is
                                                         // not a texture, the search ends with false and
                                                         // textureName stays untouched, even if a later pass
                                                         // has a texture of the same name.
                                                         if (art->GetKind() != kParamTexture)
                                                             return true;
                                                         // The cast relies on the kind tested just above.
                                                         const auto* texture =
                                                             static_cast<const MaterialArtTexture*>(art);
                                                         textureName = MaterialParameterNames::GetInstance().GetName(
                                                             texture->GetTextureNameId());
                                                         answer = true;
                                                         return true;
                                                     }
                                                 return false;
                                             });
        if (matched)
            return answer;
    }
    return false;
}

void IRenderableNode::UpdateOcclusionFlags(int32_t oldFlags)
{
    if (m_occlusionRecord && g_occlusionHandler.updateFlags)
        g_occlusionHandler.updateFlags(*this, *m_occlusionRecord, static_cast<uint32_t>(oldFlags));
    // Reset even when the node has no record or no handler is set.
    m_cachedProgramVersion = -1;
}

void IRenderableNode::SetOcclusionRecord(OcclusionRecord* record)
{
    // Without this test, setting the same record again would delete it and then store the dangling
    // pointer.
    if (record == m_occlusionRecord)
        return;
    ReleaseOcclusionRecord();
    m_occlusionRecord = record;
}

void IRenderableNode::ReleaseOcclusionRecord()
{
    if (!m_occlusionRecord)
        return;
    // The handler sees the record while it still exists; the deletion is the node's task, not the
    // handler's.
    if (g_occlusionHandler.release)
        g_occlusionHandler.release(*m_occlusionRecord);
    delete m_occlusionRecord;
    // Cleared so that a later call, such as the one from the destructor, does not delete the
    // record twice.
    m_occlusionRecord = nullptr;
}
}

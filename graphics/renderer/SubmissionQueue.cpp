/*
 * Sorts submitted scene nodes into the node lists of a program's instructions, then draws them by
 * running those instructions in order. Submitting a node classifies it only when the version
 * stamped on it differs from the queue's; otherwise the instructions cached on the node are used
 * again. Execute runs the enabled groups, and each instruction checks its switch, runs its
 * operations and draws its list in its render mode. The lists outlive Execute, so a frame goes
 * submit, Execute, Reset. Loading a program rebuilds the groups, which makes earlier
 * classifications out of date. A simpler queue draws a single list without any program.
 */
#include "graphics/renderer/SubmissionQueue.h"

#include "graphics/materials/Material.h"
#include "graphics/materials/MaterialObjectInstance.h"
#include "graphics/materials/MaterialTechnique.h"
#include "graphics/renderer/RenderContext.h"
#include "graphics/renderer/SQProgramBuilderXML2.h"
#include "graphics/renderer/SubmissionDirectives.h"
#include "graphics/renderer/SubmissionOperations.h"
#include "graphics/scene/IRenderableNode.h"
#include "resources/manager/ResourceHandle.h"
#include "resources/xml/XMLParser.h"

#include <algorithm>
#include <atomic>

namespace Renderer
{
namespace
{
constexpr uint32_t kProgramReadPriority = 3;

// Every program and every edit of one takes a new value; 64 bits never run out.
int64_t NextProgramVersion()
{
    // The first value handed out is 1, and the atomic increment keeps values distinct even when
    // queues are built on several threads.
    static std::atomic<int64_t> counter{0};
    return ++counter;
}

// Ignores override instances and override semantics, unlike EffectiveTechnique; the pass and
// multipass modes choose their passes through it.
Graphics::MaterialTechnique* CurrentTechnique(Graphics::IRenderableNode& node)
{
    Graphics::MaterialObjectInstance* instance = node.GetMaterialObjectInstance();
    Graphics::MaterialSemantic* semantic = instance ? instance->GetCurrentSemantic() : nullptr;
    return semantic ? semantic->GetActiveTechnique() : nullptr;
}

// Removes one occurrence and keeps the order of the rest, so a node submitted twice stays in the
// list once. A node that is not found changes nothing.
void EraseFirst(std::vector<Graphics::IRenderableNode*>& nodes, Graphics::IRenderableNode* node)
{
    auto found = std::find(nodes.begin(), nodes.end(), node);
    if (found != nodes.end())
        nodes.erase(found);
}

// Takes ownership of the directive whatever happens: it ends up in the list, or is deleted on
// return once merged into the first one of its type. Callers rebuild their AffinityTest
// afterwards, because a merge changes a directive without changing the length of the list.
template <class Directive>
void AddDirective(std::vector<std::unique_ptr<Directive>>& list, IAffinityDirective* added)
{
    std::unique_ptr<IAffinityDirective> owned(added);
    if (!owned)
        return;
    if (owned->IsMergeable())
        for (auto& existing : list)
            if (existing->GetType() == owned->GetType())
            {
                existing->Merge(*owned);
                return;
            }
    list.push_back(std::move(owned));
}
}

// ---- Base

// The override-instance chain is followed no deeper than the instance itself draws through it,
// so a chain that loops back ends.
Graphics::MaterialTechnique* EffectiveTechnique(Graphics::IRenderableNode& node)
{
    Graphics::MaterialObjectInstance* instance = node.GetMaterialObjectInstance();
    if (!instance)
        return nullptr;
    // Counting starts at 1, so a limit of 4 would allow at most three hops from the node's own
    // instance.
    for (int depth = 1; depth < Graphics::MaterialObjectInstance::kMaxDelegationDepth; ++depth)
    {
        Graphics::MaterialObjectInstance* next = instance->GetOverrideInstance();
        if (!next)
            break;
        instance = next;
    }
    Graphics::MaterialSemantic* semantic = instance->GetOverrideSemantic();
    if (!semantic)
        semantic = instance->GetCurrentSemantic();
    return semantic ? semantic->GetActiveTechnique() : nullptr;
}


void SubmissionQueue::SubmitNodes(const std::vector<Graphics::IRenderableNode*>& nodes)
{
    for (Graphics::IRenderableNode* node : nodes)
        SubmitNode(node);
}

void SubmissionQueue::PrepareContext(RenderContext& context, Graphics::IRenderableNode& node)
{
    context.currentRenderableNode = &node;
    context.objectTransform = node.GetObjectTransform();
    context.worldTransform = node.GetWorldTransform();
}

// ---- Null queue

void SubmissionQueueNULL::SubmitNode(Graphics::IRenderableNode* node)
{
    // Duplicates are kept, so a node submitted twice draws twice.
    if (node)
        m_nodes.push_back(node);
}

void SubmissionQueueNULL::RemoveNodes(const std::vector<Graphics::IRenderableNode*>& nodes)
{
    for (Graphics::IRenderableNode* node : nodes)
        EraseFirst(m_nodes, node);
}

void SubmissionQueueNULL::Execute(RenderContext& context)
{
    for (Graphics::IRenderableNode* node : m_nodes)
    {
        // Checked when drawing rather than when submitting, so what counts is whether the node has
        // an instance at this moment.
        if (!node->GetMaterialObjectInstance())
            continue;
        PrepareContext(context, *node);
        node->Render(context);
    }
}

// ---- Instruction

SQInstruction::SQInstruction() = default;
// Defined here because the header only forward-declares the operation and switch types, and
// unique_ptr needs the complete types to delete them.
SQInstruction::~SQInstruction() = default;

void SQInstruction::AddIncludeDirective(IAffinityDirective* directive)
{
    if (!directive)
        return;
    // SQGroup::HasIncludeDirectives reads this flag, which decides whether the group stays among
    // the active ones after Execute.
    flags |= kHasIncludes;
    AddDirective(m_includes, directive);
    m_includeTest.Build(m_includes);
}

void SQInstruction::AddOperation(ISubmissionOperation* operation)
{
    std::unique_ptr<ISubmissionOperation> owned(operation);
    // The phase indexes an array of three lists, so anything outside 0 to 2 must be turned away
    // here; the unique_ptr then deletes the rejected operation.
    if (!owned || owned->GetPhase() < ISubmissionOperation::kBefore || owned->GetPhase() > ISubmissionOperation::kAfter)
        return;
    owned->SetOwner(this);
    // std::move is only a cast, so the phase is still read through a valid pointer before
    // push_back takes it over.
    m_operations[owned->GetPhase()].push_back(std::move(owned));
}

void SQInstruction::SetSwitch(ISubmissionSwitch* submissionSwitch)
{
    // Deletes the switch set before. Passing null leaves the instruction without a condition, so
    // it always runs.
    m_switch.reset(submissionSwitch);
    if (m_switch)
        m_switch->SetOwner(this);
}

bool SQInstruction::Accepts(Graphics::IRenderableNode& node) const
{
    return node.GetMaterialObjectInstance() && Accepts(node, node.GetRenderFlags(), node.GetShadowMask());
}

// Operations receive the instruction's own list, not a copy, so a sort in the kBefore phase sets
// the order in which the nodes are drawn afterwards.
void SQInstruction::RunOperations(int32_t phase)
{
    for (auto& operation : m_operations[phase])
        operation->Run(m_nodes);
}

// Called from RunNormal alone, so per-node operations take effect in the normal and disabled modes
// but not in the pass, multipass or batched ones.
void SQInstruction::ApplyOperations(Graphics::IRenderableNode& node)
{
    for (auto& operation : m_operations[ISubmissionOperation::kPerNode])
        operation->Apply(node);
}

void SQInstruction::Run(RenderContext& context)
{
    // A switch that is off also skips the before and after operations. The nodes stay in the list
    // until Reset or RemoveNodes.
    if (m_switch && !m_switch->IsOn())
        return;
    switch (renderMode)
    {
    // Disabled stops the drawing only: the operations of all three phases still run, which suits
    // instructions that exist for their side effects.
    case kDisabled:
        RunNormal(context, false);
        break;
    case kPass:
        RunPass(context);
        break;
    case kMultipass:
        RunMultipass(context);
        break;
    case kBatched:
        RunBatched(context);
        break;
    // Takes kNormal and any value outside the enum.
    default:
        RunNormal(context, true);
        break;
    }
}

void SQInstruction::RunNormal(RenderContext& context, bool draw)
{
    RunOperations(ISubmissionOperation::kBefore);
    for (Graphics::IRenderableNode* node : m_nodes)
    {
        // Must come before Render, since an operation may change the material state that the node
        // draws with.
        ApplyOperations(*node);
        if (!draw)
            continue;
        SubmissionQueueProgram::PrepareNode(context, *node);
        node->Render(context);
    }
    RunOperations(ISubmissionOperation::kAfter);
}

// The pass index comes from program text: a node whose current semantic has no technique, or
// whose technique has no such pass, is skipped rather than drawn with a pass that is not there.
void SQInstruction::RunPass(RenderContext& context)
{
    RunOperations(ISubmissionOperation::kBefore);
    for (Graphics::IRenderableNode* node : m_nodes)
        node->BeginPasses();
    for (Graphics::IRenderableNode* node : m_nodes)
    {
        Graphics::MaterialTechnique* technique = CurrentTechnique(*node);
        // The sign is tested before the cast below, where -1 would turn into 4294967295.
        if (!technique || passIndex < 0)
            continue;
        Graphics::MaterialPass* pass = technique->GetPass(static_cast<uint32_t>(passIndex));
        if (!pass)
            continue;
        SubmissionQueueProgram::PrepareNode(context, *node);
        node->RenderPass(context, pass, static_cast<uint32_t>(passIndex));
    }
    RunOperations(ISubmissionOperation::kAfter);
}

// The front node's technique supplies the passes for the whole list, and it is read after the
// kBefore operations because a sort may change which node is in front. The pass is the outer loop:
// two passes over nodes A and B draw A0, B0, A1, B1. With an empty list the operations still run.
void SQInstruction::RunMultipass(RenderContext& context)
{
    RunOperations(ISubmissionOperation::kBefore);
    Graphics::MaterialTechnique* technique = m_nodes.empty() ? nullptr : CurrentTechnique(*m_nodes.front());
    if (technique)
    {
        for (Graphics::IRenderableNode* node : m_nodes)
            node->BeginPasses();
        const std::vector<Graphics::MaterialPass*>& passes = technique->GetPasses();
        for (uint32_t p = 0; p < passes.size(); ++p)
            for (Graphics::IRenderableNode* node : m_nodes)
            {
                SubmissionQueueProgram::PrepareNode(context, *node);
                node->RenderPass(context, passes[p], p);
            }
    }
    RunOperations(ISubmissionOperation::kAfter);
}

void SQInstruction::RunBatched(RenderContext& context)
{
    // Unlike the other modes, an empty list skips the operations too.
    if (m_nodes.empty())
        return;
    RunOperations(ISubmissionOperation::kBefore);
    size_t start = 0;
    while (start < m_nodes.size())
    {
        // Splits the list into runs of neighbours sharing a batchable technique and draws each run
        // pass by pass. With techniques X, X, Y, X, all batchable, the runs are [0,2), [2,3) and
        // [3,4): equal techniques that are apart do not join, so sorting by technique beforehand
        // gives longer runs. A technique that is not batchable gets a run of one node, and a node
        // without a technique is passed over.
        Graphics::MaterialTechnique* technique = EffectiveTechnique(*m_nodes[start]);
        size_t end = start + 1;
        if (technique && technique->IsBatchable())
            while (end < m_nodes.size() && EffectiveTechnique(*m_nodes[end]) == technique)
                ++end;
        if (technique)
        {
            const std::vector<Graphics::MaterialPass*>& passes = technique->GetPasses();
            for (uint32_t p = 0; p < passes.size(); ++p)
                for (size_t i = start; i < end; ++i)
                {
                    // Calls BeginPasses once per node, just before its first pass, rather than for
                    // the whole list up front.
                    if (p == 0)
                        m_nodes[i]->BeginPasses();
                    SubmissionQueueProgram::PrepareNode(context, *m_nodes[i]);
                    m_nodes[i]->RenderPass(context, passes[p], p);
                }
        }
        start = end;
    }
    RunOperations(ISubmissionOperation::kAfter);
}

// ---- Group

SQGroup::SQGroup() = default;
SQGroup::~SQGroup() = default;

SQInstruction* SQGroup::AddInstruction()
{
    // Instructions are allocated one by one, so the raw pointers cached on nodes stay valid when
    // this vector grows.
    m_instructions.push_back(std::make_unique<SQInstruction>());
    return m_instructions.back().get();
}

SQInstruction* SQGroup::FindInstruction(const YDBase::YDString& instructionName) const
{
    for (const auto& instruction : m_instructions)
        if (instruction->name.EqualsNoCase(instructionName))
            return instruction.get();
    return nullptr;
}

void SQGroup::AddExcludeDirective(IAffinityDirective* directive)
{
    AddDirective(m_excludes, directive);
    m_excludeTest.Build(m_excludes);
}

// True means the next group may still be offered the node. An excluded node is therefore refused
// by this group only. If the first accepting instruction has kKeepCopy and the second does not,
// the node is added to both and the search ends with false.
bool SQGroup::Classify(Graphics::IRenderableNode& node, uint32_t renderFlags, uint32_t shadowMask)
{
    if (m_excludeTest.Test(node, renderFlags, shadowMask))
        return true;
    for (const auto& instruction : m_instructions)
    {
        if (!instruction->Accepts(node, renderFlags, shadowMask))
            continue;
        node.GetCachedInstructions().push_back(instruction.get());
        if (!(instruction->flags & SQInstruction::kKeepCopy))
            return false;
    }
    return true;
}

// One directive that reads anything else is enough for false, because two nodes with equal masks
// could then be classified differently. SubmitNodes relies on this before sharing results.
bool SQGroup::ClassifiesByMasksAlone() const
{
    if (!m_excludeTest.ReadsOnlyMasks())
        return false;
    for (const auto& instruction : m_instructions)
        if (!instruction->GetIncludeTest().ReadsOnlyMasks())
            return false;
    return true;
}

bool SQGroup::HasIncludeDirectives() const
{
    for (const auto& instruction : m_instructions)
        if (instruction->flags & SQInstruction::kHasIncludes)
            return true;
    return false;
}

// ---- Program

SubmissionQueueProgram::SubmissionQueueProgram() : SubmissionQueue(kProgram), m_version(NextProgramVersion())
{
    BuildDefaultProgram();
}

SubmissionQueueProgram::~SubmissionQueueProgram()
{
    Clear(true);
}

// Gives SQInstruction, which does not derive from the queue, access to the protected
// PrepareContext.
void SubmissionQueueProgram::PrepareNode(RenderContext& context, Graphics::IRenderableNode& node)
{
    PrepareContext(context, node);
}

const std::vector<SQGroup*>& SubmissionQueueProgram::ActiveGroups()
{
    return m_useFiltered ? m_filteredGroups : m_allGroups;
}

void SubmissionQueueProgram::ClassifyWithMasks(Graphics::IRenderableNode& node, uint32_t renderFlags,
                                               uint32_t shadowMask)
{
    for (SQGroup* group : ActiveGroups())
        if (!group->Classify(node, renderFlags, shadowMask))
            break;
}

void SubmissionQueueProgram::ClassifyNode(Graphics::IRenderableNode& node)
{
    // Classify only appends, so instructions from an older version must go first; they may already
    // have been freed.
    node.GetCachedInstructions().clear();
    // No instruction takes a node without an instance, whatever the groups' exclusions say.
    if (node.GetMaterialObjectInstance())
        ClassifyWithMasks(node, node.GetRenderFlags(), node.GetShadowMask());
    // Stamped even when nothing took the node, so an empty result is cached as well and is not
    // worked out again while the stamp matches.
    node.SetCachedProgramVersion(m_version);
}

void SubmissionQueueProgram::ClassifyShared(Graphics::IRenderableNode& node)
{
    std::vector<SQInstruction*>& cached = node.GetCachedInstructions();
    cached.clear();
    if (node.GetMaterialObjectInstance())
    {
        const uint32_t renderFlags = node.GetRenderFlags();
        const uint32_t shadowMask = node.GetShadowMask();
        // Keeps the top 6 bits of the mixed masks, giving a slot from 0 to 63: render flags 1 with
        // shadow mask 0 lands in slot 39. Both masks are compared in full below, so two pairs
        // meeting in one slot overwrite each other and cost a new classification, never a wrong
        // one.
        const uint32_t slot = ((renderFlags * 0x9E3779B1u) ^ (shadowMask * 0x85EBCA77u)) >> (32 - kSharedClassificationBits);
        SharedClassification& shared = m_shared[slot];
        if (shared.generation == m_sharedGeneration && shared.renderFlags == renderFlags &&
            shared.shadowMask == shadowMask)
            cached.assign(shared.instructions.begin(), shared.instructions.end());
        else
        {
            // Fills the node's own list through the reference held in cached, which is then copied
            // to the slot for later nodes with the same masks.
            ClassifyWithMasks(node, renderFlags, shadowMask);
            shared.renderFlags = renderFlags;
            shared.shadowMask = shadowMask;
            shared.generation = m_sharedGeneration;
            shared.instructions.assign(cached.begin(), cached.end());
        }
    }
    node.SetCachedProgramVersion(m_version);
}

void SubmissionQueueProgram::AddToInstructions(Graphics::IRenderableNode* node)
{
    for (SQInstruction* instruction : node->GetCachedInstructions())
        instruction->GetNodes().push_back(node);
    // Counts submissions, not list entries: a node taken by two instructions adds one, and so does
    // a node that none took.
    ++m_submitted;
}

void SubmissionQueueProgram::SubmitNode(Graphics::IRenderableNode* node)
{
    if (!node)
        return;
    if (node->GetCachedProgramVersion() != m_version)
        ClassifyNode(*node);
    AddToInstructions(node);
}

void SubmissionQueueProgram::SubmitNodes(const std::vector<Graphics::IRenderableNode*>& nodes)
{
    bool shareable = true;
    // With no active groups this stays true, and the nodes simply get empty classifications.
    for (const SQGroup* group : ActiveGroups())
        shareable = shareable && group->ClassifiesByMasksAlone();
    if (!shareable)
    {
        SubmissionQueue::SubmitNodes(nodes);
        return;
    }
    // A new generation forgets every classification of the calls before.
    ++m_sharedGeneration;
    // The generation was raised first, so it is at least 1 here and untouched slots, which hold 0,
    // cannot match. Slots from earlier calls cannot either, which matters because their
    // instructions may have been freed by Clear.
    for (Graphics::IRenderableNode* node : nodes)
    {
        if (!node)
            continue;
        if (node->GetCachedProgramVersion() != m_version)
            ClassifyShared(*node);
        AddToInstructions(node);
    }
}

void SubmissionQueueProgram::RemoveNodes(const std::vector<Graphics::IRenderableNode*>& nodes)
{
    // Searches every instruction of the active groups instead of the node's cached list, so the
    // cost grows with nodes times instructions times list length.
    for (Graphics::IRenderableNode* node : nodes)
        for (SQGroup* group : ActiveGroups())
            for (const auto& instruction : group->GetInstructions())
                EraseFirst(instruction->GetNodes(), node);
}

void SubmissionQueueProgram::Execute(RenderContext& context)
{
    // The enabled flag is not considered in classification, so a disabled group still collects
    // nodes and can keep them from later groups; its instructions just do not run.
    for (const auto& group : m_groups)
        if (group->enabled)
            for (const auto& instruction : group->GetInstructions())
                instruction->Run(context);
    // Done after the run, when a newly added group has normally received its directives.
    RefreshActiveGroups();
}

// Narrows the active groups to those with include directives, once after each AddGroup. A group
// that gets its first include directive after this stays out until AddGroup is called again.
void SubmissionQueueProgram::RefreshActiveGroups()
{
    if (!m_stale)
        return;
    m_filteredGroups.clear();
    for (SQGroup* group : m_allGroups)
        if (group->HasIncludeDirectives())
            m_filteredGroups.push_back(group);
    m_useFiltered = true;
    m_stale = false;
}

void SubmissionQueueProgram::Reset()
{
    // Walks all groups, including disabled ones and those filtered out. Classifications cached on
    // the nodes remain, so the next frame only has to append.
    for (const auto& group : m_groups)
        for (const auto& instruction : group->GetInstructions())
            instruction->GetNodes().clear();
    m_submitted = 0;
}

void SubmissionQueueProgram::Clear(bool releaseStorage)
{
    m_groups.clear();
    m_allGroups.clear();
    m_filteredGroups.clear();
    if (releaseStorage)
    {
        m_groups.shrink_to_fit();
        m_allGroups.shrink_to_fit();
    }
    m_useFiltered = false;
    m_submitted = 0;
    // Nodes still cache pointers to the instructions destroyed above; the new version makes
    // SubmitNode classify them again before those pointers are used.
    m_version = NextProgramVersion();
}

SQGroup* SubmissionQueueProgram::AddGroup()
{
    m_groups.push_back(std::make_unique<SQGroup>());
    m_allGroups.push_back(m_groups.back().get());
    // The filtered list does not contain the new group, so all groups are active until the next
    // Execute filters them again.
    m_useFiltered = false;
    m_stale = true;
    return m_groups.back().get();
}

void SubmissionQueueProgram::BuildDefaultProgram()
{
    Clear(false);
    AddGroup()->AddInstruction()->AddIncludeDirective(new ADAlways());
}

bool SubmissionQueueProgram::Load(const YDBase::YDString& programName, bool clearFirst)
{
    // Without clearFirst the existing groups are still present when the new program is read, yet a
    // failed load replaces them too with the default program.
    if (clearFirst)
        Clear(true);
    return LoadProgram(programName);
}

bool SubmissionQueueProgram::LoadProgram(const YDBase::YDString& programName)
{
    YDResMan::ResourceHandle resource =
        YDResMan::RequestResourceAndWait(programName + u".sub.xml", kProgramReadPriority);
    if (resource.IsEmpty() || !resource.GetData() || !resource.GetSize())
    {
        BuildDefaultProgram();
        return false;
    }
    return LoadProgramData(resource.GetData(), resource.GetSize());
}

bool SubmissionQueueProgram::LoadProgramData(const void* data, uint32_t size)
{
    bool loaded = false;
    if (XMLParser2::XMLParser* parser = XMLParser2::CreateParser(data, size))
    {
        {
            // The inner scope ends the builder's life before the parser it was given is destroyed.
            SQProgramBuilderXML2 builder(parser, *this);
            // Parse must run before the builder's error is read. Text that parses can still fail
            // here when the builder reports an error.
            loaded = parser->Parse() && builder.GetError() == SQProgramBuilderXML2::kErrorNone;
        }
        XMLParser2::DestroyParser(parser);
    }
    // Never a half-built program: whatever failed, the default one runs.
    if (!loaded)
        BuildDefaultProgram();
    return loaded;
}

// The caller owns the returned queue.
SubmissionQueue* CreateSubmissionQueue(int32_t kind)
{
    switch (kind)
    {
    case SubmissionQueue::kNull:
        return new SubmissionQueueNULL();
    case SubmissionQueue::kProgram:
        return new SubmissionQueueProgram();
    default:
        return nullptr;
    }
}
}

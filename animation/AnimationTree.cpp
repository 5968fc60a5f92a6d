/*
 * Turns an animation tree's bytes into a shared blueprint and gives each user an instance with its
 * own weights, positions and event cursors. Node i of an instance belongs to record i of the
 * blueprint; children come before their parents, and the root is last. Each frame UpdateWeights
 * moves the fades and asks the owner for binding blocks, AdvanceTime moves the positions and fires
 * events, and Gather turns the active nodes into blend entries. AppendRootEntry then adds the one
 * entry Gather held back. The owner may be null: then no blocks are taken and events carry the key
 * 0.
 */
#include "animation/AnimationTree.h"

#include "animation/AnimationManager.h"
#include "base/log/Log.h"
#include "graphics/scene/Object.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// The object's flag that has its trees animate in unpaused time.
constexpr uint32_t AnimateInUnpausedTime = 0x2000;
// Positions run from 0 (the start) to 65535 (the end) and wrap in 16 bits.
constexpr double PositionEnd = 65535.0;
constexpr int64_t PositionWrap = 65536;
// SetNodePosition fires the events of this step when asked to.
constexpr double PositionEventStep = 0.1;

// Casting a double outside the target's range is undefined in C++, so the value is clamped first:
// 3e9 becomes 2147483647, and -2.7 becomes -2. The result stays 64 bits wide, which lets callers
// add a position to it without overflow.
int64_t AnimationTreeClampToInt32(double value)
{
    if (std::isnan(value))
        return 0;
    return static_cast<int64_t>(std::clamp(std::trunc(value), double(std::numeric_limits<int32_t>::min()),
                                            double(std::numeric_limits<int32_t>::max())));
}

YDBase::YDString AnimationTreeStem(const YDBase::YDString& resourceName)
{
    const int32_t dot = resourceName.ReverseFind(u'.');
    return dot >= 0 ? resourceName.Left(dot) : resourceName;
}

// The mask of animations that override the translation mask; the vector tracks read it through
// the entry's data, so it must outlive the frame's blend.
constexpr float AnimationTreeUnitMask[4] = {1.0f, 1.0f, 1.0f, 1.0f};

// `first` and `count` give the run of child entries in the shared list; a leaf has a count of 0.
// The entry copies three floats of the mask but also keeps the pointer, so a mask passed in by a
// caller must live as long as the entry is used.
GraphicsStructures::BlendEntry AnimationTreeBlendEntry(const float* mask, int32_t first, int32_t count,
                                                       const Animation::ModelAnimationTreeNode& node)
{
    GraphicsStructures::BlendEntry entry;
    entry.value[0] = mask[0];
    entry.value[1] = mask[1];
    entry.value[2] = mask[2];
    entry.first = first;
    entry.count = count;
    entry.weight = node.weight.GetWeight();
    entry.blockStart = node.blockStart;
    entry.key.first = node.position;
    entry.data = mask;
    return entry;
}

GraphicsStructures::BlendContribution AnimationTreeLayer(const float* mask,
                                                         const Animation::ModelAnimationTreeNode& node)
{
    GraphicsStructures::BlendContribution layer;
    layer.data = mask;
    layer.weight = node.weight.GetWeight();
    layer.blockStart = node.blockStart;
    layer.key.first = node.position;
    return layer;
}
}

namespace Animation
{
namespace AnimationUnits
{
// The rate is in position units per second: speed 1 over 2 s gives 32767.5, and a negative speed
// runs backwards. Length 0 gives a rate of 0 in place of a division by zero.
float RateFor(double speed, double length)
{
    if (length == 0.0)
        return 0.0f;
    const double rate = speed * PositionEnd / length;
    return std::isnan(rate) ? 0.0f : static_cast<float>(rate);
}

// One second of four gives 16383 (16383.75 cut down). Only the low 16 bits are kept, so 5 s of 4
// gives 81918 - 65536 = 16382, and -1 s gives 49153, a quarter before the end.
uint16_t PositionFor(double seconds, double length)
{
    if (length == 0.0)
        return 0;
    return static_cast<uint16_t>(static_cast<uint64_t>(AnimationTreeClampToInt32(seconds * PositionEnd / length)) &
                                 0xFFFFu);
}
}

// ---- The blueprint

AnimationTree* AnimationTree::Create(YDResMan::ResourceHandle resource, const YDBase::YDString& resourceName)
{
    std::unique_ptr<AnimationTree> tree(new AnimationTree());
    tree->m_resource = std::move(resource);
    const uint8_t* data = tree->m_resource.GetData();
    const std::span<const uint8_t> bytes = data ? std::span<const uint8_t>(data, tree->m_resource.GetSize())
                                                : std::span<const uint8_t>();
    // A refused tree is deleted by the unique_ptr; a good one leaves as a bare pointer for the
    // caller to wrap in a counted one.
    return tree->Build(bytes, resourceName) ? tree.release() : nullptr;
}

AnimationTree* AnimationTree::Create(std::vector<uint8_t> bytes, const YDBase::YDString& resourceName)
{
    std::unique_ptr<AnimationTree> tree(new AnimationTree());
    tree->m_ownedBytes = std::move(bytes);
    return tree->Build(tree->m_ownedBytes, resourceName) ? tree.release() : nullptr;
}

AnimationTree::~AnimationTree()
{
    m_animations.clear();
    m_resource.Release();
}

bool AnimationTree::Build(std::span<const uint8_t> bytes, const YDBase::YDString& resourceName)
{
    if (!ReadAnimationTreeFile(bytes, m_file))
    {
        QM_LOG(Error, u"Animation tree \"%ls\" is refused: it is cut or damaged", resourceName.c_str());
        return false;
    }
    m_name = m_file.name.IsEmpty() ? AnimationTreeStem(resourceName) : m_file.name;
    const uint32_t count = GetNodeCount();
    m_animations.resize(count);
    m_index.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        const AnimationTreeRecord& record = m_file.nodes[i];
        // emplace keeps the first of two nodes with the same name, so a look-up finds the lower
        // index.
        m_index.emplace(std::u16string(record.name.c_str()), static_cast<int32_t>(i));
        // The animations are loaded here, before the tree is handed out. One that is missing
        // leaves a null at its index and does not refuse the tree.
        if (!record.animation.IsEmpty())
            m_animations[i] = GetAnimationManager().GetAnimation(record.animation);
    }
    return true;
}

std::unique_ptr<ModelAnimationTree> AnimationTree::CreateInstance()
{
    return std::make_unique<ModelAnimationTree>(*this);
}

void AnimationTree::GetMemoryFootprint(uint32_t& bytes, uint32_t& extra)
{
    // The file's bytes are counted from whichever store holds them, the handle or the tree's own
    // vector: 10 nodes over 1000 bytes give 140 + 80 + 1000 = 1220.
    const uint32_t data = m_resource.GetData() ? m_resource.GetSize() : static_cast<uint32_t>(m_ownedBytes.size());
    bytes = 140 + 8 * GetNodeCount() + data;
    extra = 0;
}

ModelAnimation* AnimationTree::GetAnimation(uint32_t index) const
{
    return index < m_animations.size() ? m_animations[index].Get() : nullptr;
}

int32_t AnimationTree::FindNode(const char16_t* name) const
{
    if (!name)
        return -1;
    const auto found = m_index.find(std::u16string(name));
    return found == m_index.end() ? -1 : found->second;
}

// ---- The instance

ModelAnimationTree::ModelAnimationTree(AnimationTree& blueprint) : m_blueprint(&blueprint)
{
    const uint32_t count = blueprint.GetNodeCount();
    m_nodes.resize(count);
    m_nodeNames.reserve(count);
    // Gather pushes at most one index per node, so this room is enough and the evaluation does not
    // grow the list.
    m_scratch.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        const AnimationTreeRecord& record = blueprint.GetRecord(i);
        ModelAnimationTreeNode& node = m_nodes[i];
        m_nodeNames.push_back(record.name);
        if (ModelAnimation* animation = blueprint.GetAnimation(i))
            node.animation.Assign(animation);
        // Inner nodes play from the start at full weight and only scale what lies below them.
        if (record.childCount > 0)
        {
            node.active = true;
            node.weight.SetSteady(1.0f);
        }
    }
}

ModelAnimationTree::~ModelAnimationTree()
{
    // A tree taken off a living object gives its blocks back: left marked, they would never be
    // handed out again.
    for (ModelAnimationTreeNode& node : m_nodes)
        ReleaseBinding(node);
}

const YDBase::YDString& ModelAnimationTree::GetName() const
{
    static const YDBase::YDString none;
    const AnimationTree* blueprint = m_blueprint.Get();
    return blueprint ? blueprint->GetName() : none;
}

// Only forgets the block numbers; unlike ReleaseBinding it gives nothing back to the owner.
// UpdateWeights then asks for new blocks for the active nodes that have an animation and weight.
void ModelAnimationTree::ResetBindingBlocks()
{
    for (ModelAnimationTreeNode& node : m_nodes)
        node.blockStart = -1;
}

void ModelAnimationTree::GetMemoryFootprint(uint32_t& bytes, uint32_t& secondCount)
{
    bytes = static_cast<uint32_t>(sizeof(*this) + sizeof(ModelAnimationTreeNode) * m_nodes.size());
    secondCount = 0;
}

ModelAnimationTreeNode* ModelAnimationTree::GetNode(const char16_t* name)
{
    return NodeAt(FindNodeIndex(name));
}

int32_t ModelAnimationTree::FindNodeIndex(const char16_t* name) const
{
    const AnimationTree* blueprint = m_blueprint.Get();
    return blueprint ? blueprint->FindNode(name) : -1;
}

float ModelAnimationTree::LengthOf(const ModelAnimationTreeNode& node) const
{
    ModelAnimation* animation = node.animation.Get();
    // The -1 marks a node without an animation, as distinct from a loaded one of length 0;
    // DumpState tells the two kinds apart by it.
    return animation ? animation->GetLength() : -1.0f;
}

uint32_t ModelAnimationTree::OwnerKey() const
{
    return m_owner ? static_cast<uint32_t>(m_owner->GetUserValue()) : 0u;
}

void ModelAnimationTree::ReleaseBinding(ModelAnimationTreeNode& node)
{
    // A second release does nothing, so stopping, retiring and destruction can all call this
    // without checking first.
    if (node.blockStart < 0)
        return;
    if (m_owner)
        m_owner->ReleaseBlock(node.blockStart);
    node.blockStart = -1;
}

bool ModelAnimationTree::SetNodeWeight(const char16_t* name, float target, float speed)
{
    ModelAnimationTreeNode* node = GetNode(name);
    if (!node)
        return false;
    // A speed of exactly -1 sets the weight at once. A fade started on an inactive node stands
    // still until the node is active, because UpdateWeights passes over it.
    if (speed == -1.0f)
        node->weight.SetSteady(target);
    else
        node->weight.StartLinearFade(target, speed);
    return true;
}

bool ModelAnimationTree::FadeNodeWeightSmooth(const char16_t* name, float target, float speed)
{
    ModelAnimationTreeNode* node = GetNode(name);
    if (!node)
        return false;
    node->weight.StartSmoothFade(target, speed);
    return true;
}

bool ModelAnimationTree::FadeNodeWeightCurve(const char16_t* name, const WeightCurve& curve, bool invert)
{
    ModelAnimationTreeNode* node = GetNode(name);
    if (!node)
        return false;
    node->weight.StartCurveFade(curve, invert);
    return true;
}

bool ModelAnimationTree::SetWeightCurve(const char16_t* node, const float* curve, int32_t direction)
{
    if (!curve)
        return false;
    const WeightCurve points{curve[0], curve[1], curve[2], curve[3], curve[4], curve[5], curve[6], curve[7]};
    // The curve rises from 0 to 1: a node fading out follows it upside down.
    return FadeNodeWeightCurve(node, points, direction == 0);
}

void ModelAnimationTree::SetWeight(const char16_t* node, float weight, float blendTime)
{
    SetNodeWeight(node, weight, blendTime);
}

void ModelAnimationTree::FadeWeight(const char16_t* node, float weight, float time)
{
    FadeNodeWeightSmooth(node, weight, time);
}

float ModelAnimationTree::GetNodeWeight(const char16_t* name)
{
    const ModelAnimationTreeNode* node = GetNode(name);
    return node ? node->weight.GetWeight() : -1.0f;
}

bool ModelAnimationTree::SetNodeMarker(const char16_t* name, float seconds)
{
    ModelAnimationTreeNode* node = GetNode(name);
    // Set the marker after PlayNode, which resets it to -1. FireNodeEvents passes it on with each
    // step.
    if (!node || !node->animation.Get())
        return false;
    node->marker = seconds;
    return true;
}

// Restarts the node at a given time but leaves its weight alone, so a node of weight 0 runs unseen
// until it gets one. With speed 1, length 2 s and start 0.5 s the rate is 32767.5 and the position
// 16383.
bool ModelAnimationTree::PlayNode(const char16_t* name, float speed, float startSeconds)
{
    ModelAnimationTreeNode* node = GetNode(name);
    if (!node)
        return false;
    const double length = LengthOf(*node);
    node->active = true;
    node->rate = AnimationUnits::RateFor(speed, length);
    node->position = AnimationUnits::PositionFor(startSeconds, length);
    // Equal positions keep the jump to the start time from being read as a wrap.
    node->previousPosition = node->position;
    ModelAnimation* animation = node->animation.Get();
    node->eventCursor = animation ? animation->FindEventCursor(startSeconds) : -1;
    node->marker = -1.0f;
    if (m_owner)
        m_owner->ClearBlockTracks(node);
    return true;
}

bool ModelAnimationTree::StopNode(const char16_t* name)
{
    ModelAnimationTreeNode* node = GetNode(name);
    if (!node)
        return false;
    // Weight and position stay as they are; it is the flag that makes UpdateWeights and Gather
    // pass over the node.
    node->active = false;
    ReleaseBinding(*node);
    return true;
}

bool ModelAnimationTree::SetNodeSpeed(const char16_t* name, float speed)
{
    ModelAnimationTreeNode* node = GetNode(name);
    if (!node)
        return false;
    node->rate = AnimationUnits::RateFor(speed, LengthOf(*node));
    return true;
}

bool ModelAnimationTree::SetNodePosition(const char16_t* name, float seconds, bool fireEvents)
{
    const int32_t index = FindNodeIndex(name);
    ModelAnimationTreeNode* node = NodeAt(index);
    if (!node)
        return false;
    if (m_owner)
        m_owner->ClearBlockTracks(node);
    node->previousPosition = node->position;
    node->position = AnimationUnits::PositionFor(seconds, LengthOf(*node));
    if (fireEvents && node->active && node->weight.GetWeight() > 0.0f)
    {
        // The whole jump is handed over as one step. For a node running forwards, a jump back from
        // 40000 to 10000 looks like a wrap and is taken as a run to the end and on to 10000.
        FireNodeEvents(*node, static_cast<uint32_t>(index), PositionEventStep);
        node->previousPosition = node->position;
    }
    return true;
}

float ModelAnimationTree::GetNodePosition(const char16_t* name)
{
    const ModelAnimationTreeNode* node = GetNode(name);
    // Converts units back to seconds: 16384 in a 4 s animation is about 1 s. An unknown node gives
    // 0 here, not -1.
    return node ? LengthOf(*node) * static_cast<float>(node->position) / 65535.0f : 0.0f;
}

float ModelAnimationTree::GetNodeLength(const char16_t* name)
{
    const ModelAnimationTreeNode* node = GetNode(name);
    return node ? LengthOf(*node) : -1.0f;
}

bool ModelAnimationTree::IsNodeAdditive(const char16_t* name, bool& additive)
{
    const ModelAnimationTreeNode* node = GetNode(name);
    if (!node)
        return false;
    ModelAnimation* animation = node->animation.Get();
    additive = animation && animation->IsAdditive();
    return true;
}

bool ModelAnimationTree::IsNodeOverlay(const char16_t* name, bool& overlay)
{
    const ModelAnimationTreeNode* node = GetNode(name);
    if (!node)
        return false;
    ModelAnimation* animation = node->animation.Get();
    overlay = animation && animation->IsOverlay();
    return true;
}

bool ModelAnimationTree::IsNodeLooping(const char16_t* name, bool& looping)
{
    const int32_t index = FindNodeIndex(name);
    if (index < 0)
        return false;
    // An index of 0 or more proves that the blueprint is there, since FindNodeIndex answers -1
    // without one.
    looping = (m_blueprint->GetRecord(static_cast<uint32_t>(index)).flags & NoLoopFlag) == 0;
    return true;
}

bool ModelAnimationTree::GetFlag(int32_t which, const char16_t* node)
{
    bool flag = false;
    switch (which)
    {
    // An unknown node and a cleared flag both come out as false; the separate queries tell them
    // apart by their return value.
    case 0: return IsNodeAdditive(node, flag) && flag;
    case 1: return IsNodeOverlay(node, flag) && flag;
    case 2: return IsNodeLooping(node, flag) && flag;
    default: return false;
    }
}

bool ModelAnimationTree::HasNode(const char16_t* name) const
{
    return FindNodeIndex(name) >= 0;
}

const char16_t* ModelAnimationTree::GetResourceName(const char16_t* node)
{
    const int32_t index = FindNodeIndex(node);
    if (index < 0)
        return nullptr;
    const AnimationTreeRecord& record = m_blueprint->GetRecord(static_cast<uint32_t>(index));
    // Points into the blueprint's record, so it is good only while the blueprint lives. The name
    // is given even when the animation did not load.
    return record.animation.IsEmpty() ? nullptr : record.animation.c_str();
}

int32_t ModelAnimationTree::CountPlaying()
{
    int32_t count = 0;
    for (const ModelAnimationTreeNode& node : m_nodes)
        count += node.active && node.weight.GetWeight() > 0.0f && node.animation.Get() ? 1 : 0;
    return count;
}

uint32_t ModelAnimationTree::CountAnimatedNodes() const
{
    uint32_t count = 0;
    for (const ModelAnimationTreeNode& node : m_nodes)
        count += node.animation.Get() ? 1u : 0u;
    return count;
}

bool ModelAnimationTree::GetAnimationNames(std::vector<YDBase::YDString>& out) const
{
    // Names come from the records, so animations that failed to load are listed too; they are
    // appended, repeats included.
    if (const AnimationTree* blueprint = m_blueprint.Get())
        for (const AnimationTreeRecord& record : blueprint->GetRecords())
            if (!record.animation.IsEmpty())
                out.push_back(record.animation);
    return true;
}

bool ModelAnimationTree::GetAnimatedNodeNames(std::vector<YDBase::YDString>& out) const
{
    for (size_t i = 0; i < m_nodes.size(); ++i)
        if (m_nodes[i].animation.Get())
            out.push_back(m_nodeNames[i]);
    return true;
}

bool ModelAnimationTree::GetNodeNames(std::vector<YDBase::YDString>& out) const
{
    out = m_nodeNames;
    return true;
}

float ModelAnimationTree::GetNodeWeightAt(int32_t index) const
{
    return index >= 0 && static_cast<size_t>(index) < m_nodes.size()
               ? m_nodes[static_cast<size_t>(index)].weight.GetWeight()
               : -1.0f;
}

bool ModelAnimationTree::IsNodeActiveAt(int32_t index) const
{
    return index >= 0 && static_cast<size_t>(index) < m_nodes.size() && m_nodes[static_cast<size_t>(index)].active;
}

bool ModelAnimationTree::FillTracks(GraphicsStructures::ObjectAnimationNode& node,
                                    const std::vector<GraphicsStructures::ParameterBinding>& bindings,
                                    GraphicsStructures::TrackSlot* block)
{
    // The object hands back the node it was asked to bind: one of this tree's.
    const auto* state = static_cast<const GraphicsStructures::ObjectAnimationNode*>(&node);
    const auto found = std::find_if(m_nodes.begin(), m_nodes.end(), [&](const ModelAnimationTreeNode& each) {
        // Both sides are compared as pointers to the shared base, because a derived node's address
        // need not equal that of its base.
        return static_cast<const GraphicsStructures::ObjectAnimationNode*>(&each) == state;
    });
    if (found == m_nodes.end() || !block)
        return false;
    ModelAnimation* animation = found->animation.Get();
    return animation && animation->BindChannels(bindings, block);
}

void ModelAnimationTree::AdvancePosition(ModelAnimationTreeNode& node, double step, uint32_t flags)
{
    if (node.rate == 0.0f)
        return;
    // The fraction of a unit is dropped: a rate of 32767.5 over 1/60 s moves 546 units.
    const int64_t d = AnimationTreeClampToInt32(static_cast<double>(node.rate) * step);
    const int64_t moved = static_cast<int64_t>(node.position) + d;
    // Going on from 65300 by 546 gives 65846, which wraps to 310; going back from 100 by as much
    // gives -446, which wraps to 65090. The second addition is needed because % keeps the sign of
    // a negative value. A node that does not loop stops at 0 or 65535 instead.
    if ((flags & NoLoopFlag) == 0)
        node.position = static_cast<uint16_t>(((moved % PositionWrap) + PositionWrap) % PositionWrap);
    else
        node.position = static_cast<uint16_t>(std::clamp<int64_t>(moved, 0, 65535));
}

void ModelAnimationTree::FireNodeEvents(ModelAnimationTreeNode& node, uint32_t index, double step)
{
    ModelAnimation* animation = node.animation.Get();
    if (!animation)
        return;
    const double length = animation->GetLength();
    // Without a length no step passes anything (and the loop count would divide by it).
    if (!(length > 0.0))
        return;
    const uint32_t flags = m_blueprint->GetRecord(index).flags;
    // Whole lengths inside the step do not show in the 16-bit position: a step of 5 s over a 2 s
    // animation counts 2 loops.
    const double loops = std::floor(step / length);
    double p = node.position;
    // A wrapped position is unwrapped by the 65536 units the wrap took off.
    if (node.rate >= 0.0f)
    {
        // From 65000 to 300 running forwards, p becomes 65836, so the new time lies after the old
        // one.
        if (node.position < node.previousPosition)
            p += double(PositionWrap);
        p += loops * double(PositionWrap);
    }
    else
    {
        if (node.position > node.previousPosition)
            p -= double(PositionWrap);
        p -= loops * double(PositionWrap);
    }
    const double unit = length / PositionEnd;
    node.eventCursor = animation->FireEvents(OwnerKey(), m_nodeNames[index], step, unit * p,
                                             unit * node.previousPosition, node.marker, node.eventCursor,
                                             (flags & NoLoopFlag) == 0, node.weight.GetWeight() > 0.0f);
}

void ModelAnimationTree::AdvanceTime(double step, bool fireEvents)
{
    const AnimationTree* blueprint = m_blueprint.Get();
    if (!blueprint)
        return;
    for (uint32_t i = 0; i < m_nodes.size(); ++i)
    {
        ModelAnimationTreeNode& node = m_nodes[i];
        const uint32_t flags = blueprint->GetRecord(i).flags;
        // A node that does not loop holds its end position while it has weight, and is retired
        // once the weight is gone. The test precedes the move, so a node that arrives at the end
        // now is retired at the next call at the earliest.
        if (node.active && (flags & NoLoopFlag) != 0 && node.position == 65535 && !(node.weight.GetWeight() > 0.0f))
        {
            node.active = false;
            node.weight.SetSteady(0.0f);
            node.marker = -1.0f;
            ReleaseBinding(node);
        }
        // Has to come before the move, since FireNodeEvents finds a wrap by comparing the two
        // positions.
        node.previousPosition = node.position;
        if (!node.active)
            continue;
        AdvancePosition(node, step, flags);
        if (fireEvents)
            FireNodeEvents(node, i, step);
    }
}

// Takes its step from the clock itself, where AdvanceTime is given one. A clock step of 0.02 s at
// an object speed of 1.5 moves the fades by 0.03 s.
void ModelAnimationTree::UpdateWeights()
{
    double step = 0.0;
    if (m_owner)
    {
        const bool game = (m_owner->GetFlags() & AnimateInUnpausedTime) == 0;
        step = GetAnimationManager().GetFrameDelta(game) * m_owner->GetAnimationSpeed();
    }
    else
    {
        step = GetAnimationManager().GetFrameDelta(true);
    }
    for (ModelAnimationTreeNode& node : m_nodes)
    {
        if (!node.active)
            continue;
        const float w = node.weight.Update(static_cast<float>(step));
        // Bindings are made only once a node carries weight, and kept until it stops.
        if (m_owner && node.animation.Get() && w > 0.0f && node.blockStart < 0)
            m_owner->AllocateBlock(this, &node);
    }
}

void ModelAnimationTree::DumpState(std::vector<YDBase::YDString>& out) const
{
    YDBase::YDString header(u"     Nodes: | ");
    bool listed = false;
    for (size_t i = 0; i < m_nodes.size(); ++i)
    {
        const ModelAnimationTreeNode& node = m_nodes[i];
        const float w = node.weight.GetWeight();
        if (LengthOf(node) < 0.0f && w > 0.0f)
        {
            header += m_nodeNames[i];
            header += YDBase::YDString::Formatted(u" %.4f | ", static_cast<double>(w));
            listed = true;
        }
        else if (node.active)
        {
            YDBase::YDString line(u"     ");
            if (w > 0.0f)
                line += u"..........";
            line += m_nodeNames[i];
            line += YDBase::YDString::Formatted(u"   \tPos: %.2f   \tWt: %.4f",
                                                static_cast<double>(node.position) / 65535.0, static_cast<double>(w));
            out.push_back(std::move(line));
        }
    }
    // Goes in front of everything already in `out`, not just of this tree's lines.
    if (listed)
        out.insert(out.begin(), header);
}

// ---- Evaluation into blend lists

void ModelAnimationTree::Gather(std::vector<GraphicsStructures::BlendEntry>& entries,
                                std::vector<GraphicsStructures::BlendContribution>& overlays,
                                std::vector<GraphicsStructures::BlendContribution>& additives,
                                const float* animationVector)
{
    m_scratch.clear();
    // Cleared before the early return, so that AppendRootEntry does not add the entry of an
    // earlier frame.
    m_summaryWeight = 0.0f;
    const AnimationTree* blueprint = m_blueprint.Get();
    const uint32_t count = static_cast<uint32_t>(m_nodes.size());
    // The root is the last node: without weight there nothing below it can show.
    if (!blueprint || count == 0 || !(m_nodes.back().weight.GetWeight() > 0.0f))
        return;
    // `entries` may already hold the entries of other trees; child ranges are positions in the
    // whole list and so count from here.
    const int32_t base = static_cast<int32_t>(entries.size());
    const float* defaultMask = animationVector ? animationVector : AnimationTreeUnitMask;
    float maxWeight = 0.0f;
    // Every entry appended here has its node index at the same position of the scratch list, so
    // that a group finds its children's entries at base + their scratch position.
    for (uint32_t j = 0; j < count; ++j)
    {
        const ModelAnimationTreeNode& node = m_nodes[j];
        if (!node.active)
            continue;
        const AnimationTreeRecord& record = blueprint->GetRecord(j);
        const ModelAnimation* animation = node.animation.Get();
        const float* mask =
            animation && animation->OverridesTranslationMask() ? AnimationTreeUnitMask : defaultMask;
        const float weight = node.weight.GetWeight();
        if (animation && (animation->IsAdditive() || animation->IsOverlay()))
        {
            // Layers go on top of the whole result: their parents' weights do not scale them.
            if (weight > 0.0f)
                (animation->IsAdditive() ? additives : overlays).push_back(AnimationTreeLayer(mask, node));
            continue;
        }
        if (record.childCount == 0 && node.blockStart >= 0)
        {
            // The parents lie after their children (the tree's order is checked when it is read),
            // so the walk ends at the root; it stops as soon as an ancestor weighs nothing.
            float v = weight;
            // The product, such as 0.5 * 0.8 * 1 = 0.4, decides only whether the leaf is visible
            // and feeds `maxWeight`; the entry itself keeps the leaf's own weight.
            for (uint32_t at = j; v > 0.0f;)
            {
                const int32_t parent = blueprint->GetRecord(at).parent;
                if (parent <= static_cast<int32_t>(at) || parent >= static_cast<int32_t>(count))
                    break;
                at = static_cast<uint32_t>(parent);
                v *= m_nodes[at].weight.GetWeight();
            }
            if (!(v > 0.0f))
                continue;
            entries.push_back(AnimationTreeBlendEntry(mask, base, 0, node));
            m_scratch.push_back(j);
            if (v >= maxWeight)
                maxWeight = v;
            continue;
        }
        // A group (or a leaf without bindings, whose empty child range finds nothing).
        const uint32_t first = record.firstChild;
        const uint32_t end = first + record.childCount;
        const auto isChild = [&](uint32_t index) { return index >= first && index < end; };
        const size_t size = m_scratch.size();
        size_t h = 0;
        while (h < size && !isChild(m_scratch[h]))
            ++h;
        // No child gathered an entry, so the group has nothing to blend and stays out as well.
        if (h == size)
            continue;
        // The children's entries are the run from h on. A position that a collapsed group took
        // over holds a later index than those pushed after it, so the run also ends at an index
        // below the group's children.
        size_t n = 1;
        while (h + n < size && isChild(m_scratch[h + n]))
            ++n;
        // Done only when the child is among the last two entries; one further back gets a group
        // entry above it.
        if (n == 1 && h + 2 >= size)
        {
            // The only child stands for the group: the object normalises a group's children to a
            // total of 1, so it blends to the same value with the group's weight and one entry less.
            entries[static_cast<size_t>(base) + h].weight = weight;
            // The entry now answers for the group's index, so that the group's own parent finds it
            // among its children.
            m_scratch[h] = j;
            continue;
        }
        // With base 4 and two leaves at scratch positions 0 and 1, the entry gets first 4 and
        // count 2, and takes scratch position 2 itself.
        entries.push_back(
            AnimationTreeBlendEntry(mask, base + static_cast<int32_t>(h), static_cast<int32_t>(n), node));
        m_scratch.push_back(j);
    }
    if (!m_scratch.empty())
    {
        // The root's entry, or the last one added, stands for the tree once every tree gathered.
        m_summary = entries.back();
        // Ranges point only at earlier entries, so no other entry refers to the last one and
        // taking it off leaves them intact.
        entries.pop_back();
        m_summaryWeight = maxWeight;
    }
    m_scratch.clear();
}

bool ModelAnimationTree::AppendRootEntry(std::vector<GraphicsStructures::BlendEntry>& entries)
{
    // The weight is zero when the last Gather left nothing. Appending only after every tree has
    // gathered lets the roots lie side by side in the list.
    if (!(m_summaryWeight > 0.0f))
        return false;
    entries.push_back(m_summary);
    return true;
}
}

#include "world/areas/CreatureKDTree.h"

#include "world/objects/CCCreature.h"

#include <algorithm>

namespace
{
float KDCoordinate(const KDCreatureNode* node, int32_t axis)
{
    return axis == 1 ? node->position.y : node->position.x;
}
}

void KDCreatureNode::Init(CCCreature* who, const Math::Vector3f& where, uint32_t state, const RoomSightMask* in)
{
    creature = who;
    flags = state;
    position = where;
    hasRoom = in != nullptr;
    room = in ? *in : RoomSightMask();
    low = false;
}

void KDCreatureBranch::Init(IKDNode* lowChild, IKDNode* highChild, int32_t splitAxis, float splitValue)
{
    low = lowChild;
    high = highChild;
    axis = splitAxis;
    split = splitValue;
    room = RoomSightMask();
    for (const IKDNode* child : {lowChild, highChild})
    {
        if (!child)
            continue;
        if (child->IsBranch())
            room.AddVisible(static_cast<const KDCreatureBranch*>(child)->room);
        else if (static_cast<const KDCreatureNode*>(child)->hasRoom)
            room.AddVisible(static_cast<const KDCreatureNode*>(child)->room);
    }
}

KDCreatureNode* CreatureKDTree::TakeLeaf()
{
    return &m_leaves[m_leafCursor++];
}

KDCreatureBranch* CreatureKDTree::TakeBranch()
{
    return &m_branches[m_branchCursor++];
}

void CreatureKDTree::Rebuild(const std::vector<Input>& inputs)
{
    m_leafCursor = 0;
    m_branchCursor = 0;
    m_root = nullptr;
    m_byX.clear();
    m_byY.clear();
    // The pools grow here, before any node is handed out, so that no pointer into them moves;
    // n leaves never need more than n - 1 branches.
    size_t count = 0;
    for (const Input& input : inputs)
        count += input.creature && input.room ? 1 : 0;
    if (m_leaves.size() < count)
        m_leaves.resize(count);
    if (count > 1 && m_branches.size() < count - 1)
        m_branches.resize(count - 1);
    for (const Input& input : inputs)
    {
        if (!input.creature || !input.room)
            continue;
        KDCreatureNode* leaf = TakeLeaf();
        leaf->Init(input.creature, input.position, input.flags, input.room);
        m_byX.push_back(leaf);
        m_byY.push_back(leaf);
    }
    // Stable sorts keep equal coordinates in creature-list order, so a rebuild over the same
    // creatures gives the same tree.
    std::stable_sort(m_byX.begin(), m_byX.end(),
                     [](const KDCreatureNode* a, const KDCreatureNode* b) { return a->position.x < b->position.x; });
    std::stable_sort(m_byY.begin(), m_byY.end(),
                     [](const KDCreatureNode* a, const KDCreatureNode* b) { return a->position.y < b->position.y; });
    m_scratch.resize(m_byX.size());
    m_root = Build(0, m_byX.size(), 0);
}

IKDNode* CreatureKDTree::Build(size_t begin, size_t end, int32_t axis)
{
    if (begin == end)
        return nullptr;
    if (end - begin == 1)
        return m_byX[begin];
    std::vector<KDCreatureNode*>& primary = axis == 1 ? m_byY : m_byX;
    std::vector<KDCreatureNode*>& other = axis == 1 ? m_byX : m_byY;
    // Split at the midpoint of the coordinate range: the head and every entry below the midpoint
    // go low. Equal coordinates leave the head alone low, so the high part is never empty.
    const float first = KDCoordinate(primary[begin], axis);
    const float last = KDCoordinate(primary[end - 1], axis);
    const float middle = first + (last - first) * 0.5f;
    size_t lowEnd = begin + 1;
    while (lowEnd < end && KDCoordinate(primary[lowEnd], axis) < middle)
        ++lowEnd;
    if (lowEnd == end)
        lowEnd = end - 1;
    const float split = KDCoordinate(primary[lowEnd - 1], axis);
    // The other order is partitioned by each leaf's side, not by comparing with the split: equal
    // coordinates on both sides of it would otherwise put a leaf in both parts or in neither.
    for (size_t i = begin; i < end; ++i)
        primary[i]->low = i < lowEnd;
    size_t out = begin;
    for (size_t i = begin; i < end; ++i)
        if (other[i]->low)
            m_scratch[out++] = other[i];
    for (size_t i = begin; i < end; ++i)
        if (!other[i]->low)
            m_scratch[out++] = other[i];
    std::copy(m_scratch.begin() + static_cast<std::ptrdiff_t>(begin),
              m_scratch.begin() + static_cast<std::ptrdiff_t>(end), other.begin() + static_cast<std::ptrdiff_t>(begin));
    IKDNode* low = Build(begin, lowEnd, 1 - axis);
    IKDNode* high = Build(lowEnd, end, 1 - axis);
    KDCreatureBranch* branch = TakeBranch();
    branch->Init(low, high, axis, split);
    return branch;
}

const std::vector<CreatureKDTree::Entry>& CreatureKDTree::Gather(const RoomSightMask& query, const Math::Vector3f& centre,
                                                                 float radius)
{
    m_results.clear();
    m_counters = Counters();
    if (m_root)
        GatherInNode(m_root, query, centre, radius * radius);
    return m_results;
}

int32_t CreatureKDTree::GatherInNode(const IKDNode* node, const RoomSightMask& query, const Math::Vector3f& centre,
                                     float radiusSquared)
{
    int32_t found = 0;
    // The descent keeps its own stack: the tree is only as balanced as the creatures stand.
    m_stack.clear();
    m_stack.push_back(node);
    while (!m_stack.empty())
    {
        node = m_stack.back();
        m_stack.pop_back();
        if (!node)
            continue;
        if (node->branch)
        {
            const auto* branch = static_cast<const KDCreatureBranch*>(node);
            if (!branch->room.VisibleIntersects(query))
            {
                ++m_counters.branchesPruned;
                continue;
            }
            ++m_counters.branchesDescended;
            const float d = branch->split - (branch->axis == 1 ? centre.y : centre.x);
            // The nearer child is visited first: pushed last.
            if (radiusSquared >= d * d)
                m_stack.push_back(d >= 0.0f ? branch->high : branch->low);
            m_stack.push_back(d >= 0.0f ? branch->low : branch->high);
            continue;
        }
        const auto* leaf = static_cast<const KDCreatureNode*>(node);
        if (!leaf->creature || (leaf->flags & KDCreatureNode::Dead) != 0 ||
            (leaf->flags & KDCreatureNode::Active) == 0 || !leaf->hasRoom || !leaf->room.IntersectsVisible(query))
        {
            ++m_counters.leavesRejected;
            continue;
        }
        ++m_counters.leavesTested;
        const Math::Vector3f& at = leaf->creature->GetPositionValue();
        const float dx = at.x - centre.x;
        const float dy = at.y - centre.y;
        const float dz = at.z - centre.z;
        if (dx * dx + dy * dy + dz * dz > radiusSquared)
            continue;
        m_results.push_back({leaf->creature, leaf->flags});
        ++found;
    }
    return found;
}

bool CreatureKDTree::Remove(const CCCreature* creature)
{
    bool removed = false;
    for (size_t i = 0; i < m_leafCursor; ++i)
    {
        if (creature && m_leaves[i].creature == creature)
        {
            m_leaves[i].creature = nullptr;
            removed = true;
        }
    }
    return removed;
}

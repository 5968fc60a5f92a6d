#pragma once
// CreatureKDTree: the area's creatures in a 2-d tree over x and y, rebuilt every frame before the
// objects update, so that "which creatures stand within this sphere, in rooms that see the
// asker's room" costs a descent rather than a walk over every creature. Branches carry the union
// of their creatures' visible rooms, so a gather prunes whole subtrees that cannot see the asker.
//
// Nodes come from two pools that keep their nodes from frame to frame: a rebuild allocates only
// when the area holds more creatures with a room than ever before.
//
// The tree is built from the creatures' positions at the rebuild; gathers test each creature's
// position as it is when asked. A creature that leaves the area is taken out of its leaf directly
// (each leaf is found through the table of leaves in use, never by descending with a position
// the creature may have left since).
//
// Update thread only.

#include "base/math/Vector3f.h"
#include "world/areas/RoomSightMask.h"

#include <cstdint>
#include <memory>
#include <vector>

class CCCreature;

class IKDNode
{
public:
    virtual ~IKDNode() = default;
    virtual bool IsBranch() const = 0;
    // The same answer without a call, for the descent that asks it at every node.
    bool branch = false;
};

class KDCreatureNode final : public IKDNode
{
public:
    static constexpr uint32_t Dead = 0x1;
    static constexpr uint32_t StateFlag = 0x2;
    static constexpr uint32_t Active = 0x4;

    bool IsBranch() const override { return false; }
    // Takes the creature's state as it is now; `room` is null for a creature without a room.
    void Init(CCCreature* creature, const Math::Vector3f& position, uint32_t flags, const RoomSightMask* room);

    CCCreature* creature = nullptr;
    uint32_t flags = 0;
    // Where the creature stood at the rebuild: what the tree was split by.
    Math::Vector3f position{0.0f, 0.0f, 0.0f};
    RoomSightMask room;
    bool hasRoom = false;
    // Which side of the split being made the leaf falls on.
    bool low = false;
};

class KDCreatureBranch final : public IKDNode
{
public:
    KDCreatureBranch() { branch = true; }
    bool IsBranch() const override { return true; }
    void Init(IKDNode* lowChild, IKDNode* highChild, int32_t splitAxis, float splitValue);

    IKDNode* low = nullptr;
    IKDNode* high = nullptr;
    float split = 0.0f;
    // 0 x, 1 y.
    int32_t axis = 0;
    // Only the visible half is used: every room that some creature below sees.
    RoomSightMask room;
};

class CreatureKDTree
{
public:
    struct Entry
    {
        CCCreature* creature = nullptr;
        uint32_t flags = 0;
    };
    struct Counters
    {
        int32_t branchesDescended = 0;
        int32_t leavesTested = 0;
        int32_t leavesRejected = 0;
        int32_t branchesPruned = 0;
    };
    // One creature of a rebuild: the creature, its flags and its room (null: none, then it is
    // left out).
    struct Input
    {
        CCCreature* creature = nullptr;
        Math::Vector3f position{0.0f, 0.0f, 0.0f};
        uint32_t flags = 0;
        const RoomSightMask* room = nullptr;
    };

    // Empties the tree and builds it from the inputs with a room.
    void Rebuild(const std::vector<Input>& inputs);
    // Every creature whose leaf passes the filters (living, active, in a room the query's room
    // sees) and whose position lies within the sphere; the result list is the tree's until the
    // next gather.
    const std::vector<Entry>& Gather(const RoomSightMask& query, const Math::Vector3f& centre, float radius);
    // Clears the creature's leaf; true when it had one.
    bool Remove(const CCCreature* creature);

    const IKDNode* GetRoot() const { return m_root; }
    const std::vector<Entry>& GetResults() const { return m_results; }
    const Counters& GetCounters() const { return m_counters; }
    // The nodes ever made, for the benchmark's and the tests' look at the pools.
    size_t GetLeafPoolSize() const { return m_leaves.size(); }
    size_t GetBranchPoolSize() const { return m_branches.size(); }

private:
    KDCreatureNode* TakeLeaf();
    KDCreatureBranch* TakeBranch();
    // Builds the subtree over [begin, end) of both orders; each order holds the same leaves.
    IKDNode* Build(size_t begin, size_t end, int32_t axis);
    int32_t GatherInNode(const IKDNode* node, const RoomSightMask& query, const Math::Vector3f& centre, float radiusSquared);

    IKDNode* m_root = nullptr;
    // Kept side by side, so that a descent walks memory close together.
    std::vector<KDCreatureNode> m_leaves;
    std::vector<KDCreatureBranch> m_branches;
    size_t m_leafCursor = 0;
    size_t m_branchCursor = 0;
    // The leaves by x and by y, and scratch for a partition.
    std::vector<KDCreatureNode*> m_byX;
    std::vector<KDCreatureNode*> m_byY;
    std::vector<KDCreatureNode*> m_scratch;
    std::vector<Entry> m_results;
    std::vector<const IKDNode*> m_stack;
    Counters m_counters;
};

#pragma once
// Queued changes to SDK objects: move an actor by an offset, turn it, give it a pose, set one
// value of a cloth. A scene fills one from its kind's pool and applies it at once, or, while a
// step is pending, at the start of the next step; then the record goes back to its pool.
//
// The pools are process-wide, one per kind, each behind its own lock. They grow by whole blocks
// (30 records, then as many again as they hold) and never move a record, so records handed out
// stay valid while the pool grows, and taking or giving back a record allocates nothing once the
// pool is large enough.

#include "base/threads/Mutex.h"
#include "platform/physx/PhysX.h"

#include <cstdint>
#include <memory>
#include <new>
#include <vector>

namespace Physics
{
class IPhysicsVariableSet
{
public:
    virtual ~IPhysicsVariableSet() = default;
    // Makes the change on its target now.
    virtual void Apply() = 0;
    virtual bool IsActorChange() const { return false; }
    virtual NxActor* GetTargetActor() const { return nullptr; }
    virtual bool IsClothChange() const { return false; }
    virtual NxCloth* GetTargetCloth() const { return nullptr; }
    virtual bool IsVectorChange() const { return false; }
    virtual bool IsOrientationChange() const { return false; }
    virtual bool IsPoseChange() const { return false; }
    virtual bool IsOtherActorChange() const { return false; }
    virtual bool IsClothValueChange() const { return false; }
    // Gives the record back to the pool it came from.
    virtual void Release() = 0;
};

template <class Value>
class PhysicsNxActorVariableSet;

// Moves a dynamic actor by an offset.
template <>
class PhysicsNxActorVariableSet<NxVec3> final : public IPhysicsVariableSet
{
public:
    void Apply() override;
    bool IsActorChange() const override { return true; }
    NxActor* GetTargetActor() const override { return target; }
    bool IsVectorChange() const override { return true; }
    void Release() override;

    NxActor* target = nullptr;
    NxVec3 offset;
    uint8_t simulationEnabled = 0;
    uint8_t changeFlag = 0;
};

// Turns a dynamic actor: the new orientation is the rotation times the actor's, normalised.
template <>
class PhysicsNxActorVariableSet<NxQuat> final : public IPhysicsVariableSet
{
public:
    void Apply() override;
    bool IsActorChange() const override { return true; }
    NxActor* GetTargetActor() const override { return target; }
    bool IsOrientationChange() const override { return true; }
    void Release() override;

    NxActor* target = nullptr;
    NxQuat rotation;
    uint8_t simulationEnabled = 0;
    uint8_t changeFlag = 0;
};

// Gives a dynamic actor a pose: a kinematic move target when `move` is set, else a new pose.
template <>
class PhysicsNxActorVariableSet<NxMat34> final : public IPhysicsVariableSet
{
public:
    void Apply() override;
    bool IsActorChange() const override { return true; }
    NxActor* GetTargetActor() const override { return target; }
    bool IsPoseChange() const override { return true; }
    void Release() override;

    NxActor* target = nullptr;
    NxMat34 pose;
    uint8_t move = 0;
    uint8_t changeFlag = 0;
};

template <class Value>
class PhysicsNxClothVariableSet;

// One value of a cloth by selector (0 thickness ... 6 tear factor, 12 to 14 one component of its
// wind acceleration); 7 to 11 and anything above 14 change nothing.
template <>
class PhysicsNxClothVariableSet<float> final : public IPhysicsVariableSet
{
public:
    void Apply() override;
    bool IsClothChange() const override { return true; }
    NxCloth* GetTargetCloth() const override { return target; }
    bool IsClothValueChange() const override { return true; }
    void Release() override;

    NxCloth* target = nullptr;
    float value = 0.0f;
    int32_t selector = 0;
};

template <class Record>
class PhysicsChangePool
{
public:
    static constexpr size_t kFirstBlock = 30;

    static PhysicsChangePool& Get()
    {
        static PhysicsChangePool pool;
        return pool;
    }
    // A cleared record; null only when memory runs out.
    Record* Take()
    {
        m_lock.Lock();
        if (m_free.empty())
            Grow();
        Record* record = nullptr;
        if (!m_free.empty())
        {
            record = m_free.back();
            m_free.pop_back();
            *record = Record();
        }
        m_lock.Unlock();
        return record;
    }
    void Give(Record* record)
    {
        if (!record)
            return;
        m_lock.Lock();
        m_free.push_back(record);
        m_lock.Unlock();
    }
    size_t GetCapacity()
    {
        m_lock.Lock();
        const size_t capacity = m_capacity;
        m_lock.Unlock();
        return capacity;
    }
    size_t GetFreeCount()
    {
        m_lock.Lock();
        const size_t count = m_free.size();
        m_lock.Unlock();
        return count;
    }

private:
    PhysicsChangePool() { Grow(); }
    void Grow()
    {
        const size_t count = m_capacity == 0 ? kFirstBlock : m_capacity;
        auto block = std::unique_ptr<Record[]>(new (std::nothrow) Record[count]);
        if (!block)
            return;
        // Room for every record, so giving one back never allocates.
        m_free.reserve(m_capacity + count);
        for (size_t i = 0; i < count; ++i)
            m_free.push_back(&block[i]);
        m_blocks.push_back(std::move(block));
        m_capacity += count;
    }

    Multithreading::Mutex m_lock{false};
    std::vector<std::unique_ptr<Record[]>> m_blocks;
    std::vector<Record*> m_free;
    size_t m_capacity = 0;
};

using ActorVectorChange = PhysicsNxActorVariableSet<NxVec3>;
using ActorOrientationChange = PhysicsNxActorVariableSet<NxQuat>;
using ActorPoseChange = PhysicsNxActorVariableSet<NxMat34>;
using ClothValueChange = PhysicsNxClothVariableSet<float>;
}

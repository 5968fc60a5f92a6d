#pragma once
// YD::WDObject: the base of what the object registry holds, and YD::GameObjectProxy, the counted
// stand-in through which a registered game object is reached by its id.
//
// The reference count starts at 1, the registry's own hold. Release only counts down; deleting is
// the registry's business (CGameObjectArray::ReleaseProxy, UnregisterId), which removes the id from
// its table at the same moment.

#include "base/objects/ObjectId.h"

#include <cstdint>

class CGameObject;

namespace YDBase
{
class YDString;
}

namespace YD
{
class GameObjectProxy;

class WDObject
{
public:
    explicit WDObject(ObjectId id) : m_id(id) {}
    virtual ~WDObject() = default;

    WDObject(const WDObject&) = delete;
    WDObject& operator=(const WDObject&) = delete;

    virtual void SetId(ObjectId id) { m_id = id; }
    virtual uint32_t AddRef() { return ++m_refCount; }
    // Counts down, never below 0, and returns the new count; never deletes.
    virtual uint32_t Release()
    {
        if (m_refCount > 0)
            --m_refCount;
        return m_refCount;
    }
    virtual uint32_t GetRefCount() const { return m_refCount; }
    virtual ObjectId GetId() const { return m_id; }
    virtual GameObjectProxy* AsGameObjectProxy() { return nullptr; }
    virtual bool HasId(ObjectId id) const { return id == GetId(); }
    virtual bool IsLess(const WDObject& other) const { return GetId() < other.GetId(); }
    virtual void Describe(YDBase::YDString& out) const;

private:
    ObjectId m_id;
    uint32_t m_refCount = 1;
};

class GameObjectProxy : public WDObject
{
public:
    // The game-object layer, which sits above the engine base, registers how a game object
    // describes itself; until it does, a proxy describes its object as of unknown type.
    using DescribeFunction = void (*)(const CGameObject& object, YDBase::YDString& out);
    static void SetDescribeFunction(DescribeFunction function);

    explicit GameObjectProxy(ObjectId id) : WDObject(id) {}
    ~GameObjectProxy() override = default;

    GameObjectProxy* AsGameObjectProxy() override { return this; }
    void Describe(YDBase::YDString& out) const override;

    CGameObject* GetGameObject() const { return m_gameObject; }
    void SetGameObject(CGameObject* object);

private:
    CGameObject* m_gameObject = nullptr; // not owned
};
}

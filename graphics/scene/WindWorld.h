#pragma once
// The wind as other objects follow it: a wind world hands out proxies, each of which follows one
// wind instance of the world's container. The container (an area's vegetation wind with a few
// independent instances) belongs to the area; the scene instance owns the world while tree wind
// is enabled.
//
// Update thread only.

#include <cstdint>

namespace Graphics
{
// One independently gusting wind of a container.
class IWindInstance
{
public:
    virtual ~IWindInstance() = default;
};

class IWindInstanceContainer
{
public:
    virtual ~IWindInstanceContainer() = default;
    virtual int32_t GetWindInstanceCount() const = 0;
    // Null for an index out of range.
    virtual IWindInstance* GetWindInstance(int32_t index) = 0;
    // Every instance to that time, seen from the camera position.
    virtual void AdvanceWindInstances(double time, const float (&cameraPosition)[3], bool updateMatrices,
                                      bool updateLeafAngles) = 0;
};

class IWindProxy
{
public:
    virtual ~IWindProxy() = default;
    virtual void SetPosition(float x, float y, float z, float w) = 0;
    // The wind instance the proxy follows; null while the world has none.
    virtual IWindInstance* GetWindInstance() = 0;
};

class IWindWorld
{
public:
    virtual ~IWindWorld() = default;
    // The container is not owned; null takes it away.
    virtual void SetWindInstances(IWindInstanceContainer* container) = 0;
    virtual void Update() = 0;
    // The world keeps the proxy until DestroyProxy.
    virtual IWindProxy* CreateProxy(float x, float y, float z, float w) = 0;
    virtual void DestroyProxy(IWindProxy* proxy) = 0;
};
}

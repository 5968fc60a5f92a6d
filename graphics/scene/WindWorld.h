#pragma once
// The wind as other objects follow it: a wind world hands out proxies, each of which follows one
// wind instance of the world's container. The container (an area's vegetation wind with a few
// independent instances) belongs to the area; the scene instance owns the world while tree wind
// is enabled.
//
// Update thread only.

#include <cstddef>
#include <cstdint>

namespace Math
{
class Matrix4x4f;
}
namespace GraphicsStructures
{
struct ClothWindSettings;
}

namespace Graphics
{
// One independently gusting wind of a container: what trees and cloth read of it.
class IWindInstance
{
public:
    virtual ~IWindInstance() = default;
    virtual float GetStrength() const = 0;
    // The smoothed direction, not normalised (its length falls while the wind turns).
    virtual void GetDirection(float (&direction)[3]) const = 0;
    virtual uint32_t GetBranchMatrixCount() const = 0;
    // Null for an index out of range.
    virtual const Math::Matrix4x4f* GetBranchMatrix(uint32_t index) const = 0;
    virtual uint32_t GetLeafMatrixCount() const = 0;
    virtual const Math::Matrix4x4f* GetLeafMatrix(uint32_t index) const = 0;
    // Copies the angles (degrees) only into an array of exactly the leaf matrix count.
    virtual bool GetLeafRustleAngles(float* angles, size_t count) const = 0;
    virtual bool GetLeafRockAngles(float* angles, size_t count) const = 0;
    virtual float GetWindTime() const = 0;
    // The gust settings cloth takes over from its world's wind.
    virtual const GraphicsStructures::ClothWindSettings* GetClothWindSettings() const = 0;
};

class IWindInstanceContainer
{
public:
    virtual ~IWindInstanceContainer() = default;
    virtual uint32_t GetInstanceCount() const = 0;
    // Null for an index out of range.
    virtual IWindInstance* GetInstance(uint32_t index) = 0;
    // Every instance to that time; the camera vector orients the leaves.
    virtual void Advance(double time, const float (&cameraVector)[3], bool updateBranchMatrices,
                         bool updateLeafMatrices) = 0;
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
    // The world keeps the proxy until DestroyProxy or until the world itself goes.
    virtual IWindProxy* CreateProxy(float x, float y, float z, float w) = 0;
    virtual void DestroyProxy(IWindProxy* proxy) = 0;
    // Unique to this world over the run: a holder of a proxy tells by it whether the world it
    // sees now is the one that made the proxy, even when a new world takes a freed address.
    virtual uint64_t GetSerial() const = 0;
};
}

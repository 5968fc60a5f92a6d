#pragma once
// Physics::PhysicsCloth: the physics side of one cloth node (a cape, a banner). It turns the node's
// cooked cloth mesh and cloth settings into an SDK cloth in its object's scene, attaches the cloth
// to the object's shapes and gives the node the controls it uses every frame. The SDK cloth writes
// its simulated mesh into the cloth's receive buffers after every step; the scene then calls the
// node's after-step update, which reads them.
//
// Its physics object owns it and hands it to the scene's release queue; the scene releases the SDK
// cloth and mesh at its next step and deletes it. The node is told that its cloth is gone when the
// cloth is queued, since the node and its object may be gone by the next step.
//
// Used on the update thread.

#include "graphics/driver/MemoryFootprint.h"
#include "graphics/scene/ClothMeshBuffers.h"
#include "graphics/scene/ObjectViews.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class NxCloth;
class NxClothMesh;
class NxScene;
struct NxMeshData;

namespace Physics
{
class PhysicsObject;
class PhysicsScene;
struct ClothPrototype;

// The SDK's record over the buffers: positions and normals at the buffers' stride, indices, the
// parent indices of a tearable cloth and the counts.
void DescribeClothMeshBuffers(ClothMeshBuffers& buffers, NxMeshData& out);

class PhysicsCloth final : public IPhysicsCloth, public Graphics::IMemoryFootprint
{
public:
    static constexpr int32_t kDefaultGroup = 2;
    // The shape-mask bit of every shape a cloth hangs on.
    static constexpr uint32_t kClothShapeBit = 0x800000u;

    PhysicsCloth(const ClothPrototype* prototype, std::unique_ptr<ClothMeshBuffers> buffers, PhysicsObject* object,
                 ISimulatableNode* node);
    ~PhysicsCloth() override;
    PhysicsCloth(const PhysicsCloth&) = delete;
    PhysicsCloth& operator=(const PhysicsCloth&) = delete;

    // The SDK cloth of the prototype under the node's world matrix, in `group`. False without a
    // prototype, object or node, without a cooked mesh the SDK reads, when the SDK refuses the
    // prototype's values, or when this cloth was made already.
    bool Create(int32_t group);
    // The prototype's attachments in order; the first whose shape is not found ends the pass.
    void AttachToShapes();

    NxCloth* GetSdkCloth() const { return m_cloth; }
    NxClothMesh* GetSdkClothMesh() const { return m_clothMesh; }
    int32_t GetCollisionGroup() const { return m_collisionGroup; }
    ISimulatableNode* GetNode() const { return m_node; }
    const ClothMeshBuffers* GetMeshBuffers() const { return m_buffers.get(); }
    // The node is told that the cloth goes, once, and forgotten.
    void DetachFromNode();
    // The scene's release: the SDK cloth and its mesh go; the cloth keeps no pointer to either.
    void ReleaseSdkObjects(NxScene& scene);

    // ---- IPhysicsCloth
    bool IsSimulated() const override;
    void Freeze() override;
    void Unfreeze() override;
    void WakeUp() override;
    void PutToSleep() override;
    // The sphere around the cloth's world bounds; a cloth without vertices (or without an SDK
    // cloth) gives radius 0 at its node's position.
    void GetBoundingSphere(Math::Sphere& out) const override;
    bool IsStatic() const override;
    void WakeUp(float counter) override;
    uint32_t GetCurrentVertexCount() const override;
    uint32_t GetCurrentIndexCount() const override;
    // Queued while the scene simulates, applied at once otherwise.
    void SetProperty(int32_t selector, float value) override;
    bool IsSceneSimulationEnabled() const override;
    void DetachNode() override { m_node = nullptr; }

    // ---- Graphics::IMemoryFootprint
    void GetMemoryFootprint(uint32_t& systemBytes, uint32_t& videoBytes) override;

private:
    const ClothPrototype* m_prototype;
    std::unique_ptr<ClothMeshBuffers> m_buffers;
    PhysicsObject* m_object;
    PhysicsScene* m_scene;
    ISimulatableNode* m_node;
    NxCloth* m_cloth = nullptr;
    NxClothMesh* m_clothMesh = nullptr;
    int32_t m_collisionGroup = kDefaultGroup;
};
}

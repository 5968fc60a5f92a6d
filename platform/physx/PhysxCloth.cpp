// The SDK layer's cloth over Bullet soft bodies; what is simulated and how is told in PhysxCloth.h.

#include "platform/physx/PhysxDynamicsImpl.h"
#include "platform/win32/Trace.h"

#include <BulletSoftBody/btSoftBody.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <string>

struct PhysxClothImpl final : NxCloth
{
    struct Attachment
    {
        const NxShape* shape;
        // Kept beside the shape: the shape may be gone when its actor is released.
        const PhysxActorImpl* actor;
        NxU32 vertex;
        NxU32 flags;
    };

    NxScene* scene = nullptr;
    PhysxDynamics* dynamics = nullptr;
    NxClothDesc desc;
    std::string name;
    std::string meshDataName;
    btSoftBodyWorldInfo info;
    std::unique_ptr<btSoftBody> body;
    btSoftBody::Material* bending = nullptr;
    std::vector<NxU32> indices;
    std::vector<Attachment> attachments;
    bool sleeping = false;
    NxReal wakeCounter = 0;
    // The first time the wind moved the cloth was told; where its vertices were made.
    bool windTold = false;
    std::vector<btVector3> start;
};

// A cloth vertex carried this far (metres) from where the cloth was made, while the wind blows on
// it, tells that the wind moves the cloth.
constexpr btScalar kClothWindToldDistance = 0.02f;

namespace
{
constexpr NxU32 kClothWholeShape = 0xFFFFFFFFu;
// A cloth's vertices rest below this speed (m/s) before it may sleep, unless its descriptor names one.
constexpr NxReal kClothSleepVelocity = 0.15f;

PhysxClothImpl& ClothImpl(NxCloth& cloth)
{
    return static_cast<PhysxClothImpl&>(cloth);
}

const PhysxClothImpl& ClothImpl(const NxCloth& cloth)
{
    return static_cast<const PhysxClothImpl&>(cloth);
}

bool ClothUnit(NxReal value)
{
    return value >= 0 && value <= 1;
}

btVector3 ClothPoint(const NxMat34& pose, const NxVec3& v)
{
    return DynamicsTransform(pose) * DynamicsVector(v);
}

// The world frame of a shape: its actor's body, then its local pose.
btTransform ClothShapeFrame(const PhysxShapeImpl& shape)
{
    const btTransform body = shape.actor && shape.actor->body ? shape.actor->body->getWorldTransform()
                                                              : btTransform::getIdentity();
    return body * DynamicsTransform(shape.localPose);
}

void ClothApplyMaterials(PhysxClothImpl& cloth)
{
    btSoftBody& body = *cloth.body;
    body.m_materials[0]->m_kLST = cloth.desc.stretchingStiffness;
    if (cloth.bending)
        cloth.bending->m_kLST = cloth.desc.bendingStiffness;
    body.m_cfg.kDP = cloth.desc.dampingCoefficient;
    body.m_cfg.kDF = cloth.desc.friction;
    // The descriptor's pressure is the inside's over the outside's: only the excess pushes.
    body.m_cfg.kPR = (cloth.desc.flags & NX_CLF_PRESSURE) ? cloth.desc.pressure - 1 : 0;
    body.m_cfg.piterations = int(std::min<NxU32>(cloth.desc.solverIterations, 1000));
    body.getCollisionShape()->setMargin(cloth.desc.thickness);
    body.updateLinkConstants();
}

// The mesh's vertices under the pose, each with its cooked mass or, without one, its share of the
// area of its triangles at the descriptor's density and thickness.
bool ClothBuildBody(PhysxClothImpl& cloth)
{
    NxClothMeshDesc mesh;
    if (!cloth.desc.clothMesh->saveToDesc(mesh) || mesh.numVertices == 0 || mesh.numTriangles == 0)
        return false;
    const auto* points = static_cast<const NxVec3*>(mesh.points);
    const auto* triangles = static_cast<const NxU32*>(mesh.triangles);
    const auto* masses = static_cast<const float*>(mesh.vertexMasses);
    std::vector<btVector3> x(mesh.numVertices);
    for (NxU32 i = 0; i < mesh.numVertices; ++i)
        x[i] = ClothPoint(cloth.desc.globalPose, points[i]);
    cloth.indices.assign(triangles, triangles + 3 * mesh.numTriangles);
    std::vector<btScalar> m(mesh.numVertices, 0);
    for (NxU32 t = 0; t < mesh.numTriangles; ++t)
    {
        const NxU32* tri = &cloth.indices[3 * t];
        const btScalar area = (x[tri[1]] - x[tri[0]]).cross(x[tri[2]] - x[tri[0]]).length() / 2;
        for (int k = 0; k < 3; ++k)
            m[tri[k]] += area * cloth.desc.density * cloth.desc.thickness / 3;
    }
    for (NxU32 i = 0; i < mesh.numVertices; ++i)
    {
        if (masses && masses[i] > 0)
            m[i] = masses[i];
        if (!(m[i] > 0))
            m[i] = 1e-3f;
    }

    cloth.info.m_gravity.setZero();
    cloth.info.m_sparsesdf.Initialize();
    cloth.body = std::make_unique<btSoftBody>(&cloth.info, int(mesh.numVertices), x.data(), m.data());
    std::set<std::pair<NxU32, NxU32>> edges;
    for (NxU32 t = 0; t < mesh.numTriangles; ++t)
    {
        const NxU32* tri = &cloth.indices[3 * t];
        for (int k = 0; k < 3; ++k)
        {
            const NxU32 a = std::min(tri[k], tri[(k + 1) % 3]);
            const NxU32 b = std::max(tri[k], tri[(k + 1) % 3]);
            if (a != b && edges.insert({a, b}).second)
                cloth.body->appendLink(int(a), int(b));
        }
        cloth.body->appendFace(int(tri[0]), int(tri[1]), int(tri[2]));
    }
    cloth.bending = cloth.body->appendMaterial();
    cloth.body->generateBendingConstraints(2, cloth.bending);
    ClothApplyMaterials(cloth);
    return true;
}

template <class T>
T* ClothAt(void* begin, NxU32 stride, NxU32 index)
{
    return reinterpret_cast<T*>(static_cast<char*>(begin) + size_t(stride) * index);
}

// Positions, normals averaged over the triangles at each vertex, indices and counts, each list cut
// at its buffer's capacity.
void ClothWriteMeshData(PhysxClothImpl& cloth)
{
    const NxMeshData& data = cloth.desc.meshData;
    const btSoftBody& body = *cloth.body;
    const NxU32 vertexCount = NxU32(body.m_nodes.size());
    const NxU32 vertices = std::min(vertexCount, data.maxVertices);
    std::vector<btVector3> normals;
    if (data.verticesNormalBegin && vertices > 0)
    {
        normals.assign(vertexCount, btVector3(0, 0, 0));
        for (size_t t = 0; t + 2 < cloth.indices.size(); t += 3)
        {
            const NxU32* tri = &cloth.indices[t];
            const btVector3 n = (body.m_nodes[int(tri[1])].m_x - body.m_nodes[int(tri[0])].m_x)
                                    .cross(body.m_nodes[int(tri[2])].m_x - body.m_nodes[int(tri[0])].m_x);
            for (int k = 0; k < 3; ++k)
                normals[tri[k]] += n;
        }
        for (btVector3& n : normals)
            if (n.length2() > 0)
                n.normalize();
    }
    for (NxU32 i = 0; i < vertices; ++i)
    {
        if (data.verticesPosBegin)
            *ClothAt<NxVec3>(data.verticesPosBegin, data.verticesPosByteStride ? data.verticesPosByteStride : 12, i) =
                DynamicsVec3(body.m_nodes[int(i)].m_x);
        if (data.verticesNormalBegin)
            *ClothAt<NxVec3>(data.verticesNormalBegin,
                             data.verticesNormalByteStride ? data.verticesNormalByteStride : 12, i) =
                DynamicsVec3(normals[i]);
    }
    if (data.numVerticesPtr)
        *data.numVerticesPtr = data.verticesPosBegin || data.verticesNormalBegin ? vertices : 0;
    const NxU32 indices = data.indicesBegin ? std::min(NxU32(cloth.indices.size()), data.maxIndices) : 0;
    for (NxU32 i = 0; i < indices; ++i)
        *ClothAt<NxU32>(data.indicesBegin, data.indicesByteStride ? data.indicesByteStride : 4, i) = cloth.indices[i];
    if (data.numIndicesPtr)
        *data.numIndicesPtr = indices;
}

// The vertex held at a world point: on a dynamic actor's body an anchor, elsewhere pinned in place.
void ClothHold(PhysxClothImpl& cloth, NxU32 vertex, const PhysxShapeImpl& shape, const btVector3& world)
{
    btSoftBody& body = *cloth.body;
    body.m_nodes[int(vertex)].m_x = world;
    body.m_nodes[int(vertex)].m_q = world;
    body.m_nodes[int(vertex)].m_v.setZero();
    PhysxActorImpl* actor = shape.actor;
    if (actor && actor->dynamic && actor->body)
        body.appendAnchor(int(vertex), actor->body.get(), actor->body->getWorldTransform().inverse() * world, true);
    else
        body.setMass(int(vertex), 0);
}

const PhysxShapeImpl* ClothShapeOf(PhysxClothImpl& cloth, const NxShape* shape)
{
    const auto* impl = static_cast<const PhysxShapeImpl*>(shape);
    if (!impl || !impl->actor || impl->actor->scene != cloth.scene)
    {
        PhysxLayerError(NXE_INVALID_PARAMETER, "cloth attachment to a shape that is not of the cloth's scene");
        return nullptr;
    }
    return impl;
}

PhysxClothImpl* ClothFind(PhysxDynamics* dynamics, NxCloth& cloth)
{
    if (!dynamics)
        return nullptr;
    const auto found = std::find(dynamics->cloths.begin(), dynamics->cloths.end(), &ClothImpl(cloth));
    return found == dynamics->cloths.end() ? nullptr : *found;
}

void ClothRelist(PhysxDynamics& dynamics)
{
    dynamics.clothList.assign(dynamics.cloths.begin(), dynamics.cloths.end());
}

void ClothDelete(PhysxClothImpl* cloth)
{
    PhysxMeshReference(*cloth->desc.clothMesh, -1);
    delete cloth;
}
}

bool NxClothDesc::isValid() const
{
    return clothMesh && thickness > 0 && density > 0 && ClothUnit(bendingStiffness) && ClothUnit(stretchingStiffness) &&
           ClothUnit(dampingCoefficient) && ClothUnit(friction) && pressure >= 0 && tearFactor >= 1 &&
           collisionResponseCoefficient >= 0 && attachmentResponseCoefficient >= 0 && attachmentTearFactor >= 1 &&
           toFluidResponseCoefficient >= 0 && fromFluidResponseCoefficient >= 0 && minAdhereVelocity >= 0 &&
           solverIterations >= 1 && wakeUpCounter >= 0 && collisionGroup < NX_NUM_COLLISION_GROUPS &&
           relativeGridSpacing > 0;
}

NxCloth* NxScene::createCloth(const NxClothDesc& desc)
{
    PhysxDynamics* dynamics = PhysxDynamicsOf(*this);
    if (!dynamics || !desc.isValid() || !PhysxMeshIsLive(desc.clothMesh))
    {
        PhysxLayerError(NXE_INVALID_PARAMETER, "cloth descriptor not valid");
        return nullptr;
    }
    auto cloth = std::make_unique<PhysxClothImpl>();
    cloth->scene = this;
    cloth->dynamics = dynamics;
    cloth->desc = desc;
    cloth->name = desc.name ? desc.name : "";
    cloth->desc.name = cloth->name.c_str();
    cloth->meshDataName = desc.meshData.name ? desc.meshData.name : "";
    cloth->desc.meshData.name = cloth->meshDataName.c_str();
    cloth->userData = desc.userData;
    if (!ClothBuildBody(*cloth))
    {
        PhysxLayerError(NXE_INVALID_PARAMETER, "cloth mesh without triangles");
        return nullptr;
    }
    cloth->wakeCounter = desc.wakeUpCounter;
    for (int i = 0; i < cloth->body->m_nodes.size(); ++i)
        cloth->start.push_back(cloth->body->m_nodes[i].m_x);
    PhysxMeshReference(*desc.clothMesh, +1);
    ClothWriteMeshData(*cloth);
    dynamics->cloths.push_back(cloth.get());
    ClothRelist(*dynamics);
    // Named after the cloth, else after the buffers it writes (its node's name).
    Win32::TraceEvent("physx", "cloth created: " + (cloth->name.empty() ? cloth->meshDataName : cloth->name));
    return cloth.release();
}

void NxScene::releaseCloth(NxCloth& cloth)
{
    PhysxDynamics* dynamics = PhysxDynamicsOf(*this);
    PhysxClothImpl* impl = ClothFind(dynamics, cloth);
    if (!impl)
    {
        PhysxLayerError(NXE_INVALID_PARAMETER, "the cloth is not one of this scene's");
        return;
    }
    std::erase(dynamics->cloths, impl);
    ClothRelist(*dynamics);
    ClothDelete(impl);
}

NxU32 NxScene::getNbCloths() const
{
    const PhysxDynamics* dynamics = PhysxDynamicsOf(*this);
    return dynamics ? NxU32(dynamics->cloths.size()) : 0;
}

NxCloth** NxScene::getCloths()
{
    PhysxDynamics* dynamics = PhysxDynamicsOf(*this);
    return dynamics && !dynamics->clothList.empty() ? dynamics->clothList.data() : nullptr;
}

void PhysxClothsStep(PhysxDynamics& dynamics, NxReal stepTime)
{
    const btVector3 gravity = dynamics.world->getGravity();
    for (PhysxClothImpl* cloth : dynamics.cloths)
    {
        if ((cloth->desc.flags & NX_CLF_STATIC) || cloth->sleeping)
            continue;
        btSoftBody& body = *cloth->body;
        cloth->info.m_gravity = (cloth->desc.flags & NX_CLF_GRAVITY) ? gravity : btVector3(0, 0, 0);
        const btVector3 acceleration =
            DynamicsVector(cloth->desc.externalAcceleration) + DynamicsVector(cloth->desc.windAcceleration);
        if (!acceleration.isZero())
            body.addVelocity(acceleration * stepTime);
        body.predictMotion(stepTime);
        body.solveConstraints();
        body.integrateMotion();
        if (!cloth->windTold && !DynamicsVector(cloth->desc.windAcceleration).isZero())
        {
            // A test of the program sees the wind reach a cloth and carry it off where it hung, once.
            bool moved = false;
            for (int i = 0; i < body.m_nodes.size() && size_t(i) < cloth->start.size() && !moved; ++i)
                moved = (body.m_nodes[i].m_x - cloth->start[size_t(i)]).length2() >
                        kClothWindToldDistance * kClothWindToldDistance;
            if (moved)
            {
                cloth->windTold = true;
                Win32::TraceEvent("physx", "cloth moves in the wind: " +
                                               (cloth->name.empty() ? cloth->meshDataName : cloth->name));
            }
        }

        cloth->wakeCounter -= stepTime;
        if (cloth->wakeCounter > 0)
            continue;
        const NxReal rest = cloth->desc.sleepLinearVelocity >= 0 ? cloth->desc.sleepLinearVelocity : kClothSleepVelocity;
        bool still = true;
        for (int i = 0; i < body.m_nodes.size() && still; ++i)
            still = body.m_nodes[i].m_v.length2() <= rest * rest;
        if (still)
            cloth->putToSleep();
    }
}

void PhysxClothsAfterSimulate(PhysxDynamics& dynamics)
{
    for (PhysxClothImpl* cloth : dynamics.cloths)
        ClothWriteMeshData(*cloth);
}

void PhysxClothsForgetActor(PhysxDynamics& dynamics, const NxActor* actor)
{
    const auto* impl = static_cast<const PhysxActorImpl*>(actor);
    for (PhysxClothImpl* cloth : dynamics.cloths)
    {
        btSoftBody& body = *cloth->body;
        for (int i = body.m_anchors.size() - 1; i >= 0; --i)
            if (impl && body.m_anchors[i].m_body == impl->body.get())
            {
                body.m_anchors[i].m_node->m_battach = 0;
                body.m_anchors.swap(i, body.m_anchors.size() - 1);
                body.m_anchors.pop_back();
            }
        std::erase_if(cloth->attachments, [impl](const PhysxClothImpl::Attachment& a) { return a.actor == impl; });
    }
}

void PhysxClothsRelease(PhysxDynamics& dynamics)
{
    for (PhysxClothImpl* cloth : dynamics.cloths)
        ClothDelete(cloth);
    dynamics.cloths.clear();
    dynamics.clothList.clear();
}

// ---- NxCloth

NxScene& NxCloth::getScene() const { return *ClothImpl(*this).scene; }
NxClothMesh* NxCloth::getClothMesh() const { return ClothImpl(*this).desc.clothMesh; }
NxU32 NxCloth::getFlags() const { return ClothImpl(*this).desc.flags; }
void NxCloth::setFlags(NxU32 flags)
{
    PhysxClothImpl& cloth = ClothImpl(*this);
    const bool pressure = (flags ^ cloth.desc.flags) & NX_CLF_PRESSURE;
    cloth.desc.flags = flags;
    if (pressure)
        ClothApplyMaterials(cloth);
}
NxU16 NxCloth::getGroup() const { return ClothImpl(*this).desc.collisionGroup; }
NxGroupsMask NxCloth::getGroupsMask() const { return ClothImpl(*this).desc.groupsMask; }
NxMeshData NxCloth::getMeshData() const { return ClothImpl(*this).desc.meshData; }

void NxCloth::wakeUp(NxReal counter)
{
    PhysxClothImpl& cloth = ClothImpl(*this);
    cloth.sleeping = false;
    cloth.wakeCounter = counter;
}

void NxCloth::putToSleep()
{
    PhysxClothImpl& cloth = ClothImpl(*this);
    cloth.sleeping = true;
    cloth.wakeCounter = 0;
    for (int i = 0; i < cloth.body->m_nodes.size(); ++i)
        cloth.body->m_nodes[i].m_v.setZero();
}

bool NxCloth::isSleeping() const { return ClothImpl(*this).sleeping; }

void NxCloth::getWorldBounds(NxBounds3& bounds) const
{
    const btSoftBody& body = *ClothImpl(*this).body;
    for (int i = 0; i < body.m_nodes.size(); ++i)
    {
        const btVector3& p = body.m_nodes[i].m_x;
        bounds.min = {std::min(bounds.min.x, p.x()), std::min(bounds.min.y, p.y()), std::min(bounds.min.z, p.z())};
        bounds.max = {std::max(bounds.max.x, p.x()), std::max(bounds.max.y, p.y()), std::max(bounds.max.z, p.z())};
    }
}

void NxCloth::attachToShape(const NxShape* shape, NxU32 attachmentFlags)
{
    PhysxClothImpl& cloth = ClothImpl(*this);
    const PhysxShapeImpl* impl = ClothShapeOf(cloth, shape);
    if (!impl)
        return;
    cloth.attachments.push_back({shape, impl->actor, kClothWholeShape, attachmentFlags});
    if (!impl->collision)
        return;
    btVector3 low, high;
    impl->collision->getAabb(ClothShapeFrame(*impl), low, high);
    const btVector3 margin(cloth.desc.thickness, cloth.desc.thickness, cloth.desc.thickness);
    low -= margin;
    high += margin;
    btSoftBody& body = *cloth.body;
    for (int i = 0; i < body.m_nodes.size(); ++i)
    {
        const btVector3 p = body.m_nodes[i].m_x;
        if (p.x() >= low.x() && p.y() >= low.y() && p.z() >= low.z() && p.x() <= high.x() && p.y() <= high.y() &&
            p.z() <= high.z())
            ClothHold(cloth, NxU32(i), *impl, p);
    }
}

void NxCloth::attachToCollidingShapes(NxU32 attachmentFlags)
{
    PhysxClothImpl& cloth = ClothImpl(*this);
    NxBounds3 bounds{{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                      std::numeric_limits<float>::max()},
                     {-std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                      -std::numeric_limits<float>::max()}};
    getWorldBounds(bounds);
    const btVector3 low = DynamicsVector(bounds.min);
    const btVector3 high = DynamicsVector(bounds.max);
    for (PhysxActorImpl* actor : cloth.dynamics->actors)
        for (const auto& shape : actor->shapes)
        {
            if (!shape->collision)
                continue;
            btVector3 shapeLow, shapeHigh;
            shape->collision->getAabb(ClothShapeFrame(*shape), shapeLow, shapeHigh);
            if (TestAabbAgainstAabb2(low, high, shapeLow, shapeHigh))
                attachToShape(shape.get(), attachmentFlags);
        }
}

void NxCloth::attachVertexToShape(NxU32 vertexId, const NxShape* shape, const NxVec3& localPos, NxU32 attachmentFlags)
{
    PhysxClothImpl& cloth = ClothImpl(*this);
    if (vertexId >= NxU32(cloth.body->m_nodes.size()))
    {
        PhysxLayerError(NXE_INVALID_PARAMETER, "cloth attachment of a vertex beyond the cloth");
        return;
    }
    const PhysxShapeImpl* impl = ClothShapeOf(cloth, shape);
    if (!impl)
        return;
    cloth.attachments.push_back({shape, impl->actor, vertexId, attachmentFlags});
    ClothHold(cloth, vertexId, *impl, ClothShapeFrame(*impl) * DynamicsVector(localPos));
}

NxU32 NxCloth::getNbAttachments() const { return NxU32(ClothImpl(*this).attachments.size()); }

bool NxCloth::getAttachment(NxU32 index, const NxShape*& shape, NxU32& vertexId, NxU32& flags) const
{
    const PhysxClothImpl& cloth = ClothImpl(*this);
    if (index >= cloth.attachments.size())
        return false;
    shape = cloth.attachments[index].shape;
    vertexId = cloth.attachments[index].vertex;
    flags = cloth.attachments[index].flags;
    return true;
}

NxU32 NxCloth::getNumberOfParticles() const { return NxU32(ClothImpl(*this).body->m_nodes.size()); }

NxVec3 NxCloth::getPosition(NxU32 vertexId) const
{
    const btSoftBody& body = *ClothImpl(*this).body;
    return vertexId < NxU32(body.m_nodes.size()) ? DynamicsVec3(body.m_nodes[int(vertexId)].m_x) : NxVec3{};
}

namespace
{
// A setter whose value the descriptor's rule refuses leaves the cloth as it was.
void ClothSet(NxCloth& cloth, NxReal NxClothDesc::*field, NxReal value)
{
    PhysxClothImpl& impl = ClothImpl(cloth);
    NxClothDesc changed = impl.desc;
    changed.*field = value;
    if (!changed.isValid())
    {
        PhysxLayerError(NXE_INVALID_PARAMETER, "cloth value out of range");
        return;
    }
    impl.desc.*field = value;
    ClothApplyMaterials(impl);
}
}

void NxCloth::setThickness(NxReal value) { ClothSet(*this, &NxClothDesc::thickness, value); }
NxReal NxCloth::getThickness() const { return ClothImpl(*this).desc.thickness; }
void NxCloth::setBendingStiffness(NxReal value) { ClothSet(*this, &NxClothDesc::bendingStiffness, value); }
NxReal NxCloth::getBendingStiffness() const { return ClothImpl(*this).desc.bendingStiffness; }
void NxCloth::setStretchingStiffness(NxReal value) { ClothSet(*this, &NxClothDesc::stretchingStiffness, value); }
NxReal NxCloth::getStretchingStiffness() const { return ClothImpl(*this).desc.stretchingStiffness; }
void NxCloth::setDampingCoefficient(NxReal value) { ClothSet(*this, &NxClothDesc::dampingCoefficient, value); }
NxReal NxCloth::getDampingCoefficient() const { return ClothImpl(*this).desc.dampingCoefficient; }
void NxCloth::setFriction(NxReal value) { ClothSet(*this, &NxClothDesc::friction, value); }
NxReal NxCloth::getFriction() const { return ClothImpl(*this).desc.friction; }
void NxCloth::setPressure(NxReal value) { ClothSet(*this, &NxClothDesc::pressure, value); }
NxReal NxCloth::getPressure() const { return ClothImpl(*this).desc.pressure; }
void NxCloth::setTearFactor(NxReal value) { ClothSet(*this, &NxClothDesc::tearFactor, value); }
NxReal NxCloth::getTearFactor() const { return ClothImpl(*this).desc.tearFactor; }
void NxCloth::setExternalAcceleration(const NxVec3& value) { ClothImpl(*this).desc.externalAcceleration = value; }
NxVec3 NxCloth::getExternalAcceleration() const { return ClothImpl(*this).desc.externalAcceleration; }
void NxCloth::setWindAcceleration(const NxVec3& value) { ClothImpl(*this).desc.windAcceleration = value; }
NxVec3 NxCloth::getWindAcceleration() const { return ClothImpl(*this).desc.windAcceleration; }

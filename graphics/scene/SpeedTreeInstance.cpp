/*
 * Keeps the state one tree is drawn from and the physics actor that stands in for it. Setters
 * write into m_state, which the model and the wind library read at draw time. A new position or
 * scale goes through UpdateBounds, which refreshes the bounding sphere and then the
 * level-of-detail distances derived from its radius. The actor exists only between
 * AttachToPhysicsScene and DetachFromPhysics; a move shifts it, while a new scale rebuilds it
 * because its shapes carry the scale.
 */
#include "graphics/scene/SpeedTreeInstance.h"

#include "base/math/CrtRandom.h"
#include "base/math/Vector3f.h"
#include "graphics/scene/PhysicsPrototypes.h"
#include "graphics/scene/SpeedTreeForest.h"
#include "platform/speedtree/SpeedWind.h"
#include "world/IPhysicsScene.h"
#include "world/PhysicsActor.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>

namespace GraphicsStructures
{
namespace
{
constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
// Near and far factors of the level-of-detail classes.
constexpr float kClassFactors[SpeedTreeInstance::kLodClassCount][2] = {
    {1.0f, 1.0f}, {1.5f, 1.5f}, {2.0f, 2.0f}, {0.001f, 0.004f}};

// Trees are spread over the library's winds in the order they are made, whatever their model.
std::atomic<uint32_t> g_instancesMade{0};

// Any finite angle reduced to 0..2 pi; a non-finite one counts as 0.
float ReduceAngle(float radians)
{
    // NaN or infinity would otherwise pass through fmod into the sine and cosine the tree is drawn
    // with.
    if (!std::isfinite(radians))
        return 0.0f;
    float reduced = std::fmod(radians, kTwoPi);
    // fmod keeps the sign of its argument, so -0.5 stays -0.5 here and becomes about 5.78.
    if (reduced < 0.0f)
        reduced += kTwoPi;
    // A tiny negative angle such as -1e-9 rounds to exactly 2 pi in the addition above; it is
    // folded to 0 so that the result stays below 2 pi.
    return reduced >= kTwoPi ? 0.0f : reduced;
}

Math::Matrix4x4f RotationAbout(int axis, float radians)
{
    Math::Vector3f direction(axis == 0 ? 1.0f : 0.0f, axis == 1 ? 1.0f : 0.0f, axis == 2 ? 1.0f : 0.0f);
    return Math::Matrix4x4f::FromAxisAngle(direction, radians);
}
}

SpeedTreeInstance::SpeedTreeInstance(SpeedTreeModel* model, uint32_t id) : m_id(id), m_model(model)
{
    m_state.model = model;
    // The counter's old value is used, so the first five trees get winds 0 to 4 and the sixth
    // starts again at 0.
    m_state.windIndex = static_cast<int32_t>(g_instancesMade.fetch_add(1) % kWindCount);
    // Gives one of ten steps from 0.0 to 0.9; a draw of 37 gives 0.7.
    m_state.windOffset = static_cast<float>(YDBase::CrtRandom::Next() % 10) / 10.0f;
    // -1 stands for no level, the same value SetLod writes for a tree drawn as a billboard only;
    // real levels come with the first SetLod.
    m_state.branchLevel = -1;
    m_state.frondLevel = -1;
    m_state.leafLevels[0] = -1;
    m_state.leafLevels[1] = -1;
    SetRotation(0.0f);
    UpdateBounds();
}

SpeedTreeInstance::~SpeedTreeInstance()
{
    // The faded-tree list holds plain pointers, so the tree must leave it before its memory goes.
    SpeedTreeForest::ForgetFadedTree(this);
    DetachFromPhysics();
}

bool SpeedTreeInstance::SetPosition(const Math::Vector4f& position)
{
    if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z))
        return false;
    // The caller's w is ignored; a position is stored with w = 1.
    m_state.position = Math::VectorUA4f(position.x, position.y, position.z, 1.0f);
    UpdateBounds();
    if (m_actor && m_physicsScene)
    {
        const Math::Matrix4x4f world = WorldMatrix();
        m_physicsScene->MoveActor(m_actor, world);
        // The node holds its own copy of the world matrix, so it is replaced rather than updated.
        // A pointer taken from GetPhysicsNode before the move is dead afterwards.
        m_physicsNode = std::make_unique<CInstancePhysicsNode>(this, m_actor, world);
    }
    return true;
}

void SpeedTreeInstance::SetOrientation(const Math::Quaternion& orientation)
{
    SetRotation(orientation.GetYaw() * std::numbers::pi_v<float> / 180.0f);
}

void SpeedTreeInstance::SetRotation(float radians)
{
    m_state.rotation = ReduceAngle(radians);
    const float s = std::sin(m_state.rotation);
    // Holds sine, cosine and negated sine of the heading; a quarter turn gives about (1, 0, -1,
    // 0).
    m_state.rotationValues = Math::VectorUA4f(s, std::cos(m_state.rotation), -s, 0.0f);
}

void SpeedTreeInstance::SetScale(float scale)
{
    // Chunk data may hold zero, negative or NaN scales: the tree stays tiny but drawable.
    m_state.scale = (std::isfinite(scale) && scale > kMinimumScale) ? scale : kMinimumScale;
    UpdateBounds();
    // The scale is baked into the actor's shapes and is absent from its world matrix, so moving
    // the actor would not resize it. A tree without an actor gets none here.
    if (m_actor && m_physicsScene)
    {
        ReleaseActor();
        BuildActor();
    }
}

void SpeedTreeInstance::SetColour(const Math::Vector4f& colour)
{
    for (Math::VectorUA4f& kind : m_state.colours)
        kind = Math::VectorUA4f(colour);
}

void SpeedTreeInstance::SetLodClass(uint8_t lodClass)
{
    // The class indexes kClassFactors, so the clamp also keeps that read in range; 7 becomes 3.
    m_lodClass = std::min<uint8_t>(lodClass, kLodClassCount - 1);
    UpdateLodDistances();
}

void SpeedTreeInstance::SetLod(float value)
{
    m_lodValue = value;
    // Written as a negated test so that NaN also ends up as a billboard.
    if (!(value > 0.0f))
    {
        m_billboardOnly = true;
        m_billboardFade = 1.0f;
        m_state.branchLevel = -1;
        m_state.frondLevel = -1;
        m_state.leafLevels[0] = -1;
        m_state.leafLevels[1] = -1;
        return;
    }
    m_billboardOnly = false;
    CSpeedTreeRT::SLodValues values;
    if (m_model)
        m_model->GetLodValues(values, value);
    m_state.branchLevel = values.branchLevel;
    m_state.branchAlphaTest = values.branchAlphaTest;
    // The kit counts the frond levels from one.
    m_state.frondLevel = std::max(values.frondLevel - 1, 0);
    m_state.frondAlphaTest = values.frondAlphaTest;
    for (int i = 0; i < 2; ++i)
    {
        m_state.leafLevels[i] = values.leafLevels[i];
        m_state.leafAlphaTests[i] = values.leafAlphaTests[i];
    }
    m_billboardFade = values.billboardFade;
}

void SpeedTreeInstance::SetOwnWind(std::unique_ptr<CSpeedWind> wind)
{
    m_ownWind = std::move(wind);
    // m_state only borrows the wind that m_ownWind keeps alive, so the two must change together.
    // Passing null returns the tree to the library's shared wind.
    m_state.ownWind = m_ownWind.get();
}

void SpeedTreeInstance::UpdateBounds()
{
    // The box holds the minimum corner in 0 to 2 and the maximum in 3 to 5. Without a model it
    // stays zero and the sphere shrinks to a point at the position.
    float box[6] = {};
    if (m_model)
        m_model->GetBoundingBox(box);
    const float scale = m_state.scale;
    m_centre = Math::VectorUA4f(m_state.position.x + 0.5f * (box[0] + box[3]) * scale,
                                m_state.position.y + 0.5f * (box[1] + box[4]) * scale,
                                m_state.position.z + 0.5f * (box[2] + box[5]) * scale, 1.0f);
    const float hx = 0.5f * (box[3] - box[0]);
    const float hy = 0.5f * (box[4] - box[1]);
    const float hz = 0.5f * (box[5] - box[2]);
    // Half the box's diagonal, scaled: half extents 3, 4 and 12 at scale 2 give a radius of 26.
    m_radius = std::sqrt(hx * hx + hy * hy + hz * hz) * scale;
    UpdateLodDistances();
}

void SpeedTreeInstance::UpdateLodDistances()
{
    // Radii outside 2 to 30 count as the nearer limit. A radius of 16 gives t = 0.5, hence 17.5
    // near and 77.5 far in class 0, or 26.25 and 116.25 in class 1. Squares are stored so that
    // they compare with squared distances.
    const float r = std::clamp(m_radius, 2.0f, 30.0f);
    const float t = (r - 2.0f) / 28.0f;
    const float nearDistance = (15.0f + 5.0f * t) * kClassFactors[m_lodClass][0];
    const float farDistance = (35.0f + 85.0f * t) * kClassFactors[m_lodClass][1];
    m_nearSquared = nearDistance * nearDistance;
    m_farSquared = farDistance * farDistance;
}

Math::Matrix4x4f SpeedTreeInstance::WorldMatrix() const
{
    // Rotation about z with the translation in the last column. Scale is left out because
    // BuildActorPrototype applies it to the shapes.
    Math::Matrix4x4f world = RotationAbout(2, m_state.rotation);
    world(0, 3) = m_state.position.x;
    world(1, 3) = m_state.position.y;
    world(2, 3) = m_state.position.z;
    return world;
}

std::unique_ptr<Physics::RigidBodyPrototype> SpeedTreeInstance::BuildActorPrototype() const
{
    if (!m_model)
        return nullptr;
    auto body = std::make_unique<Physics::RigidBodyPrototype>();
    body->motionKind = kBodyKind;
    body->defaultGroup = kCollisionGroup;
    const float scale = m_state.scale;
    const int32_t count = m_model->GetNumCollisionObjects();
    for (int32_t i = 0; i < count; ++i)
    {
        uint32_t type = 0;
        float position[3] = {};
        float dimensions[3] = {};
        float angles[3] = {};
        if (!m_model->GetCollisionObject(i, type, position, dimensions, angles))
            continue;
        std::unique_ptr<Physics::ShapePrototype> shape;
        switch (type)
        {
        case 0:
            shape = std::make_unique<Physics::SphereShapePrototype>(dimensions[0] * scale);
            break;
        case 1:
            shape = std::make_unique<Physics::CapsuleShapePrototype>(dimensions[0] * scale, dimensions[1] * scale);
            break;
        case 2:
            shape = std::make_unique<Physics::BoxShapePrototype>(
                Math::Vector3f(dimensions[0] * scale, dimensions[1] * scale, dimensions[2] * scale));
            break;
        default:
            // Leaves the switch and moves on to the next object, so an unknown type costs only its
            // own shape.
            continue;
        }
        // Turned about x first, then y, then z.
        constexpr float kToRadians = std::numbers::pi_v<float> / 180.0f;
        const Math::Quaternion rotation = Math::QuaternionMultiply(
            Math::Quaternion::FromAxisAngle(Math::Vector3f(0.0f, 0.0f, 1.0f), angles[2] * kToRadians),
            Math::QuaternionMultiply(
                Math::Quaternion::FromAxisAngle(Math::Vector3f(0.0f, 1.0f, 0.0f), angles[1] * kToRadians),
                Math::Quaternion::FromAxisAngle(Math::Vector3f(1.0f, 0.0f, 0.0f), angles[0] * kToRadians)));
        // Offsets grow with the tree while angles do not: a shape 3 up the trunk sits at 6 when
        // the scale is 2.
        shape->SetPlacement(Math::Vector4f(position[0] * scale, position[1] * scale, position[2] * scale, 1.0f),
                            rotation);
        shape->collisionGroupsMask = kShapeFlags;
        body->AddShape(std::move(shape));
    }
    if (body->GetShapes().empty())
        return nullptr;
    return body;
}

bool SpeedTreeInstance::AttachToPhysicsScene(Physics::IPhysicsScene* scene)
{
    // A refused scene leaves an existing attachment untouched, since the detach comes after this
    // test.
    if (!scene || !scene->TakesActors())
        return false;
    DetachFromPhysics();
    m_physicsScene = scene;
    m_sceneHandle = scene->AttachSimulatable(this, Math::Vector3f(m_state.position.x, m_state.position.y,
                                                                  m_state.position.z));
    BuildActor();
    // True means attached to the scene, even when BuildActor made no actor.
    return true;
}

bool SpeedTreeInstance::BuildActor()
{
    if (!m_physicsScene)
        return false;
    // A model whose collision objects give no shape gets no actor at all.
    std::unique_ptr<Physics::RigidBodyPrototype> body = BuildActorPrototype();
    if (!body)
        return false;
    const Math::Matrix4x4f world = WorldMatrix();
    m_actor = m_physicsScene->CreateActor(*body, world, m_model->GetName());
    if (!m_actor)
        return false;
    m_body = std::move(body);
    m_physicsNode = std::make_unique<CInstancePhysicsNode>(this, m_actor, world);
    return true;
}

void SpeedTreeInstance::ReleaseActor()
{
    // The node goes first because it points at the actor, and the body last because the actor may
    // still read it.
    m_physicsNode.reset();
    if (m_actor && m_physicsScene)
        m_physicsScene->ReleaseActor(m_actor);
    m_actor = nullptr;
    m_body.reset();
}

void SpeedTreeInstance::DetachFromPhysics()
{
    ReleaseActor();
    if (m_physicsScene && m_sceneHandle != 0)
        m_physicsScene->DetachSimulatable(m_sceneHandle);
    // Cleared only now, as ReleaseActor and the detach above need the scene. Handle 0 means not
    // attached, which makes a second call harmless.
    m_sceneHandle = 0;
    m_physicsScene = nullptr;
}
}

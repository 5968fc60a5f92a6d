#pragma once
// GraphicsStructures::PHYToBlueprintBuilder: turns what the physics-asset reader reports into
// physics prototypes on a model blueprint's nodes: one rigid body per collision object, named
// after the model and the node, holding its shapes and joints in file order. A node named in the
// asset that the model does not have becomes a new mesh node blueprint under the current node.
//
// The builder trusts no call order, since the interface is public: values for a shape or joint
// of another kind than the current one are ignored, a shape or joint ended with no body to take
// it is deleted, and nodes read while no node is current (a blueprint without root) are walked
// through and dropped with their collision objects, so no partial prototype lands anywhere.

#include "physics/PHYBuilder.h"

#include <memory>
#include <vector>

namespace Physics
{
class JointPrototype;
class RigidBodyPrototype;
class ShapePrototype;
}

namespace GraphicsStructures
{
class ObjectNodeBlueprint;

class PHYToBlueprintBuilder final : public PHYBuilder
{
public:
    PHYToBlueprintBuilder();
    ~PHYToBlueprintBuilder() override;
    PHYToBlueprintBuilder(const PHYToBlueprintBuilder&) = delete;
    PHYToBlueprintBuilder& operator=(const PHYToBlueprintBuilder&) = delete;

    // The blueprint to fill; its root node, when it has one, becomes the current node.
    void Attach(std::shared_ptr<ObjectBlueprint> blueprint);

    void GetXML(YDBase::YDString& out) override { out.clear(); }
    std::shared_ptr<ObjectBlueprint> GetBlueprint() override { return m_blueprint; }

    void BeginPHY(const Name& name) override;
    void SetRootValue(float value) override;
    void BeginNode(const Name& name) override;
    void EndNode() override;

    void BeginCollisionObject() override;
    void SetDensity(float density) override;
    void SetBodyValue(float value) override;
    void SetBodyType(int32_t type) override;
    void SetBodyCollisionGroup(int32_t group) override;
    void EndCollisionObject() override;

    void BeginShape() override;
    void SetShapeName(const Name& name) override;
    void SetShapeType(int32_t kind) override;
    void SetAllowEmitterSpawn(int32_t allow) override;
    void SetFadeable(int32_t) override {}
    void SetRadius(float radius) override;
    void SetHeight(float height) override;
    void SetBoxDimensions(float x, float y, float z) override;
    void SetShapeTransform(const Vector4& position, const Quaternion& rotation) override;
    void SetGroupMask(uint32_t mask) override;
    void SetMaterialName(const Name& name) override;
    void SetVolume(float volume) override;
    void SetShapeCollisionGroup(int32_t group) override;
    void SetHeightAxis(int32_t axis) override;
    void SetHeightExtent(float extent) override;
    void SetCookedMesh(std::unique_ptr<Physics::MemoryStream> stream) override;
    void EndShape() override;
    void AbortShape() override;

    void BeginJoint() override;
    void SetJointType(int32_t kind) override;
    void SetJointTarget(const Name& target) override;
    void SetLocalAnchors(const Vector3& first, const Vector3& second) override;
    void SetLocalAxes(const Vector3& first, const Vector3& second) override;
    void SetLocalNormals(const Vector3& first, const Vector3& second) override;
    void SetMaxForce(float force) override;
    void SetMaxTorque(float torque) override;
    void SetCollisionEnabled(int32_t enabled) override;
    void EndJoint() override;
    void AbortJoint() override;

    void SetD6LinearMotion(int32_t x, int32_t y, int32_t z) override;
    void SetD6SwingMotion(int32_t swing1, int32_t swing2) override;
    void SetD6TwistMotion(int32_t twist) override;
    void SetD6LinearLimit(const Vector4& limit) override;
    void SetD6SwingLimits(const Vector4& swing1, const Vector4& swing2) override;
    void SetD6TwistLimits(const Vector4& low, const Vector4& high) override;
    void SetD6DriveOrientation(const Quaternion& orientation) override;
    void SetD6DrivePosition(const Vector3& position) override;
    void SetD6Drive(int32_t index, int32_t type, float spring, float damping, float forceLimit) override;
    void SetD6DriveLinearVelocity(const Vector3& velocity) override;
    void SetD6DriveAngularVelocity(const Vector3& velocity) override;
    void SetD6Projection(int32_t mode, float distance, float angle) override;
    void SetD6GearRatio(float ratio) override;
    void SetD6DriveMode(int32_t mode) override;

    void SetDistanceLimits(float minimum, float maximum) override;
    void SetDistanceFlags(int32_t flags) override;
    void SetDistanceSpring(const Vector3& spring) override;

    void SetPulleyPoints(const Vector3& first, const Vector3& second) override;
    void SetPulleyDistance(float distance) override;
    void SetPulleyStiffness(float stiffness) override;
    void SetPulleyRatio(float ratio) override;
    void SetPulleyMotor(float velocityTarget, float maxForce, int32_t freeSpin) override;
    void SetPulleyFlags(int32_t flags) override;

    void SetRevoluteLimit(const Vector3& low, const Vector3& high) override;
    void SetRevoluteProjection(int32_t mode, float distance, float angle) override;
    void SetRevoluteSpring(const Vector3& spring) override;
    void SetRevoluteMotor(float velocityTarget, float maxForce, int32_t freeSpin) override;
    void SetRevoluteFlags(int32_t flags) override;

    void SetSphericalSwingAxis(const Vector3& axis) override;
    void SetSphericalProjection(float distance, int32_t mode) override;
    void SetSphericalTwistLimit(const Vector3& low, const Vector3& high) override;
    void SetSphericalSwingLimit(const Vector3& limit) override;
    void SetSphericalTwistSpring(const Vector3& spring) override;
    void SetSphericalSwingSpring(const Vector3& spring) override;
    void SetSphericalJointSpring(const Vector3& spring) override;
    void SetSphericalFlags(int32_t flags) override;

private:
    // The current joint as the prototype class of that asset kind; null for another kind.
    template <class Joint>
    Joint* JointOfKind(int32_t assetKind);
    template <class Shape>
    Shape* ShapeOfKind(int32_t kind);

    std::shared_ptr<ObjectBlueprint> m_blueprint;
    // The attached model, whose tree the node stack points into; kept while the builder lives
    // even when the asset names another blueprint.
    std::shared_ptr<ObjectBlueprint> m_attached;
    std::vector<ObjectNodeBlueprint*> m_nodes;
    // Nodes entered while no node was current.
    uint32_t m_skipDepth = 0;
    std::unique_ptr<Physics::RigidBodyPrototype> m_body;
    std::unique_ptr<Physics::ShapePrototype> m_shape;
    int32_t m_shapeKind = -1;
    std::unique_ptr<Physics::JointPrototype> m_joint;
    int32_t m_jointKind = -1;
};
}

#pragma once
// GraphicsStructures::PHYBuilder: what the physics-asset reader (physics/PHYReader.h) reports, one
// operation per value, in the order it walks a ".phy". A builder turns the calls into something
// of its own: prototypes on a model blueprint (PHYToBlueprintBuilder), a recording in tests.
//
// Vectors are three floats, 4-vectors four, quaternions (x, y, z, w); flags are 0 for false.
// Kind-specific operations (radius, box, mesh, the joint kinds' values) only ever come between
// the Begin and End of a shape or joint of their kind, but a builder must not rely on it: the
// interface is public, and a call of the wrong kind is to be ignored.

#include "base/math/Quaternion.h"
#include "base/math/Vector3f.h"
#include "base/math/Vector4f.h"
#include "base/text/YDString.h"

#include <cstdint>
#include <memory>

namespace Physics
{
class MemoryStream;
}

namespace GraphicsStructures
{
class ObjectBlueprint;

class PHYBuilder
{
public:
    using Vector3 = Math::Vector3f;
    using Vector4 = Math::Vector4f;
    using Quaternion = Math::Quaternion;
    using Name = YDBase::YDString;

    virtual ~PHYBuilder() = default;

    // The document text of a builder that writes one; empty otherwise.
    virtual void GetXML(YDBase::YDString& out) = 0;
    // The blueprint a builder fills; null for one that fills none.
    virtual std::shared_ptr<ObjectBlueprint> GetBlueprint() = 0;

    virtual void BeginPHY(const Name& name) = 0;
    virtual void SetRootValue(float value) = 0;
    virtual void BeginNode(const Name& name) = 0;
    virtual void EndNode() = 0;

    virtual void BeginCollisionObject() = 0;
    virtual void SetDensity(float density) = 0;
    virtual void SetBodyValue(float value) = 0;
    virtual void SetBodyType(int32_t type) = 0;
    virtual void SetBodyCollisionGroup(int32_t group) = 0;
    virtual void EndCollisionObject() = 0;

    virtual void BeginShape() = 0;
    virtual void SetShapeName(const Name& name) = 0;
    virtual void SetShapeType(int32_t kind) = 0;
    virtual void SetAllowEmitterSpawn(int32_t allow) = 0;
    virtual void SetFadeable(int32_t fades) = 0;
    virtual void SetRadius(float radius) = 0;
    virtual void SetHeight(float height) = 0;
    virtual void SetBoxDimensions(float x, float y, float z) = 0;
    virtual void SetShapeTransform(const Vector4& position, const Quaternion& rotation) = 0;
    virtual void SetGroupMask(uint32_t mask) = 0;
    virtual void SetMaterialName(const Name& name) = 0;
    virtual void SetVolume(float volume) = 0;
    virtual void SetShapeCollisionGroup(int32_t group) = 0;
    virtual void SetHeightAxis(int32_t axis) = 0;
    virtual void SetHeightExtent(float extent) = 0;
    // Takes the stream, whatever it does with it.
    virtual void SetCookedMesh(std::unique_ptr<Physics::MemoryStream> stream) = 0;
    virtual void EndShape() = 0;
    virtual void AbortShape() = 0;

    virtual void BeginJoint() = 0;
    virtual void SetJointType(int32_t kind) = 0;
    virtual void SetJointTarget(const Name& target) = 0;
    virtual void SetLocalAnchors(const Vector3& first, const Vector3& second) = 0;
    virtual void SetLocalAxes(const Vector3& first, const Vector3& second) = 0;
    virtual void SetLocalNormals(const Vector3& first, const Vector3& second) = 0;
    virtual void SetMaxForce(float force) = 0;
    virtual void SetMaxTorque(float torque) = 0;
    virtual void SetCollisionEnabled(int32_t enabled) = 0;
    virtual void EndJoint() = 0;
    virtual void AbortJoint() = 0;

    virtual void SetD6LinearMotion(int32_t x, int32_t y, int32_t z) = 0;
    virtual void SetD6SwingMotion(int32_t swing1, int32_t swing2) = 0;
    virtual void SetD6TwistMotion(int32_t twist) = 0;
    virtual void SetD6LinearLimit(const Vector4& limit) = 0;
    virtual void SetD6SwingLimits(const Vector4& swing1, const Vector4& swing2) = 0;
    virtual void SetD6TwistLimits(const Vector4& low, const Vector4& high) = 0;
    virtual void SetD6DriveOrientation(const Quaternion& orientation) = 0;
    virtual void SetD6DrivePosition(const Vector3& position) = 0;
    virtual void SetD6Drive(int32_t index, int32_t type, float spring, float damping, float forceLimit) = 0;
    virtual void SetD6DriveLinearVelocity(const Vector3& velocity) = 0;
    virtual void SetD6DriveAngularVelocity(const Vector3& velocity) = 0;
    virtual void SetD6Projection(int32_t mode, float distance, float angle) = 0;
    virtual void SetD6GearRatio(float ratio) = 0;
    virtual void SetD6DriveMode(int32_t mode) = 0;

    virtual void SetDistanceLimits(float minimum, float maximum) = 0;
    virtual void SetDistanceFlags(int32_t flags) = 0;
    virtual void SetDistanceSpring(const Vector3& spring) = 0;

    virtual void SetPulleyPoints(const Vector3& first, const Vector3& second) = 0;
    virtual void SetPulleyDistance(float distance) = 0;
    virtual void SetPulleyStiffness(float stiffness) = 0;
    virtual void SetPulleyRatio(float ratio) = 0;
    virtual void SetPulleyMotor(float velocityTarget, float maxForce, int32_t freeSpin) = 0;
    virtual void SetPulleyFlags(int32_t flags) = 0;

    virtual void SetRevoluteLimit(const Vector3& low, const Vector3& high) = 0;
    virtual void SetRevoluteProjection(int32_t mode, float distance, float angle) = 0;
    virtual void SetRevoluteSpring(const Vector3& spring) = 0;
    virtual void SetRevoluteMotor(float velocityTarget, float maxForce, int32_t freeSpin) = 0;
    virtual void SetRevoluteFlags(int32_t flags) = 0;

    virtual void SetSphericalSwingAxis(const Vector3& axis) = 0;
    virtual void SetSphericalProjection(float distance, int32_t mode) = 0;
    virtual void SetSphericalTwistLimit(const Vector3& low, const Vector3& high) = 0;
    virtual void SetSphericalSwingLimit(const Vector3& limit) = 0;
    virtual void SetSphericalTwistSpring(const Vector3& spring) = 0;
    virtual void SetSphericalSwingSpring(const Vector3& spring) = 0;
    virtual void SetSphericalJointSpring(const Vector3& spring) = 0;
    virtual void SetSphericalFlags(int32_t flags) = 0;
};
}

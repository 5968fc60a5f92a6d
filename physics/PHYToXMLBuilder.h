#pragma once
// GraphicsStructures::PHYToXMLBuilder: writes what the physics-asset reader reports as the XML
// vocabulary the model hierarchy's XML form uses for physics ("PHY", "Node", "CollisionObject",
// "Shape", "Joint"), through the XML document object model (platform/msxml/MsXml.h). Only the
// values that vocabulary carries are written; the rest of the asset is read past.
//
// Names from the file land in attribute values, which the document escapes. A cooked mesh is
// made in the physics manager only to read its vertices and triangles back; its counts and
// strides are checked before anything is printed, and a mesh that fails the check writes no data.
// When the document cannot be made (the process has no XML service) every call is a no-op and
// GetXML answers empty. One builder per read, on the reading thread.

#include "physics/PHYBuilder.h"

#include <string>
#include <vector>

struct NxSimpleTriangleMesh;

namespace MsXml
{
struct IXMLDOMDocument;
struct IXMLDOMElement;
}

namespace GraphicsStructures
{
class PHYToXMLBuilder final : public PHYBuilder
{
public:
    PHYToXMLBuilder();
    ~PHYToXMLBuilder() override;
    PHYToXMLBuilder(const PHYToXMLBuilder&) = delete;
    PHYToXMLBuilder& operator=(const PHYToXMLBuilder&) = delete;

    void GetXML(YDBase::YDString& out) override;
    std::shared_ptr<ObjectBlueprint> GetBlueprint() override { return {}; }

    void BeginPHY(const Name&) override {}
    void SetRootValue(float) override {}
    void BeginNode(const Name& name) override;
    void EndNode() override { Pop(); }

    void BeginCollisionObject() override { Push(u"CollisionObject"); }
    void SetDensity(float) override {}
    void SetBodyValue(float) override {}
    void SetBodyType(int32_t type) override;
    void SetBodyCollisionGroup(int32_t) override {}
    void EndCollisionObject() override { Pop(); }

    void BeginShape() override;
    void SetShapeName(const Name& name) override { Attribute(u"Name", name.c_str()); }
    void SetShapeType(int32_t kind) override;
    void SetAllowEmitterSpawn(int32_t allow) override { Attribute(u"AllowEmitterSpawn", allow ? u"true" : u"false"); }
    void SetFadeable(int32_t fades) override { Attribute(u"Fadeable", fades ? u"true" : u"false"); }
    void SetRadius(float radius) override { Number(u"Radius", "%f", radius); }
    void SetHeight(float height) override { Number(u"Height", "%f", height); }
    void SetBoxDimensions(float x, float y, float z) override;
    void SetShapeTransform(const Vector4& position, const Quaternion& rotation) override;
    void SetGroupMask(uint32_t mask) override;
    void SetMaterialName(const Name&) override {}
    void SetVolume(float) override {}
    void SetShapeCollisionGroup(int32_t) override {}
    void SetHeightAxis(int32_t) override {}
    void SetHeightExtent(float) override {}
    void SetCookedMesh(std::unique_ptr<Physics::MemoryStream> stream) override;
    void EndShape() override;
    void AbortShape() override { EndShape(); }

    void BeginJoint() override;
    void SetJointType(int32_t kind) override;
    void SetJointTarget(const Name& target) override { Attribute(u"Target", target.c_str()); }
    void SetLocalAnchors(const Vector3& first, const Vector3& second) override;
    void SetLocalAxes(const Vector3& first, const Vector3& second) override;
    void SetLocalNormals(const Vector3& first, const Vector3& second) override;
    void SetMaxForce(float) override {}
    void SetMaxTorque(float) override {}
    void SetCollisionEnabled(int32_t enabled) override { Attribute(u"CollisionEnabled", enabled ? u"1" : u"0"); }
    void EndJoint() override;
    void AbortJoint() override { EndJoint(); }

    void SetD6LinearMotion(int32_t, int32_t, int32_t) override {}
    void SetD6SwingMotion(int32_t, int32_t) override {}
    void SetD6TwistMotion(int32_t) override {}
    void SetD6LinearLimit(const Vector4&) override {}
    void SetD6SwingLimits(const Vector4&, const Vector4&) override {}
    void SetD6TwistLimits(const Vector4&, const Vector4&) override {}
    void SetD6DriveOrientation(const Quaternion&) override {}
    void SetD6DrivePosition(const Vector3&) override {}
    void SetD6Drive(int32_t, int32_t, float, float, float) override {}
    void SetD6DriveLinearVelocity(const Vector3&) override {}
    void SetD6DriveAngularVelocity(const Vector3&) override {}
    void SetD6Projection(int32_t, float, float) override {}
    void SetD6GearRatio(float) override {}
    void SetD6DriveMode(int32_t) override {}

    void SetDistanceLimits(float minimum, float maximum) override;
    void SetDistanceFlags(int32_t flags) override { Number(u"DistanceFlags", "%u", static_cast<uint32_t>(flags)); }
    void SetDistanceSpring(const Vector3& spring) override { Vector(u"Spring", spring); }

    void SetPulleyPoints(const Vector3&, const Vector3&) override {}
    void SetPulleyDistance(float) override {}
    void SetPulleyStiffness(float) override {}
    void SetPulleyRatio(float) override {}
    void SetPulleyMotor(float, float, int32_t) override {}
    void SetPulleyFlags(int32_t) override {}

    void SetRevoluteLimit(const Vector3& low, const Vector3& high) override { Pair(u"Limit", low, high); }
    void SetRevoluteProjection(int32_t, float, float) override {}
    void SetRevoluteSpring(const Vector3& spring) override { Vector(u"Spring", spring); }
    void SetRevoluteMotor(float velocityTarget, float maxForce, int32_t freeSpin) override;
    void SetRevoluteFlags(int32_t flags) override { Number(u"RevoluteFlags", "%u", static_cast<uint32_t>(flags)); }

    void SetSphericalSwingAxis(const Vector3& axis) override { Vector(u"SwingAxis", axis); }
    void SetSphericalProjection(float, int32_t) override {}
    void SetSphericalTwistLimit(const Vector3& low, const Vector3& high) override { Pair(u"TwistLimit", low, high); }
    void SetSphericalSwingLimit(const Vector3& limit) override { Vector(u"SwingLimit", limit); }
    void SetSphericalTwistSpring(const Vector3& spring) override { Vector(u"TwistSpring", spring); }
    void SetSphericalSwingSpring(const Vector3& spring) override { Vector(u"SwingSpring", spring); }
    void SetSphericalJointSpring(const Vector3&) override {}
    void SetSphericalFlags(int32_t flags) override { Number(u"SphereFlags", "%u", static_cast<uint32_t>(flags)); }

    // Whether a mesh description read back from the physics layer can be printed: buffers present
    // for what it counts, strides as wide as one vertex or triangle, a plausible size in all.
    static bool IsPrintableMesh(const NxSimpleTriangleMesh& desc);

private:
    void Push(const char16_t* tag);
    void Pop();
    void Attribute(const char16_t* name, const char16_t* value);
    void Number(const char16_t* name, const char* format, ...);
    void Vector(const char16_t* name, const Vector3& value);
    void Pair(const char16_t* name, const Vector3& first, const Vector3& second);
    void MeshData(uint32_t vertices, uint32_t triangles, uint32_t pointStride, uint32_t triangleStride,
                  const void* points, const void* indices, bool shortIndices);
    void TextElement(const char16_t* tag, const char16_t* lengthAttribute, uint32_t length, const std::string& text);

    MsXml::IXMLDOMDocument* m_document = nullptr;
    // The root "PHY" first; an element that could not be made stands as null, so pops still pair.
    std::vector<MsXml::IXMLDOMElement*> m_elements;
    int32_t m_shapeKind = -1;
    int32_t m_jointKind = -1;
};
}

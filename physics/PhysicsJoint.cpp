#include "physics/PhysicsJoint.h"

#include "base/text/NumberScanner.h"
#include "physics/PhysicsActorRecords.h"
#include "platform/physx/PhysX.h"

namespace Physics
{
namespace
{
// The number the value text begins with (after white space); false for a text that has none.
bool JointPropertyNumber(const YDBase::YDString& value, float& number)
{
    size_t at = 0;
    while (at < value.size() && (value[at] == u' ' || value[at] == u'\t'))
        ++at;
    const YDBase::NumberScan scan = YDBase::ScanDecimal(value.data() + at, value.size() - at, number);
    return scan.result == YDBase::NumberScanResult::Ok;
}

// The field a name selects on a joint of the descriptor's kind; null for a name the kind lacks.
float* JointPropertyField(NxDistanceJointDesc& desc, const YDBase::YDString& name)
{
    if (name == u"dist_min")
        return &desc.minDistance;
    if (name == u"dist_max")
        return &desc.maxDistance;
    return nullptr;
}

float* JointPropertyField(NxSphericalJointDesc& desc, const YDBase::YDString& name)
{
    if (name == u"swing_value")
        return &desc.swingLimit.value;
    if (name == u"swing_restitution")
        return &desc.swingLimit.restitution;
    if (name == u"swing_hardness")
        return &desc.swingLimit.hardness;
    if (name == u"twist_angle_min")
        return &desc.twistLimit.low.value;
    if (name == u"twist_angle_max")
        return &desc.twistLimit.high.value;
    return nullptr;
}

float* JointPropertyField(NxJointLimitPairDesc& limits, const YDBase::YDString& name)
{
    if (name == u"angle_min")
        return &limits.low.value;
    if (name == u"angle_max")
        return &limits.high.value;
    return nullptr;
}

// Saves the joint's state, changes the one field and loads it back.
template <class SdkJoint, class Desc>
const char16_t* JointPropertyThroughDesc(SdkJoint& joint, const YDBase::YDString& name, const YDBase::YDString& value)
{
    Desc desc;
    joint.saveToDesc(desc);
    float* field = JointPropertyField(desc, name);
    if (!field)
        return Joint::kWrongProperty;
    if (!JointPropertyNumber(value, *field))
        return Joint::kWrongArguments;
    // The SDK refuses a value its rules do not allow (a minimum above the maximum); the joint
    // keeps what it had, as for any refused request.
    return joint.loadFromDesc(desc) ? Joint::kSuccess : Joint::kWrongArguments;
}
}

Joint::Joint(NxJoint* joint) : m_joint(joint)
{
    if (m_joint)
        m_joint->userData = this;
}

Joint::~Joint()
{
    if (m_joint)
        m_joint->getScene().releaseJoint(*m_joint);
}

void Joint::GetActors(IPhysicsActor*& first, IPhysicsActor*& second) const
{
    first = nullptr;
    second = nullptr;
    if (!m_joint)
        return;
    NxActor* actors[2] = {nullptr, nullptr};
    m_joint->getActors(&actors[0], &actors[1]);
    first = GetActorPhysicsActor(actors[0]);
    second = GetActorPhysicsActor(actors[1]);
}

const char16_t* Joint::SetProperty(const YDBase::YDString& name, const YDBase::YDString& value)
{
    if (!m_joint)
        return kNotInitialized;
    if (NxDistanceJoint* distance = m_joint->isDistanceJoint())
        return JointPropertyThroughDesc<NxDistanceJoint, NxDistanceJointDesc>(*distance, name, value);
    if (NxRevoluteJoint* revolute = m_joint->isRevoluteJoint())
    {
        NxJointLimitPairDesc limits;
        revolute->getLimits(limits);
        float* field = JointPropertyField(limits, name);
        if (!field)
            return kWrongProperty;
        if (!JointPropertyNumber(value, *field))
            return kWrongArguments;
        if (!limits.isValid())
            return kWrongArguments;
        revolute->setLimits(limits);
        return kSuccess;
    }
    if (NxSphericalJoint* spherical = m_joint->isSphericalJoint())
        return JointPropertyThroughDesc<NxSphericalJoint, NxSphericalJointDesc>(*spherical, name, value);
    return kWrongProperty;
}
}

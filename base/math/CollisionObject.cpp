/*
 * Supplies the volumes' default behaviour and refreshes each stored inverse whenever its transform
 * is set, so derived volumes should change either pair through its setter.
 */
#include "base/math/CollisionObject.h"

namespace Math
{
void CollisionOutputParameter::Reset()
{
    *this = CollisionOutputParameter();
}

void CollisionObject::SetUserFlags(uint32_t)
{
}

int CollisionObject::GetKind() const
{
    return 0;
}

void CollisionObject::SetTransform(const Matrix4x4f& matrix)
{
    transform = matrix;
    inverseTransform = matrix.InvertAffine();
}

void CollisionObject::SetSecondaryTransform(const Matrix4x4f& matrix)
{
    secondaryTransform = matrix;
    inverseSecondaryTransform = matrix.InvertAffine();
}
}

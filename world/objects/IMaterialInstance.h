#pragma once
// IMaterialInstance: one material instance of a model part as the world sees it. The material
// library's object instances implement it; the world reaches them only through the animated model
// (its nodes, part observers and held objects). Parameters are found by name; a parameter array is
// a list of four-float vectors, read as a copy.
//
// Update thread only.

#include "base/math/Vector4f.h"
#include "base/text/YDString.h"

#include <vector>

class IMaterialInstance
{
public:
    virtual ~IMaterialInstance() = default;

    virtual bool HasParameter(const YDBase::YDString& name) const = 0;
    // Sets the parameter, adding it when the instance lacks it.
    virtual void SetFloatParameter(const YDBase::YDString& name, float value) = 0;
    virtual void SetVector4fParameter(const YDBase::YDString& name, const Math::Vector4f& value) = 0;
    // The named array of vectors, the instance's own value else its material's; false when
    // neither holds such a parameter.
    virtual bool ReadVectorArray(const YDBase::YDString& name, std::vector<Math::Vector4f>& out) const = 0;
};

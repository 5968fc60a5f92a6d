#pragma once
// IMaterialInstance: one material instance of a model part as the world sees it. The material
// library's object instances implement it; the world reaches them only through the animated model
// (its nodes, part observers and held objects). Parameters are found by name; a parameter array is
// a list of four-float vectors that the caller may change in place.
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
    // The named array of vectors; null when the instance has no such parameter.
    virtual std::vector<Math::Vector4f>* FindVectorArray(const YDBase::YDString& name) = 0;
};

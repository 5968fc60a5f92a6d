#pragma once
// IAnimatedModel: the animated model of a placed object as the world sees it. The animation
// subsystem, which sits above the world, implements it; an object holds its model through this
// interface only. Until an object has a model every model operation answers as for "no model".

#include "base/math/Quaternion.h"
#include "base/text/YDString.h"

#include <cstdint>

class IAnimatedModel
{
public:
    virtual ~IAnimatedModel() = default;

    virtual Math::Quaternion GetOrientation() const = 0;
    virtual uint32_t GetBaseAnimation() const = 0;
    virtual void SetBaseAnimation(uint32_t animation) = 0;
    // Starts an animation on the model's base layer.
    virtual void StartAnimation(uint32_t animation, float speed, float blend, float start,
                                const YDBase::YDString& first, const YDBase::YDString& second, bool startNow) = 0;
    // The model's render object (opaque to the world).
    virtual void* GetRenderObject() = 0;
    // The model value that placed objects pass on to the interface.
    virtual uint32_t GetModelValue() const = 0;
    virtual void SetHidden(bool hidden) = 0;
    virtual int32_t GetStateIndex() const = 0;
};

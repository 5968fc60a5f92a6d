#pragma once
// An animated model that answers the interface's required operations as a model with nothing
// loaded, standing at `origin`: a base for test and benchmark models that override only what they
// look at.

#include "world/objects/IAnimatedModel.h"

namespace QmTest
{
struct StubAnimatedModel : IAnimatedModel
{
    StubAnimatedModel() = default;
    explicit StubAnimatedModel(const Math::Vector3f& at) : origin(at) {}

    Math::Quaternion GetOrientation() const override { return {}; }
    uint32_t GetBaseAnimation() const override { return 0; }
    void SetBaseAnimation(uint32_t) override {}
    void StartAnimation(uint32_t, float, float, float, const YDBase::YDString&, const YDBase::YDString&,
                        bool) override
    {
    }
    void* GetRenderObject() override { return nullptr; }
    uint32_t GetModelValue() const override { return 0; }
    void SetHidden(bool) override {}
    int32_t GetStateIndex() const override { return 0; }
    Math::Vector3f GetOrigin() const override { return origin; }

    Math::Vector3f origin{0.0f, 0.0f, 0.0f};
};
}

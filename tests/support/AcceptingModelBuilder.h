#pragma once
// A model builder for tests that builds whatever it is asked at once: every step answers yes, no
// head morph is read. It installs itself for its lifetime; a test overrides what it wants to see.

#include "world/objects/IModelBuilder.h"

#include <memory>
#include <vector>

struct AcceptingModelBuilder : IModelBuilder
{
    AcceptingModelBuilder() { previousBuilder = Install(this); }
    ~AcceptingModelBuilder() override { Install(previousBuilder); }
    AcceptingModelBuilder(const AcceptingModelBuilder&) = delete;
    AcceptingModelBuilder& operator=(const AcceptingModelBuilder&) = delete;

    bool RequestResources(IAnimatedModel&, const std::vector<YDBase::YDString>&, bool, ObjectId, Completion) override
    {
        return true;
    }
    bool BeginBuild(IAnimatedModel&, int32_t) override { return true; }
    bool SetMesh(IAnimatedModel&, const YDBase::YDString&, const YDBase::YDString&) override { return true; }
    bool SetPart(IAnimatedModel&, int32_t, const YDBase::YDString&, bool) override { return true; }
    void SetPartTint(IAnimatedModel&, int32_t, const TintRecord&) override {}
    bool SetMorph(IAnimatedModel&, const IHeadMorph&) override { return true; }
    void FixAnchors(IAnimatedModel&) override {}
    void ApplyMaterials(IAnimatedModel&) override {}
    std::shared_ptr<IHeadMorph> LoadHeadMorph(const YDBase::YDString&, bool) override { return nullptr; }
    std::shared_ptr<IHeadMorph> ParseHeadMorph(const std::vector<uint8_t>&) override { return nullptr; }

    IModelBuilder* previousBuilder = nullptr;
};

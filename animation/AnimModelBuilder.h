#pragma once
// AnimModelBuilder: the model builder the world assembles creature appearances through. A build
// collects the meshes, parts, tints and head morph the world names for one animated model and,
// at its end, has the model load one object merged from the part names (in the background when
// the resources were asked for so). What a build set that is not geometry (the head morph and the
// tints) is kept with the model and goes onto every object the model shows, each detail level
// and every later rebuild of the same parts included.
//
// Resources asked for in the background are read by the model's own background build: the
// request itself is kept with the model and answered at the model's next poll, so that the
// world's assembly never runs inside the call that asked for it and a model counts as loading
// while its answer is due.
//
// ModelHeadMorph: the world's view of a head morph of the model assets.
//
// Update thread only.

#include "base/app/services/IBaseObject.h"
#include "world/objects/IAnimatedModel.h"
#include "world/objects/IModelBuilder.h"

#include <array>
#include <map>
#include <memory>
#include <vector>

class AnimBase;

class ModelHeadMorph final : public IHeadMorph
{
public:
    explicit ModelHeadMorph(GraphicsStructures::MorphReference morph);
    // Null for a null morph.
    static std::shared_ptr<ModelHeadMorph> Wrap(GraphicsStructures::MorphReference morph);
    const std::vector<YDBase::YDString>& GetPartNames() const override { return m_partNames; }
    const GraphicsStructures::MorphReference& GetMorph() const { return m_morph; }

private:
    GraphicsStructures::MorphReference m_morph;
    std::vector<YDBase::YDString> m_partNames;
};

// What a builder left with one model.
struct ModelBuildRecord
{
    // The resource request the model answers at its next poll.
    bool requestPending = false;
    ObjectId requestOwner = InvalidObjectId;
    IModelBuilder::Completion completion = nullptr;
    // How the last request asked: the build it precedes loads the same way, for the same owner.
    bool asynchronous = false;
    ObjectId owner = InvalidObjectId;
    // Worn by every object the model shows.
    GraphicsStructures::MorphReference headMorph;
    std::map<int32_t, TintRecord> tints;
};

class AnimModelBuilder final : public IModelBuilder
{
public:
    bool RequestResources(IAnimatedModel& model, const std::vector<YDBase::YDString>& names, bool asynchronous,
                          ObjectId owner, Completion completion) override;
    void CancelRequests(ObjectId owner) override;

    bool BeginBuild(IAnimatedModel& model, int32_t kind) override;
    bool SetMesh(IAnimatedModel& model, const YDBase::YDString& slot, const YDBase::YDString& name) override;
    bool SetPart(IAnimatedModel& model, int32_t part, const YDBase::YDString& name, bool anchor) override;
    void SetPartTint(IAnimatedModel& model, int32_t part, const TintRecord& tint) override;
    bool SetMorph(IAnimatedModel& model, const IHeadMorph& morph) override;
    // The merged body has its anchors from its own skeleton: nothing is left to fix.
    void FixAnchors(IAnimatedModel& /*model*/) override {}
    // The build's end: the model loads the object merged from what the build named.
    void ApplyMaterials(IAnimatedModel& model) override;

    std::shared_ptr<IHeadMorph> LoadHeadMorph(const YDBase::YDString& name, bool asynchronous) override;
    std::shared_ptr<IHeadMorph> ParseHeadMorph(const std::vector<uint8_t>& bytes) override;

    int32_t GetDetailLevel(IAnimatedModel& model) override { return model.GetDetailLevel(); }
    uint32_t GetUnavailableDetailLevels(IAnimatedModel& model) override;
    void SetDetailLevel(IAnimatedModel& model, int32_t level) override;

    // The part names a build loads: the meshes in the order set, then the head morph's parts
    // (without their detail-level ending) or, without a morph, the body parts; empty names and
    // names met before are left out.
    static std::vector<YDBase::YDString> MergedPartNames(const std::vector<YDBase::YDString>& meshes,
                                                        const std::vector<YDBase::YDString>& parts,
                                                        const std::vector<YDBase::YDString>* morphParts);
    // Puts the record's head morph and tints on the model's shown object (none: nothing).
    static void ApplyRecord(AnimBase& model, const ModelBuildRecord& record);
    // Answers the model's outstanding request, which it forgets first.
    static void AnswerRequest(ModelBuildRecord& record);

private:
    // The build in progress: one at a time, from its BeginBuild to its ApplyMaterials.
    struct Build
    {
        AnimBase* model = nullptr;
        std::vector<YDBase::YDString> meshes;
        std::vector<YDBase::YDString> parts;
        std::map<int32_t, TintRecord> tints;
        GraphicsStructures::MorphReference morph;
        // The head morph's parts, which stand in for the body parts; null without a morph.
        std::unique_ptr<std::vector<YDBase::YDString>> morphParts;
    };
    Build* CurrentFor(IAnimatedModel& model);

    Build m_build;
};

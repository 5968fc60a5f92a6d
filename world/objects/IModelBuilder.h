#pragma once
// IModelBuilder: how a creature's appearance becomes meshes on its animated model. The model-asset
// side, which sits above the world, implements it and installs it once; with none installed a
// creature builds no model and keeps the one it has. A build names its target and its kind, sets
// meshes, parts, materials, tints and a head morph, and fixes the attachment anchors. Resources are
// requested first: at once, or in the background with a completion that carries the owner's id
// (never a pointer: the owner may be gone when the load ends) and the stage that finished.
//
// Update thread only; completions are delivered on the update thread.

#include "base/math/Vector4f.h"
#include "base/objects/ObjectId.h"
#include "base/text/YDString.h"

#include <cstdint>
#include <memory>
#include <vector>

class IAnimatedModel;
struct TintRecord;

// A loaded head morph: the part models it replaces, by body part.
class IHeadMorph
{
public:
    virtual ~IHeadMorph() = default;
    virtual const std::vector<YDBase::YDString>& GetPartNames() const = 0;
};

class IModelBuilder
{
public:
    // Model kinds handed to the build: a whole model, a head model, a model made of parts.
    static constexpr int32_t WholeModelKind = 6;
    static constexpr int32_t HeadModelKind = 8;
    static constexpr int32_t PartModelKind = 15;
    // Completion stages: the resources of a build arrived; a head morph arrived.
    static constexpr int32_t ResourcesLoaded = 0;
    static constexpr int32_t HeadMorphLoaded = 1;
    using Completion = void (*)(ObjectId owner, int32_t stage);

    virtual ~IModelBuilder() = default;

    // The installed builder, or null.
    static IModelBuilder* Get();
    // Installs `builder` (null: none); returns the one it replaces.
    static IModelBuilder* Install(IModelBuilder* builder);

    // --- resources ---
    // Asks for the named resources of a build. Asynchronously: true when the request is queued and
    // `completion` will run with the owner's id; at once: true when all of them are there.
    virtual bool RequestResources(IAnimatedModel& model, const std::vector<YDBase::YDString>& names,
                                  bool asynchronous, ObjectId owner, Completion completion) = 0;
    // Forgets the owner's outstanding requests; their completions do not run.
    virtual void CancelRequests(ObjectId /*owner*/) {}

    // --- the build ---
    // Starts a build of the kind on the model; false when the model cannot take one.
    virtual bool BeginBuild(IAnimatedModel& model, int32_t kind) = 0;
    // A whole model in the mesh slot, with its materials.
    virtual bool SetMesh(IAnimatedModel& model, const YDBase::YDString& slot, const YDBase::YDString& name) = 0;
    // A part's mesh; a part given `anchor` also fixes the head's anchor.
    virtual bool SetPart(IAnimatedModel& model, int32_t part, const YDBase::YDString& name, bool anchor) = 0;
    virtual void SetPartTint(IAnimatedModel& model, int32_t part, const TintRecord& tint) = 0;
    // The colour parameter of a coloured part.
    virtual void SetPartColour(IAnimatedModel& /*model*/, int32_t /*part*/, const Math::Vector4f& /*colour*/) {}
    virtual bool SetMorph(IAnimatedModel& model, const IHeadMorph& morph) = 0;
    virtual void FixAnchors(IAnimatedModel& model) = 0;
    virtual void ApplyMaterials(IAnimatedModel& model) = 0;

    // --- head morphs ---
    // The morph of the name, loaded at once or in the background; null when there is none.
    virtual std::shared_ptr<IHeadMorph> LoadHeadMorph(const YDBase::YDString& name, bool asynchronous) = 0;
    // A morph from the bytes the player's data keeps; null when they hold none.
    virtual std::shared_ptr<IHeadMorph> ParseHeadMorph(const std::vector<uint8_t>& bytes) = 0;

    // Called after a node's hidden flag changed.
    virtual void RefreshOcclusion(IAnimatedModel& /*model*/) {}

    // --- level of detail ---
    // Levels 0 (finest) to 3. A model that has none yet answers -1.
    virtual int32_t GetDetailLevel(IAnimatedModel& /*model*/) { return 0; }
    // Bit n set: level n is not available for the model's resources.
    virtual uint32_t GetUnavailableDetailLevels(IAnimatedModel& /*model*/) { return 0; }
    // The level the loading screen picks for a model loaded under it.
    virtual int32_t GetLoadingDetailLevel(IAnimatedModel& /*model*/) { return 0; }
    virtual void SetDetailLevel(IAnimatedModel& /*model*/, int32_t /*level*/) {}
};

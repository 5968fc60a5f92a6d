#include "animation/AnimModelBuilder.h"

#include "animation/AnimBase.h"
#include "base/log/Log.h"
#include "graphics/models/GraphicsStructuresManager.h"
#include "graphics/scene/Morph.h"
#include "graphics/scene/Object.h"
#include "world/objects/CCCreature.h"
#include "world/objects/creature/Appearance.h"

#include <algorithm>

namespace
{
AnimBase* BuilderModelOf(IAnimatedModel& model)
{
    return dynamic_cast<AnimBase*>(&model);
}

// The loaded name of a model, for the log.
YDBase::YDString BuilderModelName(const AnimBase& model)
{
    const YDBase::YDString name = model.GetLoadedName();
    return name.IsEmpty() ? YDBase::YDString(u"(no model)") : name;
}
}

// ---- ModelHeadMorph

ModelHeadMorph::ModelHeadMorph(GraphicsStructures::MorphReference morph) : m_morph(std::move(morph))
{
    if (m_morph)
        m_partNames = m_morph->GetPartNames();
}

std::shared_ptr<ModelHeadMorph> ModelHeadMorph::Wrap(GraphicsStructures::MorphReference morph)
{
    return morph ? std::make_shared<ModelHeadMorph>(std::move(morph)) : nullptr;
}

// ---- the model's record

ModelBuildRecord& AnimBase::GetBuildRecord()
{
    if (!m_buildRecord)
        m_buildRecord = std::make_unique<ModelBuildRecord>();
    return *m_buildRecord;
}

// ---- resources

bool AnimModelBuilder::RequestResources(IAnimatedModel& model, const std::vector<YDBase::YDString>& /*names*/,
                                        bool asynchronous, ObjectId owner, Completion completion)
{
    AnimBase* animated = BuilderModelOf(model);
    if (!animated)
        return false;
    ModelBuildRecord& record = animated->GetBuildRecord();
    record.asynchronous = asynchronous;
    record.owner = owner;
    // The build that follows reads the parts itself (at once, or in the model's background
    // build); a part that cannot be had is left out of the merged object there.
    if (!asynchronous)
    {
        record.requestPending = false;
        return true;
    }
    if (!completion)
        return false;
    record.requestPending = true;
    record.requestOwner = owner;
    record.completion = completion;
    return true;
}

void AnimModelBuilder::CancelRequests(ObjectId owner)
{
    CCCreature* creature = CCCreature::Find(owner);
    IAnimatedModel* model = creature ? creature->GetAnimatedModel() : nullptr;
    AnimBase* animated = model ? BuilderModelOf(*model) : nullptr;
    // A model that is gone took its request with it; the completion carries only the id anyway.
    if (!animated || !animated->FindBuildRecord())
        return;
    ModelBuildRecord& record = animated->GetBuildRecord();
    if (record.requestOwner == owner)
    {
        record.requestPending = false;
        record.completion = nullptr;
    }
}

void AnimModelBuilder::AnswerRequest(ModelBuildRecord& record)
{
    if (!record.requestPending)
        return;
    // Forgotten first: the answer starts the build, which may ask again.
    record.requestPending = false;
    const Completion completion = record.completion;
    const ObjectId owner = record.requestOwner;
    record.completion = nullptr;
    if (completion)
        completion(owner, ResourcesLoaded);
}

// ---- the build

AnimModelBuilder::Build* AnimModelBuilder::CurrentFor(IAnimatedModel& model)
{
    AnimBase* animated = BuilderModelOf(model);
    return animated && m_build.model == animated ? &m_build : nullptr;
}

bool AnimModelBuilder::BeginBuild(IAnimatedModel& model, int32_t /*kind*/)
{
    // Every kind is one merged object on the model; the model's own kind was fixed when it was made.
    AnimBase* animated = BuilderModelOf(model);
    if (!animated)
        return false;
    m_build = Build{};
    m_build.model = animated;
    return true;
}

bool AnimModelBuilder::SetMesh(IAnimatedModel& model, const YDBase::YDString& /*slot*/, const YDBase::YDString& name)
{
    // The slots are one merged object: the name is what counts.
    Build* build = CurrentFor(model);
    if (!build || name.IsEmpty())
        return false;
    build->meshes.push_back(name);
    return true;
}

bool AnimModelBuilder::SetPart(IAnimatedModel& model, int32_t /*part*/, const YDBase::YDString& name, bool /*anchor*/)
{
    Build* build = CurrentFor(model);
    if (!build || name.IsEmpty())
        return false;
    build->parts.push_back(name);
    return true;
}

void AnimModelBuilder::SetPartTint(IAnimatedModel& model, int32_t part, const TintRecord& tint)
{
    if (Build* build = CurrentFor(model))
    {
        build->tints[part] = tint;
        return;
    }
    // Outside a build the tint changes on the model as it stands.
    if (AnimBase* animated = BuilderModelOf(model))
    {
        ModelBuildRecord& record = animated->GetBuildRecord();
        record.tints[part] = tint;
        ApplyRecord(*animated, record);
    }
}

bool AnimModelBuilder::SetMorph(IAnimatedModel& model, const IHeadMorph& morph)
{
    const auto* head = dynamic_cast<const ModelHeadMorph*>(&morph);
    if (!head || !head->GetMorph())
        return false;
    if (Build* build = CurrentFor(model))
    {
        build->morph = head->GetMorph();
        build->morphParts = std::make_unique<std::vector<YDBase::YDString>>(head->GetPartNames());
        return true;
    }
    // A morph that arrived after its build: the model's object takes it as it is.
    AnimBase* animated = BuilderModelOf(model);
    if (!animated)
        return false;
    ModelBuildRecord& record = animated->GetBuildRecord();
    record.headMorph = head->GetMorph();
    ApplyRecord(*animated, record);
    return true;
}

std::vector<YDBase::YDString> AnimModelBuilder::MergedPartNames(const std::vector<YDBase::YDString>& meshes,
                                                                const std::vector<YDBase::YDString>& parts,
                                                                const std::vector<YDBase::YDString>* morphParts)
{
    std::vector<YDBase::YDString> names;
    // One model named twice would be merged into itself.
    const auto add = [&names](const YDBase::YDString& name) {
        if (!name.IsEmpty() && std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    };
    for (const YDBase::YDString& mesh : meshes)
        add(mesh);
    if (morphParts)
    {
        // A morph names its parts at the level it was made on; the model picks its own levels.
        for (const YDBase::YDString& part : *morphParts)
            add(CAppearance::WithoutLevelSuffix(part));
    }
    else
    {
        for (const YDBase::YDString& part : parts)
            add(part);
    }
    return names;
}

void AnimModelBuilder::ApplyMaterials(IAnimatedModel& model)
{
    Build* current = CurrentFor(model);
    if (!current)
        return;
    Build build = std::move(*current);
    m_build = Build{};
    AnimBase& animated = *build.model;
    ModelBuildRecord& record = animated.GetBuildRecord();
    const std::vector<YDBase::YDString> names = MergedPartNames(build.meshes, build.parts, build.morphParts.get());
    record.headMorph = build.morph;
    record.tints = std::move(build.tints);
    if (names.empty())
    {
        QM_LOG(Warning, u"Model: the appearance of %u names no model to build; the model stays as it is",
               static_cast<uint32_t>(record.owner));
        return;
    }
    if (record.headMorph)
        QM_LOG(Animation, u"Model: %u is built from %u parts with the head morph \"%ls\"",
               static_cast<uint32_t>(record.owner), static_cast<uint32_t>(names.size()),
               record.headMorph->GetName().c_str());
    if (!animated.LoadModelParts(names, static_cast<uint32_t>(record.owner), animated.GetPosition(),
                                 animated.GetOrientation(), record.asynchronous))
        QM_LOG(Warning, u"Model: \"%ls\" of %u does not load", names.front().c_str(),
               static_cast<uint32_t>(record.owner));
}

void AnimModelBuilder::ApplyRecord(AnimBase& model, const ModelBuildRecord& record)
{
    auto* object = dynamic_cast<GraphicsStructures::Object*>(model.GetModel());
    if (!object)
        return;
    // A model built without a head morph leaves alone whatever its object wears.
    const GraphicsStructures::MorphReference* worn = object->GetMorph();
    if (record.headMorph && worn && *worn != record.headMorph)
    {
        if (*worn)
            object->RemoveMorph();
        if (object->ApplyMorph(record.headMorph, 0.0f))
            QM_LOG(Animation, u"Model: head morph \"%ls\" applied to \"%ls\"", record.headMorph->GetName().c_str(),
                   BuilderModelName(model).c_str());
        else
            QM_LOG(Warning, u"Model: head morph \"%ls\" did not apply to every node of \"%ls\"",
                   record.headMorph->GetName().c_str(), BuilderModelName(model).c_str());
    }
    if (!record.tints.empty())
    {
        std::vector<TintRecord> tints;
        tints.reserve(record.tints.size());
        for (const auto& [part, tint] : record.tints)
            tints.push_back(tint);
        model.ApplyTints(tints);
    }
}

// ---- head morphs

std::shared_ptr<IHeadMorph> AnimModelBuilder::LoadHeadMorph(const YDBase::YDString& name, bool /*asynchronous*/)
{
    // Read at once either way: a head morph is one small file, and the appearance keeps it.
    GraphicsStructures::GraphicsStructuresManager* manager = GraphicsStructures::GetModelAssetsManager();
    if (!manager || name.IsEmpty())
        return nullptr;
    GraphicsStructures::MorphReference morph = manager->LoadMorphUncached(name);
    if (!morph)
        QM_LOG(Warning, u"Model: the head morph \"%ls\" does not load; the default head stays", name.c_str());
    return ModelHeadMorph::Wrap(std::move(morph));
}

std::shared_ptr<IHeadMorph> AnimModelBuilder::ParseHeadMorph(const std::vector<uint8_t>& bytes)
{
    GraphicsStructures::GraphicsStructuresManager* manager = GraphicsStructures::GetModelAssetsManager();
    if (!manager || bytes.empty())
        return nullptr;
    GraphicsStructures::MorphReference morph = manager->ReadMorphFromBytes(bytes);
    if (!morph)
    {
        QM_LOG(Warning, u"Model: the stored head morph (%u bytes) cannot be read; the default head stays",
               static_cast<uint32_t>(bytes.size()));
        return nullptr;
    }
    QM_LOG(Animation, u"Model: the stored head morph \"%ls\" is read (%u parts)", morph->GetName().c_str(),
           static_cast<uint32_t>(morph->GetPartNames().size()));
    return ModelHeadMorph::Wrap(std::move(morph));
}

// ---- level of detail

uint32_t AnimModelBuilder::GetUnavailableDetailLevels(IAnimatedModel& model)
{
    AnimBase* animated = BuilderModelOf(model);
    return animated ? animated->GetBlockedLevels() : 0;
}

void AnimModelBuilder::SetDetailLevel(IAnimatedModel& model, int32_t level)
{
    if (AnimBase* animated = BuilderModelOf(model))
        animated->ForceDetailLevel(level);
}

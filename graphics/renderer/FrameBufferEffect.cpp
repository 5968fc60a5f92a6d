/*
 * Carries a frame event down to the drawing work: a list passes it to its effects, an active
 * effect updates its resources and then runs the stages waiting for that event, and each stage
 * executes the instructions of its filters in order. Ownership follows the same path, with effects
 * deleting stages and resources, stages deleting filters, and filters deleting instructions and
 * their material. Lists merely count their members, so an effect must leave its lists before it is
 * deleted. Requirements are links recorded on both effects, and switching one effect walks them to
 * switch others. Loading fills a temporary list, whose effects are switched and then moved into
 * the target list.
 */
#include "graphics/renderer/FrameBufferEffect.h"

#include "graphics/materials/Material.h"
#include "graphics/materials/MaterialManager.h"
#include "graphics/materials/MaterialObjectInstance.h"
#include "graphics/renderer/FBInstructions.h"
#include "graphics/renderer/FrameBufferGlobals.h"
#include "graphics/renderer/RendererSettings.h"

#include <algorithm>
#include <cassert>

namespace Renderer
{
namespace
{
// Leaves the vector alone when the item is missing. The remaining items keep their order.
template <class T>
void EraseFirst(std::vector<T*>& items, const T* item)
{
    auto found = std::find(items.begin(), items.end(), item);
    if (found != items.end())
        items.erase(found);
}

template <class T>
void AppendOnce(std::vector<T*>& items, T* item)
{
    if (std::find(items.begin(), items.end(), item) == items.end())
        items.push_back(item);
}
}

// ---- Filter

FrameBufferFilter::FrameBufferFilter(const YDBase::YDString& name, const YDBase::YDString& materialName)
    : name(name)
{
    if (materialName.IsEmpty())
    {
        valid = true;
        return;
    }
    material = Graphics::MaterialObjectManager::GetInstance().CreateInstance(materialName);
    valid = material != nullptr;
    ownsMaterial = valid;
}

FrameBufferFilter::~FrameBufferFilter()
{
    // Instructions hold plain pointers into the material's parameter storage, so they are deleted
    // before the material.
    for (FrameBufferInstruction* instruction : instructions)
        delete instruction;
    if (ownsMaterial)
        delete material;
}

// Takes ownership in both outcomes: a rejected instruction is already deleted on return, so the
// caller must not use the pointer afterwards.
void FrameBufferFilter::AddInstruction(FrameBufferInstruction* instruction)
{
    if (!instruction)
        return;
    if (!instruction->valid)
    {
        delete instruction;
        return;
    }
    instructions.push_back(instruction);
}

// The order of the lines in the filter's text is the order of execution, which matters because a
// "run" draws into what an earlier "bind" has set.
void FrameBufferFilter::Execute()
{
    for (FrameBufferInstruction* instruction : instructions)
        instruction->Execute();
}

void FrameBufferFilter::NotifyViewportChanged()
{
    for (FrameBufferInstruction* instruction : instructions)
        instruction->OnViewportChanged();
}

float* FrameBufferFilter::GetFloatParameter(const YDBase::YDString& parameter) const
{
    return HasMaterial() ? material->GetFloatParameter(parameter) : nullptr;
}

Math::VectorUA4f* FrameBufferFilter::GetVector4fParameter(const YDBase::YDString& parameter) const
{
    return HasMaterial() ? material->GetVector4fParameter(parameter) : nullptr;
}

float* FrameBufferFilter::AddFloatParameter(const YDBase::YDString& parameter, float value)
{
    if (!HasMaterial())
        return nullptr;
    material->SetFloatParameter(parameter, &value, false);
    // The parameter is looked up again after the write, so the caller gets the material's own
    // storage and not the address of the local argument.
    return material->GetFloatParameter(parameter);
}

Math::VectorUA4f* FrameBufferFilter::AddVector4fParameter(const YDBase::YDString& parameter,
                                                          const Math::VectorUA4f& value)
{
    if (!HasMaterial())
        return nullptr;
    Math::VectorUA4f copy = value;
    material->SetVector4fParameter(parameter, &copy, false);
    return material->GetVector4fParameter(parameter);
}

const TexManager::TexturePointer* FrameBufferFilter::GetTextureParameter(const YDBase::YDString& parameter) const
{
    return HasMaterial() ? material->GetTextureParameter(parameter) : nullptr;
}

const TexManager::TexturePointer* FrameBufferFilter::AddTextureParameter(const YDBase::YDString& parameter,
                                                                         const TexManager::TexturePointer& texture)
{
    if (!HasMaterial())
        return nullptr;
    material->SetTextureParameter(parameter, texture);
    return material->GetTextureParameter(parameter);
}

// A given name is looked up as it stands, with no fallback to another semantic. Without a name the
// material's current semantic wins, then the first in its list, and null is left for a material
// that has none.
Graphics::MaterialSemantic* FrameBufferFilter::FindSemantic(const YDBase::YDString* semanticName) const
{
    if (!HasMaterial())
        return nullptr;
    if (semanticName)
        return material->FindSemantic(*semanticName);
    if (Graphics::MaterialSemantic* current = material->GetCurrentSemantic())
        return current;
    const std::vector<Graphics::MaterialSemantic*>& semantics = material->GetSemantics();
    return semantics.empty() ? nullptr : semantics.front();
}

// ---- Stage

FrameBufferStage::~FrameBufferStage()
{
    for (FrameBufferFilter* filter : filters)
        delete filter;
}

// The stage owns what it is given. If all its filters are refused, hasFilters stays false, which
// tells such a stage from one that has work to do.
void FrameBufferStage::AddFilter(FrameBufferFilter* filter)
{
    if (!filter)
        return;
    if (!filter->valid)
    {
        delete filter;
        return;
    }
    filters.push_back(filter);
    hasFilters = true;
}

void FrameBufferStage::Run(int32_t firedEvent)
{
    if (firedEvent == event)
        Run();
}

void FrameBufferStage::Run()
{
    for (FrameBufferFilter* filter : filters)
        filter->Execute();
}

// ---- Effect

FrameBufferEffect* CreateFrameBufferEffect(const YDBase::YDString& id)
{
    return new FrameBufferEffect(id);
}

FrameBufferEffect::~FrameBufferEffect()
{
    // A listed effect would stay behind in its list as a dangling entry: owners take it out first.
    assert(listCount == 0 && "a frame-buffer effect deleted while still in an effect list");
    // Releasing has to come while the links still exist, since it walks requiredEffects and
    // unlinking empties that list.
    UpdateRequirements(ReleaseRequired | UnlinkRequired);
    ForgetEffectRequirements(this);
    // Effects that require this one drop their pointer to it, so their later requirement walks
    // don't reach a deleted effect.
    for (FrameBufferEffect* requirer : requiredBy)
        EraseFirst(requirer->requiredEffects, this);
    requiredBy.clear();
    // Stages go before resources because their instructions point at the resources without owning
    // them.
    for (FrameBufferStage* stage : stages)
        delete stage;
    for (auto& [name, resource] : resources)
        delete resource;
}

void FrameBufferEffect::RunEvent(int32_t event)
{
    if (!active)
        return;
    // An effect with minLod 2 is skipped whole at detail level 1, resources included, and runs at
    // level 2 or higher.
    if (minLod > GetGraphicsDetailLevel())
        return;
    // Resources are updated first, so instructions that copy a resource into a material parameter
    // read the value for this event.
    UpdateResources(event);
    for (FrameBufferStage* stage : stages)
        stage->Run(event);
}

void FrameBufferEffect::AddStage(FrameBufferStage* stage)
{
    if (stage)
        stages.push_back(stage);
}

bool FrameBufferEffect::AddResource(FrameBufferResource* resource)
{
    if (!resource)
        return false;
    return resources.emplace(resource->name, resource).second;
}

FrameBufferResource* FrameBufferEffect::FindResource(const YDBase::YDString& name) const
{
    auto found = resources.find(name);
    return found == resources.end() ? nullptr : found->second;
}

// AddStage accepts repeated names, so the stage added first is the one found.
FrameBufferStage* FrameBufferEffect::FindStage(const YDBase::YDString& name) const
{
    for (FrameBufferStage* stage : stages)
        if (stage->name == name)
            return stage;
    return nullptr;
}

void FrameBufferEffect::UpdateResources(int32_t event)
{
    for (auto& [name, resource] : resources)
        resource->OnEvent(event);
}

// The id test is stricter than the list's FindById, which ignores case: a partner found there
// under a differently cased id is turned away here and nothing blends.
void FrameBufferEffect::BlendResourcesFrom(FrameBufferEffect* other, float seconds)
{
    if (!other || other->id != id)
        return;
    // Two effects of one id have the same resources, but files may differ: the walk ends with the
    // shorter map.
    auto mine = resources.begin();
    // Pairs are formed by position, not by name. With resources a, b, c here and a, c in the other
    // effect, a blends from a, b from c, and the c here gets no partner.
    auto theirs = other->resources.begin();
    for (; mine != resources.end() && theirs != other->resources.end(); ++mine, ++theirs)
        mine->second->BlendFrom(theirs->second, seconds);
}

void FrameBufferEffect::NotifyViewportChanged()
{
    for (FrameBufferStage* stage : stages)
        for (FrameBufferFilter* filter : stage->filters)
            filter->NotifyViewportChanged();
}

// The flags may be combined, and the order of the tests counts: the release step needs the links
// that the unlink step removes.
void FrameBufferEffect::UpdateRequirements(uint32_t flags)
{
    if (flags & ActivateRequired)
        ActivateRequirements();
    if (flags & ReleaseRequired)
        ReleaseRequirements();
    if (flags & UnlinkRequired)
        UnlinkFromRequirements();
}

void FrameBufferEffect::ActivateRequirements()
{
    // A nested switch may change the list (a deleted effect unlinks): walk a copy.
    const std::vector<FrameBufferEffect*> required = requiredEffects;
    for (FrameBufferEffect* effect : required)
        if (!effect->active)
            SetFrameBufferNodeActive(effect, true);
}

// Switches off requirements that no other active effect uses. If A and B both require C, switching
// A off while B is active leaves C on; switching B off afterwards turns C off too, and C then
// releases its own requirements.
void FrameBufferEffect::ReleaseRequirements()
{
    const std::vector<FrameBufferEffect*> required = requiredEffects;
    for (FrameBufferEffect* effect : required)
    {
        bool neededElsewhere = false;
        for (FrameBufferEffect* requirer : effect->requiredBy)
            if (requirer != this && requirer->active)
                neededElsewhere = true;
        if (!neededElsewhere)
            SetFrameBufferNodeActive(effect, false);
    }
}

// Both sides of each link must go together, or the required effect would keep a pointer to this
// one in requiredBy.
void FrameBufferEffect::UnlinkFromRequirements()
{
    for (FrameBufferEffect* effect : requiredEffects)
        EraseFirst(effect->requiredBy, this);
    requiredEffects.clear();
}

// Records the link without switching anything on; ActivateRequirements does that later. An effect
// can't require itself, but longer cycles are accepted here.
void FrameBufferEffect::LinkRequirement(FrameBufferEffect* required)
{
    if (!required || required == this)
        return;
    AppendOnce(requiredEffects, required);
    AppendOnce(required->requiredBy, this);
}

void SetFrameBufferNodeActive(FrameBufferEffect* effect, bool active)
{
    if (!effect)
        return;
    const bool old = effect->active;
    // The flag changes before requirements are followed, which ends cycles: if A and B require
    // each other, the walk comes back to A, finds it already in the new state and stops.
    effect->active = active;
    if (active && !old)
    {
        effect->RunEvent(FBEventStart);
        effect->ActivateRequirements();
    }
    else if (!active && old)
    {
        effect->RunEvent(FBEventStop);
        effect->ReleaseRequirements();
    }
}

// ---- List

FrameBufferEffectList::~FrameBufferEffectList()
{
    // The effects live on after the list, so their counts must drop here or the check in their
    // destructor would fail.
    for (FrameBufferEffect* effect : effects)
        --effect->listCount;
}

void FrameBufferEffectList::RunEvent(int32_t event)
{
    if (!enabled)
        return;
    const bool effectsOn = AreFrameBufferEffectsEnabled();
    // The size is read again on each turn, so an effect appended while the event runs still gets
    // it in this pass.
    for (size_t i = 0; i < effects.size(); ++i)
    {
        FrameBufferEffect* effect = effects[i];
        // An effect with availability set runs even while effects are turned off globally; the
        // list's own enabled flag still stops it.
        if (effectsOn || effect->availability)
            effect->RunEvent(event);
    }
}

FrameBufferEffect* FrameBufferEffectList::FindById(const YDBase::YDString& name) const
{
    for (FrameBufferEffect* effect : effects)
        if (effect->id.EqualsNoCase(name))
            return effect;
    return nullptr;
}

void FrameBufferEffectList::BlendFrom(const FrameBufferEffectList* previous, float seconds)
{
    if (!previous)
        return;
    for (FrameBufferEffect* effect : effects)
        if (FrameBufferEffect* partner = previous->FindById(effect->id))
            effect->BlendResourcesFrom(partner, seconds);
}

uint32_t FrameBufferEffectList::LoadFile(const YDBase::YDString& name, bool active)
{
    FrameBufferEffectList loaded;
    const uint32_t count = LoadFrameBufferEffect(name, loaded);
    while (!loaded.IsEmpty())
    {
        // Taking from the front keeps the loaded order, and TakeAt lowers listCount before Add
        // raises it, so each effect ends up counted once. The temporary list is empty when it goes
        // out of scope.
        FrameBufferEffect* effect = loaded.TakeAt(0);
        SetFrameBufferNodeActive(effect, active);
        Add(effect, false);
    }
    // One sort after the loop replaces a sort for each added effect.
    if (count)
        Sort();
    return count;
}

// Duplicates are not refused: an effect added twice is listed twice, has a listCount raised by 2
// and needs two removals.
void FrameBufferEffectList::Add(FrameBufferEffect* effect, bool sort)
{
    if (!effect)
        return;
    effects.push_back(effect);
    ++effect->listCount;
    if (sort)
        Sort();
}

bool FrameBufferEffectList::Remove(FrameBufferEffect* effect)
{
    auto found = std::find(effects.begin(), effects.end(), effect);
    if (found == effects.end())
        return false;
    effects.erase(found);
    --effect->listCount;
    return true;
}

FrameBufferEffect* FrameBufferEffectList::TakeAt(size_t index)
{
    if (index >= effects.size())
        return nullptr;
    FrameBufferEffect* effect = effects[index];
    effects.erase(effects.begin() + static_cast<std::ptrdiff_t>(index));
    --effect->listCount;
    return effect;
}

bool FrameBufferEffectList::Contains(const FrameBufferEffect* effect) const
{
    return std::find(effects.begin(), effects.end(), effect) != effects.end();
}

// The sort is stable, so effects of one layer keep the order in which they were added. The
// unsigned comparison puts negative layers last: -1 counts as 4294967295, so layers -1, 0, 5 end
// up as 0, 5, -1.
void FrameBufferEffectList::Sort()
{
    std::stable_sort(effects.begin(), effects.end(), [](const FrameBufferEffect* a, const FrameBufferEffect* b)
                     { return static_cast<uint32_t>(a->layer) < static_cast<uint32_t>(b->layer); });
}

void FrameBufferEffectList::DeleteAll()
{
    while (!effects.empty())
    {
        FrameBufferEffect* effect = effects.back();
        // The effect leaves the list and its count drops before the delete, because the destructor
        // asserts a listCount of 0. An effect that another list still holds would fail that check.
        effects.pop_back();
        --effect->listCount;
        delete effect;
    }
}
}

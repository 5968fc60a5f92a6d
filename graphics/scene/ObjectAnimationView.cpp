// The renderable object's animation view: requests forwarded to its trees by name, the parameter
// bindings that animation writes through their addresses, blended in three layers (the blend tree of
// every tree, then overrides, then additive layers), and the face actor's view of the head.

#include "base/math/Quaternion.h"
#include "graphics/scene/Object.h"
#include "graphics/scene/ObjectNode.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace GraphicsStructures
{
namespace
{
constexpr int32_t kKindFloat = 0;
constexpr int32_t kKindQuaternion = 3;

bool IsValidKind(int32_t kind)
{
    return kind >= 0 && kind <= kKindQuaternion;
}

int32_t ComponentCount(int32_t kind)
{
    return kind == kKindFloat ? 1 : 4;
}

// The running mean: `mean` carries total weight `total`; the value joins with weight `weight`.
// A value of no weight leaves the mean as it is (no division by zero). The share the value takes
// depends on the weights alone, so a group's shares are found once for all its bindings.
bool JoinShare(float& total, float weight, float& share)
{
    if (!(weight > 0.0f) || !(total + weight > 0.0f))
        return false;
    share = weight / (total + weight);
    total += weight;
    return true;
}

void SlerpWithShare(float* mean, const float* value, float t)
{
    Math::Quaternion a(mean[0], mean[1], mean[2], mean[3]);
    const Math::Quaternion b(value[0], value[1], value[2], value[3]);
    Math::QuaternionSlerp(Math::Quaternion(a), b, a, t);
    mean[0] = a.x;
    mean[1] = a.y;
    mean[2] = a.z;
    mean[3] = a.w;
}

void JoinWithShare(int32_t kind, float* mean, const float* value, float t)
{
    if (kind == kKindQuaternion)
    {
        SlerpWithShare(mean, value, t);
        return;
    }
    for (int32_t c = 0; c < ComponentCount(kind); ++c)
        mean[c] += (value[c] - mean[c]) * t;
}

void JoinMean(int32_t kind, float* mean, float& total, const float* value, float weight)
{
    float t = 0.0f;
    if (JoinShare(total, weight, t))
        JoinWithShare(kind, mean, value, t);
}

// result += weight * value; for quaternions the weighted rotation is applied after the result.
void AddLayer(int32_t kind, float* result, const float* value, float weight)
{
    if (kind == kKindQuaternion)
    {
        Math::Quaternion part;
        Math::QuaternionSlerp(Math::Quaternion(), Math::Quaternion(value[0], value[1], value[2], value[3]), part,
                              weight);
        const Math::Quaternion combined =
            Math::QuaternionMultiply(Math::Quaternion(result[0], result[1], result[2], result[3]), part);
        result[0] = combined.x;
        result[1] = combined.y;
        result[2] = combined.z;
        result[3] = combined.w;
        return;
    }
    for (int32_t c = 0; c < ComponentCount(kind); ++c)
        result[c] += weight * value[c];
}

void CopyValue(float* to, const float* from)
{
    std::memcpy(to, from, 4 * sizeof(float));
}
}

// ---- Requests forwarded to the trees

bool Object::AddAnimationTree(const Animation::AnimationTree* resource)
{
    if (!resource)
        return false;
    ObjectServices& services = ObjectServices::Get();
    if (FindAnimationTree(services.GetAnimationTreeName(*resource)))
        return true;
    std::unique_ptr<ObjectAnimationTree> tree = services.CreateAnimationTree(*resource);
    // Nothing to make a tree with: no animation side is installed.
    if (!tree)
        return false;
    AddAnimationTree(std::move(tree));
    return true;
}

bool Object::PlayAnimation(const YDBase::YDString& tree, const YDBase::YDString& animation, float first,
                           float second)
{
    ObjectAnimationTree* found = FindAnimationTree(tree);
    return found && found->Play(animation.c_str(), first, second);
}

bool Object::StopAnimation(const YDBase::YDString& tree, const YDBase::YDString& animation)
{
    // Callers have always been told false, whether or not the animation stopped; some of them
    // treat true as a failure to stop, so the answer stays.
    if (ObjectAnimationTree* found = FindAnimationTree(tree))
        found->Stop(animation.c_str());
    return false;
}

void Object::SetAnimationTime(const YDBase::YDString& tree, const YDBase::YDString& animation, float time)
{
    if (ObjectAnimationTree* found = FindAnimationTree(tree))
        found->SetTime(animation.c_str(), time);
}

void Object::SetAnimationTimeBlended(const YDBase::YDString& tree, const YDBase::YDString& animation, float time,
                                     int32_t blend)
{
    if (ObjectAnimationTree* found = FindAnimationTree(tree))
        found->SetTimeBlended(animation.c_str(), time, blend);
}

float Object::GetAnimationTime(const YDBase::YDString& tree, const YDBase::YDString& animation)
{
    ObjectAnimationTree* found = FindAnimationTree(tree);
    return found ? found->GetTime(animation.c_str()) : 0.0f;
}

bool Object::PlayAnimations(const YDBase::YDString& tree, const StringArray& animations, float first, float second)
{
    ObjectAnimationTree* found = FindAnimationTree(tree);
    if (!found || animations.IsEmpty())
        return false;
    bool all = true;
    for (const YDBase::YDString& animation : animations)
        all = found->Play(animation.c_str(), first, second) && all;
    return all;
}

bool Object::StopAnimations(const YDBase::YDString& tree, const StringArray& animations)
{
    ObjectAnimationTree* found = FindAnimationTree(tree);
    if (!found)
        return false;
    bool all = true;
    for (const YDBase::YDString& animation : animations)
        all = found->Stop(animation.c_str()) && all;
    return all;
}

void Object::SetAnimationWeight(const YDBase::YDString& tree, const YDBase::YDString& animation, float weight,
                                float blendTime)
{
    if (ObjectAnimationTree* found = FindAnimationTree(tree))
        found->SetWeight(animation.c_str(), weight, blendTime);
}

void Object::FadeAnimationWeight(const YDBase::YDString& tree, const YDBase::YDString& animation, float weight,
                                 float time)
{
    if (ObjectAnimationTree* found = FindAnimationTree(tree))
        found->FadeWeight(animation.c_str(), weight, time);
}

void Object::SetAnimationWeightWave(const YDBase::YDString& tree, const YDBase::YDString& animation, int32_t first,
                                    int32_t second)
{
    if (ObjectAnimationTree* found = FindAnimationTree(tree))
        found->SetWeightWave(animation.c_str(), first, second);
}

float Object::GetAnimationWeight(const YDBase::YDString& tree, const YDBase::YDString& animation)
{
    ObjectAnimationTree* found = FindAnimationTree(tree);
    return found ? found->GetWeight(animation.c_str()) : 0.0f;
}

void Object::SetAnimationRate(const YDBase::YDString& tree, const YDBase::YDString& animation, float rate)
{
    if (ObjectAnimationTree* found = FindAnimationTree(tree))
        found->SetRate(animation.c_str(), rate);
}

const char16_t* Object::GetAnimationResourceName(const YDBase::YDString& tree, const YDBase::YDString& animation)
{
    ObjectAnimationTree* found = FindAnimationTree(tree);
    return found ? found->GetResourceName(animation.c_str()) : nullptr;
}

float Object::GetAnimationLength(const YDBase::YDString& animation, const YDBase::YDString& tree)
{
    if (!tree.empty())
    {
        ObjectAnimationTree* found = FindAnimationTree(tree);
        return found ? found->GetLength(animation.c_str()) : -1.0f;
    }
    for (ObjectAnimationTree* each : m_animationTrees)
        if (const float length = each->GetLength(animation.c_str()); length != -1.0f)
            return length;
    return -1.0f;
}

namespace
{
bool AskFlag(const std::vector<ObjectAnimationTree*>& trees, ObjectAnimationTree* named, bool anyTree,
             int32_t which, const YDBase::YDString& animation)
{
    if (!anyTree)
        return named && named->GetFlag(which, animation.c_str());
    for (ObjectAnimationTree* each : trees)
        if (each->GetFlag(which, animation.c_str()))
            return true;
    return false;
}
}

bool Object::GetAnimationFlagA(const YDBase::YDString& animation, const YDBase::YDString& tree)
{
    return AskFlag(m_animationTrees, FindAnimationTree(tree), tree.empty(), 0, animation);
}

bool Object::GetAnimationFlagB(const YDBase::YDString& animation, const YDBase::YDString& tree)
{
    return AskFlag(m_animationTrees, FindAnimationTree(tree), tree.empty(), 1, animation);
}

bool Object::GetAnimationFlagC(const YDBase::YDString& animation, const YDBase::YDString& tree)
{
    return AskFlag(m_animationTrees, FindAnimationTree(tree), tree.empty(), 2, animation);
}

bool Object::HasAnimation(const YDBase::YDString& animation, const YDBase::YDString& tree)
{
    if (!tree.empty())
    {
        ObjectAnimationTree* found = FindAnimationTree(tree);
        return found && found->HasAnimation(animation.c_str());
    }
    return std::any_of(m_animationTrees.begin(), m_animationTrees.end(),
                       [&](ObjectAnimationTree* each) { return each->HasAnimation(animation.c_str()); });
}

int32_t Object::CountPlayingAnimations()
{
    int32_t count = 0;
    for (ObjectAnimationTree* tree : m_animationTrees)
        count += tree->CountPlaying();
    return count;
}

void Object::GetAnimationTreeNames(StringArray& names)
{
    for (ObjectAnimationTree* tree : m_animationTrees)
        names.Add(tree->GetName());
}

// ---- Bindings and blocks

void Object::AddBinding(const ParameterBinding& binding)
{
    m_bindings.push_back(binding);
    m_trackedStale = true;
}

ParameterBinding* Object::FindBindingByTarget(const void* target)
{
    for (ParameterBinding& binding : m_bindings)
        if (IsValidKind(binding.kind) && binding.target == target)
            return &binding;
    return nullptr;
}

bool Object::AllocateBlock(ObjectAnimationTree* tree, ObjectAnimationNode* node)
{
    const size_t m = m_bindings.size();
    if (m == 0 || !tree || !node)
        return false;
    auto free = std::find(m_blockMarks.begin(), m_blockMarks.end(), 0u);
    const size_t block = static_cast<size_t>(free - m_blockMarks.begin());
    if (free == m_blockMarks.end())
        m_blockMarks.push_back(0);
    // Blocks are as long as the bindings are many; a binding added after the first blocks makes
    // the table too short for the new block size, so it is sized by the block, not grown by one.
    if (m_trackTable.size() < (block + 1) * m)
        m_trackTable.resize((block + 1) * m);
    m_blockMarks[block] = 1;
    m_trackedStale = true;
    const size_t start = block * m;
    // A reused block starts empty: the tree fills only the slots it has tracks for.
    std::fill(m_trackTable.begin() + static_cast<std::ptrdiff_t>(start),
              m_trackTable.begin() + static_cast<std::ptrdiff_t>(start + m), TrackSlot{});
    const bool filled = tree->FillTracks(*node, m_bindings, &m_trackTable[start]);
    node->blockStart = static_cast<int32_t>(start);
    return filled;
}

void Object::ReleaseBlock(int32_t startSlot)
{
    const size_t m = m_bindings.size();
    if (m == 0 || startSlot < 0)
        return;
    const size_t block = static_cast<size_t>(startSlot) / m;
    if (block < m_blockMarks.size())
        m_blockMarks[block] = 0;
    m_trackedStale = true;
}

void Object::ClearBlockTracks(ObjectAnimationNode* node)
{
    const size_t m = m_bindings.size();
    if (!node || node->blockStart < 0 || static_cast<size_t>(node->blockStart) + m > m_trackTable.size())
        return;
    for (size_t i = 0; i < m; ++i)
        m_trackTable[static_cast<size_t>(node->blockStart) + i].state = 0;
}

// ---- Gathering (phase 0x10000) and evaluation (phase 0x10)

void Object::UpdateContributions(double)
{
    if (m_bindings.empty() || m_animationTrees.empty())
        return;
    m_blendEntries.clear();
    m_overrides.clear();
    m_additives.clear();
    for (ObjectAnimationTree* tree : m_animationTrees)
        tree->Gather(m_blendEntries, m_overrides, m_additives, m_animationVector);
    const int32_t firstRoot = static_cast<int32_t>(m_blendEntries.size());
    int32_t roots = 0;
    for (ObjectAnimationTree* tree : m_animationTrees)
        roots += tree->AppendRootEntry(m_blendEntries) ? 1 : 0;
    if (roots > 1)
    {
        BlendEntry group;
        group.weight = 1.0f;
        group.first = firstRoot;
        group.count = roots;
        m_blendEntries.push_back(group);
    }
    const int32_t size = static_cast<int32_t>(m_blendEntries.size());
    for (int32_t e = 0; e < size; ++e)
    {
        BlendEntry& entry = m_blendEntries[static_cast<size_t>(e)];
        // A sub-range must lie before its entry; one that does not is evaluated as a leaf.
        if (entry.count <= 0 || entry.first < 0 || entry.first + entry.count > e)
            continue;
        float sum = 0.0f;
        for (int32_t k = entry.first; k < entry.first + entry.count; ++k)
            sum += m_blendEntries[static_cast<size_t>(k)].weight;
        // A group whose weights sum to nothing keeps them: dividing would spread NaN into the
        // decal colours and emitter parameters the bindings write.
        if (!(sum > 0.0f))
            continue;
        for (int32_t k = entry.first; k < entry.first + entry.count; ++k)
            m_blendEntries[static_cast<size_t>(k)].weight /= sum;
    }
}

void Object::BlendBindings(const uint8_t* tracked)
{
    const size_t m = m_bindings.size();
    // A layer's sample for binding i into `sample`; false when the layer has no weight or no track
    // for the binding.
    float sample[4];
    auto sampleLayer = [&](const BlendContribution& contribution, size_t i) {
        if (!(contribution.weight > 0.0f) || contribution.blockStart < 0)
            return false;
        const size_t at = static_cast<size_t>(contribution.blockStart) + i;
        if (at >= m_trackTable.size() || !m_trackTable[at].track)
            return false;
        TrackSlot& slot = m_trackTable[at];
        CopyValue(sample, m_bindings[i].rest);
        slot.track->Sample(contribution.key, slot.state, contribution.data, m_bindings[i].kind, sample);
        return true;
    };

    // Each group's parts with their shares of the running mean depend on the weights alone: worked
    // out once here, they serve every binding. Entry e's shares are m_groupShares[m_shareStarts[e]]
    // up to m_shareStarts[e + 1]; a leaf has none.
    const size_t count = m_blendEntries.size();
    m_shareStarts.resize(count + 1);
    m_groupShares.clear();
    for (size_t e = 0; e < count; ++e)
    {
        m_shareStarts[e] = static_cast<uint32_t>(m_groupShares.size());
        const BlendEntry& entry = m_blendEntries[e];
        if (!(entry.count > 0 && entry.first >= 0 && entry.first + entry.count <= static_cast<int32_t>(e)))
            continue;
        float total = 0.0f;
        for (int32_t k = entry.first; k < entry.first + entry.count; ++k)
        {
            float share = 0.0f;
            if (JoinShare(total, m_blendEntries[static_cast<size_t>(k)].weight, share))
                m_groupShares.emplace_back(k, share);
        }
    }
    m_shareStarts[count] = static_cast<uint32_t>(m_groupShares.size());

    // The bindings in runs of a few, each run through all the entries: the run's values for the
    // whole tree stay in the first-level cache, and a group's running means for the bindings of a
    // run are independent chains the processor overlaps, where one binding at a time would wait
    // on each chain in turn.
    constexpr size_t Run = 32;
    const size_t stride = std::min(Run, m);
    m_entryValues.resize(count * stride * 4);
    float* values = m_entryValues.data();
    for (size_t first = 0; first < m; first += Run)
    {
        const size_t run = std::min(Run, m - first);
        // Overrides first: a binding they cover wholly needs nothing from the blend entries.
        float overrideMean[Run][4];
        float overrideWeight[Run];
        bool base[Run];
        // A binding without a track keeps what the game wrote into its target; its kind and
        // target can be changed through the export table between frames.
        bool active[Run];
        bool anyBase = false;
        for (size_t j = 0; j < run; ++j)
        {
            const size_t i = first + j;
            const int32_t kind = m_bindings[i].kind;
            base[j] = false;
            active[j] = tracked[i] && IsValidKind(kind) && m_bindings[i].target;
            if (!active[j])
                continue;
            const float start[4] = {0.0f, 0.0f, 0.0f, kind == kKindQuaternion ? 1.0f : 0.0f};
            CopyValue(overrideMean[j], start);
            overrideWeight[j] = 0.0f;
            for (const BlendContribution& contribution : m_overrides)
                if (sampleLayer(contribution, i))
                    JoinMean(kind, overrideMean[j], overrideWeight[j], sample, contribution.weight);
            base[j] = overrideWeight[j] < 1.0f;
            anyBase = anyBase || base[j];
        }

        for (size_t e = 0; anyBase && e < count; ++e)
        {
            float* entryValues = values + e * stride * 4;
            const uint32_t firstShare = m_shareStarts[e];
            const uint32_t endShare = m_shareStarts[e + 1];
            const BlendEntry& entry = m_blendEntries[e];
            if (firstShare == endShare &&
                !(entry.count > 0 && entry.first >= 0 && entry.first + entry.count <= static_cast<int32_t>(e)))
            {
                // The entry's block of track slots, as far as the table holds it. Kept in locals:
                // after each track's call, members would be read again from the object.
                const size_t tableSize = m_trackTable.size();
                TrackSlot* const table = m_trackTable.data();
                const ParameterBinding* const bindings = m_bindings.data();
                const size_t start = entry.blockStart < 0 ? tableSize : static_cast<size_t>(entry.blockStart);
                const SampleKey key = entry.key;
                const void* const data = entry.data;
                for (size_t j = 0; j < run; ++j)
                {
                    if (!base[j])
                        continue;
                    const size_t i = first + j;
                    float* value = entryValues + j * 4;
                    CopyValue(value, bindings[i].rest);
                    const size_t at = start + i;
                    if (at < tableSize && table[at].track)
                        table[at].track->Sample(key, table[at].state, data, bindings[i].kind, value);
                }
                continue;
            }
            for (size_t j = 0; j < run; ++j)
            {
                if (!base[j])
                    continue;
                const int32_t kind = m_bindings[first + j].kind;
                const float* rest = m_bindings[first + j].rest;
                float* value = entryValues + j * 4;
                if (kind == kKindQuaternion)
                {
                    CopyValue(value, rest);
                    for (uint32_t s = firstShare; s < endShare; ++s)
                        SlerpWithShare(value, values + (static_cast<size_t>(m_groupShares[s].first) * stride + j) * 4,
                                       m_groupShares[s].second);
                    continue;
                }
                // All four components at once, whatever the kind: one vector operation each, where
                // testing the kind per part costs more than the three a float does not need (they
                // are never read for a float).
                float mean[4];
                CopyValue(mean, rest);
                for (uint32_t s = firstShare; s < endShare; ++s)
                {
                    const float* part = values + (static_cast<size_t>(m_groupShares[s].first) * stride + j) * 4;
                    const float share = m_groupShares[s].second;
                    for (int32_t c = 0; c < 4; ++c)
                        mean[c] += (part[c] - mean[c]) * share;
                }
                CopyValue(value, mean);
            }
        }

        for (size_t j = 0; j < run; ++j)
        {
            const size_t i = first + j;
            if (!active[j])
                continue;
            const ParameterBinding& binding = m_bindings[i];
            const int32_t kind = binding.kind;
            float out[4];
            if (base[j])
            {
                CopyValue(out, count ? values + ((count - 1) * stride + j) * 4 : binding.rest);
                if (overrideWeight[j] > 0.0f)
                {
                    float baseWeight = 1.0f - overrideWeight[j];
                    JoinMean(kind, out, baseWeight, overrideMean[j], overrideWeight[j]);
                }
            }
            else
                CopyValue(out, overrideMean[j]);

            for (const BlendContribution& contribution : m_additives)
                if (sampleLayer(contribution, i))
                    AddLayer(kind, out, sample, contribution.weight);
            if (kind == kKindFloat)
            {
                std::memcpy(binding.target, out, sizeof(float));
                continue;
            }
            if (kind == 1)
                out[3] = 0.0f;
            std::memcpy(binding.target, out, 4 * sizeof(float));
        }
    }
}

void Object::UpdateBindings(double)
{
    const size_t m = m_bindings.size();
    if (m == 0)
        return;
    // A binding is blended when some block in use has a track for it; without one the target
    // keeps what the game wrote into it.
    if (m_trackedStale || m_trackedBindings.size() != m)
    {
        m_trackedBindings.assign(m, 0);
        uint8_t* const tracked = m_trackedBindings.data();
        for (size_t block = 0; block < m_blockMarks.size(); ++block)
        {
            const size_t first = block * m;
            if (m_blockMarks[block] == 0 || first >= m_trackTable.size())
                continue;
            const TrackSlot* row = m_trackTable.data() + first;
            const size_t held = std::min(m, m_trackTable.size() - first);
            for (size_t i = 0; i < held; ++i)
                tracked[i] |= row[i].track != nullptr ? 1 : 0;
        }
        m_trackedStale = false;
    }
    BlendBindings(m_trackedBindings.data());
    m_transformChanged = true;
}

// ---- Face view

ObjectNode* Object::RegisterFaceNodes(ObjectNode* start, int32_t part, const YDBase::YDString* setAside,
                                      bool& result)
{
    ObjectNode* asideNode = nullptr;
    std::vector<ObjectNode*> queue{start};
    for (size_t i = 0; i < queue.size(); ++i)
    {
        ObjectNode* node = queue[i];
        result |= m_faceActor->RegisterNode(node->GetName(), node, part);
        for (ObjectNode* child : node->GetChildren())
        {
            if (!asideNode && setAside && child->GetName() == *setAside)
                asideNode = child;
            else
                queue.push_back(child);
        }
    }
    return asideNode;
}

bool Object::SetFaceActor(FaceActor* actor)
{
    if (m_faceActor && m_faceActor != actor)
    {
        m_faceActor->Detach();
        ObjectServices::Get().ReleaseFaceActor(m_faceActor);
    }
    m_faceActor = actor;
    if (!actor)
        return false;
    actor->SetTarget(this);
    actor->SetBaseNode(FindNode(actor->GetRootName()));
    if (const YDBase::YDString morphPart = actor->GetMorphPartName(); !morphPart.IsEmpty())
        actor->SetMorphReceiver(FindNode(morphPart));
    ObjectNode* neck = FindNode(GetNeckBoneName());
    if (!neck)
        return false;
    bool result = false;
    if (ObjectNode* head = RegisterFaceNodes(neck, 0, &GetHeadBoneName(), result))
        if (ObjectNode* mouth = RegisterFaceNodes(head, 1, &GetMouthBoneName(), result))
            RegisterFaceNodes(mouth, 2, nullptr, result);
    return result;
}
}

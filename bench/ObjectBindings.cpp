// The parameter-binding blend of 200 renderable objects with 20 bindings and three animation trees
// each (gathering and evaluation, the phases 0x10000 and 0x10), against its fair baseline: the
// same 4,000 values done the plain way over the same data (each object's bindings, track slots and
// targets, on the heap), each binding's three tracks sampled through the same virtual Sample,
// blended with the trees' normalised weights and written. A floor without the tracks (the blend of
// known values in a plain loop) is kept beside them. The table after the run gives the ratios.

#include "FigureReporter.h"

#include "graphics/scene/Object.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
constexpr int kObjects = 200;
constexpr int kBindings = 20;
constexpr int kTrees = 3;

class LinearTrack final : public GraphicsStructures::ObjectAnimationTrack
{
public:
    explicit LinearTrack(float slope) : m_slope(slope) {}
    void Sample(const GraphicsStructures::SampleKey& key, uint16_t&, const void*, int32_t kind, float* out) override
    {
        const float value = m_slope * static_cast<float>(key.first);
        for (int c = 0; c < (kind == 0 ? 1 : 4); ++c)
            out[c] = value;
    }

private:
    float m_slope;
};

// A tree with one playing node whose block drives every binding; its root is that node's leaf.
class BenchTree final : public GraphicsStructures::ObjectAnimationTree
{
public:
    BenchTree(const char16_t* name, float weight, float slope) : m_name(name), m_weight(weight), m_track(slope) {}
    const YDBase::YDString& GetName() const override { return m_name; }
    void SetOwner(GraphicsStructures::Object* owner) override { m_owner = owner; }
    void ResetBindingBlocks() override { node.blockStart = -1; }
    void TimeUpdate(double, bool) override { ++m_key; }
    void WeightUpdate() override
    {
        if (node.blockStart < 0)
            m_owner->AllocateBlock(this, &node);
    }
    void GetMemoryFootprint(uint32_t& bytes, uint32_t& secondCount) override
    {
        bytes = 0;
        secondCount = 0;
    }
    bool AppendRootEntry(std::vector<GraphicsStructures::BlendEntry>& entries) override
    {
        GraphicsStructures::BlendEntry entry;
        entry.blockStart = node.blockStart;
        entry.weight = m_weight;
        entry.key.first = m_key;
        entries.push_back(entry);
        return true;
    }
    bool FillTracks(GraphicsStructures::ObjectAnimationNode&, const std::vector<GraphicsStructures::ParameterBinding>& bindings,
                    GraphicsStructures::TrackSlot* block) override
    {
        for (size_t i = 0; i < bindings.size(); ++i)
            block[i].track = &m_track;
        return true;
    }

    GraphicsStructures::ObjectAnimationNode node;

private:
    YDBase::YDString m_name;
    float m_weight;
    LinearTrack m_track;
    GraphicsStructures::Object* m_owner = nullptr;
    uint16_t m_key = 0;
};

struct Animated
{
    std::unique_ptr<GraphicsStructures::Object> object;
    std::array<float, kBindings> values{};
};

struct Objects
{
    Objects()
    {
        static const char16_t* const kTreeNames[kTrees] = {u"Body", u"Face", u"Effects"};
        static const char16_t* const kChannel = u"channel";
        for (int i = 0; i < kObjects; ++i)
        {
            auto animated = std::make_unique<Animated>();
            animated->object = std::make_unique<GraphicsStructures::Object>(u"BenchObject", i, 0, 0, true);
            for (int b = 0; b < kBindings; ++b)
            {
                GraphicsStructures::ParameterBinding binding;
                binding.name = kChannel;
                binding.target = &animated->values[static_cast<size_t>(b)];
                animated->object->AddBinding(binding);
            }
            for (int t = 0; t < kTrees; ++t)
                animated->object->AddAnimationTree(
                    std::make_unique<BenchTree>(kTreeNames[t], 1.0f + static_cast<float>(t), 0.01f * (t + 1)));
            animated->object->SetFlags(GraphicsStructures::Object::kFlagAnimationEnabled);
            objects.push_back(std::move(animated));
        }
    }
    std::vector<std::unique_ptr<Animated>> objects;
};

Objects& TheObjects()
{
    static Objects objects;
    return objects;
}

void BM_ObjectBindingBlend(benchmark::State& state)
{
    Objects& all = TheObjects();
    for (auto _ : state)
    {
        for (const auto& animated : all.objects)
        {
            GraphicsStructures::Object& object = *animated->object;
            object.Update(0.033, 0x100);
            object.Update(0.033, 0x1);
            object.Update(0.033, 0x10000);
            object.Update(0.033, 0x10);
            object.Update(0.033, 0);
            benchmark::DoNotOptimize(animated->values.data());
        }
    }
}
BENCHMARK(BM_ObjectBindingBlend);

void BM_PlainBlendedWrites(benchmark::State& state)
{
    std::vector<std::array<float, kBindings>> values(kObjects);
    const float weights[kTrees] = {1.0f / 6.0f, 2.0f / 6.0f, 3.0f / 6.0f};
    uint16_t key = 0;
    for (auto _ : state)
    {
        ++key;
        for (auto& object : values)
        {
            for (int b = 0; b < kBindings; ++b)
            {
                float value = 0.0f;
                for (int t = 0; t < kTrees; ++t)
                    value += weights[t] * 0.01f * static_cast<float>(t + 1) * static_cast<float>(key);
                object[static_cast<size_t>(b)] = value;
            }
            benchmark::DoNotOptimize(object.data());
        }
    }
}
BENCHMARK(BM_PlainBlendedWrites);

// Per object, the same data the object blends from, laid out as the object keeps it: its bindings
// (rest value, kind and target), one block of track slots per tree, the trees' sample keys and
// weights, and the values the bindings write. Each lives on the heap, as an object's does.
struct PlainObject
{
    PlainObject() : tracks{LinearTrack(0.01f), LinearTrack(0.02f), LinearTrack(0.03f)}, slots(kTrees * kBindings)
    {
        for (int b = 0; b < kBindings; ++b)
        {
            GraphicsStructures::ParameterBinding binding;
            binding.name = u"channel";
            binding.target = &values[static_cast<size_t>(b)];
            bindings.push_back(binding);
        }
        for (int t = 0; t < kTrees; ++t)
            for (int b = 0; b < kBindings; ++b)
                slots[static_cast<size_t>(t * kBindings + b)].track = &tracks[static_cast<size_t>(t)];
    }
    std::array<LinearTrack, kTrees> tracks;
    std::vector<GraphicsStructures::ParameterBinding> bindings;
    std::vector<GraphicsStructures::TrackSlot> slots;
    std::array<GraphicsStructures::SampleKey, kTrees> keys{};
    std::array<float, kBindings> values{};
};

void BM_PlainSampleAndBlend(benchmark::State& state)
{
    std::vector<std::unique_ptr<PlainObject>> objects;
    for (int i = 0; i < kObjects; ++i)
        objects.push_back(std::make_unique<PlainObject>());
    const float treeWeights[kTrees] = {1.0f, 2.0f, 3.0f};
    for (auto _ : state)
    {
        for (const auto& owned : objects)
        {
            PlainObject& object = *owned;
            float total = 0.0f;
            for (int t = 0; t < kTrees; ++t)
            {
                ++object.keys[static_cast<size_t>(t)].first;
                total += treeWeights[t];
            }
            float weights[kTrees];
            for (int t = 0; t < kTrees; ++t)
                weights[t] = treeWeights[t] / total;
            for (size_t b = 0; b < object.bindings.size(); ++b)
            {
                const GraphicsStructures::ParameterBinding& binding = object.bindings[b];
                float value[4] = {0.0f, 0.0f, 0.0f, 0.0f};
                for (int t = 0; t < kTrees; ++t)
                {
                    GraphicsStructures::TrackSlot& slot = object.slots[static_cast<size_t>(t) * kBindings + b];
                    float sample[4];
                    std::memcpy(sample, binding.rest, sizeof(sample));
                    slot.track->Sample(object.keys[static_cast<size_t>(t)], slot.state, nullptr, binding.kind, sample);
                    for (int c = 0; c < (binding.kind == 0 ? 1 : 4); ++c)
                        value[c] += weights[t] * sample[c];
                }
                std::memcpy(binding.target, value, binding.kind == 0 ? sizeof(float) : sizeof(value));
            }
            benchmark::DoNotOptimize(object.values.data());
        }
    }
}
BENCHMARK(BM_PlainSampleAndBlend);
}

int main(int argc, char** argv)
{
    BenchSupport::PairReporter reporter({
        {"BM_ObjectBindingBlend", "BM_PlainSampleAndBlend"},
        {"BM_ObjectBindingBlend", "BM_PlainBlendedWrites"},
    });
    return BenchSupport::RunWithTable(argc, argv, reporter);
}

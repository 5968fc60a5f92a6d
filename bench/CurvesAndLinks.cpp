// Two per-frame costs of paired animations and cutscenes, each beside its baseline from the same
// run:
// - one million cutscene curve reads (`BezierSegment::Evaluate` at random x in [0, 1]) beside the
//   closed-form cubic at a known parameter, the least a curve read can cost;
// - one frame of object links for 200 creatures aligning to their neighbours (`ObjectLink::
//   AlignStep`: the target looked up by id, both model nodes refreshed, the approach) beside the
//   same walk with one empty virtual call each.

#include "EmptyVirtualCall.h"
#include "FigureReporter.h"

#include "tests/world/objects/CreatureEventFixture.h"
#include "world/actions/AnimationAlignment.h"
#include "world/actions/BezierSegment.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr int CurveReads = 1000000;
constexpr int CreatureCount = 200;
constexpr float FrameSeconds = 1.0f / 60.0f;

const BezierSegment EaseSegment{{0.0f, 0.0f}, {0.42f, 0.0f}, {0.58f, 1.0f}, {1.0f, 1.0f}};

std::vector<float> RandomUnits(int count)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<float> values(static_cast<size_t>(count));
    for (float& value : values)
        value = unit(random);
    return values;
}

void BM_BezierEvaluate(benchmark::State& state)
{
    const std::vector<float> xs = RandomUnits(CurveReads);
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (const float x : xs)
            sum += BezierSegment::Evaluate(EaseSegment, x);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * CurveReads);
}
BENCHMARK(BM_BezierEvaluate)->Unit(benchmark::kMillisecond);

void BM_ClosedFormCubic(benchmark::State& state)
{
    const std::vector<float> ts = RandomUnits(CurveReads);
    const BezierSegment& s = EaseSegment;
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (const float t : ts)
        {
            const float u = 1.0f - t;
            sum += u * u * u * s.p0.y + 3.0f * u * u * t * s.p1.y + 3.0f * u * t * t * s.p2.y + t * t * t * s.p3.y;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * CurveReads);
}
BENCHMARK(BM_ClosedFormCubic)->Unit(benchmark::kMillisecond);

// 200 creatures on a grid, each aligning to the next one with models whose nodes are recorded.
struct LinkedCrowd
{
    LinkedCrowd()
    {
        for (int i = 0; i < CreatureCount; ++i)
        {
            const Math::Vector3f at(static_cast<float>(i % 20) * 2.0f, static_cast<float>(i / 20) * 2.0f, 0.0f);
            creatures.push_back(CreatureWorld::MakeCreature(&area, at));
            models.push_back(&ObjectFakes::GiveModel(*creatures.back()));
            models.back()->nodes["root"].position = at;
            models.back()->skeleton[IAnimatedModel::AlignmentNodeKind].position = at;
        }
        for (int i = 0; i < CreatureCount; ++i)
            ObjectFakes::StartLink(*creatures[i], *creatures[(i + 1) % CreatureCount], 0.5f);
    }

    CreatureWorld::Fixture world;
    CreatureWorld::Area area;
    std::vector<std::unique_ptr<CCCreature>> creatures;
    std::vector<ObjectFakes::Model*> models;
};

void BM_ObjectLinkAlignStep(benchmark::State& state)
{
    LinkedCrowd crowd;
    LinkPlacement placed;
    for (auto _ : state)
    {
        for (auto& creature : crowd.creatures)
        {
            // From the same place every frame, so that every frame does the same work.
            creature->GetObjectLink().AlignStep(FrameSeconds, creature->GetPositionValue(),
                                                AlignmentMath::FacingRotation(creature->GetFacing()), placed);
            benchmark::DoNotOptimize(placed);
        }
    }
    state.SetItemsProcessed(state.iterations() * CreatureCount);
}
BENCHMARK(BM_ObjectLinkAlignStep);

void BM_EmptyVirtualCall(benchmark::State& state)
{
    BenchSupport::RunEmptyVirtualCalls(state, CreatureCount);
}
BENCHMARK(BM_EmptyVirtualCall);
}

int main(int argc, char** argv)
{
    BenchSupport::PairReporter reporter(
        {{"BM_BezierEvaluate", "BM_ClosedFormCubic"}, {"BM_ObjectLinkAlignStep", "BM_EmptyVirtualCall"}});
    return BenchSupport::RunWithTable(argc, argv, reporter);
}

// Two per-frame costs of paired animations and cutscenes, each beside its fair baseline from the
// same run and a floor:
// - one million cutscene curve reads (`BezierSegment::Evaluate` at random x in [0, 1]) beside the
//   textbook read: Newton's method on x(t) from the straight-line guess, unguarded, then the cubic
//   (fair); and the closed-form cubic at a known parameter, the least a curve read can cost (floor);
// - one frame of object links for 200 creatures aligning to their neighbours (`ObjectLink::
//   AlignStep`: the target looked up by id, both model nodes refreshed, the approach) beside the
//   same alignment on plain data: the target, its facing and both node positions held by pointer,
//   the heading by atan2 and the turn by the slerp through the library's acos and sin (fair); and
//   the walk with one empty virtual call each (floor).

#include "EmptyVirtualCall.h"
#include "FigureReporter.h"

#include "tests/world/objects/CreatureEventFixture.h"
#include "world/actions/AnimationAlignment.h"
#include "world/actions/BezierSegment.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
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

void BM_TextbookNewtonCurveRead(benchmark::State& state)
{
    const std::vector<float> xs = RandomUnits(CurveReads);
    const BezierSegment& s = EaseSegment;
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (const float x : xs)
        {
            float t = (x - s.p0.x) / (s.p3.x - s.p0.x);
            for (int step = 0; step < BezierSegment::MaxNewtonSteps; ++step)
            {
                const float u = 1.0f - t;
                const float d =
                    u * u * u * s.p0.x + 3.0f * u * u * t * s.p1.x + 3.0f * u * t * t * s.p2.x + t * t * t * s.p3.x - x;
                if (std::fabs(d) <= BezierSegment::Tolerance)
                    break;
                t -= d / (3.0f * (u * u * (s.p1.x - s.p0.x) + 2.0f * u * t * (s.p2.x - s.p1.x) + t * t * (s.p3.x - s.p2.x)));
            }
            const float u = 1.0f - t;
            sum += u * u * u * s.p0.y + 3.0f * u * u * t * s.p1.y + 3.0f * u * t * t * s.p2.y + t * t * t * s.p3.y;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * CurveReads);
}
BENCHMARK(BM_TextbookNewtonCurveRead)->Unit(benchmark::kMillisecond);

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

Math::Quaternion LibraryHeadingRotation(const Math::Vector4f& facing)
{
    const float half = std::atan2(-facing.x, facing.y) * 0.5f;
    return {0.0f, 0.0f, std::sin(half), std::cos(half)};
}

// One link on plain data: what the alignment reads, held by pointer.
struct PlainLink
{
    const Math::Vector4f* targetFacing;
    const Math::Vector3f* targetNode;
    const Math::Vector3f* rootNode;
    float rate;
    float scale;
};

void BM_PlainAlignStepBaseline(benchmark::State& state)
{
    LinkedCrowd crowd;
    std::vector<PlainLink> links;
    for (int i = 0; i < CreatureCount; ++i)
    {
        const int target = (i + 1) % CreatureCount;
        links.push_back({&crowd.creatures[target]->GetFacing(),
                         &crowd.models[target]->skeleton[IAnimatedModel::AlignmentNodeKind].position,
                         &crowd.models[i]->nodes["root"].position, 0.5f, 1.0f});
    }
    LinkPlacement placed;
    for (auto _ : state)
    {
        for (int i = 0; i < CreatureCount; ++i)
        {
            const PlainLink& link = links[i];
            const Math::Vector3f position = crowd.creatures[i]->GetPositionValue();
            const Math::Quaternion from = LibraryHeadingRotation(crowd.creatures[i]->GetFacing());
            const Math::Quaternion goalRotation = LibraryHeadingRotation(-*link.targetFacing);
            const Math::Vector3f goal = *link.targetNode - (*link.rootNode - position) * link.scale;
            const Math::Vector3f way = goal - position;
            const float distance = way.Length();
            const float step = std::clamp(link.rate * FrameSeconds, 0.0f, distance);
            placed.position = position + way * (step / distance);
            placed.rotation = Math::QuaternionSlerpPlain(from, goalRotation, std::min(step / distance, 1.0f));
            benchmark::DoNotOptimize(placed);
        }
    }
    state.SetItemsProcessed(state.iterations() * CreatureCount);
}
BENCHMARK(BM_PlainAlignStepBaseline);

// The floor of any per-creature step, not a fair baseline.
void BM_EmptyVirtualCall(benchmark::State& state)
{
    BenchSupport::RunEmptyVirtualCalls(state, CreatureCount);
}
BENCHMARK(BM_EmptyVirtualCall);
}

int main(int argc, char** argv)
{
    BenchSupport::PairReporter reporter({{"BM_BezierEvaluate", "BM_TextbookNewtonCurveRead"},
                                         {"BM_BezierEvaluate", "BM_ClosedFormCubic"},
                                         {"BM_ObjectLinkAlignStep", "BM_PlainAlignStepBaseline"},
                                         {"BM_ObjectLinkAlignStep", "BM_EmptyVirtualCall"}});
    return BenchSupport::RunWithTable(argc, argv, reporter);
}

// Zones in a busy area: 500 creatures on 100 x 100 units, 20 circles of radius 3 that move every
// step, 10 rectangles of 4 x 8 and 50 triggers of 8 vertices. The circles' moves with their occupant
// updates (over the area's dense creature positions) against the same judgement by brute force
// over every creature, without the move itself or the bookkeeping of who was inside; the
// zones holding a point, asked once per creature as each creature moves, against a loop that asks
// every zone's shape directly. The table after the run gives each figure against its baseline.

#include "FigureReporter.h"

#include "base/objects/CGameObjectArray.h"
#include "world/areas/CCArea.h"
#include "world/items/CCAreaOfEffectObject.h"
#include "world/items/CCTrigger.h"
#include "world/objects/CCCreature.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr int32_t ZoneCreatures = 500;
constexpr int32_t MovingCircles = 20;
constexpr int32_t Rectangles = 10;
constexpr int32_t Triggers = 50;
constexpr float Side = 100.0f;
constexpr float CircleRadius = 3.0f;

struct Standing final : CCCreature
{
    Standing() : CCCreature(InvalidObjectId) {}
    int32_t GetCurrentHealth() override { return 10; }
};

// A zone whose enter and exit go nowhere: the figure is the judgement, not the script events.
struct QuietZone final : CCAreaOfEffectObject
{
    QuietZone() : CCAreaOfEffectObject(InvalidObjectId) {}
    void SignalEventWithObject(bool, ObjectId, ObjectId, int32_t, bool) override {}
};

// The one scene that all four benchmarks work on, which keeps each figure and its baseline on the
// same creatures and zones.
struct ZoneWorld
{
    ZoneWorld()
    {
        CGameObjectArray::Create();
        area = std::make_unique<CCArea>(YDBase::YDString(u"bench"), InvalidObjectId);
        // The fixed seed gives the same layout on every run with the same standard library, so
        // figures can be compared between runs.
        std::mt19937 random(64);
        std::uniform_real_distribution<float> coordinate(0.0f, Side);
        for (int32_t i = 0; i < ZoneCreatures; ++i)
        {
            creatures.push_back(std::make_unique<Standing>());
            Standing& creature = *creatures.back();
            creature.SetInWorld(true);
            creature.SetPosition({coordinate(random), coordinate(random), 0.0f}, true);
            creature.SetAreaId(area->GetId());
            area->AddObject(creature.GetId(), true);
        }
        // The circles must come first: BM_MovingCircles and its baseline take entries 0 to 19 of
        // zones as circles, and the rectangles follow at 20 to 29.
        for (int32_t i = 0; i < MovingCircles + Rectangles; ++i)
        {
            zones.push_back(std::make_unique<QuietZone>());
            QuietZone& zone = *zones.back();
            if (i < MovingCircles)
                zone.SetShape(CCAreaOfEffectObject::CircleShape, CircleRadius, 0.0f);
            else
                zone.SetShape(CCAreaOfEffectObject::RectangleShape, 4.0f, 8.0f);
            zone.AddToArea(area.get(), {coordinate(random), coordinate(random), 0.0f}, false);
        }
        for (int32_t i = 0; i < Triggers; ++i)
        {
            triggers.push_back(std::make_unique<CCTrigger>(InvalidObjectId));
            CCTrigger& trigger = *triggers.back();
            trigger.SetPosition({coordinate(random), coordinate(random), 0.0f}, true);
            std::vector<Math::Vector3f> octagon;
            for (int32_t k = 0; k < 8; ++k)
            {
                // 0.785398 is a quarter of pi, so eight steps close the ring. For k = 2 the vertex
                // is at about (0, 4), relative to the trigger's position.
                const float angle = static_cast<float>(k) * 0.785398f;
                octagon.emplace_back(4.0f * std::cos(angle), 4.0f * std::sin(angle), 0.0f);
            }
            trigger.SetRelativeVertices(octagon);
            trigger.AddToArea(area.get(), trigger.GetPositionValue(), false);
        }
    }

    std::unique_ptr<CCArea> area;
    std::vector<std::unique_ptr<Standing>> creatures;
    std::vector<std::unique_ptr<QuietZone>> zones;
    std::vector<std::unique_ptr<CCTrigger>> triggers;
};

ZoneWorld& World()
{
    // Built on first use and never deleted, so none of its destructors run at program exit.
    static ZoneWorld* const world = new ZoneWorld();
    return *world;
}

// Each circle takes one step of 0.7 units round a loop of its own.
Math::Vector3f NextCentre(const QuietZone& zone, int64_t step)
{
    const Math::Vector3f& at = zone.GetPositionValue();
    // 0.0981748 is a full turn divided by 64, so the direction comes round after 64 steps and the
    // path closes, apart from rounding and wrapping.
    const float angle = static_cast<float>(step % 64) * 0.0981748f;
    Math::Vector3f next(at.x + 0.7f * std::cos(angle), at.y + 0.7f * std::sin(angle), 0.0f);
    // fmod keeps the sign of its first operand, so Side is added first to bring a negative
    // coordinate back into the area: -0.3 becomes 99.7, and 100.4 becomes 0.4.
    next.x = std::fmod(next.x + Side, Side);
    next.y = std::fmod(next.y + Side, Side);
    return next;
}

void BM_MovingCircles(benchmark::State& state)
{
    ZoneWorld& world = World();
    int64_t step = 0;
    for (auto _ : state)
    {
        // The circles really move in the shared world and stay where the last step left them, so a
        // later benchmark finds them there.
        for (int32_t i = 0; i < MovingCircles; ++i)
            world.zones[static_cast<size_t>(i)]->SetPosition(NextCentre(*world.zones[static_cast<size_t>(i)], step), true);
        ++step;
    }
}
BENCHMARK(BM_MovingCircles);

void BM_MovingCirclesBruteForce(benchmark::State& state)
{
    ZoneWorld& world = World();
    int64_t step = 0;
    // The baseline moves copies of the centres, so the shared zones keep their places and no
    // occupant updates are set off.
    std::vector<Math::Vector3f> centres(MovingCircles);
    for (int32_t i = 0; i < MovingCircles; ++i)
        centres[static_cast<size_t>(i)] = world.zones[static_cast<size_t>(i)]->GetPositionValue();
    for (auto _ : state)
    {
        int32_t inside = 0;
        for (int32_t i = 0; i < MovingCircles; ++i)
        {
            const Math::Vector3f& c = centres[static_cast<size_t>(i)];
            for (const auto& creature : world.creatures)
            {
                const Math::Vector3f& p = creature->GetPositionValue();
                const float dx = p.x - c.x;
                const float dy = p.y - c.y;
                // Squared distances are compared, which needs no square root. With dx = 2 and dy =
                // 2 the sum is 8, within 9, so the creature is inside.
                inside += dx * dx + dy * dy <= CircleRadius * CircleRadius ? 1 : 0;
            }
            // The circle moves only after all creatures have been judged, because c refers to this
            // same element. The step goes only towards larger x, so the sum is never negative and
            // a plain fmod wraps it: 99.8 becomes 0.5.
            centres[static_cast<size_t>(i)].x = std::fmod(c.x + 0.7f, Side);
        }
        // Without this use of the count, the compiler could drop the loops as having no effect.
        benchmark::DoNotOptimize(inside);
        ++step;
    }
}
BENCHMARK(BM_MovingCirclesBruteForce);

void BM_ZonesAtEachCreature(benchmark::State& state)
{
    ZoneWorld& world = World();
    std::vector<ObjectId> found;
    for (auto _ : state)
    {
        for (const auto& creature : world.creatures)
        {
            // Clearing keeps the vector's capacity, so after the first few creatures the lookup
            // seldom has to pay for an allocation here.
            found.clear();
            world.area->GatherZonesContainingPoint(creature->GetPositionValue(), found);
        }
        benchmark::DoNotOptimize(found.data());
    }
}
BENCHMARK(BM_ZonesAtEachCreature);

void BM_ZonesAtEachCreatureDirect(benchmark::State& state)
{
    ZoneWorld& world = World();
    // Circles, rectangles and triggers go into one list, 80 shapes in all, so an iteration makes
    // 500 x 80 = 40000 ContainsPoint calls. The list is built before timing starts.
    std::vector<CCObject*> shapes;
    for (const auto& zone : world.zones)
        shapes.push_back(zone.get());
    for (const auto& trigger : world.triggers)
        shapes.push_back(trigger.get());
    int32_t inside = 0;
    for (auto _ : state)
    {
        for (const auto& creature : world.creatures)
            for (CCObject* shape : shapes)
                inside += shape->ContainsPoint(creature->GetPositionValue()) ? 1 : 0;
        benchmark::DoNotOptimize(inside);
    }
}
BENCHMARK(BM_ZonesAtEachCreatureDirect);
}

int main(int argc, char** argv)
{
    // In each pair the measured benchmark comes first and its baseline second, named exactly as
    // the functions registered above.
    BenchSupport::PairReporter reporter({
        {"BM_MovingCircles", "BM_MovingCirclesBruteForce"},
        {"BM_ZonesAtEachCreature", "BM_ZonesAtEachCreatureDirect"},
    });
    return BenchSupport::RunWithTable(argc, argv, reporter);
}

// One step of the cutscene timeline: `YD::Cutscene::AdvanceTimeline` with 20 actors of 10
// placement, camera and shake actions each on recording models, beside the same 200 actions'
// `Run` calls alone. The difference is what the timeline adds to its actions: the event times,
// the sub-step dispatch with its phase steps, the camera record and the room check.

#include "FigureReporter.h"

#include "story/cutscene/CutsceneAction.h"
#include "tests/story/CutscenePlaybackWorld.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace
{
// Each benchmark multiplies this by a bare 10 when it counts items. That 10 is the length of the
// action list each actor gets in the Timeline constructor, so the two have to change together.
constexpr int ActorCount = 20;
constexpr float Step = 1.0f / 30.0f;
constexpr float Now = 5.0f;

// The middle key sits at the mean of the ends, so Line(40, 60) has the values 40, 50 and 60 at 0,
// 5 and 10 seconds. Three keys need two segments, one for each gap.
Fixtures::CutsceneCurveSpec Line(float from, float to)
{
    Fixtures::CutsceneCurveSpec curve;
    curve.keys = {{0.0f, from}, {5.0f, (from + to) * 0.5f}, {10.0f, to}};
    Fixtures::CutsceneSegmentSpec segment;
    segment.kind = 1;
    curve.segments = {segment, segment};
    return curve;
}

// Every action spans 0 to 10 seconds, the whole cutscene, so all of them are running when the
// timeline stands at Now.
Fixtures::CutsceneActionSpec Timed(uint8_t type, std::vector<Fixtures::CutsceneCurveSpec> curves)
{
    Fixtures::CutsceneActionSpec action;
    action.type = type;
    action.start = 0.0f;
    action.end = 10.0f;
    action.curves = std::move(curves);
    return action;
}

struct Timeline
{
    Timeline()
    {
        Fixtures::CutsceneFileSpec spec;
        spec.duration = 10.0f;
        const std::vector<Fixtures::CutsceneCurveSpec> path = {Line(0.0f, 10.0f), Line(0.0f, 4.0f), Line(0.0f, 1.0f)};
        const std::vector<Fixtures::CutsceneCurveSpec> angles = {Line(0.0f, 90.0f), Line(0.0f, 10.0f), Line(0.0f, 0.0f)};
        Fixtures::CutsceneActionSpec shake = Timed(20, path);
        shake.shakeKind = 2;
        shake.seed = 3;
        shake.frequency = 8.0f;
        // Copied after the seed and frequency are set, so the two shakes differ in kind alone.
        Fixtures::CutsceneActionSpec tremble = shake;
        tremble.shakeKind = 1;
        for (int i = 0; i < ActorCount; ++i)
        {
            Fixtures::CutsceneActorSpec actor;
            actor.name = "actor" + std::to_string(i);
            actor.id = i + 1;
            actor.model = "model" + std::to_string(i);
            actor.actions = {Timed(17, path),  Timed(18, angles), Timed(13, {Line(40.0f, 60.0f)}),
                             Timed(39, {}),    Timed(43, {}),     shake,
                             Timed(17, path),  Timed(18, angles), Timed(13, {Line(30.0f, 50.0f)}),
                             tremble};
            spec.actors.push_back(actor);
        }
        world.files["bench.cut"] = Fixtures::WriteCutsceneFile(spec);
        cutscene.reset(YD::Cutscene::Load(YDBase::YDString(u"bench.cut"), &world));
        // The limit of 100 updates lets a load that never reaches Starting fall through to the
        // check below instead of hanging.
        for (int i = 0; i < 100 && cutscene->GetState() != YD::Cutscene::Starting; ++i)
            cutscene->Update(0.0f);
        cutscene->Play();
        cutscene->Update(0.0f);
        cutscene->Update(0.0f);
        cutscene->Update(Now);
        // A timeline that never reached its middle would measure nothing.
        if (cutscene->GetState() != YD::Cutscene::Playing || cutscene->GetCurrentTime() != Now)
            std::fprintf(stderr, "the cutscene is not playing at %.1f s\n", Now);
    }
    // Declared before the cutscene, which was loaded with its address: members are destroyed in
    // reverse order, so the world outlives it.
    CutsceneTestWorld::PlaybackWorld world;
    std::unique_ptr<YD::Cutscene> cutscene;
};

Timeline& TheTimeline()
{
    static Timeline timeline;
    return timeline;
}

void BM_AdvanceTimeline(benchmark::State& state)
{
    YD::Cutscene& cutscene = *TheTimeline().cutscene;
    for (auto _ : state)
        cutscene.AdvanceTimeline(Step, true);
    // Items are actions, 20 x 10 = 200 an iteration, so both benchmarks report a rate for the same
    // unit.
    state.SetItemsProcessed(state.iterations() * ActorCount * 10);
}
BENCHMARK(BM_AdvanceTimeline)->Unit(benchmark::kMicrosecond);

void BM_ActionRunsAlone(benchmark::State& state)
{
    YD::Cutscene& cutscene = *TheTimeline().cutscene;
    // Since every action starts at 0, each Run gets an action time of 5.0 - 0.0 = 5.0 seconds,
    // with the same step as the timeline is given.
    for (auto _ : state)
        for (YD::Cutscene::Actor* actor : cutscene.GetActors())
            for (YD::Cutscene::Actor::Action* action : actor->GetActions())
                action->Run(Step, Now - action->start);
    state.SetItemsProcessed(state.iterations() * ActorCount * 10);
}
BENCHMARK(BM_ActionRunsAlone)->Unit(benchmark::kMicrosecond);
}

int main(int argc, char** argv)
{
    BenchSupport::PairReporter reporter({{"BM_AdvanceTimeline", "BM_ActionRunsAlone"}});
    return BenchSupport::RunWithTable(argc, argv, reporter);
}

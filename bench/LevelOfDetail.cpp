// One full evaluation of the level-of-detail manager over 3,000 objects of the player's area
// (score, classify, sort the pending arrays) against the same evaluation over plain records, and
// against its floor: the same 3,000 distance computations and a std::stable_sort of 3,000 floats.
// The table after the run gives the ratios.

#include "FigureReporter.h"

#include "base/objects/CGameObjectArray.h"
#include "graphics/renderer/LodManager.h"
#include "tests/support/StubAnimatedModel.h"
#include "world/objects/CCObject.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <unordered_map>
#include <vector>

namespace
{
constexpr size_t kObjects = 3000;
constexpr ObjectId kArea = 77;

struct BenchObject final : CCObject
{
    BenchObject() : CCObject(GameObjectType::Placeable, InvalidObjectId) {}
    void UpdateHostility() override {}
    void AITick() override {}
};

struct BenchEnvironment final : LodManager::Environment
{
    CCObject* FindObject(ObjectId id) override
    {
        auto it = objects.find(id);
        return it == objects.end() ? nullptr : it->second;
    }
    ObjectId GetPlayerAreaId() override { return kArea; }
    bool GetCameraFocus(Math::Vector3f& out) override
    {
        out = Math::Vector3f(100.0f, 100.0f, 0.0f);
        return true;
    }
    // A cutscene: every object waits for its decision, so the sort has all of them.
    int32_t GetGameMode() override { return 5; }
    bool IsInConversationOrCutscene(ObjectId) override { return false; }
    bool IsInPlayerParty(ObjectId) override { return false; }
    bool IsInPartyLists(ObjectId) override { return false; }
    float GetNearDetailDistance() override { return 50.0f; }
    uint32_t GetTickCount() override { return 0; }
    int64_t GetMicroseconds() override { return 0; }

    std::unordered_map<ObjectId, CCObject*> objects;
};

// 3,000 objects on a 200 m square around the focus, every one within level 2's band.
struct Scene
{
    Scene()
    {
        CGameObjectArray::Create();
        std::mt19937 random(4321);
        std::uniform_real_distribution<float> coordinate(85.0f, 115.0f);
        for (size_t i = 0; i < kObjects; ++i)
        {
            const Math::Vector3f at(coordinate(random), coordinate(random), 0.0f);
            positions.push_back(at);
            auto object = std::make_unique<BenchObject>();
            object->SetAreaId(kArea);
            object->CreateAnimatedModel(std::make_unique<QmTest::StubAnimatedModel>(at));
            environment.objects[object->GetId()] = object.get();
            objects.push_back(std::move(object));
        }
        manager = std::make_unique<LodManager>(&environment);
        manager->SetLevel(0, 10.0f, 10.0f);
        manager->SetLevel(1, 0.0f, 0.0f);
        manager->SetLevel(2, 29.0f, 10.0f);
        for (const auto& object : objects)
            manager->AddObject(object->GetId());
    }
    BenchEnvironment environment;
    std::vector<std::unique_ptr<BenchObject>> objects;
    std::vector<Math::Vector3f> positions;
    std::unique_ptr<LodManager> manager;
};

Scene& TheScene()
{
    static Scene scene;
    return scene;
}

void BM_LodEvaluation(benchmark::State& state)
{
    Scene& scene = TheScene();
    for (auto _ : state)
    {
        scene.manager->Evaluate();
        benchmark::DoNotOptimize(scene.manager->GetPending(0).data());
    }
}
BENCHMARK(BM_LodEvaluation);

// The same evaluation the plain way over plain records: each object's distance to the focus as its
// score, the level its score falls in (with the same stay-put band above each threshold for an
// object coming from the next level), the candidate put on that level's pending list, and each
// list stably sorted by score.
void BM_PlainScoreClassifyAndSort(benchmark::State& state)
{
    Scene& scene = TheScene();
    struct PlainLodRecord
    {
        ObjectId id;
        Math::Vector3f at;
        int32_t level;
    };
    struct PlainCandidate
    {
        ObjectId id;
        float score;
    };
    std::vector<PlainLodRecord> records;
    for (size_t i = 0; i < kObjects; ++i)
        records.push_back({scene.objects[i]->GetId(), scene.positions[i], 2});
    const float thresholds[2] = {10.0f, 29.0f};
    const float upper[2] = {20.0f, 39.0f};
    const Math::Vector3f focus(100.0f, 100.0f, 0.0f);
    std::vector<PlainCandidate> pending[3];
    for (auto _ : state)
    {
        for (auto& list : pending)
            list.clear();
        for (const PlainLodRecord& record : records)
        {
            const float score = Math::Vector3f::Distance(focus, record.at);
            int32_t level = 0;
            while (level < 2 && thresholds[level] <= score)
            {
                if (score < upper[level] && record.level == level + 1)
                    break;
                ++level;
            }
            pending[level].push_back({record.id, score});
        }
        for (auto& list : pending)
            std::stable_sort(list.begin(), list.end(),
                             [](const PlainCandidate& a, const PlainCandidate& b) { return a.score < b.score; });
        benchmark::DoNotOptimize(pending[0].data());
    }
}
BENCHMARK(BM_PlainScoreClassifyAndSort);

// Kept as the floor: the distances and one stable sort of the scores alone.
void BM_DistancesAndStableSort(benchmark::State& state)
{
    Scene& scene = TheScene();
    const Math::Vector3f focus(100.0f, 100.0f, 0.0f);
    std::vector<float> scores;
    scores.reserve(kObjects);
    for (auto _ : state)
    {
        scores.clear();
        for (const Math::Vector3f& at : scene.positions)
            scores.push_back(Math::Vector3f::Distance(focus, at));
        std::stable_sort(scores.begin(), scores.end());
        benchmark::DoNotOptimize(scores.data());
    }
}
BENCHMARK(BM_DistancesAndStableSort);
}

int main(int argc, char** argv)
{
    BenchSupport::PairReporter reporter(
        {{"BM_LodEvaluation", "BM_PlainScoreClassifyAndSort"}, {"BM_LodEvaluation", "BM_DistancesAndStableSort"}});
    return BenchSupport::RunWithTable(argc, argv, reporter);
}

// Loads a cutscene document (".cut", GFF V4.0) as the cutscene player would: the header, the
// actors and their actions, the streaming curves; then evaluates every curve over its key range
// and a little beyond, binds, prepares and steps every actor and puts the bound objects back.
// A damaged document must give defaults, dropped actors and actions and finite frame counts,
// never a read outside its bytes, a crash or a hang.
#include "story/cutscene/CutsceneCurve.h"
#include "tests/story/CutsceneWorld.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace
{
void EvaluateOverKeys(const YD::Cutscene::Curve& curve)
{
    const int32_t keys = curve.GetKeyCount() < 64 ? curve.GetKeyCount() : 64;
    float low = keys > 0 ? curve.GetKeyTime(0) : 0.0f;
    float high = keys > 0 ? curve.GetKeyTime(keys - 1) : 1.0f;
    if (!(low == low) || !(high == high) || low > high)
        low = 0.0f, high = 1.0f;
    const float step = (high - low) / 16.0f;
    for (int32_t i = -1; i <= 17; ++i)
    {
        const float t = low + step * static_cast<float>(i);
        curve.Evaluate(t);
        curve.EvaluateSlope(t);
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CutsceneTestWorld::World world;
    world.files["fuzz.cut"] = std::vector<uint8_t>(data, data + size);
    std::unique_ptr<YD::Cutscene> cutscene(YD::Cutscene::Load(YDBase::YDString(u"fuzz.cut"), &world));
    if (cutscene->GetState() == YD::Cutscene::Failed)
        return 0;
    for (const YD::Cutscene::Curve* curve : cutscene->GetStreamingCurves())
        EvaluateOverKeys(*curve);
    const auto& actors = cutscene->GetActors();
    // Bound in turn to the world's objects, a missing one and none.
    const ObjectId objects[] = {ConversationTestWorld::Hero, CutsceneTestWorld::Chest, ConversationTestWorld::Guard,
                                999, InvalidObjectId};
    for (size_t i = 0; i < actors.size() && i < 64; ++i)
    {
        for (const YD::Cutscene::Actor::Action* action : actors[i]->GetActions())
        {
            for (const YD::Cutscene::Curve* curve : action->curves)
                EvaluateOverKeys(*curve);
            action->EvaluateCurve(0, 0.0f);
            action->EvaluateCurve(action->GetCurveCount(), 0.0f);
        }
        cutscene->BindActorById(actors[i]->GetId(), objects[i % 5], i % 2 == 0);
    }
    for (size_t i = 0; i < actors.size() && i < 64; ++i)
        actors[i]->Prepare();
    for (float time : {0.0f, 0.5f, 1.0f, 3.0f})
        for (size_t i = 0; i < actors.size() && i < 64; ++i)
            actors[i]->UpdateActions(0.1f, time, true);
    cutscene->FindActorAtPlace(YDBase::YDString(u"door"), 1.0f);
    for (YD::Cutscene::Actor* actor : actors)
    {
        actor->StopActions();
        actor->Reset();
    }
    cutscene->PutBackObjects();
    return 0;
}

// The cutscene action kinds that reach past their actor (animation events, spoken lines, faces,
// sound events, weapons, links, lights, physics, frame-buffer effects) built from a damaged
// cutscene document and run over their windows, stopped and reset. The bytes after the marker
// "|EVENTS|" are the animation's events document; without a marker the whole input serves as both.
// A damaged record or events document must give defaults and no events, never a read outside the
// bytes, a crash or a hang.
#include "tests/story/CutsceneActionWorld.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr std::string_view Marker = "|EVENTS|";
    const uint8_t* end = data + size;
    const uint8_t* at = std::search(data, end, Marker.begin(), Marker.end());
    CutsceneTestWorld::ActionWorld world;
    world.soundLengths = {{"vo/123_m", 1.0f}, {"amb/wind", 0.5f}};
    world.faceSets = {"123_m"};
    world.files["fuzz.cut"] = std::vector<uint8_t>(data, at);
    world.files["cs_wave.evt"] =
        at == end ? std::vector<uint8_t>(data, end) : std::vector<uint8_t>(at + Marker.size(), end);
    std::unique_ptr<YD::Cutscene> cutscene(YD::Cutscene::Load(YDBase::YDString(u"fuzz.cut"), &world));
    if (cutscene->GetState() == YD::Cutscene::Failed)
        return 0;
    const auto& actors = cutscene->GetActors();
    const size_t count = std::min<size_t>(actors.size(), 16);
    for (size_t i = 0; i < count; ++i)
        actors[i]->Prepare();
    if (count > 1)
        cutscene->BindActorById(actors[1]->GetId(), ConversationTestWorld::Morra, true);
    for (size_t i = 0; i < count; ++i)
    {
        const auto& actions = actors[i]->GetActions();
        for (size_t k = 0; k < actions.size() && k < 64; ++k)
        {
            YD::Cutscene::Actor::Action& action = *actions[k];
            std::vector<YD::Cutscene::Actor*> dependencies;
            action.CollectDependencies(dependencies);
            // Across the window, and a step that starts inside it; windows that never close are
            // cut short.
            const float length = std::clamp(action.end - action.start, 0.0f, 10.0f);
            for (float t : {0.0f, length * 0.5f, length, length + 1.0f})
            {
                world.clock = t;
                action.Run(0.033f, t);
            }
            action.Stop();
            action.Run(0.033f, length * 0.25f);
            action.Reset();
        }
    }
    for (float time : {0.0f, 0.5f, 1.0f, 3.0f})
        for (size_t i = 0; i < count; ++i)
            actors[i]->UpdateActions(0.1f, time, true);
    for (YD::Cutscene::Actor* actor : actors)
    {
        actor->StopActions();
        actor->Reset();
    }
    return 0;
}

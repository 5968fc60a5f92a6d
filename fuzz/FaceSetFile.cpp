// The facial-animation kit's animation-set reader (".fxe"): any bytes load whole or are refused
// with a reason; a set that loads mounts on an actor, plays and ends there, and its curves keep
// their keys in time order.
#include "platform/facefx/FaceFx.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace OC3Ent::Face;
    FxAnimSet set;
    if (!FxLoadAnimSetFromArchive(set, FxMemoryArchive(data, size), nullptr, 0.01f))
    {
        if (FxGetLastLoadError().empty() || set.GetAnimGroup())
            std::abort();
        return 0;
    }
    const FxAnimGroup* group = set.GetAnimGroup();
    if (!group || set.GetName().empty())
        std::abort();
    for (const FxAnim& anim : group->anims)
        for (const FxAnimCurve& curve : anim.curves)
            for (size_t k = 1; k < curve.keys.size(); ++k)
                if (curve.keys[k].time < curve.keys[k - 1].time)
                    std::abort();
    FxActor actor;
    if (!actor.MountAnimSet(set))
        std::abort();
    if (!group->anims.empty())
    {
        FxActorInstance instance(actor);
        if (!instance.PlayAnim(group->anims.front().name.c_str(), group->name.c_str()))
            std::abort();
        instance.Tick(0.0, -1.0f);
        instance.Tick(0.5, -1.0f);
        instance.BeginFrame();
        instance.EndFrame();
        actor.UnmountAnimSet(set.GetName(), true);
        if (instance.Tick(1.0, -1.0f) != AnimationEnded)
            std::abort();
    }
    return 0;
}

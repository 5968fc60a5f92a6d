// The facial-animation kit's actor reader (".fxa"): any bytes load whole or are refused with a
// reason; an actor that loads has every pose contribution naming one of its nodes.
#include "platform/facefx/FaceFx.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace OC3Ent::Face;
    FxActor actor;
    if (!FxLoadActorFromArchive(actor, FxMemoryArchive(data, size), nullptr, 0.01f))
    {
        if (FxGetLastLoadError().empty())
            std::abort();
        return 0;
    }
    for (const FxReferenceBone& bone : actor.GetReferenceBones())
        for (const FxBonePoseContribution& contribution : bone.contributions)
            if (contribution.nodeIndex >= actor.GetFaceGraphNodes().size())
                std::abort();
    // Every group's animations are reachable by name.
    for (FxSize g = 0; g < actor.GetNumAnimGroups(); ++g)
        for (const FxAnim& anim : actor.GetAnimGroup(g).anims)
            if (!actor.FindAnim(actor.GetAnimGroup(g).name.c_str(), anim.name.c_str()))
                std::abort();
    return 0;
}

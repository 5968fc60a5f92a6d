// Reads bytes as an exchange-library collection in its binary and its XML form and recreates what
// reads in a scene. Every actor made must have been notified, every mesh before the actors, and
// every block must be back with the allocator once the SDK is released.
#include "physics/PhysicsAllocator.h"
#include "platform/nxu/NxuStream.h"
#include "platform/physx/PhysX.h"
#include "platform/physx/PhysxTestAccess.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
class NxuCollectionNotify final : public NXU::NXU_userNotify
{
public:
    void NXU_notifyActor(NxActor* actor, const char* userProperties) override
    {
        if (!actor || !userProperties)
            std::abort();
        actors.push_back(actor);
    }
    void NXU_notifyTriangleMesh(NxTriangleMesh* mesh, const char*) override
    {
        if (!mesh || !actors.empty())
            std::abort();
        meshes.push_back(mesh);
    }
    std::vector<NxActor*> actors;
    std::vector<NxTriangleMesh*> meshes;
};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Physics::ErrorStream output;
    NxSDKCreateError error = NXCE_NO_ERROR;
    NxPhysicsSDK* sdk = NxCreatePhysicsSDK(NX_PHYSICS_SDK_VERSION, &Physics::GetPhysicsAllocator(), &output,
                                           NxPhysicsSDKDesc{}, &error);
    if (!sdk)
        std::abort();
    NxScene* scene = sdk->createScene();
    for (NXU::NXU_FileType type : {NXU::FT_BINARY, NXU::FT_XML})
    {
        NXU::NxuPhysicsCollection* collection = NXU::loadCollection("Static Physics", type, data, size);
        if (!collection)
            continue;
        NxuCollectionNotify notify;
        NXU::instantiateCollection(collection, *sdk, scene, nullptr, &notify);
        NXU::releaseCollection(collection);
        if (scene->getNbActors() != notify.actors.size())
            std::abort();
        while (!notify.actors.empty())
        {
            scene->releaseActor(*notify.actors.back());
            notify.actors.pop_back();
        }
        for (NxTriangleMesh* mesh : notify.meshes)
            sdk->releaseTriangleMesh(*mesh);
    }
    sdk->releaseScene(*scene);
    sdk->release();
    if (PhysxTestAccess::LiveAllocations() != 0)
        std::abort();
    return 0;
}

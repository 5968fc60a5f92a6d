// Loads bytes as a physics scene's state buffer (as save games and area files carry it), in the
// binary and the XML form of its collection. Whatever loads must be static geometry in group 5,
// and every block must be back with the allocator once the scene and the SDK are gone.
#include "base/time/ITimer.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsScene.h"
#include "physics/PhysicsSceneState.h"
#include "physics/PhysicsWorld.h"
#include "platform/physx/PhysxTestAccess.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > std::numeric_limits<uint32_t>::max())
        return 0;
    {
        Physics::PhysicsManager manager;
        if (!manager.Initialize(0, 0))
            std::abort();
        {
            std::unique_ptr<Physics::PhysicsWorld> world = manager.MakeWorld();
            auto* scene = static_cast<Physics::PhysicsScene*>(world->CreateScene(0));
            for (uint32_t flag : {0u, 1u})
            {
                if (!scene->LoadState(data, static_cast<uint32_t>(size), flag))
                {
                    if (scene->GetLoadedActorCount() != 0 || scene->GetLoadedMeshCount() != 0)
                        std::abort();
                    continue;
                }
                NxScene& sdk = *scene->GetSdkScene();
                for (NxU32 i = 0; i < sdk.getNbActors(); ++i)
                    if (sdk.getActors()[i]->getGroup() != Physics::PhysicsState::kStaticGroup)
                        std::abort();
            }
        }
        manager.Shutdown();
    }
    if (PhysxTestAccess::LiveAllocations() != 0)
        std::abort();
    return 0;
}

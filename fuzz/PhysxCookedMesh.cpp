// Reads cooked mesh bytes (as model files carry them) as a convex, a triangle and a cloth mesh.
// Whatever the SDK layer makes must describe itself consistently: every index below the vertex
// count, and every block back with the allocator once the SDK is released.
#include "physics/MemoryStream.h"
#include "physics/PhysicsAllocator.h"
#include "platform/physx/PhysX.h"
#include "platform/physx/PhysxTestAccess.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
void CheckCookedMeshDesc(const NxSimpleTriangleMesh& desc)
{
    const auto* indices = static_cast<const NxU32*>(desc.triangles);
    for (NxU32 i = 0; i < desc.numTriangles * 3; ++i)
        if (indices[i] >= desc.numVertices)
            std::abort();
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Physics::ErrorStream output;
    NxSDKCreateError error = NXCE_NO_ERROR;
    NxPhysicsSDK* sdk = NxCreatePhysicsSDK(NX_PHYSICS_SDK_VERSION, &Physics::GetPhysicsAllocator(), &output,
                                           NxPhysicsSDKDesc{}, &error);
    if (!sdk)
        std::abort();
    const auto bytes = static_cast<uint32_t>(size);
    {
        Physics::MemoryReadStream read(data, bytes);
        if (NxConvexMesh* mesh = sdk->createConvexMesh(read))
        {
            NxConvexMeshDesc desc;
            mesh->saveToDesc(desc);
            CheckCookedMeshDesc(desc);
        }
    }
    {
        Physics::MemoryReadStream read(data, bytes);
        if (NxTriangleMesh* mesh = sdk->createTriangleMesh(read))
        {
            NxTriangleMeshDesc desc;
            mesh->saveToDesc(desc);
            CheckCookedMeshDesc(desc);
        }
    }
    {
        Physics::MemoryReadStream read(data, bytes);
        if (NxClothMesh* mesh = sdk->createClothMesh(read))
        {
            NxClothMeshDesc desc;
            mesh->saveToDesc(desc);
            CheckCookedMeshDesc(desc);
        }
    }
    // Releasing the SDK releases its meshes.
    sdk->release();
    if (PhysxTestAccess::LiveAllocations() != 0)
        std::abort();
    return 0;
}

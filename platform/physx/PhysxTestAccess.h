#pragma once
// What tests and benchmarks see of the physics SDK layer beyond its own calls: a journal of the
// calls made, failures on request, debug lines of any length, mesh shapes placed in a scene and
// the count of blocks the layer holds from its allocators. The program never includes this.

#include "platform/physx/PhysX.h"

#include <string>
#include <vector>

namespace PhysxTestAccess
{
// Clears the journal, the failure requests and the creation count. Live objects stay.
void Reset();

// One line per call into the layer, e.g. "NxCreatePhysicsSDK", "setParameter 1 0.05",
// "remoteDebugger.connect localhost 5425 4294967295", "NxInitCooking", "NxCookConvexMesh"; the
// latest 65536 calls at most, the oldest quarter dropped when it is full.
const std::vector<std::string>& Journal();

// The n-th creation from now on (1 = the next) fails as if memory ran out. Creations counted:
// "sdk", "cooking", "scene", "convexMesh", "triangleMesh", "clothMesh".
void FailNthCreation(int n);
// Every creation of the named kind fails until Reset.
void FailCreation(const std::string& kind);

// Blocks allocated by the layer through its user allocators and not yet freed.
long LiveAllocations();

// A contact of the two actors (their first shapes, one point) or a trigger event, handed to the
// scene's reports at the next fetchResults after the step's own; false for objects of another
// scene.
bool InjectContact(NxScene& scene, NxActor& a, NxActor& b, const NxVec3& point, const NxVec3& normal, NxU32 events);
bool InjectTrigger(NxScene& scene, NxShape& trigger, NxShape& other, NxU32 status);

// The last remote-debugger connect request; empty host when none was made.
struct DebuggerRequest
{
    std::string host;
    NxU32 port = 0;
    NxU32 eventMask = 0;
    int connects = 0;
};
DebuggerRequest RemoteDebuggerRequest();

// Lines the scene's debug renderable gives ahead of its shapes' lines (copied).
bool SetInjectedLines(NxScene& scene, const NxDebugLine* lines, NxU32 count);
// Places a convex or triangle mesh as a shape of the scene, translated by `offset`: the mesh gains
// a reference, and the debug renderable draws its triangle edges. Removed with the scene.
bool AddMeshShape(NxScene& scene, NxConvexMesh& mesh, const NxVec3& offset);
bool AddMeshShape(NxScene& scene, NxTriangleMesh& mesh, const NxVec3& offset);
bool IsCookingOpen();
}

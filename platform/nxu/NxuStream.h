#pragma once
// The physics exchange library over the SDK layer (platform/physx): collections of actors taken
// from a scene, written to memory in a binary or an XML form of the same content, read back and
// recreated in a scene with a notification for each triangle mesh and each actor.
//
// The collection format is the layer's own. Original ".bin" and ".opf" collection contents are
// not readable: their bytes are refused as foreign, with an error, and nothing is made of them.
//
// Binary form, little-endian, no padding:
//   char[4] "YNXU", u32 version (1), string collection name,
//   u32 mesh count, per mesh: u32 byte count, the mesh in the SDK layer's cooked form ("YTRI"),
//   u32 actor count, per actor: pose (9 floats of the rotation by rows, 3 of the translation),
//     u8 dynamic, float mass, u16 group, string name, string user properties, u32 shape count,
//     per shape: u32 type, pose, u16 group, u16 material index, u32 groups mask words 0 to 3,
//     u32 flags, float skin width, float sizes[4] (box: half extents; sphere: radius; capsule:
//     radius, height; plane: normal, d), i32 mesh index (-1: none).
//   A string is a u32 byte count and its bytes, no terminator.
// XML form: <NxuCollection name version> with <Mesh cooked="hex"/> and <Actor pose dynamic mass
// group name userProperties> elements holding <Shape type pose group material groupsMask flags
// skinWidth sizes mesh/>, the numbers in decimal with spaces between.
//
// Every read is checked against the length given; counts are checked against what the bytes can
// hold before anything is allocated for them. Not thread-safe: callers serialise every call.

#include "platform/physx/PhysX.h"

#include <cstddef>
#include <cstdint>

namespace NXU
{
enum NXU_FileType : int32_t
{
    FT_BINARY = 0,
    FT_XML = 1,
};

// What a caller hears while a collection is recreated: each triangle mesh once it exists (before
// any actor that uses it), then each actor with its user-properties text, in collection order.
class NXU_userNotify
{
public:
    virtual ~NXU_userNotify() = default;
    virtual void NXU_notifyActor(NxActor* /*actor*/, const char* /*userProperties*/) {}
    virtual void NXU_notifyTriangleMesh(NxTriangleMesh* /*mesh*/, const char* /*userProperties*/) {}
};

// Where the library's errors go (nowhere until one is set).
class NXU_errorReport
{
public:
    virtual ~NXU_errorReport() = default;
    virtual void NXU_errorMessage(bool isError, const char* message) = 0;
};
void setErrorReport(NXU_errorReport* report);

class NxuPhysicsCollection;

NxuPhysicsCollection* createCollection(const char* collectionId, const char* userProperties);
// Takes the actor and its shapes as they are now (through their descriptors); the text goes with
// it. Shapes of kinds the library does not keep (convex and the rest) are left out; false for an
// actor with no shape kept.
bool addActor(NxuPhysicsCollection& collection, NxActor& actor, const char* userProperties);
uint32_t getActorCount(const NxuPhysicsCollection& collection);
// The collection's bytes under the name, given back with releaseCollectionMemory; null (and a
// length of 0) on failure.
void* saveCollectionToMemory(NxuPhysicsCollection* collection, const char* collectionId, NXU_FileType type,
                             bool saveDefaults, bool cook, int32_t& outLength);
void releaseCollectionMemory(void* memory);
// Null, with an error, for bytes that are not a whole collection of the form asked.
NxuPhysicsCollection* loadCollection(const char* collectionId, NXU_FileType type, const void* memory,
                                     size_t length);
// Makes the meshes, then the actors, in the scene; false at the first thing the SDK refuses
// (what was made before stays, and was notified). A root pose, when given, goes before every
// actor's own.
bool instantiateCollection(NxuPhysicsCollection* collection, NxPhysicsSDK& sdk, NxScene* scene,
                           const NxMat34* rootNode, NXU_userNotify* notify);
void releaseCollection(NxuPhysicsCollection* collection);
// The library keeps nothing between calls; kept for callers that free it after each use.
void releasePersistentMemory();
}

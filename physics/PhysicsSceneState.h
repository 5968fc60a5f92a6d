#pragma once
// The static physics state of a scene as bytes: the buffer that save games and area files carry.
//
// Buffer (32-bit little-endian, no padding): total size (this field included), B, the exchange
// collection's B bytes, A, A actor records of 16 bytes (object id -1, a zero pointer word, user
// value, stored value: the owner's game object id when saved), S, S shape records of 12 bytes (a
// zero pointer word, emitter weight, emitter source byte, three zero bytes). So
// total = 16 + B + 16 A + 12 S.
//
// Each actor of the collection carries a user-properties text tying it and its shapes to the
// records: "%d" (the actor record's index) or "-1", then ",%d" or ",-1" for each shape in order.
// Records are handed out in turn as actors are recreated; the numbers only say whether one is due.

#include "base/math/Vector3f.h"
#include "physics/PhysicsActorRecords.h"
#include "platform/nxu/NxuStream.h"

#include <cstdint>
#include <string>
#include <vector>

class NxActor;
class NxTriangleMesh;

namespace Physics
{
class PhysicsScene;

// Whether a walkable cell of an area's path grid lies near the box: within the horizontal margin
// of it and with its height within the vertical margin of the box's vertical extent.
class IWalkableCells
{
public:
    virtual ~IWalkableCells() = default;
    virtual bool HasWalkableCellNear(const Math::Vector3f& boxMin, const Math::Vector3f& boxMax,
                                     float horizontalMargin, float verticalMargin) const = 0;
};

namespace PhysicsState
{
// Saved and restored static geometry lives in this collision group.
constexpr uint16_t kStaticGroup = 5;
// Shapes whose group-mask word 0 has this bit are never saved.
constexpr uint32_t kUnsavedCategory = 1u << 23;
constexpr float kHorizontalMargin = 15.0f;
// sqrt(200).
constexpr float kVerticalMargin = 14.1421356f;
constexpr uint32_t kActorRecordBytes = 16;
constexpr uint32_t kShapeRecordBytes = 12;
// Total, B, A and S.
constexpr uint32_t kHeaderWords = 16;
}

// The records of the actors and shapes being saved, with the texts that tie them to the
// collection; while a collection is recreated, the notification that hands the loaded records
// out in turn.
class UserDataEncoder final : public NXU::NXU_userNotify
{
public:
    // Room for `capacity` actor records and twice as many shape records and texts.
    UserDataEncoder(uint32_t capacity, PhysicsScene* scene);
    ~UserDataEncoder() override;
    UserDataEncoder(const UserDataEncoder&) = delete;
    UserDataEncoder& operator=(const UserDataEncoder&) = delete;

    // The actor's text, owned by the encoder; its records are copied (object id -1, no pointers).
    const char* Encode(const NxActor& actor);
    uint32_t GetActorRecordCount() const { return m_actorCount; }
    uint32_t GetShapeRecordCount() const { return m_shapeCount; }
    const ActorUserData* GetActorRecords() const { return m_actorRecords.data(); }
    const ShapeUserData* GetShapeRecords() const { return m_shapeRecords.data(); }

    // For a load: the records handed out in turn (not owned; they must outlive the actors).
    void SetLoadedRecords(ActorUserData* actors, uint32_t actorCount, ShapeUserData* shapes, uint32_t shapeCount);
    void NXU_notifyActor(NxActor* actor, const char* userProperties) override;
    void NXU_notifyTriangleMesh(NxTriangleMesh* mesh, const char* userProperties) override;

private:
    std::vector<ActorUserData> m_actorRecords;
    uint32_t m_actorCount = 0;
    std::vector<ShapeUserData> m_shapeRecords;
    uint32_t m_shapeCount = 0;
    std::vector<std::string> m_texts;
    std::string m_scratch;
    PhysicsScene* m_scene;
    ActorUserData* m_loadedActors = nullptr;
    uint32_t m_loadedActorCount = 0;
    uint32_t m_nextActor = 0;
    ShapeUserData* m_loadedShapes = nullptr;
    uint32_t m_loadedShapeCount = 0;
    uint32_t m_nextShape = 0;
};
}

/*
 * Saves the physics actors that stand near walkable ground into one byte buffer and restores them
 * later as static actors of the scene. SaveState makes a reduced temporary copy of each chosen
 * actor, puts it in an exchange-library collection, and lets UserDataEncoder number its actor and
 * shape records in the user-properties text. The buffer holds the collection followed by those
 * records. LoadStaticGeometry finds such a buffer in a resource and passes it to LoadState, which
 * checks it, rebuilds the records, then instantiates the collection. During that call the
 * encoder's notifications attach records to the new actors and register actors and meshes with the
 * scene, so that ReleaseLoadedState can undo the load.
 */
#include "physics/PhysicsSceneState.h"

#include "base/app/YDWinApp.h"
#include "base/log/Log.h"
#include "physics/PhysicsActor.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsScene.h"
#include "resources/gff4/GFF4StructView.h"
#include "resources/gff4/GFF4Types.h"
#include "world/areas/layout/RoomLayout.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace Physics
{
namespace
{
constexpr uint32_t kStateGrowth = 32;
// No cap on a load: NXU_notifyActor hands out records up to the counts given to SetLoadedRecords,
// whatever the capacity.
constexpr uint32_t kLoadCapacity = 6000;
constexpr const char* kSavedCollectionName = "Physics";
constexpr const char* kLoadedCollectionName = "Static Physics";
// The save struct's path to the buffer: struct 3110, in it struct 3744, in it the blob 3745.
constexpr uint32_t kStateGridField = 3110;
constexpr uint32_t kStateStructField = 3744;
constexpr uint32_t kStateBlobField = 3745;

// The exchange library's errors, in the physics log.
class StateNxuErrors final : public NXU::NXU_errorReport
{
public:
    void NXU_errorMessage(bool isError, const char* message) override
    {
        YDBase::YDString text;
        text.AssignNarrow(message);
        if (isError)
            QM_LOG(Error, u"Physics state: %ls", text.c_str());
        else
            QM_LOG(Physics, u"Physics state: %ls", text.c_str());
    }
};

StateNxuErrors& StateErrors()
{
    // The library is given the address of this object, so it has to outlive the call that sets it;
    // a function static does.
    static StateNxuErrors errors;
    return errors;
}

// Writes the lowest byte first on any host and at any alignment: 0x01020304 becomes 04 03 02 01.
// StateGet32 is the exact inverse.
void StatePut32(uint8_t* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t StateGet32(const uint8_t* at)
{
    // Each byte is widened before the shift; as a plain int, a top byte of 0x80 or more would be
    // shifted into the sign bit.
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 | static_cast<uint32_t>(at[2]) << 16 |
           static_cast<uint32_t>(at[3]) << 24;
}

// Copies the bit pattern without converting the value, so a float passes through the buffer
// unchanged: 1.0f becomes 0x3F800000, not 1.
uint32_t StateFloatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

float StateBitsFloat(uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

// One user-properties item: a number, or -1 for anything that is not one.
int32_t StateItem(const char* begin, const char* end)
{
    if (begin == end)
        return -1;
    // strtol needs a terminated string, and the item is only a range inside a longer text. The
    // copy also makes the test for a fully consumed item possible: "12" gives 12, "12x" gives -1.
    const std::string item(begin, end);
    char* stop = nullptr;
    const long value = std::strtol(item.c_str(), &stop, 10);
    if (stop == item.c_str() || *stop != '\0' || value < INT32_MIN || value > INT32_MAX)
        return -1;
    return static_cast<int32_t>(value);
}

// Without an application object the answer is yes; otherwise the application's setting decides.
// LoadStaticGeometry asks this, while LoadState does not.
bool StateRestoresSavedPhysics()
{
    const YDWinApp* app = YDWinApp::Get();
    return !app || app->IsPhysicsStateEnabled();
}
}

// ---- UserDataEncoder

UserDataEncoder::UserDataEncoder(uint32_t capacity, PhysicsScene* scene)
    : m_actorRecords(capacity), m_shapeRecords(2 * static_cast<size_t>(capacity)), m_scene(scene)
{
    // Encode returns pointers into these strings, and a short string keeps its characters inside
    // the object, so a reallocation would leave earlier pointers dangling. SaveState encodes at
    // most one text per actor, which stays within this reserve.
    m_texts.reserve(2 * static_cast<size_t>(capacity));
}

UserDataEncoder::~UserDataEncoder() = default;

// Builds the text that ties an actor to its records: first the actor's number, then one item per
// shape, with -1 where there is no record. Numbers run on across actors. A first actor with a
// record and three shapes, the second without a record, gives "0,-1,0,1"; a next one with a single
// recorded shape gives "1,2". The pointer stays valid as long as the encoder and its reserved
// strings do.
const char* UserDataEncoder::Encode(const NxActor& actor)
{
    std::string text;
    if (const auto* record = static_cast<const ActorUserData*>(actor.userData);
        record && actor.getGroup() != kControllerActorGroup)
    {
        if (m_actorCount == m_actorRecords.size())
            m_actorRecords.resize(m_actorRecords.size() + kStateGrowth);
        ActorUserData& copy = m_actorRecords[m_actorCount];
        // The record is copied, so the changes below do not reach the live actor's record. The
        // object id is blanked here; the owner's id travels in storedValue, which SaveState fills
        // before it calls Encode.
        copy = *record;
        copy.objectId = -1;
        copy.physicsActor = nullptr;
        text = std::to_string(m_actorCount++);
    }
    else
        text = "-1";
    for (NxU32 i = 0; i < actor.getNbShapes(); ++i)
    {
        const auto* record = static_cast<const ShapeUserData*>(actor.getShapes()[i]->userData);
        if (!record)
        {
            text += ",-1";
            continue;
        }
        // The starting size allows two shapes per actor on average; actors with more make the
        // array grow here.
        if (m_shapeCount == m_shapeRecords.size())
            m_shapeRecords.resize(m_shapeRecords.size() + kStateGrowth);
        ShapeUserData& copy = m_shapeRecords[m_shapeCount];
        copy = *record;
        copy.physicsActor = nullptr;
        text += "," + std::to_string(m_shapeCount++);
    }
    m_texts.push_back(std::move(text));
    return m_texts.back().c_str();
}

// Takes no ownership: the arrays must outlive the actors whose userData will point into them. It
// also rewinds both cursors, so it has to be called before the collection is instantiated.
void UserDataEncoder::SetLoadedRecords(ActorUserData* actors, uint32_t actorCount, ShapeUserData* shapes,
                                       uint32_t shapeCount)
{
    m_loadedActors = actors;
    m_loadedActorCount = actorCount;
    m_nextActor = 0;
    m_loadedShapes = shapes;
    m_loadedShapeCount = shapeCount;
    m_nextShape = 0;
}

// Called for each actor the library creates. An item only says whether a record exists; its number
// is not used as an index. Records are dealt out in sequence, so the right pairing depends on
// actors and shapes arriving in the order in which Encode numbered them.
void UserDataEncoder::NXU_notifyActor(NxActor* actor, const char* userProperties)
{
    if (!actor)
        return;
    m_scratch = userProperties ? userProperties : "";
    // Registered even when the actor has no record, since ReleaseLoadedActors releases only what
    // is on this list.
    if (m_scene)
        m_scene->AddLoadedActor(actor);
    actor->setGroup(PhysicsState::kStaticGroup);
    // Item 0 is the actor's, items 1.. its shapes' in order; items beyond the shapes are ignored.
    const NxU32 shapes = actor->getNbShapes();
    size_t at = 0;
    for (NxU32 item = 0; item <= shapes; ++item)
    {
        int32_t value = -1;
        // A position of 0 after item 0 means the text has run out, and the remaining shapes get
        // -1. For "0,-1,0" the items start at 0, 2 and 5; the last finds no comma, so the position
        // returns to 0. An empty text gives -1 for the actor too.
        if (at <= m_scratch.size() && (item == 0 || at > 0))
        {
            const size_t stop = std::min(m_scratch.find(',', at), m_scratch.size());
            value = StateItem(m_scratch.data() + at, m_scratch.data() + stop);
            // Past the last item nothing more is read.
            at = stop < m_scratch.size() ? stop + 1 : 0;
        }
        if (item == 0)
        {
            if (value != -1 && m_nextActor < m_loadedActorCount)
                actor->userData = &m_loadedActors[m_nextActor++];
            continue;
        }
        NxShape* shape = actor->getShapes()[item - 1];
        shape->setGroup(PhysicsState::kStaticGroup);
        if (value != -1 && m_nextShape < m_loadedShapeCount)
            shape->userData = &m_loadedShapes[m_nextShape++];
    }
}

void UserDataEncoder::NXU_notifyTriangleMesh(NxTriangleMesh* mesh, const char* /*userProperties*/)
{
    // Meshes are kept on a list of their own because releasing an actor does not release the
    // triangle meshes its shapes use.
    if (mesh && m_scene)
        m_scene->AddLoadedMesh(mesh);
}

// ---- PhysicsScene: save

bool PhysicsScene::SaveState(const IWalkableCells* grid, std::vector<uint8_t>* buffer, bool removeUnsaved)
{
    // Cleared before any check, so a failed call leaves an empty buffer and not an old state.
    if (buffer)
        buffer->clear();
    // The caller may want the buffer, the removal of actors away from walkable ground, or both;
    // with neither there is nothing to do.
    if (!grid || (!buffer && !removeUnsaved) || !m_scene)
        return false;
    SceneAndPhysicsLocks locks(*this);
    NXU::setErrorReport(&StateErrors());
    const NxU32 actorCount = m_scene->getNbActors();
    // Saving makes and releases a temporary actor per saved actor and may take actors out: the
    // walk goes over the list as it was.
    const std::vector<NxActor*> actors(m_scene->getActors(), m_scene->getActors() + actorCount);
    // The deleter gives the collection back on every way out, including the early return when no
    // buffer is wanted.
    std::unique_ptr<NXU::NxuPhysicsCollection, void (*)(NXU::NxuPhysicsCollection*)> collection(
        NXU::createCollection(kSavedCollectionName, nullptr), NXU::releaseCollection);
    UserDataEncoder encoder(actorCount, this);
    for (NxActor* actor : actors)
    {
        // Records whether at least one shape was measured against the grid. An actor without
        // shapes, or with only shapes of the unsaved category, was never judged and so is not
        // removed below.
        bool tested = false;
        bool nearWalkable = false;
        for (NxU32 i = 0; i < actor->getNbShapes() && !nearWalkable; ++i)
        {
            const NxShape* shape = actor->getShapes()[i];
            // The category counts only in this test. Once another shape brings the actor near
            // walkable ground, its shapes of this category are copied too.
            if (shape->getGroupsMask().bits0 & PhysicsState::kUnsavedCategory)
                continue;
            tested = true;
            NxBounds3 bounds;
            shape->getWorldBounds(bounds);
            nearWalkable = grid->HasWalkableCellNear({bounds.min.x, bounds.min.y, bounds.min.z},
                                                     {bounds.max.x, bounds.max.y, bounds.max.z},
                                                     PhysicsState::kHorizontalMargin, PhysicsState::kVerticalMargin);
        }
        if (!nearWalkable)
        {
            // Only actors owned by a PhysicsActor are taken out; those with another owner or none
            // stay in the scene. The pointer may be dead after the release, so the loop moves
            // straight on.
            if (removeUnsaved && tested)
                if (auto* owner = dynamic_cast<PhysicsActor*>(GetActorPhysicsActor(actor)))
                    owner->ReleaseSdkActorByPointer(actor);
            continue;
        }
        NxActorDesc desc;
        actor->saveToDesc(desc);
        // The descriptor keeps a pointer to this body, so it must live until createActor. An actor
        // without a body leaves the pointer unset, and its copy is static.
        NxBodyDesc body;
        if (actor->saveBodyDesc(body))
            desc.body = &body;
        // Owns the shape descriptors; the actor descriptor holds bare pointers to them, so they
        // too must last until createActor has run.
        std::vector<std::unique_ptr<NxShapeDesc>> shapes;
        for (NxU32 i = 0; i < actor->getNbShapes(); ++i)
        {
            const NxShape* shape = actor->getShapes()[i];
            std::unique_ptr<NxShapeDesc> made;
            switch (shape->getType())
            {
            case NX_SHAPE_PLANE: made = std::make_unique<NxPlaneShapeDesc>(); break;
            case NX_SHAPE_SPHERE: made = std::make_unique<NxSphereShapeDesc>(); break;
            case NX_SHAPE_BOX: made = std::make_unique<NxBoxShapeDesc>(); break;
            case NX_SHAPE_CAPSULE: made = std::make_unique<NxCapsuleShapeDesc>(); break;
            case NX_SHAPE_MESH: made = std::make_unique<NxTriangleMeshShapeDesc>(); break;
            default: continue;  // convex hulls and the rest are not kept
            }
            shape->saveToDesc(*made);
            made->group = PhysicsState::kStaticGroup;
            desc.shapes[desc.shapeCount++] = made.get();
            shapes.push_back(std::move(made));
        }
        // An actor made only of shape types that are not kept is neither saved nor removed, even
        // though it stands near walkable ground.
        if (desc.shapeCount == 0)
            continue;
        desc.group = PhysicsState::kStaticGroup;
        NxActor* temporary = m_scene->createActor(desc);
        if (!temporary)
        {
            QM_LOG(Error, u"Physics state: an actor near walkable ground cannot be copied; it is not saved");
            continue;
        }
        // The temporary actor shares the saved actor's records: the owner's id goes into the
        // shared record, and releasing the copy must leave the records alone.
        if (temporary->userData)
            SetActorStoredValue(temporary, GetActorGameObjectId(actor));
        // The copy is encoded, not the original, so that the items line up with the shapes in the
        // collection: a box, a convex hull and a sphere become two shapes and two items. This must
        // come before the records are detached below.
        NXU::addActor(*collection, *temporary, encoder.Encode(*temporary));
        temporary->userData = nullptr;
        for (NxU32 i = 0; i < temporary->getNbShapes(); ++i)
            temporary->getShapes()[i]->userData = nullptr;
        m_scene->releaseActor(*temporary);
    }
    // Without a buffer the call was for the removal alone, so nothing is serialised.
    if (!buffer)
        return true;
    int32_t collectionLength = 0;
    void* bytes =
        NXU::saveCollectionToMemory(collection.get(), kSavedCollectionName, NXU::FT_BINARY, false, false, collectionLength);
    const uint32_t actorRecords = encoder.GetActorRecordCount();
    const uint32_t shapeRecords = encoder.GetShapeRecordCount();
    // True does not promise a filled buffer: when no saved actor has a record, the buffer stays
    // empty and the call still succeeds.
    if (bytes && actorRecords > 0)
    {
        // Summed in 64 bits so that an oversized state is caught by the test below and does not
        // wrap to a small total.
        const uint64_t total = PhysicsState::kHeaderWords + static_cast<uint64_t>(collectionLength) +
                               uint64_t(PhysicsState::kActorRecordBytes) * actorRecords +
                               uint64_t(PhysicsState::kShapeRecordBytes) * shapeRecords;
        if (total <= UINT32_MAX)
        {
            buffer->assign(static_cast<size_t>(total), 0);
            uint8_t* out = buffer->data();
            // Layout: total at 0, collection length at 4, collection from 8, actor count, actor
            // records, shape count, shape records. With a collection of 1000 bytes the actor count
            // is at 1008 and the first actor record at 1012. LoadState reads the same offsets, so
            // both must change together.
            StatePut32(out, static_cast<uint32_t>(total));
            StatePut32(out + 4, static_cast<uint32_t>(collectionLength));
            std::memcpy(out + 8, bytes, static_cast<size_t>(collectionLength));
            out += 8 + collectionLength;
            StatePut32(out, actorRecords);
            out += 4;
            for (uint32_t i = 0; i < actorRecords; ++i, out += PhysicsState::kActorRecordBytes)
            {
                const ActorUserData& record = encoder.GetActorRecords()[i];
                StatePut32(out, static_cast<uint32_t>(record.objectId));
                // This word takes the place of the owner pointer, which has no meaning outside
                // this run; LoadState skips it and sets the pointer to null.
                StatePut32(out + 4, 0);
                StatePut32(out + 8, static_cast<uint32_t>(record.userValue));
                StatePut32(out + 12, static_cast<uint32_t>(record.storedValue));
            }
            StatePut32(out, shapeRecords);
            out += 4;
            for (uint32_t i = 0; i < shapeRecords; ++i, out += PhysicsState::kShapeRecordBytes)
            {
                const ShapeUserData& record = encoder.GetShapeRecords()[i];
                StatePut32(out, 0);
                StatePut32(out + 4, StateFloatBits(record.emitterWeight));
                // The three bytes after the source stay zero from the assign above.
                out[8] = record.emitterSource;
            }
        }
        else
            QM_LOG(Error, u"Physics state: the state of %u actors does not fit a buffer; nothing is saved",
                   actorRecords);
    }
    // The library owns these bytes, so they are given back only after the copy into the buffer.
    NXU::releaseCollectionMemory(bytes);
    NXU::releasePersistentMemory();
    return true;
}

// ---- PhysicsScene: load

void PhysicsScene::AddLoadedActor(NxActor* actor)
{
    m_loadedActors.push_back(actor);
}

void PhysicsScene::AddLoadedMesh(NxTriangleMesh* mesh)
{
    m_loadedMeshes.push_back(mesh);
}

// Needs a live scene, which ReleaseLoadedState checks first.
void PhysicsScene::ReleaseLoadedActors()
{
    while (!m_loadedActors.empty())
    {
        NxActor* actor = m_loadedActors.back();
        m_loadedActors.pop_back();
        // The records belong to the loaded arrays, not to the actor.
        for (NxU32 i = 0; i < actor->getNbShapes(); ++i)
            actor->getShapes()[i]->userData = nullptr;
        actor->userData = nullptr;
        m_scene->releaseActor(*actor);
    }
}

void PhysicsScene::ReleaseLoadedMeshes()
{
    NxPhysicsSDK* sdk = m_manager.GetSDK();
    while (!m_loadedMeshes.empty())
    {
        NxTriangleMesh* mesh = m_loadedMeshes.back();
        m_loadedMeshes.pop_back();
        if (sdk)
            sdk->releaseTriangleMesh(*mesh);
    }
}

// The order matters: shapes refer to the meshes and userData points into the record arrays, so
// actors go first, then meshes, then the arrays. Calling it with nothing loaded does no harm to
// the lists, which are simply empty.
void PhysicsScene::ReleaseLoadedState()
{
    if (!m_scene)
        return;
    ReleaseLoadedActors();
    ReleaseLoadedMeshes();
    m_loadedActorRecords.reset();
    m_loadedActorRecordCount = 0;
    m_loadedShapeRecords.reset();
    m_loadedShapeRecordCount = 0;
}

// A flag of 1 reads the collection as XML, any other value as binary. Once the arguments pass the
// first check, the previous load is gone even if this one fails.
bool PhysicsScene::LoadState(const uint8_t* bytes, uint32_t size, uint32_t flag)
{
    if (!bytes || !m_scene)
        return false;
    SceneAndPhysicsLocks locks(*this);
    NXU::setErrorReport(&StateErrors());
    // The previous load goes first, whatever becomes of this one: its actors point into the
    // record arrays about to be replaced.
    ReleaseLoadedState();
    // Guarantees that the two words read next lie inside the buffer.
    if (size < PhysicsState::kHeaderWords)
    {
        QM_LOG(Error, u"Physics state: %u bytes cannot hold a state buffer", size);
        return false;
    }
    const uint64_t total = StateGet32(bytes);
    const uint64_t collectionLength = StateGet32(bytes + 4);
    // Ensures that the actor count after the collection can be read. The 64-bit sum matters: a
    // length of 0xFFFFFFFF plus 12 would wrap to 11 in 32 bits and pass. Bytes beyond the stated
    // total are ignored.
    if (total > size || 12 + collectionLength > total)
    {
        QM_LOG(Error, u"Physics state: the buffer says %llu bytes with a collection of %llu, in %u bytes",
               static_cast<unsigned long long>(total), static_cast<unsigned long long>(collectionLength), size);
        return false;
    }
    const uint8_t* collectionBytes = bytes + 8;
    const uint64_t actorCount = StateGet32(bytes + 8 + collectionLength);
    const uint64_t shapesAt = 12 + collectionLength + PhysicsState::kActorRecordBytes * actorCount;
    // The shape count is read only if its word lies inside the total; otherwise 0 stands in, for
    // the log message.
    const uint64_t shapeCount = shapesAt + 4 <= total ? StateGet32(bytes + shapesAt) : 0;
    // The sizes must match exactly, not merely fit. This bounds every record read below and stops
    // a corrupt count before it can set the size of an allocation.
    if (shapesAt + 4 > total || shapesAt + 4 + PhysicsState::kShapeRecordBytes * shapeCount != total)
    {
        QM_LOG(Error,
               u"Physics state: the buffer's %llu bytes do not match its collection of %llu bytes, %llu actor and "
               u"%llu shape records",
               static_cast<unsigned long long>(total), static_cast<unsigned long long>(collectionLength),
               static_cast<unsigned long long>(actorCount), static_cast<unsigned long long>(shapeCount));
        return false;
    }
    if (actorCount > 0)
    {
        // The scene owns this array because the restored actors' userData points into it; it must
        // stay in place until those actors are released.
        m_loadedActorRecords = std::make_unique<ActorUserData[]>(actorCount);
        m_loadedActorRecordCount = static_cast<uint32_t>(actorCount);
        const uint8_t* in = bytes + 12 + collectionLength;
        for (uint64_t i = 0; i < actorCount; ++i, in += PhysicsState::kActorRecordBytes)
        {
            ActorUserData& record = m_loadedActorRecords[i];
            record.objectId = static_cast<int32_t>(StateGet32(in));
            record.physicsActor = nullptr;
            record.userValue = static_cast<int32_t>(StateGet32(in + 8));
            record.storedValue = static_cast<int32_t>(StateGet32(in + 12));
        }
    }
    if (shapeCount > 0)
    {
        m_loadedShapeRecords = std::make_unique<ShapeUserData[]>(shapeCount);
        m_loadedShapeRecordCount = static_cast<uint32_t>(shapeCount);
        const uint8_t* in = bytes + shapesAt + 4;
        for (uint64_t i = 0; i < shapeCount; ++i, in += PhysicsState::kShapeRecordBytes)
        {
            ShapeUserData& record = m_loadedShapeRecords[i];
            record.physicsActor = nullptr;
            record.emitterWeight = StateBitsFloat(StateGet32(in + 4));
            record.emitterSource = in[8];
        }
    }
    NXU::NxuPhysicsCollection* collection =
        NXU::loadCollection(kLoadedCollectionName, flag == 1 ? NXU::FT_XML : NXU::FT_BINARY, collectionBytes,
                            static_cast<size_t>(collectionLength));
    NxPhysicsSDK* sdk = m_manager.GetSDK();
    bool made = false;
    if (collection && sdk)
    {
        UserDataEncoder encoder(kLoadCapacity, this);
        encoder.SetLoadedRecords(m_loadedActorRecords.get(), m_loadedActorRecordCount, m_loadedShapeRecords.get(),
                                 m_loadedShapeRecordCount);
        // The encoder's notifications run inside this call, so the encoder can be a local: the
        // actors keep pointers to the scene's arrays, not to it.
        made = NXU::instantiateCollection(collection, *sdk, m_scene, nullptr, &encoder);
    }
    NXU::releaseCollection(collection);
    NXU::releasePersistentMemory();
    if (!made)
    {
        QM_LOG(Error, u"Physics state: the collection of %llu bytes was not restored",
               static_cast<unsigned long long>(collectionLength));
        // A failed instantiation may already have created and registered some actors or meshes;
        // this takes them out again along with the records.
        ReleaseLoadedState();
        return false;
    }
    m_stateLoaded = true;
    return true;
}

// False covers more than errors: it also means that restoring is switched off or that the resource
// has no saved state.
bool PhysicsScene::LoadStaticGeometry(const GFF4StructView& geometry)
{
    if (!StateRestoresSavedPhysics())
        return false;
    const GFF4StructView grid = ReadStructField(geometry, kStateGridField);
    // A missing outer struct gives an empty view here, so the next test handles both levels.
    const GFF4StructView state = grid.IsEmpty() ? GFF4StructView() : ReadStructField(grid, kStateStructField);
    if (state.IsEmpty() || !state.HasField(kStateBlobField))
        return false;
    const GFF4ListView blob = state.GetListByLabel(kStateBlobField);
    // Checked before the address is used, because the list is read as raw bytes from here on.
    if (blob.IsEmpty() || blob.GetElementType() != GFF4::UInt8)
    {
        QM_LOG(Error, u"Physics state: the saved state (field %u) is not a list of bytes", kStateBlobField);
        return false;
    }
    // GetCount is cut to the bytes held; a stored length beyond them is a cut blob.
    const uint32_t stored = StateGet32(blob.GetAddress());
    if (blob.GetCount() != stored)
    {
        QM_LOG(Error, u"Physics state: the saved state says %u bytes and holds %u", stored, blob.GetCount());
        return false;
    }
    // The list starts with its own length word, which the stored count leaves out; the state
    // buffer, with its own total, starts four bytes on. Flag 0 selects binary, the format
    // SaveState writes.
    return LoadState(blob.GetAddress() + 4, stored, 0);
}
}

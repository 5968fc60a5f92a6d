/*
 * Builds the rooms or chunks of a loaded layout, ties them to a scene and streams them around a
 * focus point. The order is Load, Attach to create the rooms, Start to bring in sky, wind and
 * trees, then Update once per frame, and Shutdown to undo it all. Update picks the focus, lets the
 * rooms advance and applies the room policy's decision to them. When the focus jumps far in
 * explore mode, a catch-up phase pauses the game until no room is loading, behind a wait screen if
 * needed. The scene holds plain pointers to objects owned here, so they are withdrawn from it
 * before they are destroyed.
 */
#include "world/areas/layout/ChunkManager.h"

#include "client/ILodRecycler.h"

#include "base/app/YDWinApp.h"
#include "base/app/services/IGraphicsStructures.h"
#include "base/app/services/ISceneInstance.h"
#include "base/app/services/IVegetation.h"
#include "base/app/services/ISystems.h"
#include "base/log/Log.h"
#include "base/time/WorldTimer.h"
#include "client/CClientExoApp.h"
#include "resources/manager/ResourceManager.h"
#include "world/areas/layout/ExteriorChunk.h"
#include "world/areas/layout/LayoutDocument.h"
#include "world/areas/layout/LayoutPolicy.h"
#include "world/areas/layout/Room.h"

#include <algorithm>
#include <chrono>

namespace YD
{
namespace
{
// Interior rooms load at once within 20 units of the focus and unload beyond 124.
constexpr double IndoorNear = 20.0;
constexpr double IndoorFar = 120.0;
// A room mask has a bit for the first 128 table indices only.
constexpr int32_t MaskedRooms = 128;
// The sourced archive's state once loaded.
constexpr int32_t ArchiveLoaded = 2;
// One step of this length makes the level-of-detail manager recycle at once.
constexpr float ForcedRecycleSeconds = 1000.0f;
constexpr int32_t ExploreMode = 0;

// The milliseconds are cut to 32 bits and wrap after about 49.7 days, so ticks are meant to be
// subtracted, not compared.
uint32_t SystemTickClock()
{
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Shared by all managers: replacing the clock changes the time for each of them.
ChunkManager::TickClock g_tickClock = &SystemTickClock;

// Squared, to save the root, so limits compared with it have to be squared too. The w component is
// ignored.
float FocusDistanceSquared(const Math::Vector4f& a, const Math::Vector4f& b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}
}

// Null puts the system clock back.
void ChunkManager::SetTickClock(TickClock clock)
{
    g_tickClock = clock ? clock : &SystemTickClock;
}

// Rooms advance first, then requests are applied, then catch-up is checked. Rooms therefore act on
// a new request from the next frame on, unless ApplyStreamRequest does work itself.
void ChunkManager::Update()
{
    // A last tick of 0xFFFFFFF0 and a current one of 0x10 differ by 32, a frame of 0.032 seconds.
    const uint32_t tick = g_tickClock();
    // Unsigned, so that a counter that wrapped since the last frame still gives a short frame.
    const float frameSeconds = std::min(static_cast<float>(tick - m_lastTick) * 0.001f, MaxFrameSeconds);
    // Stored even while detached, so that the first attached frame does not count the time spent
    // waiting.
    m_lastTick = tick;
    if (!m_attached)
        return;
    CClientExoApp* app = CClientExoApp::GetInstance();
    if (GetKind() == KindExterior && m_treeLibrary)
    {
        // The library advances during a pause as well; the wind time below stands still then.
        m_treeLibrary->Advance(frameSeconds);
        if (!app || !app->IsPaused())
        {
            YD::WorldTimer* clock = app ? app->GetWorldTimer() : nullptr;
            m_treeLibrary->SetWindTime(clock ? static_cast<double>(clock->GetWorldMicroseconds()) * 1e-6
                                             : static_cast<double>(frameSeconds));
        }
    }
    // The first active record supplies the focus. With none active the last position stays, and
    // with an external focus this whole step, jump detection included, is skipped.
    if (!m_externalFocus)
    {
        const Math::Vector4f previous = m_streamFocus;
        for (StreamFocusRecord* record : m_focusRecords)
        {
            if (record && record->active)
            {
                m_streamFocus = record->position;
                break;
            }
        }
        // Start sets m_streamFocus before its first Update, so the jump is measured from the start
        // position and not from a stale one.
        if (!m_catchUp && CurrentGameModeForLayout() == ExploreMode &&
            FocusDistanceSquared(previous, m_streamFocus) > JumpDistanceSquared)
            BeginCatchUp();
    }
    for (std::unique_ptr<IRoomLayout>& room : m_rooms)
    {
        if (room)
            room->UpdateStreaming(frameSeconds, this);
    }
    // Refreshed before the policy runs, since the policy is handed this manager and may ask it for
    // the active records.
    m_activeFocusRecords.clear();
    for (StreamFocusRecord* record : m_focusRecords)
    {
        if (record && record->active)
            m_activeFocusRecords.push_back(record);
    }
    for (std::unique_ptr<IRoomLayout>& room : m_rooms)
    {
        // A failed room gets no further requests, so it is not asked to load again each frame.
        if (!room || room->GetState() == IRoomLayout::StateFailed)
            continue;
        // Exterior layouts have no room policy, so their chunks receive Keep here.
        int32_t code = StreamRequest::Keep;
        if (m_roomPolicy)
            code = m_roomPolicy->Decide(this, nullptr, *room);
        room->ApplyStreamRequest(code, this);
    }
    // Comes last so that loads started by the requests just applied are counted; otherwise the
    // catch-up could end before they were seen.
    if (m_catchUp)
        UpdateCatchUp();
}

// Pauses the game and remembers whether it was paused already, so that the end of the catch-up
// does not resume a game somebody else had paused. Callers check m_catchUp first, because a second
// call would record the catch-up's own pause.
void ChunkManager::BeginCatchUp()
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    m_catchUp = true;
    m_waitScreenShown = false;
    m_lodFlushed = false;
    m_pausedBeforeCatchUp = app && app->IsPaused();
    if (app)
        app->SetPaused(true, false);
}

// Runs once per Update until no room is loading. With three rooms loading the first pass shows the
// wait screen, later passes return early, and the pass that counts 0 hides it and resumes the
// game. If the first pass already counts 0, the screen is never shown.
void ChunkManager::UpdateCatchUp()
{
    if (!m_lodFlushed)
    {
        // A long step runs an evaluation and a recycling pass at once.
        ILodRecycler::Get().Update(ForcedRecycleSeconds);
        m_lodFlushed = true;
    }
    CClientExoApp* app = CClientExoApp::GetInstance();
    IGUISystem* gui = app ? app->GetGUISystem() : nullptr;
    const int32_t loading = CountLoadingRooms();
    if (loading > 0 && !m_waitScreenShown)
    {
        if (gui)
            gui->ShowScreen(CatchUpScreen);
        m_waitScreenShown = true;
    }
    if (loading != 0)
        return;
    // Cleared before the game resumes, so that a new jump can begin another catch-up.
    m_catchUp = false;
    if (m_waitScreenShown && gui)
        gui->HideScreen(CatchUpScreen);
    m_waitScreenShown = false;
    if (!m_pausedBeforeCatchUp && app)
        app->SetPaused(false, false);
}

// Covers the room table; the area-wide chunk is held apart and does not prolong a catch-up.
int32_t ChunkManager::CountLoadingRooms() const
{
    int32_t count = 0;
    for (const std::unique_ptr<IRoomLayout>& room : m_rooms)
    {
        if (room && room->IsLoading())
            ++count;
    }
    return count;
}

// While on, Update leaves m_streamFocus alone and starts no catch-up from it.
void ChunkManager::SetExternalFocus(bool on, const Math::Vector4f& secondary)
{
    m_externalFocus = on;
    m_secondaryFocus = secondary;
}

ChunkManager::ChunkManager() = default;

// Shutdown returns at once when nothing is attached, so the area chunk and the rooms are dropped
// here as well. That happens while this object is still whole, which matters because the rooms
// were given a pointer to it.
ChunkManager::~ChunkManager()
{
    Shutdown();
    DropAreaChunk();
    Clear();
}

// Stays null for interior layouts, before Start, and when the area's archive could not be
// requested; FindRoomAt may then return null too.
IRoomLayout* ChunkManager::GetAreaRoom() const
{
    return m_areaChunk.get();
}

void ChunkManager::Clear()
{
    IAreaLayout::Clear();
}

// Needs a loaded layout, since the kind decides between chunks and rooms. A second call does
// nothing until Shutdown. The scene may be null, in which case the rooms are still built.
void ChunkManager::Attach(Graphics::ISceneInstance* scene)
{
    if (m_attached)
        return;
    YDWinApp* app = YDWinApp::Get();
    m_movieCapture = app && app->IsCaptureMovie();
    m_scene = scene;
    m_focusRecords.reserve(3);
    m_activeFocusRecords.reserve(2);
    m_roomPolicy.reset();
    if (m_scene)
    {
        m_scene->SetLayout(this);
        m_scene->SetEnvironmentProvider(this);
    }
    if (GetKind() == KindExterior)
    {
        m_treeLibrary = GraphicsStructures::VegetationServices::Get().CreateTreeLibrary();
        CreateChunks();
    }
    else
    {
        CreateRooms();
    }
    if (m_scene)
        m_scene->SetOcclusionDetailFlag(GetDetailScaleFlag());
    m_attached = true;
}

// Fills the table row by row, so a cell's index is row * columns + column: in a grid of 3 rows and
// 4 columns, row 1, column 2 is index 6.
void ChunkManager::CreateChunks()
{
    m_roomPolicy.reset();
    const int32_t rows = GetGridRows();
    const int32_t columns = GetGridColumns();
    if (rows <= 0 || columns <= 0)
        return;
    m_rooms.clear();
    m_rooms.resize(static_cast<size_t>(rows) * static_cast<size_t>(columns));
    int32_t gridIndex = 0;
    for (int32_t row = 0; row < rows; ++row)
    {
        for (int32_t column = 0; column < columns; ++column, ++gridIndex)
        {
            const int32_t id = GetRoomIdAt(gridIndex);
            // A negative id leaves the slot null but still uses up the index, so the cells after
            // it keep their place.
            if (id < 0)
                continue;
            auto chunk = std::make_unique<CExteriorChunk>(this, id, gridIndex, GetRoomName(id));
            chunk->ComputeMasks(nullptr);
            // A chunk whose level files cannot be read keeps its cell with the tiles read so far.
            chunk->LoadTiles(this);
            m_rooms[static_cast<size_t>(gridIndex)] = std::move(chunk);
        }
    }
}

void ChunkManager::CreateRooms()
{
    m_roomPolicy = CreateIndoorPolicy(IndoorNear, IndoorFar);
    // Read before the table is cleared, because the count is the size of that table as Load left
    // it.
    const int32_t count = GetRoomCount();
    m_rooms.clear();
    m_rooms.resize(static_cast<size_t>(count));
    if (count > MaskedRooms)
        QM_LOG(Warning, u"Areas: layout \"%ls\" has %d rooms; the rooms from index %d on have no mask bit",
               GetName().c_str(), count, MaskedRooms);
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t id = GetRoomIdAt(i);
        auto room = std::make_unique<CRoom>(this, i, id);
        // A room without its description stays in the table and loads empty.
        room->LoadDescription(RoomFileName(GetRoomName(id)), this);
        m_rooms[static_cast<size_t>(i)] = std::move(room);
    }
    // A second pass, because ComputeMasks is handed the manager and should find the table
    // complete, not just the rooms built so far.
    for (std::unique_ptr<IRoomLayout>& room : m_rooms)
        room->ComputeMasks(this);
}

// The wind is loaded before the tree library, which takes its default direction and strength from
// it, and the library is finished before trees are planted. The closing Update makes streaming
// begin at once rather than a frame later.
void ChunkManager::Start(const Math::Vector4f& focus)
{
    if (!m_attached)
        return;
    LoadSkydome();
    LoadWind();
    if (GetKind() == KindExterior)
    {
        BuildTreeLibrary();
        LoadAreaChunk();
        for (std::unique_ptr<IRoomLayout>& room : m_rooms)
        {
            if (room)
                static_cast<CExteriorChunk&>(*room).PlantTrees(*this);
        }
    }
    m_streamFocus = focus;
    Update();
}

// A sky dome already present is kept, so calling this again does not add a second one.
void ChunkManager::LoadSkydome()
{
    if (m_skyDome || GetSkyDomeModel().IsEmpty())
        return;
    m_skyDome = GraphicsStructures::GetGraphicsStructuresManager().CreateObject(GetSkyDomeModel(), u"Skydome");
    if (!m_skyDome)
    {
        // The area goes on under an empty sky; the model's name tells the content author what is missing.
        QM_LOG(Warning, u"Areas: the sky dome \"%ls\" of layout \"%ls\" is not built", GetSkyDomeModel().c_str(),
               GetName().c_str());
        return;
    }
    m_skyDome->SetObjectFlags(m_skyDome->GetObjectFlags() | SkyDomeFlag);
    if (m_scene)
        m_scene->AddObject(m_skyDome.get(), false);
    QM_LOG(General, u"Areas: the sky dome \"%ls\" of layout \"%ls\" is in", GetSkyDomeModel().c_str(),
           GetName().c_str());
}

void ChunkManager::LoadWind()
{
    if (GetWindResource().IsEmpty())
    {
        if (m_scene)
            m_scene->SetTreeWindEnabled(false);
        return;
    }
    if (m_scene)
        m_scene->SetTreeWindEnabled(true);
    // The scene has to let go of the old wind before m_wind is overwritten and the old object
    // destroyed.
    DropWind();
    m_wind = GraphicsStructures::VegetationServices::Get().CreateWind(AreaWindKind);
    // A wind that cannot be created or loaded is treated like a layout without wind: the object
    // goes and tree wind is switched off again.
    if (!m_wind || !m_wind->Load(GetWindResource()))
    {
        m_wind.reset();
        if (m_scene)
            m_scene->SetTreeWindEnabled(false);
        return;
    }
    const Math::Vector3f direction = m_wind->GetDirection();
    QM_LOG(General, u"Areas: the wind \"%ls\" of layout \"%ls\" is in: strength %.2f from (%.2f, %.2f, %.2f)",
           GetWindResource().c_str(), GetName().c_str(), static_cast<double>(m_wind->GetStrength()),
           static_cast<double>(direction.x), static_cast<double>(direction.y), static_cast<double>(direction.z));
    if (m_scene)
        m_scene->SetWorldWind(m_wind.get());
}

// The default wind is set in both cases, to zero without a wind. The models have to be added
// before Finish.
void ChunkManager::BuildTreeLibrary()
{
    if (!m_treeLibrary || !m_treeLibrary->AcceptsTrees())
        return;
    if (m_wind)
        m_treeLibrary->SetDefaultWind(m_wind->GetDirection(), m_wind->GetStrength());
    else
        m_treeLibrary->SetDefaultWind(Math::Vector3f(0.0f, 0.0f, 0.0f), 0.0f);
    for (const YDBase::YDString& name : GetTreeModelNames())
        m_treeLibrary->AddTreeModel(name, -1.0f, -1.0f);
    m_treeLibrary->Finish();
    Graphics::MainLight light;
    if (m_scene && m_scene->GetMainLight(light))
        m_treeLibrary->SetLight(-light.direction, 1.0f, light.colour);
    else
        m_treeLibrary->SetLight(Math::Vector3f(0.5773502f, 0.5773502f, 0.5773502f), 0.0f,
                                Math::Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
}

// The chunk covers no grid cell, hence index -1. It becomes visible through GetAreaRoom only after
// its description, trees and masks are done.
void ChunkManager::LoadAreaChunk()
{
    DropAreaChunk();
    auto chunk = std::make_unique<CExteriorChunk>(this, AreaRoomId, -1, GetName());
    // The area normally loaded its archive already; an archive the resource manager does not know
    // leaves the content to the resources already present.
    const YDBase::YDString archive = GetName() + u".rim";
    YDResMan::ResourceManager& resources = YDResMan::ResourceManager::Instance();
    if (resources.IsRIMRegistered(archive) && resources.GetSourceState(archive) != ArchiveLoaded &&
        !resources.LoadRIM(archive, true, nullptr, nullptr, -1, chunk->GetPoolId(0, 0), chunk->GetPoolId(0, 1)))
    {
        QM_LOG(Error, u"Areas: the archive \"%ls\" of the area-wide chunk could not be requested", archive.c_str());
        // The half-made chunk is destroyed with the local pointer and m_areaChunk stays null.
        return;
    }
    chunk->LoadAreaDescription(*this);
    chunk->PlantTrees(*this);
    chunk->ComputeMasks(nullptr);
    m_areaChunk = std::move(chunk);
}

// Unloads, withdraws the objects from the scene and only then deletes the chunk, which the scene
// call still needs as its key.
void ChunkManager::DropAreaChunk()
{
    if (!m_areaChunk)
        return;
    m_areaChunk->Unload(this, false);
    if (m_scene)
        m_scene->RemoveRoomObjects(m_areaChunk.get());
    m_areaChunk.reset();
}

void ChunkManager::DropWind()
{
    if (!m_wind)
        return;
    if (m_scene)
        m_scene->SetWorldWind(nullptr);
    m_wind.reset();
}

// Replaces all focus records with this one; null leaves none. The pointer is kept and read on
// later updates, so the record must live until it is replaced or Shutdown runs. The jump is
// measured from the first old record, which is why the test comes before the list is cleared.
void ChunkManager::SetStreamFocus(StreamFocusRecord* record)
{
    if (record && !m_catchUp && CurrentGameModeForLayout() == ExploreMode && !m_focusRecords.empty() &&
        m_focusRecords.front() &&
        FocusDistanceSquared(m_focusRecords.front()->position, record->position) > JumpDistanceSquared)
        BeginCatchUp();
    m_focusRecords.clear();
    if (record)
        m_focusRecords.push_back(record);
}

// Empties the rooms but keeps their objects in the table, unlike Shutdown, so streaming can go on
// afterwards.
void ChunkManager::UnloadRooms()
{
    for (std::unique_ptr<IRoomLayout>& room : m_rooms)
    {
        if (room)
            room->Unload(this, true);
    }
}

// Undoes Attach and Start, and may be called repeatedly. Everything the scene was given is
// withdrawn before m_scene is cleared near the end; after that Attach may be called again.
void ChunkManager::Shutdown()
{
    if (!m_attached)
        return;
    DropWind();
    if (m_skyDome)
    {
        if (m_scene)
            m_scene->RemoveObject(m_skyDome.get(), false);
        m_skyDome.reset();
    }
    DropAreaChunk();
    for (std::unique_ptr<IRoomLayout>& room : m_rooms)
    {
        if (!room)
            continue;
        room->Unload(this, false);
        if (m_scene)
            m_scene->RemoveRoomObjects(room.get());
    }
    m_rooms.clear();
    m_treeLibrary.reset();
    m_roomPolicy.reset();
    // The scene outlives the layout: it must not keep pointing at it.
    if (m_scene && m_scene->GetLayout() == this)
        m_scene->SetLayout(nullptr);
    // The comparison, as for the layout above, leaves alone a provider that has since replaced
    // this one.
    if (m_scene && m_scene->GetEnvironmentProvider() == this)
        m_scene->SetEnvironmentProvider(nullptr);
    m_focusRecords.clear();
    m_activeFocusRecords.clear();
    {
        std::lock_guard<std::recursive_mutex> guard(m_pendingLock);
        m_pendingRooms.clear();
    }
    // A layout that goes while catching up must not leave the game paused behind the wait screen.
    if (m_catchUp)
    {
        // Ends the catch-up as UpdateCatchUp would, but without waiting for rooms, which are gone
        // by now.
        CClientExoApp* app = CClientExoApp::GetInstance();
        IGUISystem* gui = app ? app->GetGUISystem() : nullptr;
        if (m_waitScreenShown && gui)
            gui->HideScreen(CatchUpScreen);
        if (!m_pausedBeforeCatchUp && app)
            app->SetPaused(false, false);
        m_catchUp = false;
        m_waitScreenShown = false;
    }
    m_scene = nullptr;
    m_attached = false;
}

// The flag is set after the copy, which would otherwise overwrite it; it makes GetScatteringInputs
// rebuild on its next call.
void ChunkManager::ResetAtmosphere()
{
    AtmosphereSettings& current = GetCurrentAtmosphere();
    current = GetLoadedAtmosphere();
    current.changed = true;
}

// Either forest of a room may be absent, so both pointers are tested.
void ChunkManager::RefreshForestBounds()
{
    for (std::unique_ptr<IRoomLayout>& room : m_rooms)
    {
        if (!room)
            continue;
        for (GraphicsStructures::ITreeForest* forest :
             {room->GetForestWithCollision(), room->GetForestWithoutCollision()})
        {
            if (forest)
                forest->RecomputeBounds();
        }
    }
}
}

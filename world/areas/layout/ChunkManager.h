#pragma once
// YD::ChunkManager: the area layout an area owns. It binds the layout to the area's scene and makes
// its rooms (interior) or its grid of chunks (exterior), builds the area-wide content when the area
// starts (sky dome "Skydome", vegetation wind, tree library, the area-wide chunk and the chunks'
// trees), and undoes all of it at Shutdown. Every frame (Update) it streams its content around the
// stream focus: rooms are told to load, stay or unload by the room policy, chunk tiles pick their
// levels, and a sudden jump of the focus (a transition, a teleport) pauses the game behind the light
// loading screen until nothing loads any more.
//
// Update thread only, except the pending-room set (IAreaLayout), which has its own lock.

#include "world/areas/IAreaLayout.h"

#include <memory>
#include <vector>

class ILayoutPolicy;
namespace Graphics
{
class IBaseObject;
}
namespace GraphicsStructures
{
class ITreeLibrary;
class SpeedTreeWind;
}

namespace YD
{
class CExteriorChunk;

class ChunkManager final : public IAreaLayout
{
public:
    // The wind kind of an area's vegetation wind.
    static constexpr int32_t AreaWindKind = 5;
    // The sky dome's object flag.
    static constexpr uint32_t SkyDomeFlag = 4096;

    ChunkManager();
    ~ChunkManager() override;

    IRoomLayout* GetAreaRoom() const override;
    Graphics::ISceneInstance* GetScene() const override { return m_scene; }
    void Clear() override;

    // Binds the layout to the scene and creates its rooms or chunks.
    void Attach(Graphics::ISceneInstance* scene);
    // Builds the area-wide content (only while attached), takes the focus as the stream focus and
    // runs the first Update.
    void Start(const Math::Vector4f& focus);
    // A focus that moves farther than this in one step (compared squared) is a jump.
    static constexpr float JumpDistanceSquared = 900.0f;
    // The frame time never exceeds this, however long the frame.
    static constexpr float MaxFrameSeconds = 0.1f;
    // The light loading screen shown while the focus catches up.
    static constexpr int32_t CatchUpScreen = 33;

    // The per-frame streaming step: frame time, tree library, stream focus and jump test, every
    // room's or chunk's step, the policy pass and the catch-up.
    void Update();
    // The explore camera's record becomes the one focus record (the layout does not own it); a
    // record far from the previous one in exploration begins catch-up.
    void SetStreamFocus(StreamFocusRecord* record);
    // Rooms or chunks still loading.
    int32_t CountLoadingRooms() const;
    // The cutscene player's own focus: while set the stream focus stays, and coarse tiles near the
    // secondary focus turn detailed.
    void SetExternalFocus(bool on, const Math::Vector4f& secondary);
    bool HasExternalFocus() const { return m_externalFocus; }
    const Math::Vector4f& GetSecondaryFocus() const { return m_secondaryFocus; }
    bool IsCatchingUp() const { return m_catchUp; }
    bool IsWaitScreenShown() const { return m_waitScreenShown; }

    // The millisecond tick the frame time comes from; replaceable so that tests can step it (and
    // wrap it). Null restores the system's.
    using TickClock = uint32_t (*)();
    static void SetTickClock(TickClock clock);
    // Every room unloads; chunks drop to their coarse level.
    void UnloadRooms();
    // Undoes Attach and Start (only while attached).
    void Shutdown();
    // The loaded atmosphere becomes the current one again, marked changed.
    void ResetAtmosphere();
    // Every forest of every room or chunk recomputes its bounds.
    void RefreshForestBounds();

    bool IsAttached() const { return m_attached; }
    bool IsMovieCapture() const { return m_movieCapture; }
    ILayoutPolicy* GetRoomPolicy() const { return m_roomPolicy.get(); }
    GraphicsStructures::ITreeLibrary* GetTreeLibrary() const { return m_treeLibrary.get(); }
    GraphicsStructures::SpeedTreeWind* GetWind() const { return m_wind.get(); }
    Graphics::IBaseObject* GetSkyDome() const { return m_skyDome.get(); }
    const std::vector<StreamFocusRecord*>& GetStreamFocusRecords() const { return m_focusRecords; }

private:
    void BeginCatchUp();
    void UpdateCatchUp();
    void CreateChunks();
    void CreateRooms();
    void LoadSkydome();
    void LoadWind();
    void BuildTreeLibrary();
    void LoadAreaChunk();
    // Unloads the area-wide chunk, takes it out of the scene and deletes it.
    void DropAreaChunk();
    void DropWind();

    Graphics::ISceneInstance* m_scene = nullptr;
    std::unique_ptr<ILayoutPolicy> m_roomPolicy;
    std::vector<StreamFocusRecord*> m_focusRecords;
    std::vector<StreamFocusRecord*> m_activeFocusRecords;
    bool m_attached = false;
    bool m_movieCapture = false;
    std::unique_ptr<CExteriorChunk> m_areaChunk;
    std::unique_ptr<GraphicsStructures::ITreeLibrary> m_treeLibrary;
    std::unique_ptr<Graphics::IBaseObject> m_skyDome;
    std::unique_ptr<GraphicsStructures::SpeedTreeWind> m_wind;
    uint32_t m_lastTick = 0;
    bool m_externalFocus = false;
    Math::Vector4f m_secondaryFocus{0.0f, 0.0f, 0.0f, 0.0f};
    bool m_catchUp = false;
    bool m_pausedBeforeCatchUp = false;
    bool m_waitScreenShown = false;
    bool m_lodFlushed = false;
};
}

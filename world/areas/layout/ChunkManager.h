#pragma once
// YD::ChunkManager: the area layout an area owns. It binds the layout to the area's scene and makes
// its rooms (interior) or its grid of chunks (exterior), builds the area-wide content when the area
// starts (sky dome "Skydome", vegetation wind, tree library, the area-wide chunk and the chunks'
// trees), and undoes all of it at Shutdown. The per-frame streaming (Update) comes with the layout
// streaming; until then it does nothing.
//
// Update thread only.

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
class SpeedTreeLibrary;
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
    // The per-frame streaming step.
    void Update() {}
    // The explore camera's record becomes the one focus record; the layout does not own it.
    void SetStreamFocus(StreamFocusRecord* record);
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
    GraphicsStructures::SpeedTreeLibrary* GetTreeLibrary() const { return m_treeLibrary.get(); }
    GraphicsStructures::SpeedTreeWind* GetWind() const { return m_wind.get(); }
    Graphics::IBaseObject* GetSkyDome() const { return m_skyDome.get(); }
    const std::vector<StreamFocusRecord*>& GetStreamFocusRecords() const { return m_focusRecords; }

private:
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
    std::unique_ptr<GraphicsStructures::SpeedTreeLibrary> m_treeLibrary;
    std::unique_ptr<Graphics::IBaseObject> m_skyDome;
    std::unique_ptr<GraphicsStructures::SpeedTreeWind> m_wind;
};
}

#pragma once
// Minimap: which parts of one area the player has explored, one bit per 6 x 6 cell over the
// area's minimap rectangle. The area owns it (through the factory registered with the areas),
// restores it from the save and merges what linked areas explored; the player's moves mark cells.
// One minimap, that of the player's area, is the current one: the area-map screen redraws its fog
// from the current minimap's bits and shows a map note only once the ground around it is explored.
//
// The fog is redrawn inside the graphics front end's frame, by a game render operation that the
// minimap registers and marks pending when a redraw is asked for.
//
// Update thread only.

#include "base/app/services/IGameRenderOperation.h"
#include "base/objects/ObjectId.h"
#include "world/areas/AreaMinimap.h"

#include <cstdint>
#include <memory>
#include <vector>

class CCObject;
class IAreaMapFog;
class Minimap;

// Draws one stamp at its position on the map screen's fog when pending. Nothing in the game marks
// it pending yet; it stays registered beside the refresh so that single stamps have a way in.
class MinimapRenderOperation : public IGameRenderOperation
{
public:
    void Render() override;
    void OnResourcesLost() override {}

    float position[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    IAreaMapFog* screen = nullptr;
};

// Redraws the whole fog of its minimap: a cleared texture, then one stamp per explored cell.
class MinimapRefreshOperation final : public MinimapRenderOperation
{
public:
    void Render() override;
    // The fog texture was made again, empty: it needs the stamps again.
    void OnResourcesLost() override;

    float stampSize = 0.0f;
    Minimap* minimap = nullptr;
};

class Minimap final : public IAreaMinimap
{
public:
    static constexpr float CellSize = 6.0f;
    // Area data may give any rectangle; a side of more cells than this is cut to it.
    static constexpr int32_t MaxCellsPerSide = 16384;
    // How far around the player the fog is lifted, in world units; a note is shown when an
    // explored cell corner lies within 95 % of it.
    static constexpr float RevealRadius = 36.0f;
    static constexpr float NoteRadius = RevealRadius * 0.95f;
    // The GUI system's area-map screen.
    static constexpr int32_t AreaMapScreen = 15;

    struct Cell
    {
        int32_t column = -1;
        int32_t row = -1;
        bool operator==(const Cell& other) const { return column == other.column && row == other.row; }
    };
    struct Point
    {
        float x = 0.0f;
        float y = 0.0f;
    };

    // What the minimap reaches outside itself. The defaults answer from the running game; tests
    // hand in their own.
    class Environment
    {
    public:
        virtual ~Environment() = default;
        virtual void AddRenderOperation(IGameRenderOperation* operation);
        virtual void RemoveRenderOperation(IGameRenderOperation* operation);
        // The area-map screen's fog; null when the GUI system has no such screen.
        virtual IAreaMapFog* GetMapScreen();
        // A placed object by id, null when there is none.
        virtual CCObject* FindPlacedObject(ObjectId id);
        // The waypoints whose map notes are listed.
        virtual std::vector<ObjectId> GetMapNotes();
        // The journal's quest givers and quest destinations; none without a journal.
        virtual std::vector<ObjectId> GetPlotGivers();
        virtual std::vector<ObjectId> GetPlotDestinations();
        // The game option "PlotAssist".
        virtual int32_t GetPlotAssist();
    };

    // Null: the running game's answers. The environment outlives the minimap.
    explicit Minimap(Environment* environment = nullptr);
    ~Minimap() override;
    Minimap(const Minimap&) = delete;
    Minimap& operator=(const Minimap&) = delete;

    // --- IAreaMinimap ---
    void Init(float minX, float maxY, float maxX, float minY) override;
    bool SetExploredBits(const uint8_t* bytes, size_t count) override;
    bool MergeExploredBits(const uint8_t* bytes, size_t count) override;
    const uint8_t* GetExploredBits() const override { return m_bits.data(); }
    size_t GetExploredByteCount() const override { return m_bits.size(); }
    void SetCurrent() override;
    void MarkExplored(const Math::Vector3f& position) override;

    // --- cells ---
    // The cell nearest to the point by its corner, clamped to [0, width] and [0, height]; (-1, -1)
    // for a minimap without cells.
    Cell WorldToCell(float x, float y) const;
    // The cell's lower-left corner in the world.
    Point CellToWorld(const Cell& cell) const;
    // The cell's corner on the fog texture, from -1 to 1.
    Point CellToScreen(const Cell& cell) const;
    bool IsCellValid(const Cell& cell) const;
    bool IsCellExplored(const Cell& cell) const;
    void SetCellExplored(const Cell& cell);
    // Every cell explored (true) or none (false); the fog follows.
    void RevealAll(bool explored);
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    const Cell& GetLastMarkedCell() const { return m_lastMarked; }

    // --- map notes ---
    // True when no explored cell corner lies within the note radius of the position.
    bool IsHiddenAround(const Math::Vector3f& position) const;
    // The object's note shows once the ground around it is explored.
    void UpdateNoteVisibility(ObjectId id);
    // The waypoint notes, the journal's quest givers and its quest destinations; with "PlotAssist"
    // 2 or more the destinations show wherever they are.
    void UpdateAllNoteVisibility();

    // --- the fog ---
    // The current minimap with an area-map screen redraws its fog in the next frame.
    void RequestRefresh();
    // The stamp size the map screen is given for this rectangle; 0 for a rectangle without width.
    float GetStampSize() const;
    const MinimapRefreshOperation& GetRefreshOperation() const { return *m_refresh; }
    const MinimapRenderOperation& GetRenderOperation() const { return *m_render; }

    // The minimap of the player's area; null when none.
    static Minimap* GetCurrent();

private:
    Environment* m_environment;
    float m_minX = 0.0f;
    float m_minY = 0.0f;
    float m_maxX = 0.0f;
    float m_maxY = 0.0f;
    std::vector<uint8_t> m_bits;
    int32_t m_width = 0;
    int32_t m_height = 0;
    Cell m_lastMarked;
    std::unique_ptr<MinimapRenderOperation> m_render;
    std::unique_ptr<MinimapRefreshOperation> m_refresh;
};

// Lets the areas make minimaps of this kind.
void RegisterMinimapFactory();

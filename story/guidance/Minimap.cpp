/*
 * Keeps an area's explored ground as a bit grid and derives fog stamps and map-note visibility
 * from it. Init sizes the grid and has to run before saved bits are set or merged, since both
 * refuse a byte count other than the grid's. MarkExplored turns a world position into its nearest
 * cell and sets that bit. SetCurrent, RevealAll and lost graphics resources call RequestRefresh,
 * which fills the refresh operation and marks it pending; its Render then stamps the fog from the
 * bits.
 */
#include "story/guidance/Minimap.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/IGameClient.h"
#include "base/app/services/IGraphicsInternal.h"
#include "base/app/services/ISystems.h"
#include "client/CClientExoApp.h"
#include "story/journal/Journal.h"
#include "world/core/ObjectRegistry.h"
#include "world/items/CCWayPoint.h"
#include "world/objects/CCObject.h"

#include <algorithm>
#include <cstring>

namespace
{
// Not an owner: SetCurrent points it at a minimap, and that minimap's destructor clears it, so it
// is not left dangling.
Minimap* g_currentMinimap = nullptr;

// Counts whole cells: a span of 100 gives 100 / 6 = 16.67, cut to 16. The mapping functions
// stretch those 16 over the full span, 6.25 units each.
int32_t CellCount(float span)
{
    // An inverted rectangle has no cells; a huge one is cut rather than allocating without bound.
    const float cells = span / Minimap::CellSize;
    // The negated test also catches NaN, which "cells <= 0" would let through to the cast.
    if (!(cells > 0.0f))
        return 0;
    // The cap is tested before the cast, because converting a float too large for int32_t is
    // undefined.
    return cells >= static_cast<float>(Minimap::MaxCellsPerSide) ? Minimap::MaxCellsPerSide
                                                                   : static_cast<int32_t>(cells);
}

// Rounds to the nearest cell corner and clamps to 0..cells. With 10 cells over 0 to 60, a value of
// 8 scales to 1.83 and gives 1, while 60 gives 10, one past the last cell, an index IsCellValid
// rejects.
int32_t AxisCell(float value, float minimum, float maximum, int32_t cells)
{
    const float scaled = static_cast<float>(cells) * (value - minimum) / (maximum - minimum) + 0.5f;
    if (!(scaled >= 1.0f))
        return 0;
    return scaled > static_cast<float>(cells) ? cells : static_cast<int32_t>(scaled);
}

Minimap::Environment& DefaultMinimapEnvironment()
{
    static Minimap::Environment environment;
    return environment;
}
}

// --- the running game's answers ----------------------------------------------------------------

void Minimap::Environment::AddRenderOperation(IGameRenderOperation* operation)
{
    Ydrin::GetGraphics().AddGameRenderOperation(operation);
}

void Minimap::Environment::RemoveRenderOperation(IGameRenderOperation* operation)
{
    Ydrin::GetGraphics().RemoveGameRenderOperation(operation);
}

IAreaMapFog* Minimap::Environment::GetMapScreen()
{
    IGUISystem* gui = Ydrin::GetGame().GetGUISystem();
    return gui && gui->HasScreen(AreaMapScreen) ? gui->GetAreaMapFog() : nullptr;
}

CCObject* Minimap::Environment::FindPlacedObject(ObjectId id)
{
    CGameObject* object = nullptr;
    if (id == InvalidObjectId || ObjectRegistry::Lookup(id, object) != 0 || !object)
        return nullptr;
    return object->AsCCObject();
}

std::vector<ObjectId> Minimap::Environment::GetMapNotes()
{
    std::vector<ObjectId> ids;
    for (SmartData::SmartObject* note : MapNoteList::Get().GetNotes().Value())
    {
        if (const auto* waypoint = dynamic_cast<const CCObject*>(note))
            ids.push_back(waypoint->GetId());
    }
    return ids;
}

namespace
{
const Journal* MinimapJournal()
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    return app ? app->GetJournal() : nullptr;
}
}

std::vector<ObjectId> Minimap::Environment::GetPlotGivers()
{
    std::vector<ObjectId> ids;
    if (const Journal* journal = MinimapJournal())
        for (int32_t i = 0; i < journal->GetPlotGiverCount(); ++i)
            ids.push_back(journal->GetPlotGiver(i));
    return ids;
}

std::vector<ObjectId> Minimap::Environment::GetPlotDestinations()
{
    std::vector<ObjectId> ids;
    if (const Journal* journal = MinimapJournal())
        for (int32_t i = 0; i < journal->GetPlotDestinationCount(); ++i)
            ids.push_back(journal->GetPlotDestination(i));
    return ids;
}

int32_t Minimap::Environment::GetPlotAssist()
{
    return Ydrin::GetOptions().GetInt(u"PlotAssist");
}

// --- the frame operations ----------------------------------------------------------------------

void MinimapRenderOperation::Render()
{
    if (screen)
    {
        screen->BeginFogUpdate(false);
        screen->StampFog(position[0], position[1]);
        screen->EndFogUpdate();
    }
    m_pending = false;
}

void MinimapRefreshOperation::Render()
{
    if (screen && minimap)
    {
        screen->SetStampSize(stampSize);
        // True starts from a cleared texture, so cells that are no longer explored are fogged
        // again. The bits are read now, not at the request, so cells marked in between are drawn
        // too.
        screen->BeginFogUpdate(true);
        for (int32_t column = 0; column < minimap->GetWidth(); ++column)
        {
            for (int32_t row = 0; row < minimap->GetHeight(); ++row)
            {
                const Minimap::Cell cell{column, row};
                if (minimap->IsCellExplored(cell))
                {
                    const Minimap::Point at = minimap->CellToScreen(cell);
                    screen->StampFog(at.x, at.y);
                }
            }
        }
        screen->EndFogUpdate();
    }
    m_pending = false;
}

void MinimapRefreshOperation::OnResourcesLost()
{
    // The pointer stays null until a RequestRefresh has found the map screen. RequestRefresh also
    // checks again that this minimap is still the current one.
    if (minimap)
        minimap->RequestRefresh();
}

// --- the minimap -------------------------------------------------------------------------------

Minimap::Minimap(Environment* environment)
    : m_environment(environment ? environment : &DefaultMinimapEnvironment()),
      m_render(std::make_unique<MinimapRenderOperation>()), m_refresh(std::make_unique<MinimapRefreshOperation>())
{
    // The registered pointers are raw and this object owns the operations, so the destructor has
    // to unregister both before its members are freed.
    m_environment->AddRenderOperation(m_refresh.get());
    m_environment->AddRenderOperation(m_render.get());
}

Minimap::~Minimap()
{
    m_environment->RemoveRenderOperation(m_refresh.get());
    m_environment->RemoveRenderOperation(m_render.get());
    if (g_currentMinimap == this)
        g_currentMinimap = nullptr;
}

Minimap* Minimap::GetCurrent()
{
    return g_currentMinimap;
}

void Minimap::Init(float minX, float maxY, float maxX, float minY)
{
    m_minX = minX;
    m_maxY = maxY;
    m_maxX = maxX;
    m_minY = minY;
    m_lastMarked = Cell{};
    m_width = CellCount(maxX - minX);
    m_height = CellCount(maxY - minY);
    // The extra byte holds the leftover bits: 10 x 10 cells need 100 / 8 + 1 = 13 bytes. An 8 x 8
    // grid gets 9, one of them spare. Stored bits must match this size, so another formula would
    // reject them.
    m_bits.assign(static_cast<size_t>(m_width) * static_cast<size_t>(m_height) / 8 + 1, 0);
}

bool Minimap::SetExploredBits(const uint8_t* bytes, size_t count)
{
    if (!bytes || count != m_bits.size())
        return false;
    std::memcpy(m_bits.data(), bytes, count);
    return true;
}

bool Minimap::MergeExploredBits(const uint8_t* bytes, size_t count)
{
    if (!bytes || count != m_bits.size())
        return false;
    for (size_t i = 0; i < count; ++i)
        m_bits[i] |= bytes[i];
    return true;
}

void Minimap::SetCurrent()
{
    // This comes first because RequestRefresh does nothing for a minimap that is not current.
    // Forgetting the last marked cell makes the next MarkExplored write its bit even if the
    // player's cell is the same.
    g_currentMinimap = this;
    m_lastMarked = Cell{};
    RequestRefresh();
}

Minimap::Cell Minimap::WorldToCell(float x, float y) const
{
    // A rectangle without width or height has no cells and nothing to divide by.
    if (m_width == 0 || m_height == 0)
        return Cell{};
    return Cell{AxisCell(x, m_minX, m_maxX, m_width), AxisCell(y, m_minY, m_maxY, m_height)};
}

Minimap::Point Minimap::CellToWorld(const Cell& cell) const
{
    if (m_width == 0 || m_height == 0)
        return Point{m_minX, m_minY};
    // Scales by the real rectangle, not by CellSize, so that corners agree with WorldToCell:
    // column 1 of 16 over a span of 100 lies 6.25 from the left edge.
    return Point{m_minX + (static_cast<float>(cell.column) / static_cast<float>(m_width)) * (m_maxX - m_minX),
                 m_minY + (m_maxY - m_minY) * (static_cast<float>(cell.row) / static_cast<float>(m_height))};
}

Minimap::Point Minimap::CellToScreen(const Cell& cell) const
{
    if (m_width == 0 || m_height == 0)
        return Point{-1.0f, -1.0f};
    return Point{static_cast<float>(cell.column) / static_cast<float>(m_width) * 2.0f - 1.0f,
                 static_cast<float>(cell.row) / static_cast<float>(m_height) * 2.0f - 1.0f};
}

bool Minimap::IsCellValid(const Cell& cell) const
{
    return cell.column >= 0 && cell.column < m_width && cell.row >= 0 && cell.row < m_height;
}

bool Minimap::IsCellExplored(const Cell& cell) const
{
    if (!IsCellValid(cell))
        return false;
    // Cells are stored row by row, lowest bit first: with a width of 10, column 3 of row 2 is
    // index 23, bit 7 of byte 2.
    const size_t index = static_cast<size_t>(cell.row) * static_cast<size_t>(m_width) + static_cast<size_t>(cell.column);
    return (m_bits[index / 8] & (1u << (index % 8))) != 0;
}

void Minimap::SetCellExplored(const Cell& cell)
{
    if (!IsCellValid(cell))
        return;
    const size_t index = static_cast<size_t>(cell.row) * static_cast<size_t>(m_width) + static_cast<size_t>(cell.column);
    m_bits[index / 8] = static_cast<uint8_t>(m_bits[index / 8] | (1u << (index % 8)));
}

void Minimap::MarkExplored(const Math::Vector3f& position)
{
    const Cell cell = WorldToCell(position.x, position.y);
    if (cell == m_lastMarked)
        return;
    m_lastMarked = cell;
    SetCellExplored(cell);
}

void Minimap::RevealAll(bool explored)
{
    std::fill(m_bits.begin(), m_bits.end(), explored ? uint8_t{0xFF} : uint8_t{0});
    RequestRefresh();
}

bool Minimap::IsHiddenAround(const Math::Vector3f& position) const
{
    if (m_width == 0 || m_height == 0)
        return true;
    // Only the square of cells around the position is scanned; the distance test below cuts it
    // down to a circle.
    const Cell low = WorldToCell(position.x - NoteRadius, position.y - NoteRadius);
    Cell high = WorldToCell(position.x + NoteRadius, position.y + NoteRadius);
    high.column = std::min(high.column, m_width - 1);
    high.row = std::min(high.row, m_height - 1);
    const float limit = NoteRadius * NoteRadius;
    for (int32_t column = std::max(low.column, 0); column <= high.column; ++column)
    {
        for (int32_t row = std::max(low.row, 0); row <= high.row; ++row)
        {
            const Cell cell{column, row};
            if (!IsCellExplored(cell))
                continue;
            const Point corner = CellToWorld(cell);
            const float dx = position.x - corner.x;
            const float dy = position.y - corner.y;
            // The radius is 34.2, its square about 1169.6. A corner 24 away on both axes gives
            // 1152 and counts; one 30 and 18 away gives 1224 and does not.
            if (dx * dx + dy * dy < limit)
                return false;
        }
    }
    return true;
}

void Minimap::UpdateNoteVisibility(ObjectId id)
{
    if (CCObject* object = m_environment->FindPlacedObject(id))
        object->SetMapNoteVisible(!IsHiddenAround(object->GetPositionValue()));
}

void Minimap::UpdateAllNoteVisibility()
{
    for (const ObjectId id : m_environment->GetMapNotes())
        UpdateNoteVisibility(id);
    for (const ObjectId id : m_environment->GetPlotGivers())
        UpdateNoteVisibility(id);
    // With the strongest plot assistance the player is shown where to go, explored or not.
    const bool showDestinations = m_environment->GetPlotAssist() >= 2;
    // Destinations have to come last: an object that is also a listed note or quest giver may have
    // been hidden above, and the forced display must win.
    for (const ObjectId id : m_environment->GetPlotDestinations())
    {
        if (!showDestinations)
            UpdateNoteVisibility(id);
        else if (CCObject* object = m_environment->FindPlacedObject(id))
            object->SetMapNoteVisible(true);
    }
}

float Minimap::GetStampSize() const
{
    const float span = m_maxX - m_minX;
    if (!(span > 0.0f))
        return 0.0f;
    // A span of 360 gives 36 / 360 * 5 = 0.5, so wider areas get smaller stamps; the height plays
    // no part.
    return RevealRadius / span * 2.0f * 2.0f * 1.25f;
}

void Minimap::RequestRefresh()
{
    if (g_currentMinimap != this)
        return;
    // Without the screen the request is dropped, not kept for when the screen appears.
    IAreaMapFog* screen = m_environment->GetMapScreen();
    if (!screen)
        return;
    m_refresh->screen = screen;
    m_refresh->minimap = this;
    m_refresh->stampSize = GetStampSize();
    m_refresh->SetPending(true);
}

void RegisterMinimapFactory()
{
    SetAreaMinimapFactory([]() -> std::unique_ptr<IAreaMinimap> { return std::make_unique<Minimap>(); });
}

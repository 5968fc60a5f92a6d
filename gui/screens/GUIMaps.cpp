/*
 * Paints the explored part of an area into an off-screen mask texture, and drives the map and
 * travel screens around it. A fog pass runs BeginFogUpdate, then any number of StampFog calls,
 * then EndFogUpdate; m_passOpen ties the three together, and calls out of that order do nothing.
 * The GPU objects for a pass sit in one Brush that the GUIMap constructor fills and its destructor
 * releases. Show reaches the party, the area and the minimap only through the replaceable
 * MapScreenHost. GUIWorldMap instead polls its movie about the journey, and the last function
 * makes both screens available to the factory table.
 */
#include "gui/screens/GUIMaps.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/IGraphicsInternal.h"
#include "base/log/Log.h"
#include "base/math/CrtRandom.h"
#include "base/math/Matrix4x4f.h"
#include "base/math/Quaternion.h"
#include "client/CClientExoApp.h"
#include "graphics/driver/Batch.h"
#include "graphics/driver/GraphicsDriver.h"
#include "graphics/driver/RenderStream.h"
#include "graphics/driver/RenderTarget.h"
#include "graphics/driver/Texture.h"
#include "graphics/driver/VertexInput.h"
#include "graphics/driver/Viewport.h"
#include "graphics/driver/textures/EngineTexture.h"
#include "graphics/driver/textures/TextureManager.h"
#include "graphics/materials/MaterialManager.h"
#include "graphics/materials/MaterialObjectInstance.h"
#include "graphics/renderer/FrameBufferGlobals.h"
#include "graphics/renderer/RenderContext.h"
#include "gui/framework/QuellmoorGUISystem.h"
#include "gui/framework/ScaleformMovie.h"
#include "platform/flash/GFx.h"
#include "story/guidance/Minimap.h"
#include "world/areas/CCArea.h"
#include "world/areas/CCParty.h"

#include <cmath>
#include <cstring>

namespace GUI
{
QM_DEFINE_RECEIVER_TYPE(GUIMap, GUIScene)
QM_DEFINE_RECEIVER_TYPE(GUIWorldMap, GUIScene)

namespace
{
// Not owned. While this is null, MapScreenHost::Get falls back to its built-in instance, so an
// installed host must stay alive until another, or null, is installed.
MapScreenHost* g_mapScreenHost = nullptr;

constexpr float kMapDegreesToRadians = 0.01745328f;
constexpr uint32_t kMapQuadStride = 24;
constexpr uint32_t kMapPrimitiveTriangleStrip = 5;
constexpr uint32_t kMapStaticWriteOnly = 1;
constexpr uint32_t kMapMaskFormat = 3;
constexpr uint32_t kMapClearColour = 1;

// The offsets mirror MapQuadVertex: three floats fill bytes 0 to 11, the packed colour 12 to 15
// and two floats 16 to 23, which gives the stride of 24. A change to the struct has to be made
// here too; the static_assert below catches a wrong size but not swapped fields.
constexpr Graphics::VertexElement kMapQuadLayout[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0, 0},
    {0, 12, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0, 0},
    {0, 16, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 0, 0},
    {Graphics::kVertexElementEnd, 0, D3DDECLTYPE_UNUSED, 0, 0, 0},
};

struct MapQuadVertex
{
    float position[3];
    uint32_t colour;
    float uv[2];
};
static_assert(sizeof(MapQuadVertex) == kMapQuadStride);

// The square has edge length 1 and is centred on the origin, so the scale in StampMatrix is
// directly the stamp's edge length and the rotation turns it about its own centre. The corner
// order suits a strip: corners 0, 1, 2 form one triangle and 1, 2, 3 the other.
constexpr MapQuadVertex kMapQuad[4] = {
    {{-0.5f, -0.5f, 0.0f}, 0xFFFFFFFFu, {0.0f, 0.0f}},
    {{0.5f, -0.5f, 0.0f}, 0xFFFFFFFFu, {1.0f, 0.0f}},
    {{-0.5f, 0.5f, 0.0f}, 0xFFFFFFFFu, {0.0f, 1.0f}},
    {{0.5f, 0.5f, 0.0f}, 0xFFFFFFFFu, {1.0f, 1.0f}},
};

// Null at any step, whether no texture, no device texture or no render target, comes back as null.
// The constructor and BeginFogUpdate both use this as the test for being able to draw.
Graphics::RenderTarget* MapMaskTarget(const TexManager::TexturePointer& mask)
{
    Graphics::TextureInternal* device = mask.Get() ? mask->GetDeviceTexture() : nullptr;
    return device ? device->GetRenderTarget() : nullptr;
}
}

// ---- the game's answers -------------------------------------------------------------------------

void MapScreenHost::Install(MapScreenHost* host)
{
    g_mapScreenHost = host;
}

MapScreenHost& MapScreenHost::Get()
{
    static MapScreenHost client;
    return g_mapScreenHost ? *g_mapScreenHost : client;
}

// With tracked creatures 5 and 9 and player creature 3 the result is 5, 9, 3. The player's id is
// appended without a search, so an id that is already tracked would appear twice.
std::vector<uint32_t> MapScreenHost::GetMarkedCreatures() const
{
    const CClientExoApp* app = CClientExoApp::GetInstance();
    CCParty* party = app ? app->GetPlayerParty() : nullptr;
    if (!party)
        return {};
    std::vector<uint32_t> ids;
    for (const ObjectId id : party->GetTrackedCreatures())
        ids.push_back(id);
    ids.push_back(party->GetPlayerCreature());
    return ids;
}

bool MapScreenHost::HasPlayerArea() const
{
    const CClientExoApp* app = CClientExoApp::GetInstance();
    const CCParty* party = app ? app->GetPlayerParty() : nullptr;
    return party && party->GetPlayerCreatureArea();
}

void MapScreenHost::UpdateMapMarkers(const std::vector<uint32_t>& creatures)
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    IGUISystem* gui = app ? app->GetGUISystem() : nullptr;
    if (!gui)
        return;
    // The map opens on the creatures where they stand: no smoothing step.
    const std::vector<ObjectId> ids(creatures.begin(), creatures.end());
    gui->UpdateMapCreatures(ScreenId::AreaMap, ids, -1.0f);
}

// Every link from the app to the area may be null, and the cast also turns away a minimap object
// that is not a Minimap. Show ignores the result, so an area without one still opens its map.
bool MapScreenHost::RefreshPlayerMinimap()
{
    const CClientExoApp* app = CClientExoApp::GetInstance();
    const CCParty* party = app ? app->GetPlayerParty() : nullptr;
    const CCArea* area = party ? party->GetPlayerCreatureArea() : nullptr;
    auto* minimap = area ? dynamic_cast<Minimap*>(area->GetMinimap()) : nullptr;
    if (!minimap)
        return false;
    minimap->UpdateAllNoteVisibility();
    minimap->RequestRefresh();
    return true;
}

// ---- the area map -------------------------------------------------------------------------------

// Everything the brush draws with, made and released through one driver.
struct GUIMap::Brush
{
    Graphics::GraphicsDriver* driver = nullptr;
    Graphics::IViewport* viewport = nullptr;
    std::unique_ptr<Graphics::MaterialObjectInstance> visibility;
    std::unique_ptr<Graphics::MaterialObjectInstance> fog;
    TexManager::TexturePointer mask;
    // The stamp's transform record: its world matrix places each stamp.
    Renderer::RenderContext stamp;
    Graphics::VertexRenderStream* vertices = nullptr;
    Graphics::Batch* batch = nullptr;

    // The batch was created over the vertex stream, so it goes first. The resets in the body
    // release the materials before the mask; left to the implicit member destruction, which runs
    // in reverse order of declaration, the mask would go first.
    ~Brush()
    {
        if (driver)
        {
            driver->DestroyBatch(batch);
            driver->DestroyStream(vertices);
            driver->DestroyViewport(viewport);
        }
        visibility.reset();
        fog.reset();
        mask.Reset();
    }
};

GUIMap::GUIMap()
    : GUIScene(YDBase::YDString(u"Map"), YDBase::YDString(u"Map"), 3, SceneClicks | SceneOnBookBack, 0),
      m_brush(std::make_unique<Brush>())
{
    InitClass();
    Brush& brush = *m_brush;
    // The viewport, stream and batch below come from this one driver, and it is stored because the
    // destructor has to hand them back to the same one. BeginFogUpdate asks for its driver afresh
    // instead.
    brush.driver = Ydrin::GetGraphics().GetDriverForCurrentThread();
    if (brush.driver)
    {
        brush.viewport = brush.driver->CreateViewport();
        if (brush.viewport)
            brush.viewport->Set(0, 0, MaskSize, MaskSize, 0.0f, 1.0f);
    }
    Graphics::MaterialObjectManager& materials = Graphics::MaterialObjectManager::GetInstance();
    brush.visibility.reset(materials.CreateInstance(YDBase::YDString(VisibilityBrushMaterial)));
    brush.fog.reset(materials.CreateInstance(YDBase::YDString(FogBrushMaterial)));
    if (TexManager::TextureManager* textures = TexManager::TextureManager::GetInstance())
        brush.mask = textures->CreateRenderTexture(YDBase::YDString(MaskTextureName), MaskSize, MaskSize, 1,
                                                   kMapMaskFormat, false, false, true);
    // A missing target is logged but does not stop construction. BeginFogUpdate repeats the test,
    // so passes then never open and the screen works without the explored area.
    if (!MapMaskTarget(brush.mask))
        QM_LOG(GUI, u"The area map has no \"%ls\" render texture: the explored area is not drawn", MaskTextureName);
    if (brush.driver)
    {
        brush.vertices =
            brush.driver->CreateVertexStream(kMapQuad, sizeof kMapQuad, kMapStaticWriteOnly, 1, false, false);
        if (brush.vertices)
        {
            // The driver reads stream entries up to the first without a stream.
            const Graphics::StreamEntry streams[2] = {{brush.vertices, 0, 0, kMapQuadStride}, {nullptr, 0, 0, 0}};
            brush.batch = brush.driver->CreateBatch(streams, 4, kMapPrimitiveTriangleStrip, 0, kMapQuadLayout, 1);
        }
    }
}

// m_brush stays null and m_passOpen false, even when the source is in the middle of a pass.
// Sharing the Brush would release its driver objects twice.
GUIMap::GUIMap(const GUIMap& other) : GUIScene(other), IAreaMapFog(other), m_stampSize(other.m_stampSize) {}

GUIMap::~GUIMap() = default;

void GUIMap::RegisterMessageHandlers() {}

// The reference points at the live matrix, so the next StampFog changes what the caller sees. A
// copied screen has no brush and answers identity.
const Math::Matrix4x4f& GUIMap::GetStampTransform() const
{
    return m_brush ? m_brush->stamp.worldTransform : Math::Matrix4x4f::Identity();
}

// Depends on nothing but the sum, so points with equal sums share an angle: (1, 2) and (0, 12)
// both give 12.
int32_t GUIMap::StampAngle(float x, float y)
{
    const auto key = static_cast<float>(static_cast<double>(x) * 10.0 + static_cast<double>(y));
    uint32_t state = 0;
    // Copies the bits rather than converting the number: 12.0 seeds the generator with 0x41400000,
    // not with 12.
    std::memcpy(&state, &key, sizeof state);
    return YDBase::CrtRandom::Step(state) % 360;
}

// For size 0.1 at (0.5, 0.5) and angle 0 the unit square covers 0.45 to 0.55 on both axes. The
// zero z scale loses nothing, as the square is flat already.
Math::Matrix4x4f GUIMap::StampMatrix(float size, int32_t angleDegrees, float x, float y)
{
    const Math::Quaternion rotation = Math::Quaternion::FromAxisAngle(
        Math::Vector3f{0.0f, 0.0f, 1.0f}, static_cast<float>(angleDegrees) * kMapDegreesToRadians);
    return Math::Matrix4x4f::FromRotationTranslationScale(rotation, Math::Vector3f{x, y, 0.0f},
                                                          Math::Vector3f{size, size, 0.0f});
}

void GUIMap::BeginFogUpdate(bool clear)
{
    // Without a mask target the stamps would land in whatever target is bound: the frame itself.
    Graphics::RenderTarget* target = m_brush ? MapMaskTarget(m_brush->mask) : nullptr;
    Graphics::GraphicsDriver* driver = Renderer::EffectDriver();
    if (m_passOpen || !target || !driver)
        return;
    // The flag is set only after all the checks, so an open pass implies that the mask is bound.
    // The binding has to come before the clear and the viewport, which act on the current target.
    m_passOpen = true;
    Renderer::BindRenderTargetSlot(target, 0);
    if (clear)
    {
        driver->SetClearColour(0.0f, 0.0f, 0.0f, 0.0f);
        driver->Clear(kMapClearColour);
    }
    if (m_brush->viewport)
        driver->SetViewport(m_brush->viewport);
}

// SetStampSize must have been called before, since the initial size of 0 shrinks the square to a
// point. The finite check keeps a NaN or an infinity out of the seed and the matrix.
void GUIMap::StampFog(float x, float y)
{
    if (!m_passOpen || !m_brush || !std::isfinite(x) || !std::isfinite(y))
        return;
    Brush& brush = *m_brush;
    if (!brush.visibility || !brush.batch)
        return;
    brush.stamp.worldTransform = StampMatrix(m_stampSize, StampAngle(x, y), x, y);
    brush.stamp.objectTransform = brush.stamp.worldTransform;
    brush.visibility->Render(brush.batch, brush.stamp, 1);
}

// Must follow each successful BeginFogUpdate, or later drawing keeps going into the mask. The main
// target is bound again even if no driver is found for the render state.
void GUIMap::EndFogUpdate()
{
    if (!m_passOpen)
        return;
    m_passOpen = false;
    // The mask's target needs no finishing of its own: the next bind hands the surface over.
    Renderer::BindMainRenderTarget(true);
    if (Graphics::GraphicsDriver* driver = Renderer::EffectDriver())
        driver->SetRenderState(RestoredRenderState, RestoredRenderStateValue);
}

// A screen with an owner but no player area stops before the minimap is touched. Without an owner
// the markers are skipped, yet the minimap is still asked to refresh. The base class's result is
// returned in each case.
bool GUIMap::Show()
{
    const bool shown = GUIScene::Show();
    MapScreenHost& host = MapScreenHost::Get();
    if (GetOwner())
    {
        if (!host.HasPlayerArea())
            return shown;
        host.UpdateMapMarkers(host.GetMarkedCreatures());
    }
    host.RefreshPlayerMinimap();
    return shown;
}

// ---- the world map ------------------------------------------------------------------------------

GUIWorldMap::GUIWorldMap() : GUIScene(YDBase::YDString(u"WorldMap"), YDBase::YDString(u"WorldMap"), 3, SceneOnBookBack, 16)
{
    InitClass();
}

void GUIWorldMap::RegisterMessageHandlers() {}

void GUIWorldMap::Hide()
{
    GUIScene::Hide();
    GUISystem* owner = GetOwner();
    if (auto* back = owner ? dynamic_cast<IBookBackScreen*>(owner->GetScreen(ScreenId::BookBack)) : nullptr)
        back->SetShowBlack(false);
}

namespace
{
// The boolean answer of the movie's function; false when the call fails or answers another kind.
bool WorldMapAnswer(ScaleformMovie& movie, const char* path)
{
    KitValue result;
    return movie.Invoke(path, &result, nullptr, 0) && result.type == KitValue_Boolean && result.boolean;
}
}

// Meant to be polled. While the movie reports travelling but not animating, each call sends the
// notification again and answers false. A failed GetTravelling ends the wait instead of blocking
// it, and a failed GetAnimating counts as an ended animation.
bool GUIWorldMap::IsTravelFinished()
{
    ScaleformMovie* movie = FindMovie();
    if (!movie)
        return true;
    const bool travelling = WorldMapAnswer(*movie, "WorldMap.GetTravelling");
    const bool animating = WorldMapAnswer(*movie, "WorldMap.GetAnimating");
    if (!travelling)
        return true;
    if (!animating)
        movie->Invoke("WorldMap.AreaLoadedNotify", nullptr, nullptr, 0);
    return false;
}

// Only stores the factories. The GUIMap constructor, which looks up the driver and creates the
// mask, runs when a factory is called.
void RegisterMapScreens()
{
    RegisterScreenFactory(ScreenId::AreaMap, []() -> GUIScene* { return new GUIMap(); });
    RegisterScreenFactory(ScreenId::WorldMap, []() -> GUIScene* { return new GUIWorldMap(); });
}
}

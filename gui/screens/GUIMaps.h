#pragma once
// The two map screens.
//
// GUI::GUIMap (15): the area map. Besides its movie it owns the brush with which the explored part
// of the area is painted into the 256 x 256 render texture "mapmask" (the texture manager holds it
// under that name, so the movie can show it): a square on the material "mapvisbrush", stamped at
// each explored point with a rotation that depends on the point only, so a full redraw gives the
// same picture. The area's minimap drives the brush from its render operations, on the thread
// that renders; the brush draws through that thread's driver. Show updates the creature markers
// and asks the player area's minimap for a full redraw. The resources live with the screen, not
// with Show and Hide, so the mask keeps its picture while the map is hidden; a copy of the screen
// holds none of them, so no two screens ever release the same ones.
//
// GUI::GUIWorldMap (16): the world map. The loading mode uses it as its loading screen while the
// party travels and waits on IsTravelFinished; hiding it turns the book back's black backdrop off.
//
// What Show of the area map needs of the game goes through GUI::MapScreenHost; tests install a
// double.

#include "base/app/services/ISystems.h"
#include "gui/framework/GUIScene.h"
#include "gui/framework/GameScreens.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Math
{
class Matrix4x4f;
}

namespace GUI
{
class MapScreenHost
{
public:
    virtual ~MapScreenHost() = default;
    // The creatures the map marks: the player party's tracked creatures, then the player's own
    // creature; empty without a party.
    virtual std::vector<uint32_t> GetMarkedCreatures() const;
    // The player's creature stands in an area.
    virtual bool HasPlayerArea() const;
    // Sends the creatures' positions to the area map's movie (elapsed time -1: at once). The
    // movie's creature batch is not written yet, so the default does nothing.
    virtual void UpdateMapMarkers(const std::vector<uint32_t>& creatures);
    // The player area's minimap updates the visibility of its notes and redraws the whole fog;
    // false when the area has no minimap.
    virtual bool RefreshPlayerMinimap();

    // Null restores the game client's host; the caller keeps its host.
    static void Install(MapScreenHost* host);
    static MapScreenHost& Get();
};

class GUIMap final : public GUIScene, public IAreaMapFog
{
    QM_DECLARE_RECEIVER_TYPE(GUIMap)

public:
    static constexpr const char16_t* MaskTextureName = u"mapmask";
    static constexpr uint32_t MaskSize = 256;
    static constexpr const char16_t* VisibilityBrushMaterial = u"mapvisbrush";
    static constexpr const char16_t* FogBrushMaterial = u"mapfogbrush";
    // The driver state and value a brush pass leaves behind for the draws that follow it.
    static constexpr uint32_t RestoredRenderState = 33;
    static constexpr uint32_t RestoredRenderStateValue = 46;

    // Makes the brush resources through the calling thread's driver; without a driver, or without
    // the mask, passes draw nothing.
    GUIMap();
    // The values only: the copy has no brush resources and never draws.
    GUIMap(const GUIMap& other);
    ~GUIMap() override;
    GUIMap* Clone() const override { return new GUIMap(*this); }

    bool Show() override;

    // --- the brush (IAreaMapFog): edge length, pass, stamp, end
    void SetStampSize(float size) override { m_stampSize = size; }
    // Ignored while a pass is open, and without a mask to draw into.
    void BeginFogUpdate(bool clear) override;
    // Ignored outside a pass; a point that is not finite is skipped.
    void StampFog(float x, float y) override;
    // Ignored without an open pass.
    void EndFogUpdate() override;

    float GetStampSize() const { return m_stampSize; }
    bool IsPassOpen() const { return m_passOpen; }
    bool HasBrushResources() const { return m_brush != nullptr; }
    // The world matrix of the stamp being drawn (or drawn last); identity before the first.
    const Math::Matrix4x4f& GetStampTransform() const;

    // The stamp's rotation in degrees, 0 to 359: the generator the content was tuned with, seeded
    // with the bits of x * 10 + y as a float, first value modulo 360. A generator of its own per
    // stamp, so the process's rand() sequence is never touched.
    static int32_t StampAngle(float x, float y);
    // Scale (size, size, 0), then the rotation about z, then the move to (x, y, 0).
    static Math::Matrix4x4f StampMatrix(float size, int32_t angleDegrees, float x, float y);

private:
    struct Brush;

    bool m_passOpen = false;
    float m_stampSize = 0.0f;
    std::unique_ptr<Brush> m_brush;
};

class GUIWorldMap final : public GUIScene, public IWorldMapScreen
{
    QM_DECLARE_RECEIVER_TYPE(GUIWorldMap)

public:
    GUIWorldMap();
    GUIWorldMap* Clone() const override { return new GUIWorldMap(*this); }

    void Hide() override;
    // True without the "WorldMap" movie or while the party is not travelling. A journey whose
    // animation has ended is told that the area is loaded ("WorldMap.AreaLoadedNotify"); the
    // answer stays false until the movie stops reporting the journey. A call that fails, or
    // answers anything but a boolean, counts as false.
    bool IsTravelFinished() override;
};

// Files both map screens in the screen factory table (called by GUI::RegisterGameScreens).
void RegisterMapScreens();
}

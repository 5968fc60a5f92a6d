#pragma once
// ProgramFloatyWorld: what the floaties read in the running program. Targets are resolved through
// the object registry on every call (a floaty never holds its object), the camera is the active
// camera of the game layer through its pinhole projection, scaled to the "FloatyLayer" stage that
// the floaty manager keeps, the ray test is the game layer's world query and the movie calls go to
// the loaded "FloatyLayer" movie.
//
// Update thread only.

#include "graphics/scene/PinholeCamera.h"
#include "gui/screens/Floaty.h"

class CCObject;

class ProgramFloatyWorld final : public FloatyWorld
{
public:
    void BeginFrame() override;

    bool FindTarget(ObjectId id, FloatyTarget& out) override;
    bool ReadCreature(ObjectId id, FloatyCreature& out) override;
    YDBase::YDString GetDisplayName(ObjectId id) override;
    bool GetIndicatorPosition(ObjectId id, int32_t& x, int32_t& y) override;

    bool GetCameraPosition(Math::Vector3f& out) override;
    bool ProjectToStage(const Math::Vector3f& point, float& x, float& y) override;
    bool IsLineClear(const Math::Vector3f& from, const Math::Vector3f& to, uint32_t groups) override;

    int32_t GetGameMode() override;
    bool ShowsPartyOffscreenIndicators() override;

    bool IsFloatyLayerLoaded() override;
    void UpdateActionBar(int32_t id, float progress, bool flag) override;
    void SetFloatyPosition(int32_t id, float x, float y, float depth) override;
    void UpdateDebugText(int32_t id, const YDBase::YDString& text) override;

    // Pixels of the screen to units of a stage of that size; a stage of 0 by 0 keeps the pixels.
    static void ScaleToStage(const Graphics::PinholeCamera& camera, int32_t stageWidth, int32_t stageHeight,
                             float& x, float& y);

private:
    static CCObject* FindObject(ObjectId id);

    Graphics::PinholeCamera m_camera;
    bool m_hasCamera = false;
};

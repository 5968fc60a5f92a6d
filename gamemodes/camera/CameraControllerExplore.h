#pragma once
// CameraControllerExplore: the camera of the explore family, owned by the game-mode controller and
// built on its rig. An orbit behind the party leader that the player turns, tilts and zooms; zoomed
// out below the tactical threshold it becomes the tactical view: a high camera whose pitch and
// field of view blend with the rig's zoom, and whose focus point can be panned off the party with
// the keys, the screen edges or a drag of the ground, held while the party stays on the screen and
// drifting back to it when it does not. A leader change in the normal view eases the focus to the
// new leader; the scene fades when the camera rises too far above the focus indoors.
//
// v below is the zoom value that the rig's spring-animated zoom shows (GetRigZoomValue): the view
// is tactical while v is below the threshold.
//
// Update thread only.

#include "base/math/Vector3f.h"
#include "gamemodes/camera/CameraControllerBase.h"
#include "world/areas/IAreaLayout.h"

#include <cstdint>
#include <vector>

class GameModeController;

namespace Graphics
{
struct PinholeCamera;
}
namespace YD
{
class ChunkManager;
}

// An eased run from one value to another over a duration: the sine ease-in-out.
template <typename T> struct FocusTransitionOf
{
    T from{};
    T to{};
    float duration = 0.0f;
    T current{};
    float elapsed = 0.0f;
    float fraction = 0.0f;
    bool active = false;

    void Init(const T& start, const T& end, float seconds);
    void Step(float frameSeconds);
    // Inactive, with its times and fraction zero.
    void Stop();
};

using FocusTransition = FocusTransitionOf<Math::Vector3f>;
using HeightTransition = FocusTransitionOf<float>;

class CameraControllerExplore final : public CameraControllerBase
{
public:
    static constexpr float TacticalThreshold = 0.5f;
    static constexpr float NoSavedPitch = 65505.0f;
    static constexpr float Zoom0Distance = 20.0f;
    static constexpr float Zoom1Distance = 3.0f;
    static constexpr float ZoomStepPerSensitivity = 0.05f;
    static constexpr float MinNormalPitchDegrees = 30.0f;
    static constexpr float MaxNormalPitchDegrees = 150.0f;
    static constexpr float TacticalPitchDegrees = 85.0f;
    static constexpr float BlockedTacticalPitchDegrees = 45.0f;
    static constexpr float OutermostPitchDegrees = 45.0f;
    static constexpr float TacticalPitchSeconds = 0.1f;
    static constexpr float NormalFovDegrees = 60.0f;
    static constexpr float TacticalFovDegrees = 42.5f;
    static constexpr float TacticalLookHeight = 1.8f;
    // 20 cos 45 / 4: a quarter of the outermost camera's height below the highest member.
    static constexpr float TacticalGroundDrop = 3.5355339f;
    static constexpr float TacticalGroundSeconds = 0.33f;
    static constexpr float PanSpeed = 20.0f;
    static constexpr float ReturnAcceleration = 30.0f;
    static constexpr float ReturnBraking = 900.0f;
    static constexpr float KeepInViewMargin = 0.25f;
    static constexpr float HostileMargin = 0.33f;
    static constexpr float BodyAllowance = 0.5f;
    static constexpr float LeaderEaseDistance = 15.0f;
    static constexpr float RecentreDistance = 60.0f;
    static constexpr float LongestEaseSeconds = 0.6f;
    static constexpr float ShortestEaseSeconds = 0.3f;
    static constexpr float OutdoorHeightLimit = 5.5f;
    static constexpr float SceneFadeSeconds = 0.2f;
    static constexpr float SampleSeconds = 1.0f;
    // The segment from the outermost tactical position to the focus must be clear of these groups.
    static constexpr uint32_t TacticalSightGroups = 0x20;

    // One party member as the focus and panning see it.
    struct PartyEntry
    {
        CCCreature* creature = nullptr;
        bool controlled = false;
    };

    // The owner hears of the height fade; without one the fade only changes the flag.
    explicit CameraControllerExplore(GameCamera& rig, GameModeController* owner = nullptr);
    ~CameraControllerExplore() override;

    void OnFollowTargetChanged(CCCreature* newCreature, CCCreature* oldCreature) override;
    void ClampZoom(float delta) override;
    bool SuppressesYawFollow() const override { return viewState == 1; }
    bool VerticalDragZooms() const override { return viewState != 0; }
    // Indoors or not, the height limit, and the stream focus record handed to the area's layout.
    void Activate() override;
    void Update(float frameSeconds) override;
    void Resync() override;
    void SnapBehindFollowed() override;
    const char16_t* GetName() const override { return u"Exploration Mode"; }
    Math::Vector3f GetFocusPoint() const override { return focusPoint; }
    Math::Vector3f GetLookOffset() const override;
    bool IsAboveHeightLimit() const override;
    bool IsTacticalView() const override { return viewState == 1; }
    bool AllowsDragSelect() const override { return true; }
    bool ShowsPanCursor() const override { return viewState == 1; }
    bool IsDragPanning() const override { return HasDragAnchor(); }
    // The average zoom and the share of time zoomed out go to the telemetry; the counts restart.
    void SendStatistics() override;

    // --- the frame's steps ------------------------------------------------------------------------
    void UpdateViewState(float frameSeconds);
    // 0 at the threshold, 1 at the outermost zoom; 0 in the normal view.
    float TacticalBlend() const;
    void UpdatePitchForView(float frameSeconds);
    void UpdateFov();
    void UpdateFocus(float frameSeconds);
    void ApplyToRig();
    void UpdateHeightFade(bool forced);
    void UpdateCollisionMode();
    void RetryTactical();
    void SampleStatistics(float frameSeconds);

    bool IsZoomOutPositionClear(bool wide) const;
    // How high the camera may rise above the focus before the scene fades: indoors by the
    // layout's camera distance class.
    static float HeightLimitFor(bool indoor, int32_t distanceClass);
    void OnLeaderChanged(CCCreature& newCreature, CCCreature* oldCreature);
    std::vector<PartyEntry> BuildPartyList() const;
    void UpdatePan(float frameSeconds, CCCreature& leader, const std::vector<PartyEntry>& party);
    void UpdateTacticalGroundHeight(float frameSeconds, const std::vector<PartyEntry>& party);
    void RecentreOnLeader(const CCCreature& leader);
    void ReturnToParty(float frameSeconds, bool partyOnScreen, const std::vector<PartyEntry>& party);
    void PanStep(float frameSeconds, float panX, float panY, bool panActive, CCCreature& leader,
                 const std::vector<PartyEntry>& party);
    bool IsPanPositionClear(const Math::Vector3f& total) const;
    // With a shift, the test is made as if the focus had moved by it.
    bool IsPartyOnScreen(CCCreature& leader, const std::vector<PartyEntry>& party, const Math::Vector3f* shift) const;
    void KeepPartyInView(CCCreature& leader, const std::vector<PartyEntry>& party);
    bool IsHostileOnScreen(CCCreature& leader, const std::vector<PartyEntry>& party) const;

    bool HasDragAnchor() const { return dragAnchorX != NoAnchor || dragAnchorY != NoAnchor; }
    void ClearDragAnchor() { dragAnchorX = dragAnchorY = NoAnchor; }
    const StreamFocusRecord& GetStreamFocusRecord() const { return m_streamFocus; }

    // The game mode that decides whether statistics count (-1, the default: the game layer's).
    void SetGameModeOverride(int32_t mode) { m_modeOverride = mode; }
    // The camera panning and the on-screen tests look through instead of the game's active
    // camera (tests); null: the active camera.
    void SetScreenCamera(const Graphics::PinholeCamera* camera) { m_screenCamera = camera; }
    bool GetScreenCamera(Graphics::PinholeCamera& camera) const;

    static constexpr int32_t NoAnchor = INT32_MIN;

    Math::Vector3f focusPoint{0.0f, 0.0f, 0.0f};
    Math::Vector3f lastLeaderPosition{0.0f, 0.0f, 0.0f};
    int32_t viewState = 0;
    float tacticalPitch = TacticalPitchDegrees;
    float savedPitch = NoSavedPitch;
    bool heightFadeOn = false;
    bool indoor = false;
    bool tacticalBlocked = false;
    float heightLimit = 0.0f;
    int32_t dragAnchorX = NoAnchor;
    int32_t dragAnchorY = NoAnchor;
    float tacticalGroundHeight = 0.0f;
    float panReturnSpeed = 0.0f;
    Math::Vector3f dragOffset{0.0f, 0.0f, 0.0f};
    Math::Vector3f panOffset{0.0f, 0.0f, 0.0f};
    Math::Vector3f panForward{0.0f, 0.0f, 0.0f};
    Math::Vector3f panRight{0.0f, 0.0f, 0.0f};
    FocusTransition leaderTransition;
    HeightTransition heightTransition;
    float sampleTimer = 0.0f;
    float zoomSum = 0.0f;
    int32_t zoomSamples = 0;
    int32_t zoomedOutSamples = 0;
    int32_t allSamples = 0;

private:
    // The area layout the stream focus record is handed to; null without one.
    YD::ChunkManager* CurrentLayout() const;
    int32_t CurrentGameMode() const;
    void HandStreamFocusToLayout();
    void SetStreamFocusPosition(const Math::Vector3f& point);

    GameModeController* m_owner = nullptr;
    StreamFocusRecord m_streamFocus;
    int32_t m_modeOverride = -1;
    const Graphics::PinholeCamera* m_screenCamera = nullptr;
};

#pragma once
// CameraControllerBase: what every camera controller shares: the rig it steers, the snap request
// that turns the view behind the followed creature at its next update (asked for when a cutscene,
// a movie or a load hands the view back to the player), the zoom steps that arrive between two
// updates (single wheel clicks; a held zoom action zooms continuously instead), and the blocked
// flag the rig raises when its position overlaps the world. The yaw and the follow swing that the
// player's direct steering reads and sets are the rig's: the controller only passes them on.

#include "world/objects/DirectMovementController.h"

#include <cstdint>

class GameCamera;

class CameraControllerBase : public IDirectMovementCamera
{
public:
    // The game's zoom actions.
    static constexpr int32_t ZoomInAction = 23;
    static constexpr int32_t ZoomOutAction = 24;

    explicit CameraControllerBase(GameCamera& rig) : m_rig(rig) {}
    ~CameraControllerBase() override = default;
    CameraControllerBase(const CameraControllerBase&) = delete;
    CameraControllerBase& operator=(const CameraControllerBase&) = delete;

    // The camera's frame: the snap is taken and the zoom steps are used up.
    virtual void Update(float frameSeconds);
    // The frame's zoom is the steps gathered since the last update, unless a zoom action is held;
    // the steps are used up either way. Until the explore camera's orbit turns a snap into a
    // move, its mode runs only this part, so a snap request waits for it.
    void UpdateZoomSteps();

    void RequestSnap() { m_snapPending = true; }
    bool IsSnapPending() const { return m_snapPending; }
    GameCamera& GetRig() const { return m_rig; }

    // A step is skipped while the continuous zoom of the same direction is held.
    void AddZoomInStep();
    void AddZoomOutStep();
    int32_t GetPendingZoomSteps() const { return m_pendingZoomSteps; }
    // The zoom that the last update took from the steps (positive in).
    int32_t GetFrameZoomSteps() const { return m_frameZoomSteps; }

    // The rig's heading, its yaw-follow delay and its follow flag.
    float GetYaw() const override;
    float GetFollowTimer() const override;
    void SetFollowTimer(float seconds) override;
    bool IsFollowing() const override;
    void SetFollowing(bool following) override;

    // Raised by the rig when collision mode 3 finds its position taken.
    void SetBlocked(bool blocked) { m_blocked = blocked; }
    bool IsBlocked() const { return m_blocked; }

private:
    GameCamera& m_rig;
    bool m_snapPending = false;
    int32_t m_pendingZoomSteps = 0;
    int32_t m_frameZoomSteps = 0;
    bool m_blocked = false;
};

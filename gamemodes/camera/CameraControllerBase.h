#pragma once
// CameraControllerBase: what every camera controller shares: the rig it steers and the snap
// request that turns the view behind the followed creature at its next update (asked for when a
// cutscene, a movie or a load hands the view back to the player).

class GameCamera;

class CameraControllerBase
{
public:
    explicit CameraControllerBase(GameCamera& rig) : m_rig(rig) {}
    virtual ~CameraControllerBase() = default;
    CameraControllerBase(const CameraControllerBase&) = delete;
    CameraControllerBase& operator=(const CameraControllerBase&) = delete;

    virtual void Update(float /*frameSeconds*/) { m_snapPending = false; }

    void RequestSnap() { m_snapPending = true; }
    bool IsSnapPending() const { return m_snapPending; }
    GameCamera& GetRig() const { return m_rig; }

private:
    GameCamera& m_rig;
    bool m_snapPending = false;
};

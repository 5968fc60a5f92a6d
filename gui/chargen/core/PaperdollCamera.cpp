// The paperdoll's camera: the whole-body and head presets, the smooth move of the game camera on
// the shared stage, turning the creature and tilting the camera about its head.

#include "base/math/Angles.h"
#include "gui/chargen/core/GUIPaperdoll.h"

#include <algorithm>
#include <cmath>

namespace GUI
{
namespace
{
constexpr float kCharGenBodyHeight = 1.9f;
constexpr float kSentinelHeight = 2.1f;
// Lowers the focus: 2.1 * 0.5 - 0.1 puts it 0.95 above the stage, the same as the 1.9 body of
// character creation.
constexpr float kSentinelOffset = -0.1f;
constexpr int32_t kTallAppearanceType = 14;
constexpr float kTallHeight = 3.8f;
constexpr float kHeightFactor = 1.1f;
constexpr float kDistanceFactor = 1.1f;
constexpr float kAspectMargin = 0.4f;
constexpr float kStageBodyOffset = -0.7f;
constexpr float kStageHeadOffset = -0.19f;
constexpr float kHeadBack = 0.65f;
constexpr float kHeadBelow = 0.05f;
constexpr float kCameraYaw = 180.0f;
constexpr float kNearPlane = 0.1f;
constexpr float kFarPlane = 200.0f;
// Compared with a squared length, so it stands for a distance of 0.001.
constexpr float kMoveSettled = 0.000001f;

float PaperdollRadians(float degrees)
{
    return degrees * Math::RadiansPerDegree;
}

// The own scene's camera looks along its third axis; the preset's orientation along its second.
Math::Quaternion PaperdollSceneOrientation(const Math::Quaternion& orientation)
{
    return Math::QuaternionMultiply(orientation, Math::QuaternionFromEulerDegrees(0.0f, 90.0f, 0.0f)).Conjugate();
}
}

// Works out the pose that frames the preset and stores it as the target. On the shared stage later
// StartCameraMove calls reach it, unless m_snapNext asks for a jump; the own scene takes it at
// once. Any value but kPresetBody is framed as the head.
void GUIPaperdoll::ApplyCameraPreset(int32_t preset)
{
    m_cameraMode.SetValue(preset);
    m_pitch = kPresetPitch;
    const bool charGen = m_world.GetGameMode() == kCharGenMode;
    m_fov = charGen ? 45.0f : 40.0f;
    const float halfFov = PaperdollRadians(m_fov) * 0.5f;
    // Nothing past the preset, the pitch and the field of view changes when there is nothing to frame.
    const Math::Quaternion orientation = Math::QuaternionFromEulerDegrees(kCameraYaw, m_pitch, 0.0f);
    const Math::Vector3f back = orientation.GetYAxis();
    const Math::Vector3f side = orientation.GetXAxis();

    if (preset == kPresetBody)
    {
        float height = 0.0f;
        float raise = 0.0f;
        float depth = 0.0f;
        float width = 0.0f;
        if (charGen)
            height = kCharGenBodyHeight;
        else if (m_source && m_world.GetTag(*m_source) == YDBase::YDString(u"gen00fl_sentinel"))
        {
            height = kSentinelHeight;
            raise = kSentinelOffset;
        }
        else if (m_source && m_world.GetAppearanceType(*m_source) == kTallAppearanceType)
            height = kTallHeight;
        else
        {
            Math::Vector3f first, second, third;
            if (!m_shown || !m_shown->HasMesh() || !m_shown->GetBounds(first, second, third))
                return;
            height = m_shown->GetHeight() * kHeightFactor;
            depth = (first - second).Length();
            width = (first - third).Length();
        }
        // Half the height over the tangent of half the field of view just fills the picture; the
        // factor adds a tenth, and half the depth counts from the model's front instead of its
        // middle. In character creation 0.95 / tan(22.5 degrees) * 1.1 is about 2.52.
        float distance = (height * 0.5f) / std::tan(halfFov) * kDistanceFactor + depth * 0.5f;
        // A texture without height has no aspect to fit; the plain distance stands.
        if (m_sceneMode == 0 && m_hasTexture && m_textureHeight > 0 && m_shown &&
            m_world.IsCreatureModelType(m_shown->GetAppearanceType()))
        {
            const float aspect = static_cast<float>(m_textureWidth) / static_cast<float>(m_textureHeight);
            // The sideways half angle is taken as the aspect times the upright one. A 256 by 512
            // texture, 40 degrees and a width of 2 give 1 / tan(10 degrees) + 0.8, about 6.47. The
            // fixed heights leave width at 0, so there the plain distance wins.
            const float fit = (width * 0.5f) / std::tan(aspect * halfFov) + kAspectMargin * width;
            distance = std::max(distance, fit);
        }
        const float offset = m_sceneMode == 1 ? kStageBodyOffset : 0.0f;
        m_focus = m_stagePosition + Math::Vector3f(0.0f, 0.0f, height * 0.5f + raise);
        // Only the position moves sideways, not the focus or the orientation, so on the shared
        // stage the creature appears beside the middle of the picture.
        m_targetPosition = m_focus - back * distance - side * offset;
    }
    else
    {
        Math::Vector3f head;
        if (!m_shown || !m_shown->GetNodePosition(YDBase::YDString(u"head"), head))
            return;
        m_focus = head;
        const float offset = m_sceneMode == 1 ? kStageHeadOffset : 0.0f;
        // Only the height comes from the head node; x and y are the stage's, so a head swayed by
        // the animation does not shift the camera. m_focus keeps the node itself as the pivot for
        // tilting.
        const Math::Vector3f level(m_stagePosition.x, m_stagePosition.y, head.z - kHeadBelow);
        m_targetPosition = level - back * kHeadBack - side * offset;
        SetEffectsVisible(false);
    }
    m_targetOrientation = orientation;

    if (m_sceneMode == 1)
    {
        m_world.SetGameCameraFieldOfView(m_fov);
        if (m_snapNext == 1)
        {
            m_cameraPosition = m_targetPosition;
            m_cameraOrientation = m_targetOrientation;
            m_cameraMoving = 0;
            m_snapNext = 0;
            m_world.SetGameCameraPose(m_cameraPosition, m_cameraOrientation);
        }
        else
        {
            m_cameraMoving = 1;
            // The move starts from wherever the camera is now, so a preset chosen in mid-move
            // continues without a jump.
            m_moveElapsed = 0.0f;
        }
        return;
    }
    m_cameraPosition = m_targetPosition;
    m_cameraOrientation = m_targetOrientation;
    PutSceneCamera();
}

void GUIPaperdoll::PutSceneCamera()
{
    m_world.SetSceneCamera(m_cameraPosition, PaperdollSceneOrientation(m_cameraOrientation), PaperdollRadians(m_fov),
                           kNearPlane, kFarPlane, m_hasTexture ? m_textureWidth : 0,
                           m_hasTexture ? m_textureHeight : 0);
}

// Called with the frame's seconds to carry on a move that ApplyCameraPreset began; it never begins
// one itself.
void GUIPaperdoll::StartCameraMove(float seconds)
{
    if (!m_cameraMoving)
        return;
    if ((m_targetPosition - m_cameraPosition).LengthSquared() < kMoveSettled)
        return;
    m_moveElapsed += seconds;
    if (m_moveElapsed > kCameraMoveSeconds)
    {
        m_cameraPosition = m_targetPosition;
        m_cameraOrientation = m_targetOrientation;
        m_cameraMoving = 0;
        m_moveElapsed = 0.0f;
    }
    else
    {
        // From the previous frame's values, so the approach quickens towards its end.
        const float t = m_moveElapsed / kCameraMoveSeconds;
        // t applies to the distance still left: steps with t at 0.1, 0.2 and 0.3 bring the camera
        // 10%, then 28%, then about 50% of the way.
        m_cameraPosition = m_cameraPosition + (m_targetPosition - m_cameraPosition) * t;
        Math::Quaternion blended;
        Math::QuaternionInterpolate(blended, m_cameraOrientation, m_targetOrientation, t);
        m_cameraOrientation = blended;
    }
    ApplyCameraPose();
}

void GUIPaperdoll::ApplyCameraPose()
{
    if (m_sceneMode == 1)
        m_world.SetGameCameraPose(m_cameraPosition, m_cameraOrientation);
    else
        PutSceneCamera();
}

void GUIPaperdoll::SetEffectsVisible(bool visible)
{
    if (m_shown)
        m_shown->SetEffectLayersVisible(visible);
}

void GUIPaperdoll::SetViewOrientation(const Math::Quaternion& orientation)
{
    m_orientation = orientation;
    if (m_shown)
        m_shown->SetOrientation(orientation);
}

void GUIPaperdoll::RotateCreature(float direction, float frameSeconds)
{
    const float angle = kRotationSpeed * frameSeconds * direction;
    // One infinite or NaN angle multiplied in would stay in m_orientation through every later
    // turn.
    if (!std::isfinite(angle))
        return;
    SetViewOrientation(Math::QuaternionMultiply(m_orientation, Math::QuaternionFromEulerDegrees(angle, 0.0f, 0.0f)));
}

// The turn goes to the creature in either preset, with its sign reversed; only the head preset
// goes on to tilt the camera.
void GUIPaperdoll::RotateCamera(float turnDegrees, float tiltDegrees)
{
    // The values come from movies: what is no number changes nothing.
    if (!std::isfinite(turnDegrees) || !std::isfinite(tiltDegrees))
        return;
    // A move under way is ended at its target first; otherwise the next StartCameraMove would pull
    // the camera back out of the new tilt.
    if (m_cameraMoving)
    {
        m_cameraMoving = 0;
        m_moveElapsed = kCameraMoveSeconds;
        m_cameraPosition = m_targetPosition;
        m_cameraOrientation = m_targetOrientation;
        if (m_sceneMode == 1)
            m_world.SetGameCameraPose(m_cameraPosition, m_cameraOrientation);
    }
    SetViewOrientation(
        Math::QuaternionMultiply(m_orientation, Math::QuaternionFromEulerDegrees(-turnDegrees, 0.0f, 0.0f)));
    if (m_cameraMode.Value() != kPresetHead)
        return;
    // Only the part that fits the limits is applied: 2 degrees below kPitchMax, a tilt of 5
    // becomes 2, so m_pitch and the camera stay in step.
    const float tilt = std::clamp(m_pitch + tiltDegrees, kPitchMin, kPitchMax) - m_pitch;
    m_pitch += tilt;
    const Math::Vector3f axis = Math::Vector3f::Normalize(m_cameraOrientation.GetXAxis());
    const Math::Quaternion turn = Math::Quaternion::FromAxisAngle(axis, PaperdollRadians(tilt));
    // Position and orientation get the same turn about m_focus, so the distance to the head and
    // its place in the picture are kept.
    m_cameraPosition = m_focus + Math::QuaternionRotate(turn, m_cameraPosition - m_focus);
    m_cameraOrientation = Math::QuaternionMultiply(turn, m_cameraOrientation);
    ApplyCameraPose();
}
}

#pragma once
// GameCamera: the one camera rig of the game world. The game-mode controller owns it, resets it on
// every mode switch and lends it to every mode and camera controller; they steer it, and once a
// frame the running mode's camera step updates it. The game layer then copies its pose into the
// scene camera. The rig's behaviours (eased moves and turns, orbits, look-ats, cutscene paths) and
// its collision come with the camera controllers; this rig holds the pose they write and the
// inputs they leave for one update.

#include "base/math/Quaternion.h"
#include "base/math/Vector3f.h"
#include "base/objects/ObjectId.h"

struct CameraPose;

class GameCamera
{
public:
    // Every behaviour stops; the rotation inputs, zoom and distance go back to zero. The pose
    // stays where it is, so a switch does not make the view jump.
    void Reset();
    // One frame of the rig: the inputs written for this frame are used up.
    void Update(float frameSeconds);
    // The pose the game layer hands to the scene camera and the audio listener.
    void FillPose(CameraPose& pose) const;

    Math::Vector3f position;
    Math::Quaternion orientation;
    float fov = 60.0f;
    // 0..1 between the orbit's near and far distance.
    float zoom = 0.0f;
    float currentDistance = 0.0f;
    float yawInput = 0.0f;
    float pitchInput = 0.0f;
    // The object the orbit follows (-1: none); while the rig orbits, the view fades with the zoom.
    ObjectId followedId = InvalidObjectId;
    bool hasOrbit = false;
    // The shake's offsets: the first two tilt the view (degrees / 50).
    float shake[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

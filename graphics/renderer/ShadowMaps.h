#pragma once
// The sun's shadow maps: a near and a far map split along the view distance. Each frame
// UpdateShadowMaps fits both maps' frustum slices in the light's view; the casters the occlusion
// library finds from the light grow each map's caster box; the submission program renders each
// map as a partition (StartShadowPartition fits the projection, StopShadowPartition publishes
// the texture matrices) and blurs the near map. Materials of shadow receivers read the published
// 144-byte block and the maps' textures.
//
// One process-wide state, driven from the render thread of the frame (the front end's start-up,
// the per-frame update and the submission program all run there).

#include "base/math/Matrix4x4f.h"
#include "base/math/Plane.h"
#include "base/math/Vector3f.h"
#include "base/math/Vector4f.h"

#include <cstdint>
#include <vector>

namespace Graphics
{
class IRenderableNode;
class ISceneInstance;
}

namespace Umbra
{
class Camera;
class Cell;
}

namespace Renderer
{
class IPartitionUmbraCommander;
class FBIAssignFloat32;
class FBRenderTargetResource;
class FrameBufferFilter;
class FrameBufferStage;
class ICameraInternal;

enum ShadowFlags : uint32_t
{
    ShadowInitialised = 0x01,
    ShadowEnabled = 0x02,
    ShadowActive = 0x04,
    ShadowRendering = 0x08,
    ShadowEnableRequested = 0x10,
};

// A light-space box; an empty one has min above max.
struct ShadowBox
{
    Math::Vector3f min;
    Math::Vector3f max;
};

struct ShadowMapSettings
{
    float splitDistance = 0.0f;
    int32_t size = 512;
    int32_t format = 9;
};

struct ShadowMap
{
    Math::Matrix4x4f projection = Math::Matrix4x4f::Identity();
    Math::Matrix4x4f viewProjection = Math::Matrix4x4f::Identity();
    Math::Matrix4x4f textureMatrix = Math::Matrix4x4f::Identity();
    float nearDistance = 0.0f;
    float farDistance = 1.0f;
    // Four corners at the near distance, then four at the far one.
    Math::Vector4f corners[8];
    Math::Plane plane;
    ShadowBox sliceBox;
    ShadowBox worldSliceBox;
    ShadowBox casterBox;
    ShadowBox previousCasterBox;
    uint32_t bit = 0;
    int32_t index = 0;
    bool hasPrevious = false;
    uint32_t casterCount = 0;
    Math::Vector4f sliceCentre;
    // The culling camera at the light (none without the occlusion library).
    Umbra::Camera* occlusionCamera = nullptr;
    FBRenderTargetResource* target = nullptr;
    FrameBufferFilter* bindingFilter = nullptr;
    FrameBufferStage* blurStage = nullptr;
    float casterDepthFactor = 3.0f;
    float casterDepthExtension = 0.0f;
    std::vector<Graphics::IRenderableNode*> casters;
    FBIAssignFloat32* horizontalBlurWidth = nullptr;
    FBIAssignFloat32* verticalBlurWidth = nullptr;
};

// The block the "ShadowData" parameter reads whole.
struct ShadowDataBlock
{
    Math::Matrix4x4f nearTexture;
    Math::Matrix4x4f farTexture;
    float nearPlane[4];
};
static_assert(sizeof(ShadowDataBlock) == 144);

struct ShadowTuning
{
    float blurWidth = 0.35f;
    float smoothing = 0.35f;
    float steepnessLimit = 0.6f;
    float casterDepthFactor = 3.0f;
    float cameraMoveThreshold = 25.0f;
    float cameraTurnThreshold = 0.95f;
    float minimumCullHalfSize = 80.0f;
    float splitPushThreshold = 0.4f;
    float splitPushTarget = 20.0f;
};

// Needs the renderer globals (the frame-buffer system) started; quality 0 initialises with no maps.
void InitialiseShadowMaps();
void ShutdownShadowMaps();
// Clamped to 0 .. 3. Before initialisation only the value is kept.
void SetShadowQuality(int32_t quality);
int32_t GetShadowQuality();
void EnableShadows(bool enable);
// Asks for shadows to be enabled at the next UpdateShadowMaps.
void RequestEnableShadows();
bool ShadowsEnabled();
uint32_t GetShadowFlags();
// Once per rendered frame before culling; the scene gives the key light (none: straight down).
void UpdateShadowMaps(Graphics::ISceneInstance* scene, ICameraInternal* camera);
void StartShadowPartition(int32_t index);
void StopShadowPartition();
void BlurShadowPartition(int32_t index);
void BindShadowBackBuffer();
// After the scene camera's query: each map's culling camera, placed at the light over the map's
// slice, resolves the cell through the partition commander.
void CollectShadowCasters(Umbra::Cell* cell);
IPartitionUmbraCommander* GetPartitionCommander();
// Both maps' caster lists, near first, join the list and are emptied.
void AppendShadowCasters(std::vector<Graphics::IRenderableNode*>& nodes);

ShadowMap* GetNearShadowMap();
ShadowMap* GetFarShadowMap();
// The map of the partition being rendered; null when none or with shadows off.
ShadowMap* GetRenderingShadowMap();
uint32_t GetShadowMapCount();
ShadowMap* GetShadowMap(uint32_t index);
const ShadowDataBlock& GetShadowDataBlock();
const ShadowMapSettings* GetShadowMapSettings(uint32_t index);
const Math::Vector3f& GetShadowLightDirection();
const Math::Matrix4x4f& GetShadowLightView();
uint32_t GetShadowFrameCounter();
void SetShadowFrameCounter(uint32_t value);
float GetShadowFarDistanceSquared();
void SetShadowFarDistanceSquared(float value);
ShadowTuning& GetShadowTuning();
// Set while a partition renders (the tree renderer draws differently then).
bool IsShadowPass();

// ---- The steps, open for the tests
// The unit light direction after the steepness limit; a zero direction counts as straight down.
Math::Vector3f ShadowLightDirection(const Math::Vector3f& direction, float steepnessLimit);
// Rows u, r, -d and (0, 0, 0, 1).
Math::Matrix4x4f ShadowLightView(const Math::Vector3f& direction);
// The camera's frustum slice between the distances, its boxes, plane and depth extension.
void UpdateShadowSlice(ShadowMap& map, const Math::Vector3f& position, const Math::Vector3f& direction,
                       const Math::Vector3f& right, const Math::Vector3f& up, float fieldOfView, float aspect,
                       float nearDistance, float farDistance, const Math::Matrix4x4f& lightView);
// Grows the caster box with a light-space sphere, within the slice and at least a unit wide.
void GrowShadowCasterBox(ShadowMap& map, const Math::Vector3f& centre, float radius);
// Smoothing, whole-unit off-centre projection, view-projection and texture matrix.
void FitShadowMap(ShadowMap& map, const Math::Matrix4x4f& lightView, int32_t mapWidth, float smoothing);
}

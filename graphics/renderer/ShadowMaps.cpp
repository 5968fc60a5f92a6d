/*
 * Keeps up to two shadow maps, one for the near and one for the far part of the view, and works
 * out where each must look. UpdateShadowMaps runs first in a frame: it sets the light view, cuts
 * the camera's view into slices and empties the caster boxes. CollectShadowCasters then fills
 * those boxes through the commander, and StartShadowPartition fits a projection to a box before
 * its map is drawn. StopShadowPartition publishes the resulting matrices in the data block that
 * GetShadowDataBlock returns. All of it shares the single ShadowState, without locking.
 */
#include "graphics/renderer/ShadowMaps.h"

#include "base/app/services/ISceneInstance.h"
#include "base/log/Log.h"
#include "graphics/driver/GraphicsCapabilitiesDriver.h"
#include "graphics/driver/GraphicsDriver.h"
#include "graphics/renderer/Camera.h"
#include "graphics/renderer/FBInstructions.h"
#include "graphics/renderer/FrameBufferEffect.h"
#include "graphics/renderer/FrameBufferGlobals.h"
#include "graphics/renderer/LightManager.h"
#include "graphics/renderer/RendererSettings.h"
#include "graphics/renderer/ShadowMapCasters.h"
#include "platform/umbra/Umbra.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

namespace Renderer
{
namespace
{
constexpr uint32_t kFrameCounterLimit = 50000;
constexpr int32_t kFormatG16R16F = 32;
constexpr int32_t kFormatG16R16 = 9;
constexpr int32_t kFormatD24S8 = 28;
constexpr int32_t kEffectEventBinding = 11;
// Larger than any real coordinate, so the first point or sphere put into an empty box replaces it.
constexpr float kEmpty = 1e33f;

// Maps and settings go by the same index and are filled and cleared together; at quality 0 both
// stay empty. The effect is a raw owning pointer, and the maps hold plain pointers to its parts.
struct ShadowState
{
    uint32_t flags = 0;
    int32_t quality = 2;
    int32_t mapSize = 512;
    int32_t mapFormat = kFormatG16R16;
    std::vector<std::unique_ptr<ShadowMap>> maps;
    std::vector<ShadowMapSettings> settings;
    int32_t nearIndex = -1;
    int32_t farIndex = -1;
    int32_t rendering = -1;
    uint32_t allMapBits = 0;
    float farDistanceSquared = 900.0f;
    uint32_t frameCounter = 0;
    Math::Vector3f lightDirection{0.0f, 0.0f, -1.0f};
    Math::Matrix4x4f lightView = Math::Matrix4x4f::Identity();
    Math::Vector3f previousPosition;
    Math::Vector3f previousDirection;
    float cameraNear = 0.01f;
    float cameraFar = 10000.0f;
    FrameBufferEffect* effect = nullptr;
    std::unique_ptr<IPartitionUmbraCommander> commander;
    ShadowTuning tuning;
    ShadowDataBlock block{};
    bool shadowPass = false;
};

ShadowState& Shadows()
{
    static ShadowState state;
    return state;
}

// Puts both matrices back to identity, which also undoes the distance that StopShadowPartition
// leaves in element (3, 3) of the far one. With flatDepth the z row is all zero, so every position
// gets depth 0.
void ResetPublished(bool flatDepth)
{
    ShadowDataBlock& block = Shadows().block;
    block.nearTexture = Math::Matrix4x4f::Identity();
    block.farTexture = Math::Matrix4x4f::Identity();
    if (flatDepth)
    {
        block.nearTexture(2, 2) = 0.0f;
        block.farTexture(2, 2) = 0.0f;
    }
}

void EmptyCasterBox(ShadowMap& map)
{
    // Light-space z falls away from the light and min.z is the near end, so the signs of z are the
    // reverse of those of x and y.
    map.casterBox.min = {kEmpty, kEmpty, -kEmpty};
    map.casterBox.max = {-kEmpty, -kEmpty, kEmpty};
    map.casterCount = 0;
}

YDBase::YDString Wide(const std::string& text)
{
    YDBase::YDString out;
    // Going through unsigned char keeps bytes above 127 from being sign-extended: 0xE9 becomes
    // 0x00E9, not 0xFFE9.
    for (char c : text)
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    return out;
}

// The two blur filters of a map over the temporary target; no stage when the material is missing.
void SetupBlur(ShadowMap& map, FBRenderTargetResource* temporary, FrameBufferEffect& effect, int32_t size)
{
    if (!map.target)
        return;
    const ShadowTuning& tuning = Shadows().tuning;
    auto* stage = new FrameBufferStage(u"Filtering stage", kEffectEventBinding);
    auto* horizontal = new FrameBufferFilter(u"Horizontal filter", u"GaussianBlur");
    auto* vertical = new FrameBufferFilter(u"Vertical filter", u"GaussianBlur");
    // Nothing has been handed to the stage or the effect yet, so all three objects are deleted
    // here. The map keeps a null blurStage, which BlurShadowPartition takes as no blur.
    if (!horizontal->valid || !vertical->valid)
    {
        QM_LOG(Graphics, u"Shadow maps: no \"GaussianBlur\" material, the maps are not blurred");
        delete horizontal;
        delete vertical;
        delete stage;
        return;
    }
    const YDBase::YDString semanticH = u"HBlurShadow";
    const YDBase::YDString semanticV = u"VBlurShadow";
    horizontal->AddTextureParameter(u"Decal0", map.target->texture);
    // Kept in the map so that UpdateShadowMaps can write a changed blur width into the instruction
    // each frame without rebuilding the filters.
    map.horizontalBlurWidth = new FBIAssignFloat32(horizontal, u"fBlurWidth", tuning.blurWidth);
    horizontal->AddInstruction(map.horizontalBlurWidth);
    horizontal->AddInstruction(new FBIAssignFloat32(horizontal, u"fWindowWidth", static_cast<float>(size)));
    // The first pass reads the map and writes the temporary target; the second reads the temporary
    // and writes back into the map. The map is thus blurred in place without a pass reading the
    // target it writes, and the horizontal filter has to run first.
    horizontal->AddInstruction(new FBIBindTarget(temporary, 0, FBViewportOriginal));
    horizontal->AddInstruction(new FBIRunSemantic(horizontal, horizontal->FindSemantic(&semanticH), temporary));
    vertical->AddTextureParameter(u"Decal0", temporary->texture);
    map.verticalBlurWidth = new FBIAssignFloat32(vertical, u"fBlurWidth", tuning.blurWidth);
    vertical->AddInstruction(map.verticalBlurWidth);
    vertical->AddInstruction(new FBIAssignFloat32(vertical, u"fWindowHeight", static_cast<float>(size)));
    vertical->AddInstruction(new FBIBindTarget(map.target, 0, FBViewportOriginal));
    vertical->AddInstruction(new FBIRunSemantic(vertical, vertical->FindSemantic(&semanticV), map.target));
    stage->AddFilter(horizontal);
    stage->AddFilter(vertical);
    effect.AddStage(stage);
    map.blurStage = stage;
}

void ResetMapEffectParts(ShadowMap& map)
{
    map.target = nullptr;
    map.bindingFilter = nullptr;
    map.blurStage = nullptr;
    map.horizontalBlurWidth = nullptr;
    map.verticalBlurWidth = nullptr;
}

// The maps' pointers into the effect are dropped before it is deleted, so none is left dangling.
// Without an effect this does nothing.
void DeleteShadowEffect()
{
    ShadowState& state = Shadows();
    for (auto& map : state.maps)
        ResetMapEffectParts(*map);
    delete state.effect;
    state.effect = nullptr;
}

void SetupShadowEffect()
{
    ShadowState& state = Shadows();
    // The old effect goes first, so calling this again does not leak it.
    DeleteShadowEffect();
    state.effect = CreateFrameBufferEffect(u"ShadowMap effect");
    auto* binding = new FrameBufferStage(u"Binding filters", kEffectEventBinding);
    state.effect->AddStage(binding);
    for (size_t i = 0; i < state.maps.size(); ++i)
    {
        ShadowMap& map = *state.maps[i];
        const ShadowMapSettings& settings = state.settings[i];
        auto* target = new FBRenderTargetResource(Wide("ShadowTexture" + std::to_string(i)));
        target->width = static_cast<uint32_t>(settings.size);
        target->height = static_cast<uint32_t>(settings.size);
        target->SetFormat(settings.format);
        target->SetDepthFormat(kFormatD24S8);
        target->flags |= FBRenderTargetResource::OwnDepth | FBRenderTargetResource::AutoClear;
        // Cleared to 1, the depth that FitShadowMap's projection gives to the far end of the
        // caster box.
        std::fill(std::begin(target->clearColour), std::end(target->clearColour), 1.0f);
        target->clearFlags = 3;
        // AddResource is tried only on a target that could be realized. If either step fails the
        // target still belongs to this function, which deletes it, and the map goes on without
        // target, binding filter or blur.
        if (target->Realize() && state.effect->AddResource(target))
        {
            map.target = target;
            auto* filter = new FrameBufferFilter(u"Binding filter", YDBase::YDString());
            filter->AddInstruction(new FBIBindTarget(target, 0, FBViewportOriginal));
            map.bindingFilter = filter;
            binding->AddFilter(filter);
        }
        else
        {
            QM_LOG(Graphics, u"Shadow maps: the target of map %d cannot be made", static_cast<int>(i));
            delete target;
        }
        // Map 0 gets bit 1 and map 1 gets bit 2, whether or not the target could be made; together
        // they form the 3 stored in allMapBits.
        map.bit = 1u << i;
        map.index = static_cast<int32_t>(i);
    }
    // One temporary serves all maps, because each blur has copied its result back before the next
    // one needs it. It takes the size and format that the maps' settings were filled with.
    auto* temporary = new FBRenderTargetResource(u"ISMTemporaryTarget");
    temporary->width = static_cast<uint32_t>(state.mapSize);
    temporary->height = static_cast<uint32_t>(state.mapSize);
    temporary->SetFormat(state.mapFormat);
    if (!temporary->Realize() || !state.effect->AddResource(temporary))
    {
        QM_LOG(Graphics, u"Shadow maps: no temporary target, the maps are not blurred");
        delete temporary;
        return;
    }
    for (auto& map : state.maps)
        SetupBlur(*map, temporary, *state.effect, state.mapSize);
}

bool FloatTargets()
{
    Graphics::GraphicsDriver* driver = EffectDriver();
    Graphics::GraphicsCapabilitiesDriver* caps = driver ? driver->GetCapabilitiesDriver() : nullptr;
    // Without a driver or its capabilities the answer is no, and the maps use the G16R16 format.
    return caps && caps->floatRenderTargets;
}

// After a jump or a sharp turn the previous caster boxes no longer fit the view, so smoothing from
// them is dropped. The move threshold is compared with a squared distance: a move of (3, 4, 0)
// counts as 25. Both tests are against the last frame, so slow movement does not add up. The near
// and far distances stored at the end are read by UpdateSplits, which must therefore run later.
void CheckCameraMovement(ICameraInternal& camera)
{
    ShadowState& state = Shadows();
    const Math::Vector3f position = camera.GetPosition();
    const Math::Vector3f direction = camera.GetDirection();
    const Math::Vector3f moved = position - state.previousPosition;
    if (moved.LengthSquared() > state.tuning.cameraMoveThreshold ||
        Math::Dot(direction, state.previousDirection) < state.tuning.cameraTurnThreshold)
    {
        for (auto& map : state.maps)
            map->hasPrevious = false;
    }
    state.previousPosition = position;
    state.previousDirection = direction;
    state.cameraNear = camera.GetNear();
    state.cameraFar = camera.GetFar();
}

void UpdateSplits(ICameraInternal& camera)
{
    ShadowState& state = Shadows();
    if (state.maps.size() != 2 || state.settings.empty())
        return;
    float n = state.settings[0].splitDistance;
    // Taken from the squared distance and not from settings[1], so a value given to
    // SetShadowFarDistanceSquared counts from the next update.
    float f = std::sqrt(state.farDistanceSquared);
    const float push = camera.GetUserFloat1();
    if (push > state.tuning.splitPushThreshold)
    {
        // Both ends move by the same amount, so the far slice keeps its depth. With splits at 10
        // and 30, a push of 0.5 and a target of 20, grow is 5 and the splits become 15 and 35.
        const float grow = push * (state.tuning.splitPushTarget - n);
        n += grow;
        f += grow;
    }
    // The near slice ends where the far one begins, so no gap opens between them. With splits at
    // 10 and 30 and a camera range of 0.01 to 10000 they are 0.01 to 10 and 10 to 30.
    const float ranges[2][2] = {{state.cameraNear, n}, {n, std::min(state.cameraFar, std::max(n, f))}};
    for (size_t i = 0; i < 2; ++i)
    {
        ShadowMap& map = *state.maps[i];
        UpdateShadowSlice(map, camera.GetPosition(), camera.GetDirection(), camera.GetRight(), camera.GetUp(),
                          camera.GetFieldOfView(), camera.GetAspect(), ranges[i][0], ranges[i][1], state.lightView);
    }
}

void BindMainTargetSlot()
{
    BindRenderTargetSlot(GetMainRenderTarget(), 0);
}

bool InitialisedAndEnabled()
{
    const uint32_t flags = Shadows().flags;
    return (flags & ShadowInitialised) && (flags & ShadowEnabled);
}
}

// ---- Steps

Math::Vector3f ShadowLightDirection(const Math::Vector3f& direction, float steepnessLimit)
{
    // A zero direction cannot be normalized and a non-finite one would spoil every matrix built
    // from it, so both become straight down.
    if (direction.LengthSquared() == 0.0f || !std::isfinite(direction.LengthSquared()))
        return {0.0f, 0.0f, -1.0f};
    Math::Vector3f d = Math::Vector3f::Normalize(direction);
    // Rounding can leave z a hair beyond 1, where acos has no answer.
    if (std::acos(std::clamp(d.z, -1.0f, 1.0f)) > steepnessLimit)
    {
        // Only z is replaced, so the light keeps its compass heading. With a limit of 0.5 radians,
        // a level light (1, 0, 0) has an angle of 1.571; z becomes -0.878 and normalizing gives
        // about (0.75, 0, -0.66).
        d.z = -std::cos(steepnessLimit);
        d = Math::Vector3f::Normalize(d);
    }
    return d;
}

// Builds a pure rotation, so light space shares its origin with the world. The third row is -d,
// which makes z larger toward the light; the box code relies on this. A light straight down gives
// the identity. The direction must not lie along the x axis, where the first cross product is
// zero.
Math::Matrix4x4f ShadowLightView(const Math::Vector3f& d)
{
    const Math::Vector3f r = Math::Vector3f::Normalize(Math::Vector3f::Cross({1.0f, 0.0f, 0.0f}, d));
    const Math::Vector3f u = Math::Vector3f::Normalize(Math::Vector3f::Cross(d, r));
    Math::Matrix4x4f view = Math::Matrix4x4f::Identity();
    view.SetRow(0, {u, 0.0f});
    view.SetRow(1, {r, 0.0f});
    view.SetRow(2, {-d.x, -d.y, -d.z, 0.0f});
    return view;
}

// Works out the slice's eight corners in the world, then its bounds in light space and in world
// space. Corners 0 to 3 are the near end and 4 to 7 the far end, and CollectShadowCasters relies
// on corner 4 being a far one. It also empties the caster box, so it has to run before casters are
// collected.
void UpdateShadowSlice(ShadowMap& map, const Math::Vector3f& position, const Math::Vector3f& direction,
                       const Math::Vector3f& right, const Math::Vector3f& up, float fieldOfView, float aspect,
                       float nearDistance, float farDistance, const Math::Matrix4x4f& lightView)
{
    map.nearDistance = nearDistance;
    map.farDistance = farDistance;
    const float tangent = std::tan(fieldOfView * 0.5f);
    const float distances[2] = {nearDistance, farDistance};
    static const float kSigns[4][2] = {{-1.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, -1.0f}, {-1.0f, -1.0f}};
    for (int end = 0; end < 2; ++end)
    {
        const float z = distances[end];
        // The field of view is the full vertical angle: at 90 degrees, distance 10 and aspect 1.5
        // the half height is 10 and the half width 15.
        const float halfHeight = z * tangent;
        const float halfWidth = aspect * halfHeight;
        for (int k = 0; k < 4; ++k)
        {
            const Math::Vector3f p = position + direction * z + right * (kSigns[k][0] * halfWidth) +
                                     up * (kSigns[k][1] * halfHeight);
            map.corners[4 * end + k] = {p, 1.0f};
        }
    }
    map.sliceCentre = {position + direction * (nearDistance + (farDistance - nearDistance) * 0.5f), 1.0f};
    // The plane lies at the far end of the slice and faces back to the camera.
    map.plane.Set(position + direction * farDistance, -direction);

    ShadowBox light{{kEmpty, kEmpty, -kEmpty}, {-kEmpty, -kEmpty, kEmpty}};
    ShadowBox world{{kEmpty, kEmpty, kEmpty}, {-kEmpty, -kEmpty, -kEmpty}};
    for (const Math::Vector4f& corner : map.corners)
    {
        Math::Vector4f p = Math::Matrix4x4f::Transform(lightView, corner);
        if (p.w != 0.0f && p.w != 1.0f)
            p = {p.x / p.w, p.y / p.w, p.z / p.w, 1.0f};
        // The light box keeps the largest z in min.z, its end toward the light; the world box
        // below is an ordinary one with the smallest z in min.z.
        light.min = {std::min(light.min.x, p.x), std::min(light.min.y, p.y), std::max(light.min.z, p.z)};
        light.max = {std::max(light.max.x, p.x), std::max(light.max.y, p.y), std::min(light.max.z, p.z)};
        world.min = {std::min(world.min.x, corner.x), std::min(world.min.y, corner.y), std::min(world.min.z, corner.z)};
        world.max = {std::max(world.max.x, corner.x), std::max(world.max.y, corner.y), std::max(world.max.z, corner.z)};
    }
    map.sliceBox = light;
    map.worldSliceBox = world;
    // Objects between the light and the slice can cast into it, so the caster box may reach this
    // much beyond the near end. A slice from z 5 down to -15 is 20 deep, and a factor of 2 would
    // allow 40 more.
    map.casterDepthExtension = std::fabs(light.min.z - light.max.z) * map.casterDepthFactor;
    EmptyCasterBox(map);
}

// The box's z runs from its near end (toward the light, the larger z) in min.z to its far end in max.z.
void GrowShadowCasterBox(ShadowMap& map, const Math::Vector3f& c, float r)
{
    ShadowBox& box = map.casterBox;
    const ShadowBox& slice = map.sliceBox;
    // The sides never grow past the slice, since a shadow beyond it is not looked up in this map.
    // With a slice from -10 to 10, a first sphere at 8 with radius 4 gives 4 to 10.
    box.min.x = std::max(slice.min.x, std::min(box.min.x, c.x - r));
    box.max.x = std::min(slice.max.x, std::max(box.max.x, c.x + r));
    box.min.y = std::max(slice.min.y, std::min(box.min.y, c.y - r));
    box.max.y = std::min(slice.max.y, std::max(box.max.y, c.y + r));
    box.min.z = std::min(slice.min.z + map.casterDepthExtension, std::max(box.min.z, c.z + r));
    box.max.z = std::max(slice.max.z, std::min(box.max.z, c.z - r));
    // Keeps the box at least one unit wide, also for a sphere outside the slice, so that
    // FitShadowMap does not divide by zero. With the slice ending at 10, a first sphere at 20 with
    // radius 1 gives 19 to 10, which becomes 9 to 10.
    box.min.x = std::min(box.min.x, box.max.x - 1.0f);
    box.max.x = std::max(box.max.x, box.min.x + 1.0f);
    box.min.y = std::min(box.min.y, box.max.y - 1.0f);
    box.max.y = std::max(box.max.y, box.min.y + 1.0f);
    // FitShadowMap takes a count of zero to mean that the box still holds its empty values.
    ++map.casterCount;
}

void FitShadowMap(ShadowMap& map, const Math::Matrix4x4f& lightView, int32_t mapWidth, float smoothing)
{
    ShadowBox& box = map.casterBox;
    if (map.hasPrevious)
    {
        const ShadowBox& previous = map.previousCasterBox;
        // Moves part of the way from the last fitted box to the new one, so the map does not jump
        // when casters come and go. From 0 towards 10 with a smoothing of 0.25 gives 2.5; 1 takes
        // the new box at once.
        box.min = previous.min + (box.min - previous.min) * smoothing;
        box.max = previous.max + (box.max - previous.max) * smoothing;
    }
    Math::Matrix4x4f projection = Math::Matrix4x4f::Identity();
    // Without casters the box holds huge values, so the projection stays the identity.
    if (map.casterCount > 0)
    {
        // Rounding outward to whole units still covers every caster and lets the map's scale
        // change only in steps. A box from -3.4 to 7.2 becomes -4 to 8: scale 2/12, offset -4/12,
        // so that 8 lands on 1 and -4 on -1.
        const float left = std::floor(box.min.x);
        const float right = std::ceil(box.max.x);
        const float bottom = std::floor(box.min.y);
        const float top = std::ceil(box.max.y);
        const float nearZ = box.min.z;
        const float farZ = box.max.z;
        projection(0, 0) = 2.0f / (right - left);
        projection(1, 1) = 2.0f / (top - bottom);
        // Depth runs from 0 at the end toward the light to 1 at the far end, although z falls.
        // With nearZ 5 and farZ -15 the scale is -0.05 and the offset 0.25, so 5 gives 0 and -15
        // gives 1.
        projection(2, 2) = 1.0f / (farZ - nearZ);
        projection(0, 3) = -(right + left) / (right - left);
        projection(1, 3) = -(top + bottom) / (top - bottom);
        projection(2, 3) = -nearZ / (farZ - nearZ);
    }
    map.projection = projection;
    map.previousCasterBox = box;
    // A frame without casters leaves nothing to smooth from, so the next box with casters is taken
    // as it is and not blended with the empty values.
    map.hasPrevious = map.casterCount > 0;
    map.viewProjection = Math::Matrix4x4f::Multiply(projection, lightView);
    // Takes clip coordinates from -1..1 to texture coordinates 0..1, with y turned over because
    // texture rows run downward, and adds half a texel: for a width of 512 the offset is 0.5 +
    // 0.5/512, about 0.50098.
    const float offset = 0.5f + 0.5f / static_cast<float>(std::max(mapWidth, 1));
    Math::Matrix4x4f bias = Math::Matrix4x4f::Identity();
    bias(0, 0) = 0.5f;
    bias(1, 1) = -0.5f;
    bias(0, 3) = offset;
    bias(1, 3) = offset;
    map.textureMatrix = Math::Matrix4x4f::Multiply(bias, map.viewProjection);
}

// ---- Life cycle

void InitialiseShadowMaps()
{
    // Does nothing before the renderer globals are started or when the maps already exist, so
    // calling it again does no harm.
    ShadowState& state = Shadows();
    if (!AreRendererGlobalsStarted() || (state.flags & ShadowInitialised))
        return;
    state.rendering = -1;
    if (state.quality == 0)
    {
        // No maps, but the materials still read the published block: it starts as at any quality.
        state.flags |= ShadowInitialised;
        ResetPublished(true);
        return;
    }
    // Qualities 1 and 2 get the same size, which is why SetShadowQuality can switch between them
    // without rebuilding.
    state.mapSize = state.quality == 3 ? 1024 : 512;
    state.mapFormat = FloatTargets() ? kFormatG16R16F : kFormatG16R16;
    state.settings = {{10.0f, state.mapSize, state.mapFormat},
                      {std::sqrt(state.farDistanceSquared), state.mapSize, state.mapFormat}};
    state.maps.clear();
    for (int i = 0; i < 2; ++i)
    {
        auto map = std::make_unique<ShadowMap>();
        map->casterDepthFactor = state.tuning.casterDepthFactor;
        EmptyCasterBox(*map);
        map->occlusionCamera = Umbra::Camera::create();
        if (map->occlusionCamera)
        {
            map->occlusionCamera->setBitMask(1);
            map->occlusionCamera->setParameters(state.mapSize, state.mapSize, 1, 1.0f, 1.0f);
        }
        state.maps.push_back(std::move(map));
    }
    // Reads the settings and maps filled above, so it can only come after them.
    SetupShadowEffect();
    state.nearIndex = 0;
    state.farIndex = 1;
    state.commander = std::make_unique<IPartitionUmbraCommander>();
    state.flags |= ShadowInitialised | ShadowActive;
    state.allMapBits = 3;
    ResetPublished(true);
}

// The enabled flag is left alone, so shadows that were on come back on when SetShadowQuality shuts
// down and initialises again.
void ShutdownShadowMaps()
{
    ShadowState& state = Shadows();
    if (!(state.flags & ShadowInitialised))
        return;
    if (state.rendering >= 0)
        state.shadowPass = false;
    // Clears pointers inside the maps, so the maps must still exist; the cameras too are raw
    // pointers and are released before the maps that hold them are cleared.
    DeleteShadowEffect();
    for (auto& map : state.maps)
        if (map->occlusionCamera)
            map->occlusionCamera->release();
    state.maps.clear();
    state.settings.clear();
    state.commander.reset();
    state.nearIndex = -1;
    state.farIndex = -1;
    state.rendering = -1;
    state.allMapBits = 0;
    state.flags &= ~(ShadowInitialised | ShadowRendering);
}

void SetShadowQuality(int32_t quality)
{
    ShadowState& state = Shadows();
    quality = std::clamp(quality, 0, 3);
    // Before initialisation the value is only remembered, and InitialiseShadowMaps reads it to
    // choose the maps.
    if (!(state.flags & ShadowInitialised))
    {
        state.quality = quality;
        return;
    }
    if (quality == state.quality)
        return;
    const int32_t previous = state.quality;
    state.quality = quality;
    // 1 and 2 differ only in their split distances, so the targets are kept. Any other change
    // crosses a different map size or the state without maps.
    const bool sameMaps = (previous == 1 || previous == 2) && (quality == 1 || quality == 2);
    if (!sameMaps)
    {
        ShutdownShadowMaps();
        InitialiseShadowMaps();
    }
    // Quality 0 has no settings to fill. Otherwise these distances replace the ones
    // InitialiseShadowMaps has just set: quality 2 gives 7 and 20, with 400 as the squared far
    // distance.
    if (!state.settings.empty())
    {
        static const float kNear[4] = {0.0f, 5.0f, 7.0f, 10.0f};
        static const float kFar[4] = {0.0f, 15.0f, 20.0f, 30.0f};
        state.settings[0].splitDistance = kNear[quality];
        state.farDistanceSquared = kFar[quality] * kFar[quality];
        state.settings[1].splitDistance = kFar[quality];
    }
    ResetPublished(false);
}

int32_t GetShadowQuality()
{
    return Shadows().quality;
}

void EnableShadows(bool enable)
{
    ShadowState& state = Shadows();
    if (enable)
        state.flags |= ShadowEnabled;
    else
        state.flags &= ~ShadowEnabled;
}

// Takes effect at the start of the next UpdateShadowMaps, whereas EnableShadows changes the flag
// at once.
void RequestEnableShadows()
{
    Shadows().flags |= ShadowEnableRequested;
}

bool ShadowsEnabled()
{
    return (Shadows().flags & ShadowEnabled) != 0;
}

uint32_t GetShadowFlags()
{
    return Shadows().flags;
}

// ---- Frame

void UpdateShadowMaps(Graphics::ISceneInstance* scene, ICameraInternal* camera)
{
    ShadowState& state = Shadows();
    if (state.flags & ShadowEnableRequested)
    {
        state.flags |= ShadowEnabled;
        state.flags &= ~ShadowEnableRequested;
    }
    if (camera && InitialisedAndEnabled())
    {
        state.flags |= ShadowActive;
        // Each update gets a new stamp, which is how TakeNode tells this frame's masks from old
        // ones. The counter goes from 50000 back to 0.
        state.frameCounter = state.frameCounter >= kFrameCounterLimit ? 0 : state.frameCounter + 1;
        CheckCameraMovement(*camera);
        // The sun is the scene light manager's key light; a scene without one casts straight down.
        Graphics::MainLight light;
        Math::Vector3f direction{0.0f, 0.0f, -1.0f};
        const auto* lights = scene ? dynamic_cast<const LightManagerDefault*>(scene->GetLightManager()) : nullptr;
        if (lights && lights->GetMainLight(light))
            direction = light.direction;
        // The order matters from here: the view is built from the limited direction, and
        // UpdateSplits measures the slices in that view.
        state.lightDirection = ShadowLightDirection(direction, state.tuning.steepnessLimit);
        state.lightView = ShadowLightView(state.lightDirection);
        UpdateSplits(*camera);
        // Until StopShadowPartition publishes this frame's matrices, readers get identities and
        // not last frame's.
        ResetPublished(false);
        for (auto& map : state.maps)
        {
            if (map->horizontalBlurWidth)
                map->horizontalBlurWidth->value = state.tuning.blurWidth;
            if (map->verticalBlurWidth)
                map->verticalBlurWidth->value = state.tuning.blurWidth;
        }
    }
    else if (state.flags & ShadowActive)
    {
        ResetPublished(false);
        state.flags &= ~ShadowActive;
    }
}

void StartShadowPartition(int32_t index)
{
    ShadowState& state = Shadows();
    // A second start while a map is being rendered is ignored, so the first has to be stopped
    // before another can begin.
    if (!InitialisedAndEnabled() || state.rendering >= 0 || state.maps.empty())
        return;
    // A program may name any group; out-of-range ones render the nearest map that exists.
    const int32_t count = static_cast<int32_t>(state.maps.size());
    // With two maps, 5 gives map 1 and -3 gives map 0.
    state.rendering = std::clamp(index, 0, count - 1);
    ShadowMap& map = *state.maps[static_cast<size_t>(state.rendering)];
    if (map.bindingFilter)
        map.bindingFilter->Execute();
    // The fit waits until here because the caster box is complete only after CollectShadowCasters
    // has run.
    FitShadowMap(map, state.lightView, state.settings[static_cast<size_t>(state.rendering)].size,
                 state.tuning.smoothing);
    state.flags |= ShadowRendering;
    state.shadowPass = true;
}

void StopShadowPartition()
{
    ShadowState& state = Shadows();
    // A stop without a successful start must not rebind the main target or publish anything.
    if (state.rendering < 0)
        return;
    BindMainTargetSlot();
    state.flags &= ~ShadowRendering;
    state.rendering = -1;
    // Both matrices are copied after every partition, but a map's matrix changes only when that
    // map is started. The block therefore matches this frame for both once each has been rendered.
    ShadowMap* nearMap = GetNearShadowMap();
    ShadowMap* farMap = GetFarShadowMap();
    if (nearMap && farMap)
    {
        // The recording driver copies shader constants when they are set, so rewriting the block
        // here cannot change an upload the render thread has still to replay.
        state.block.nearTexture = nearMap->textureMatrix;
        state.block.farTexture = farMap->textureMatrix;
        // The last element carries a distance instead of the usual 1: with slices ending at 10 and
        // 30 it is -20.
        state.block.farTexture(3, 3) = nearMap->farDistance - farMap->farDistance;
        // The plane at the end of the near slice, as normal and distance, marks where the near
        // map's range stops.
        const Math::Vector3f& normal = nearMap->plane.GetNormal();
        state.block.nearPlane[0] = normal.x;
        state.block.nearPlane[1] = normal.y;
        state.block.nearPlane[2] = normal.z;
        state.block.nearPlane[3] = nearMap->plane.GetDistance();
    }
    state.shadowPass = false;
}

void BlurShadowPartition(int32_t index)
{
    // Only partition 0, the near map, is blurred, and only from detail level 2 upward.
    if (index != 0 || !InitialisedAndEnabled() || GetGraphicsDetailLevel() < 2)
        return;
    if (ShadowMap* map = GetNearShadowMap(); map && map->blurStage)
        map->blurStage->Run(map->blurStage->event);
}

void BindShadowBackBuffer()
{
    if (InitialisedAndEnabled())
        BindMainTargetSlot();
}

// Asks the occlusion library, once for each map, what the light can see around that map's slice.
// It needs the light direction, slices and emptied boxes of this frame's UpdateShadowMaps.
void CollectShadowCasters(Umbra::Cell* cell)
{
    ShadowState& state = Shadows();
    if (state.maps.size() != 2 || !state.commander)
        return;
    const Math::Vector3f& d = state.lightDirection;
    // The cross product below needs an axis that is not parallel to the light. Within 0.001 of
    // vertical the z axis would give a vector near zero, so y is used.
    const Math::Vector3f w = std::fabs(std::fabs(d.z) - 1.0f) <= 0.001f ? Math::Vector3f{0.0f, 1.0f, 0.0f}
                                                                      : Math::Vector3f{0.0f, 0.0f, 1.0f};
    const Math::Vector3f s = Math::Vector3f::Normalize(Math::Vector3f::Cross(d, w));
    for (auto& owned : state.maps)
    {
        ShadowMap& map = *owned;
        map.casters.clear();
        if (!map.occlusionCamera)
            continue;
        map.occlusionCamera->setCell(cell);
        const Math::Vector3f centre{map.sliceCentre.x, map.sliceCentre.y, map.sliceCentre.z};
        const Math::Vector3f far{map.corners[4].x, map.corners[4].y, map.corners[4].z};
        // The distance from the slice's centre to a far corner is the radius of a sphere around
        // the slice, so the culling box covers it from any light angle. For a slice from 0 to 10
        // at 90 degrees and aspect 1 the corner lies (10, 10, 5) away, which gives 15.
        const float a = std::max((far - centre).Length(), state.tuning.minimumCullHalfSize);
        // The eye steps back by that radius and the far plane lies at twice it: with 15, the box
        // is 30 wide and 30 deep, centred on the slice.
        const Math::Vector3f eye = centre - d * a;
        const Math::Vector3f rows[4] = {s, w, d, eye};
        Umbra::Matrix4x4 toCell;
        for (int i = 0; i < 4; ++i)
        {
            // The axes and the eye are written as rows, with the position in the last row.
            toCell.m[i][0] = rows[i].x;
            toCell.m[i][1] = rows[i].y;
            toCell.m[i][2] = rows[i].z;
            toCell.m[i][3] = i == 3 ? 1.0f : 0.0f;
        }
        map.occlusionCamera->setCameraToCellMatrix(toCell);
        Umbra::Frustum frustum;
        frustum.type = Umbra::Frustum::ORTHOGRAPHIC;
        frustum.left = -a;
        frustum.right = a;
        frustum.bottom = -a;
        frustum.top = a;
        frustum.zNear = 0.001f;
        frustum.zFar = 2.0f * a;
        map.occlusionCamera->setFrustum(frustum);
        // The commander is told the map and its bit first, because resolving calls back into it
        // for every visible instance.
        state.commander->SetMap(&map, map.bit, state.frameCounter);
        map.occlusionCamera->resolveVisibility(state.commander.get(), 1, 0.0f);
    }
    // With no map set, a later visibility report is ignored and not counted for the last map.
    state.commander->SetMap(nullptr, 0, state.frameCounter);
}

IPartitionUmbraCommander* GetPartitionCommander()
{
    return Shadows().commander.get();
}

// The lists are emptied as they are handed over, so a second call in the same frame adds nothing.
void AppendShadowCasters(std::vector<Graphics::IRenderableNode*>& nodes)
{
    for (auto& map : Shadows().maps)
    {
        nodes.insert(nodes.end(), map->casters.begin(), map->casters.end());
        map->casters.clear();
    }
}

// ---- Readers

ShadowMap* GetShadowMap(uint32_t index)
{
    ShadowState& state = Shadows();
    return index < state.maps.size() ? state.maps[index].get() : nullptr;
}

uint32_t GetShadowMapCount()
{
    return static_cast<uint32_t>(Shadows().maps.size());
}

// The index is -1 whenever no maps exist, before initialisation, after shutdown or at quality 0,
// and the result is then null.
ShadowMap* GetNearShadowMap()
{
    const int32_t index = Shadows().nearIndex;
    return index < 0 ? nullptr : GetShadowMap(static_cast<uint32_t>(index));
}

ShadowMap* GetFarShadowMap()
{
    const int32_t index = Shadows().farIndex;
    return index < 0 ? nullptr : GetShadowMap(static_cast<uint32_t>(index));
}

ShadowMap* GetRenderingShadowMap()
{
    const ShadowState& state = Shadows();
    // Null also when shadows are switched off while a map is still being rendered.
    if (state.rendering < 0 || !(state.flags & ShadowEnabled))
        return nullptr;
    return GetShadowMap(static_cast<uint32_t>(state.rendering));
}

const ShadowDataBlock& GetShadowDataBlock()
{
    return Shadows().block;
}

// The pointer goes into the settings list, so it must not be kept across a shutdown or a quality
// change that rebuilds the maps.
const ShadowMapSettings* GetShadowMapSettings(uint32_t index)
{
    const ShadowState& state = Shadows();
    return index < state.settings.size() ? &state.settings[index] : nullptr;
}

const Math::Vector3f& GetShadowLightDirection()
{
    return Shadows().lightDirection;
}

const Math::Matrix4x4f& GetShadowLightView()
{
    return Shadows().lightView;
}

uint32_t GetShadowFrameCounter()
{
    return Shadows().frameCounter;
}

void SetShadowFrameCounter(uint32_t value)
{
    Shadows().frameCounter = value;
}

float GetShadowFarDistanceSquared()
{
    return Shadows().farDistanceSquared;
}

// SetShadowQuality writes its own value over this one when it changes the quality while maps
// exist.
void SetShadowFarDistanceSquared(float value)
{
    Shadows().farDistanceSquared = value;
}

// Changes through this reference are seen at the next use, except for the caster depth factor,
// which InitialiseShadowMaps copies into each map.
ShadowTuning& GetShadowTuning()
{
    return Shadows().tuning;
}

bool IsShadowPass()
{
    return Shadows().shadowPass;
}
}

/*
 * Decides what a room should do next from how far its bounds lie from a viewer or the stream
 * focus. The policies hold only the limits they were built with and change nothing, so the same
 * inputs give the same code; CRoom::ApplyStreamRequest is where a code takes effect. The factories
 * at the end build the policies, directly or by kind number.
 */
#include "world/areas/layout/LayoutPolicy.h"

#include "base/app/services/ISceneInstance.h"
#include "client/CClientExoApp.h"
#include "client/IGameModeController.h"
#include "world/areas/IAreaLayout.h"
#include "world/areas/layout/RoomLayout.h"

#include <cmath>

int32_t CurrentGameModeForLayout()
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    IGameModeController* controller = app ? app->GetGameModeController() : nullptr;
    return controller ? controller->GetCurrentGameMode() : GameModeNumber::None;
}

int32_t CCameraFixedPolicy::Decide(const IAreaLayout*, const Math::Vector3f* viewer, const IRoomLayout& room) const
{
    if (m_bands.empty())
        return 0;
    Math::Vector3f point = viewer ? *viewer : Math::Vector3f(0.0f, 0.0f, 0.0f);
    // The viewer is put at height 0, so climbing or falling does not change the band.
    point.z = 0.0f;
    const float distance = std::sqrt(room.BoundsDistanceSquared(point));
    for (size_t i = 0; i < m_bands.size(); ++i)
    {
        // With bands {4, 10}, {1, 20} and {3, 30}, a distance of 5 or 15 gives 4, 25 gives 1, and
        // 35 passes the loop and gives 3.
        if (m_bands[i].distance >= distance)
            return m_bands[i == 0 ? 0 : i - 1].code;
    }
    return m_bands.back().code;
}

namespace YD
{
// Limits are squared once here, to compare with squared distances. Near 10 and far 40 give 100,
// 1296 (36 squared) and 1936 (44 squared).
IndoorStreamPolicy::IndoorStreamPolicy(double nearDistance, double farDistance)
    : ILayoutPolicy(4), m_nearSquared(static_cast<float>(nearDistance * nearDistance)),
      m_lowSquared(static_cast<float>((farDistance - 4.0) * (farDistance - 4.0))),
      m_highSquared(static_cast<float>((farDistance + 4.0) * (farDistance + 4.0)))
{
}

int32_t IndoorStreamPolicy::Decide(const IAreaLayout* layout, const Math::Vector3f*, const IRoomLayout& room) const
{
    if (layout)
    {
        const Graphics::ISceneInstance* scene = layout->GetScene();
        const IRoomLayout* current = scene ? scene->GetCurrentRoom() : nullptr;
        // Comes before the distance tests, so a room the current one can see is not unloaded
        // however far away it is.
        if (current && current->IsVisibleFrom(room.GetId()))
            return StreamRequest::LoadInBackground;
    }
    Math::Vector3f focus(0.0f, 0.0f, 0.0f);
    if (layout)
    {
        const Math::Vector4f& f = layout->GetStreamFocus();
        focus = Math::Vector3f(f.x, f.y, f.z);
    }
    const float d = room.BoundsDistanceSquared(focus);
    if (d < m_nearSquared)
        return StreamRequest::LoadNow;
    if (d < m_lowSquared)
        return CurrentGameModeForLayout() == GameModeNumber::Loading ? StreamRequest::LoadNow
                                                                     : StreamRequest::LoadInBackground;
    if (d > m_highSquared)
        return StreamRequest::Unload;
    // With far 40, a room 38 away (1444) stays as it is, so a focus moving around the far limit
    // does not load and unload it in turn.
    return StreamRequest::Keep;
}
}

std::unique_ptr<ILayoutPolicy> CreateFixedPolicy(int32_t code)
{
    return std::make_unique<CFixedPolicy>(code);
}

std::unique_ptr<ILayoutPolicy> CreateCameraBandPolicy(std::span<const CCameraFixedPolicy::Band> bands)
{
    if (bands.empty())
        return nullptr;
    return std::make_unique<CCameraFixedPolicy>(bands);
}

std::unique_ptr<ILayoutPolicy> CreateIndoorPolicy(double nearDistance, double farDistance)
{
    return std::make_unique<YD::IndoorStreamPolicy>(nearDistance, farDistance);
}

std::unique_ptr<ILayoutPolicy> CreateRecordOnlyPolicy()
{
    return std::make_unique<CFixedPolicy>(StreamRequest::RecordOnly);
}

std::unique_ptr<ILayoutPolicy> CreateLayoutPolicy(int32_t kind, const LayoutPolicyParameters& parameters)
{
    switch (kind)
    {
    case 0:
        return CreateFixedPolicy(parameters.code);
    case 2:
        return CreateCameraBandPolicy(parameters.bands);
    case 4:
        return CreateIndoorPolicy(parameters.nearDistance, parameters.farDistance);
    case 5:
        return CreateRecordOnlyPolicy();
    default:
        return nullptr;
    }
}

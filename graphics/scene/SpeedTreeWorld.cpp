/*
 * Binds wind users to wind instances and steps those instances with the graphics clock. Each proxy
 * keeps a fixed phase that picks its instance from the current container, and changing the
 * container makes all proxies choose again. Updates pass the camera direction on, so that leaves
 * can be turned by it.
 */
#include "graphics/scene/SpeedTreeWorld.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/IGraphicsInternal.h"
#include "base/log/Log.h"
#include "base/math/CrtRandom.h"
#include "graphics/renderer/GraphicsInternal.h"
#include "platform/speedtree/SpeedTreeRT.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace GraphicsStructures
{
namespace
{
constexpr double kMinimumUpdateStep = 0.001;
constexpr float kPhaseBias = 0.00001f;
std::atomic<uint64_t> g_windWorldSerial{0};
}

SpeedTreeWorld::WindProxy::WindProxy(SpeedTreeWorld* world, const float (&position)[4], float phase)
    : m_world(world), m_position{position[0], position[1], position[2], position[3]}, m_phase(phase)
{
    ChooseWind();
}

void SpeedTreeWorld::WindProxy::ChooseWind()
{
    // Cleared first, so a proxy without a container or instances ends with null rather than an old
    // pointer.
    m_instance = nullptr;
    Graphics::IWindInstanceContainer* container = m_world ? m_world->GetWindInstances() : nullptr;
    const int32_t count = container ? static_cast<int32_t>(container->GetInstanceCount()) : 0;
    if (count <= 0)
        return;
    // A phase of 0 gives a small negative product, which truncates to 0.
    const auto index = static_cast<int32_t>((m_phase - kPhaseBias) * static_cast<float>(count));
    // With four instances, phase 0.5 gives 1.99996 and picks 1; phase 1 gives 3.99996 and picks 3,
    // not one past the end.
    m_instance = container->GetInstance(static_cast<uint32_t>(std::clamp(index, 0, count - 1)));
}

void SpeedTreeWorld::WindProxy::SetPosition(float x, float y, float z, float w)
{
    if (x == m_position[0] && y == m_position[1] && z == m_position[2] && w == m_position[3])
        return;
    m_position[0] = x;
    m_position[1] = y;
    m_position[2] = z;
    m_position[3] = w;
    ChooseWind();
}

// Serials start at 1, and the atomic counter keeps them distinct between worlds.
SpeedTreeWorld::SpeedTreeWorld() : m_serial(g_windWorldSerial.fetch_add(1) + 1) {}

SpeedTreeWorld::~SpeedTreeWorld() = default;

void SpeedTreeWorld::SetWindInstances(Graphics::IWindInstanceContainer* container)
{
    m_container = container;
    m_advanced = false;
    // Without this, proxies would go on pointing into the previous container.
    for (const std::unique_ptr<WindProxy>& proxy : m_proxies)
        proxy->ChooseWind();
}

void SpeedTreeWorld::Update()
{
    const auto* frontEnd = dynamic_cast<const Ydrin::GraphicsInternal*>(&Ydrin::GetGraphics());
    UpdateTo(frontEnd ? frontEnd->GetEffectTime() : 0.0);
}

void SpeedTreeWorld::UpdateTo(double time)
{
    // Written as a negation so that a NaN time is refused too, along with repeated calls in one
    // frame and a clock that runs backwards.
    if (!m_container || !(time - m_lastUpdate > kMinimumUpdateStep))
        return;
    float position[3];
    float direction[3];
    CSpeedTreeRT::GetCamera(position, direction);
    m_container->Advance(time, direction, true, true);
    m_lastUpdate = time;
    if (!m_advanced)
        QM_LOG(Graphics, u"The wind world advances %u wind instances", m_container->GetInstanceCount());
    m_advanced = true;
}

Graphics::IWindProxy* SpeedTreeWorld::CreateProxy(float x, float y, float z, float w)
{
    const float position[4] = {x, y, z, w};
    const float phase = static_cast<float>(YDBase::CrtRandom::Next()) / static_cast<float>(YDBase::CrtRandom::Max);
    return CreateProxyWithPhase(position, phase);
}

SpeedTreeWorld::WindProxy* SpeedTreeWorld::CreateProxyWithPhase(const float (&position)[4], float phase)
{
    // The world owns the proxy; the returned pointer stays valid when the vector grows, since only
    // the owning pointers move.
    m_proxies.push_back(std::make_unique<WindProxy>(this, position, phase));
    return m_proxies.back().get();
}

void SpeedTreeWorld::DestroyProxy(Graphics::IWindProxy* proxy)
{
    // A null or unknown pointer matches nothing and is ignored.
    std::erase_if(m_proxies, [proxy](const std::unique_ptr<WindProxy>& held) { return held.get() == proxy; });
}
}

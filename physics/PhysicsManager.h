#pragma once
// Physics::PhysicsManager: the physics singleton as the application frame starts and stops it.
// This is its start-up and shutdown only; the scenes, actors and queries come with the physics
// system itself. Start-up fails the way a machine without the physics runtime does when the
// platform's failure switch names "physics".

#include "base/app/services/ISystems.h"

namespace Physics
{
class PhysicsManager final : public Ydrin::IPhysicsManager
{
public:
    bool Initialize(int32_t hardware, int32_t software) override;
    bool Shutdown() override;
    bool IsInitialized() const { return m_initialized; }

private:
    bool m_initialized = false;
};

PhysicsManager& GetPhysicsManager();
}

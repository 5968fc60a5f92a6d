#include "physics/PhysicsManager.h"

#include "base/log/Log.h"
#include "platform/win32/FailureSwitch.h"

namespace Physics
{
bool PhysicsManager::Initialize(int32_t, int32_t)
{
    if (Win32::IsServiceFailing("physics"))
    {
        QM_LOG(Error, u"The physics runtime could not be started");
        return false;
    }
    m_initialized = true;
    return true;
}

bool PhysicsManager::Shutdown()
{
    // Also after a start-up that never reached physics: nothing to release then.
    m_initialized = false;
    return true;
}

PhysicsManager& GetPhysicsManager()
{
    static PhysicsManager manager;
    return manager;
}
}

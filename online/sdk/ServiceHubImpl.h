#pragma once
// ServiceHubImpl: the online framework's idle step, as the online features' frame and the
// shutdown run it. The online service client comes with the SDK itself.

#include "base/app/services/ISystems.h"

#include <cstdint>

class ServiceHubImpl final : public Ydrin::IServiceHub
{
public:
    void Idle() override { ++m_idleSteps; }
    uint32_t GetIdleSteps() const { return m_idleSteps; }

private:
    uint32_t m_idleSteps = 0;
};

#pragma once
// Puts a test's double in one entry of the application's service table for the double's
// lifetime, and gives the table back as it was afterwards.

#include "base/app/services/AppServices.h"

namespace QmTest
{
template <class Service>
class ScopedAppService
{
public:
    ScopedAppService(Service* Ydrin::AppServices::*entry, Service* service) : m_previous(Ydrin::GetAppServices())
    {
        Ydrin::AppServices services = m_previous;
        services.*entry = service;
        Ydrin::RegisterAppServices(services);
    }
    ~ScopedAppService() { Ydrin::RegisterAppServices(m_previous); }
    ScopedAppService(const ScopedAppService&) = delete;
    ScopedAppService& operator=(const ScopedAppService&) = delete;

private:
    Ydrin::AppServices m_previous;
};
}

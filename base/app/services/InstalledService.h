#pragma once
// The one instance of a service class that its owner installs over the class's own default answers:
// Get() gives the installed one, else a default instance made on first use; Install() puts one in
// place (null: back to the defaults) and returns the one it replaced. A service derives from
// InstalledService<Itself>.
//
// Update thread only.

template <class Service>
class InstalledService
{
public:
    static Service& Get()
    {
        static Service defaults;
        return s_installed ? *s_installed : defaults;
    }
    static Service* Install(Service* service)
    {
        Service* previous = s_installed;
        s_installed = service;
        return previous;
    }

private:
    static inline Service* s_installed = nullptr;
};

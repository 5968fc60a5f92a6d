#include "gamemodes/InterfaceServices.h"

namespace
{
InterfaceServices* Installed = nullptr;
}

InterfaceServices& InterfaceServices::Get()
{
    static InterfaceServices defaults;
    return Installed ? *Installed : defaults;
}

InterfaceServices* InterfaceServices::Install(InterfaceServices* services)
{
    InterfaceServices* previous = Installed;
    Installed = services;
    return previous;
}

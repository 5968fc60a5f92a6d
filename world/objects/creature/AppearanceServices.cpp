#include "world/objects/creature/AppearanceServices.h"

#include "resources/manager/ResourceManager.h"
#include "world/items/ItemInterfaceServices.h"

namespace
{
AppearanceServices*& Installed()
{
    static AppearanceServices* installed = nullptr;
    return installed;
}
}

AppearanceServices& AppearanceServices::Get()
{
    static AppearanceServices fallback;
    AppearanceServices* installed = Installed();
    return installed ? *installed : fallback;
}

AppearanceServices* AppearanceServices::Install(AppearanceServices* services)
{
    AppearanceServices* previous = Installed();
    Installed() = services;
    return previous;
}

bool AppearanceServices::ResourceExists(const YDBase::YDString& name)
{
    return YDResMan::ResourceManager::Instance().ResourceExists(name);
}

bool AppearanceServices::IsGoreShown()
{
    return ItemInterfaceServices::Get().IsOptionOn(YDBase::YDString(u"ShowGore"));
}

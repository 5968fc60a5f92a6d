/*
 * Holds the process-wide choice of appearance services and the default answers. `Get` returns the
 * installed object or a built-in fallback, and the defaults pass their questions on to the
 * resource manager, the item interface services and `CItem`.
 */
#include "world/objects/creature/AppearanceServices.h"

#include "resources/manager/ResourceHandle.h"
#include "resources/manager/ResourceManager.h"
#include "world/items/CItem.h"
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

// Ownership stays with the caller: the object must live until it is replaced, and the returned
// pointer lets the caller restore the former one.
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

bool AppearanceServices::ReadResource(const YDBase::YDString& name, std::vector<uint8_t>& out)
{
    const YDResMan::ResourceHandle handle = YDResMan::RequestResourceAndWait(name, 1);
    const uint8_t* data = handle.GetData();
    // On failure `out` keeps its old contents.
    if (!data)
        return false;
    out.assign(data, data + handle.GetSize());
    return true;
}

bool AppearanceServices::IsGoreShown()
{
    return ItemInterfaceServices::Get().IsOptionOn(YDBase::YDString(u"ShowGore"));
}

YDBase::YDString AppearanceServices::GetItemModelName(int32_t baseItem, int32_t variation)
{
    // Checked before the casts narrow the values: base item 65536 would otherwise wrap to 0 and
    // name another item's model.
    if (baseItem < 0 || baseItem > 0xFFFF || variation < 0 || variation > 0xFF)
        return {};
    return CItem::GetModelName(static_cast<uint16_t>(baseItem), static_cast<uint8_t>(variation));
}

#pragma once
// What a creature's appearance needs beyond the world: whether a resource exists (female animation
// banks) and its bytes (tint files), the model name of an item's base item and variation, the
// game's gore option, the client's opacity switch, and the talk tables that follow the hero's
// gender. The game layer installs the implementation; the default one asks the resource manager,
// the display options and the base items' variation tables, and shows opacity.
//
// Update thread only.

#include "base/objects/ObjectId.h"
#include "base/text/YDString.h"

#include <cstdint>
#include <vector>

class AppearanceServices
{
public:
    virtual ~AppearanceServices() = default;

    // The installed services, else the default ones.
    static AppearanceServices& Get();
    // Installs `services` (null: back to the default ones); returns the ones it replaces.
    static AppearanceServices* Install(AppearanceServices* services);

    virtual bool ResourceExists(const YDBase::YDString& name);
    // The bytes of the named resource, read at once; false when it is missing or fails to load.
    virtual bool ReadResource(const YDBase::YDString& name, std::vector<uint8_t>& out);
    // The head morph bytes of the player's data; false when it keeps none.
    virtual bool GetPlayerHeadMorph(std::vector<uint8_t>& /*out*/) { return false; }
    // The client's opacity switch: while it is off every appearance reads opacity 0.
    virtual bool IsOpacityShown() { return true; }
    // The model name of the base item in the variation (its variation table's names); empty when
    // it has none.
    virtual YDBase::YDString GetItemModelName(int32_t baseItem, int32_t variation);
    // The "ShowGore" option.
    virtual bool IsGoreShown();
    virtual bool IsPartyHero(ObjectId /*creature*/) { return false; }
    // Reloads the talk tables, with their female variants when asked.
    virtual void ReloadTalkTables(bool /*female*/) {}
};

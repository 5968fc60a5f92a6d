#pragma once
// What item handling reaches beyond the world: the interface's click sound and callbacks into its
// movies, floating texts, the display options, the party's follower list and the level of an
// area. The game layer installs the implementation; until it does, the default one below does
// nothing and answers "no".
//
// Update thread only.

#include "base/app/services/InstalledService.h"
#include "base/objects/ObjectId.h"
#include "base/text/YDString.h"

#include <cstdint>

class Inventory;
class ItemTransferResult;
class SEffectsHolder;

namespace Messages
{
class Message;
}

class ItemInterfaceServices : public InstalledService<ItemInterfaceServices>
{
public:
    // Sound type of interface sounds.
    static constexpr int32_t InterfaceSoundType = 18;

    virtual ~ItemInterfaceServices() = default;

    // --- the interface ---
    virtual void PlaySound(const YDBase::YDString& /*name*/, int32_t /*soundType*/) {}
    // Calls a function of a loaded interface movie with one text argument.
    virtual void InvokeCallback(const YDBase::YDString& /*movie*/, const YDBase::YDString& /*function*/,
                                const YDBase::YDString& /*argument*/)
    {
    }
    virtual void CreateFloaty(ObjectId /*creature*/, const YDBase::YDString& /*text*/, int32_t /*type*/,
                              int32_t /*value*/, float /*duration*/)
    {
    }
    // A boolean game option by name ("ShowPartyDamageNumbers", ...).
    virtual bool IsOptionOn(const YDBase::YDString& /*name*/) { return false; }
    // Offers the message to the interface's handlers (the store screen, the full-screen panels);
    // false when no interface took it.
    virtual bool SendToInterface(const Messages::Message& message);
    // A telemetry record, when the application runs; the online service decides whether it goes.
    virtual void SendTelemetry(uint32_t group, uint32_t id, const YDBase::YDString& text);

    // --- effects ---
    // Re-applies (on, quietly) or suspends (off) the effects an object holds.
    virtual void SetHeldEffects(SEffectsHolder& holder, bool on);

    // --- the party and the area ---
    // The player party's inventory (its backpack, money and known recipes); null without a party.
    virtual Inventory* GetPlayerPartyInventory();
    // Whether the creature is in the player party's follower list.
    virtual bool IsFollower(ObjectId /*creature*/) { return false; }
    // The level value of the area; 0 without one.
    virtual int32_t GetAreaLevel(ObjectId /*area*/) { return 0; }
    // The party's notification list shows that the member's money changed by `difference` copper.
    virtual void NotifyMoneyChanged(ObjectId /*creature*/, int32_t /*difference*/) {}
    // A party member's equipment changed: game event 1071 after an equip, 1070 after a move to the
    // backpack, with the move's result, for the module's event listener.
    virtual void ReportEquipmentChange(ObjectId /*creature*/, int32_t /*gameEvent*/,
                                       const ItemTransferResult& /*result*/)
    {
    }
};

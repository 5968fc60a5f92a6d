/*
 * Connects item handling to the running client: messages, telemetry and the party lookup start
 * from the application instance and give up quietly without one, while held effects go to their
 * holder or to the world object services.
 */
#include "world/items/ItemInterfaceServices.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/ISystems.h"
#include "client/CClientExoApp.h"
#include "world/actions/SEffectsHolder.h"
#include "world/areas/CCParty.h"
#include "world/objects/WorldObjectServices.h"

void ItemInterfaceServices::SetHeldEffects(SEffectsHolder& holder, bool on)
{
    if (on)
        WorldObjectServices::Get().ReapplyEffects(holder, 0);
    else
        holder.SuspendEffects();
}

bool ItemInterfaceServices::SendToInterface(const Messages::Message& message)
{
    const CClientExoApp* app = CClientExoApp::GetInstance();
    IGUISystem* gui = app ? app->GetGUISystem() : nullptr;
    return gui && gui->OfferMessage(message);
}

void ItemInterfaceServices::SendTelemetry(uint32_t group, uint32_t id, const YDBase::YDString& text)
{
    // The instance only shows that the application runs; the record itself goes through the online
    // service.
    if (CClientExoApp::GetInstance())
        Ydrin::GetOnline().SendTelemetry(group, id, text, 0);
}

Inventory* ItemInterfaceServices::GetPlayerPartyInventory()
{
    const CClientExoApp* app = CClientExoApp::GetInstance();
    const CCParty* party = app ? app->GetPlayerParty() : nullptr;
    // The caller borrows this pointer; the inventory stays with the party.
    return party ? &party->GetInventory() : nullptr;
}

#pragma once
// What the resource layer tells others about module archives: the module layer announces that
// an archive (by its base name, without ".rim") has loaded or unloaded, and every listener hears
// it on the announcing thread (the update thread in the game). The talk tables listen, so that
// a module's own talk table joins the lookup list with its archive and leaves with it.
//
// This stands where the message system will carry RimLoadedMessage and RimUnloadedMessage; the
// listeners keep their shape when that happens.

#include "base/text/YDString.h"

namespace YDResMan
{
class IModuleArchiveListener
{
public:
    virtual ~IModuleArchiveListener() = default;
    virtual void OnRimLoaded(const YDBase::YDString& archiveBaseName) = 0;
    virtual void OnRimUnloaded(const YDBase::YDString& archiveBaseName) = 0;
};

// A listener is added once (a repeat is ignored) and is not owned.
void AddModuleArchiveListener(IModuleArchiveListener* listener);
void RemoveModuleArchiveListener(IModuleArchiveListener* listener);

// Announced by the module layer after it has loaded or unloaded a module archive.
void SendRimLoaded(const YDBase::YDString& archiveBaseName);
void SendRimUnloaded(const YDBase::YDString& archiveBaseName);

// Makes the game's talk tables (CTlkTable::GetInstance, when there is one at the time of the
// announcement) a listener. Idempotent.
void ConnectTalkTables();
}

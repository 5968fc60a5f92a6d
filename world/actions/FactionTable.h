#pragma once
// FactionTable: the factions of the running module, made with the module globals and deleted with
// the module. A new table holds the one default group; the module's group list and the save of the
// faction list come with the module's own loading.

#include "client/GameLayerServices.h"

class FactionTable final : public Client::IFactionTable
{
public:
    int32_t GetGroupCount() const override { return m_groupCount; }

private:
    int32_t m_groupCount = 1;
};

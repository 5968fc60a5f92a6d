#pragma once
// FactionTable: the factions of the running module, made with the module globals and deleted with
// the module. A new table holds the one default group and no hostility; scripts set the hostility
// of ordered pairs of groups. The module's group list and the save of the faction list come with
// the module's own loading.

#include "client/GameLayerServices.h"

#include <cstdint>
#include <set>
#include <utility>

class FactionTable final : public Client::IFactionTable
{
public:
    int32_t GetGroupCount() const override { return m_groupCount; }
    int32_t GetHostility(int32_t group1, int32_t group2) const override;
    void SetHostility(int32_t group1, int32_t group2, int32_t hostile) override;
    // Objects that are not placed objects are hostile to nothing.
    int32_t AreHostileById(ObjectId first, ObjectId second) const override;

private:
    int32_t m_groupCount = 1;
    std::set<std::pair<int32_t, int32_t>> m_hostile;
};

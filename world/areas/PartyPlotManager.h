#pragma once
// The party's plot manager as the party sees it. The party owns one, made on first need, but the
// manager belongs to the story side above the party: the story side registers a factory here, and
// the party saves and loads its manager through this interface ("PLMR" in field 16400 of "PRTY").
// Without a factory the party has no plot manager and saves none.
//
// Update thread only.

#include <cstdint>
#include <memory>

class GFF4Document;
class GFF4Struct;

class IPartyPlotManager
{
public:
    // The party struct's field that holds the manager's struct.
    static constexpr uint32_t SaveField = 16400;

    virtual ~IPartyPlotManager() = default;
    virtual void SaveState(GFF4Struct& plmr) = 0;
    // Merges the saved flags over the ones the plot files start with.
    virtual void LoadState(const GFF4Struct& plmr) = 0;
};

struct PartyPlotManagerFactory
{
    // A manager with every plot file loaded; null when none could be made.
    std::unique_ptr<IPartyPlotManager> (*create)() = nullptr;
    // Declares the manager's save structs; the index of its top struct, -1 when refused.
    int32_t (*declareSaveStructs)(GFF4Document& document) = nullptr;
};

void SetPartyPlotManagerFactory(const PartyPlotManagerFactory& factory);
const PartyPlotManagerFactory& GetPartyPlotManagerFactory();

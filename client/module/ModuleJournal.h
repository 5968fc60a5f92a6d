#pragma once
// The module's journal as the module sees it. The module owns one, made with it, but the journal
// belongs to the story side above the game layer: the story side registers a factory here, and the
// module's save declares, writes and reads the journal through this interface (field 16504 of
// "MODU", a "JRNL" struct). Without a factory the module has no journal.
//
// Update thread only.

#include "resources/tlk/TlkString.h"

#include <cstdint>
#include <memory>

class GFF4Document;
class GFF4Struct;
class Journal;

namespace Client
{
class IModuleJournal
{
public:
    // The module struct's field that holds the journal's struct.
    static constexpr uint32_t SaveField = 16504;

    virtual ~IModuleJournal() = default;
    virtual Journal* AsJournal() = 0;
    virtual void SaveToGff(GFF4Struct& jrnl) = 0;
    virtual void LoadFromGff(const GFF4Struct& jrnl) = 0;
    // Rebuilds the quest givers' and destinations' marker lists.
    virtual void RefreshMarkers() = 0;
    // The text the save summary and the loading screen show.
    virtual const TlkString& GetStoryText() const = 0;
    // Whether the plot is among the completed ones (a dismissed quest alert says so).
    virtual bool IsPlotCompleted(const YDBase::YDString& plot) const = 0;
};

struct ModuleJournalFactory
{
    std::unique_ptr<IModuleJournal> (*create)() = nullptr;
    // Declares the journal's save structs; the index of "JRNL", -1 when refused.
    int32_t (*declareSaveStructs)(GFF4Document& document) = nullptr;
};

void SetModuleJournalFactory(const ModuleJournalFactory& factory);
const ModuleJournalFactory& GetModuleJournalFactory();
}

// Reads faction groups from outside data: a module description's "GroupMasterlist" (GFF V3.2)
// through the module loader's reader, or a save's "GMG1" list in field 16450 (GFF V4.0: the
// module's struct, or a whole save game with that struct in field 16000) through the save reader. Whatever was read must be a sorted table without repeats, which saves into a fresh
// document and reads back unchanged.
#include "resources/gff32/CResGFF.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "world/actions/FactionTable.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
bool UnsignedLess(int32_t a, int32_t b)
{
    return static_cast<uint32_t>(a) < static_cast<uint32_t>(b);
}

void CheckSorted(const FactionTable& table)
{
    const auto& groups = table.GetGroups();
    for (size_t i = 0; i < groups.size(); ++i)
    {
        if (i > 0 && !UnsignedLess(groups[i - 1]->GetId(), groups[i]->GetId()))
            std::abort();
        const auto& hostile = groups[i]->GetHostileGroups();
        for (size_t k = 1; k < hostile.size(); ++k)
            if (!UnsignedLess(hostile[k - 1], hostile[k]))
                std::abort();
        if (table.FindGroup(groups[i]->GetId()) != groups[i].get())
            std::abort();
    }
}

void SaveAndReload(const FactionTable& table)
{
    GFF4Document document;
    GFF4StructDefinition root(YDBase::FourCC("MODU"));
    FactionTable declaring;
    declaring.DeclareGffStructs(root, document);
    if (document.SetRootStructDefinition(root) != 0 || !document.ApplySchema())
        std::abort();
    GFF4Struct data = document.GetRootStruct();
    table.SaveToGff(data);
    FactionTable copy;
    copy.LoadFromSave(document.GetRootStruct());
    if (copy.GetGroupCount() != table.GetGroupCount())
        std::abort();
    for (size_t i = 0; i < table.GetGroups().size(); ++i)
    {
        if (copy.GetGroups()[i]->GetId() != table.GetGroups()[i]->GetId() ||
            copy.GetGroups()[i]->GetHostileGroups() != table.GetGroups()[i]->GetHostileGroups())
            std::abort();
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FactionTable table;
    if (size >= 8 && std::memcmp(data, "GFF V4.0", 8) == 0)
    {
        GFF4Document document;
        if (!document.Load(data, size))
            return 0;
        // The module's struct itself, or a whole save game holding it in field 16000.
        const GFF4Struct root = document.GetRootStruct();
        table.LoadFromSave(root.HasField(FactionTable::GroupListField) ? root : root.GetStruct(16000));
    }
    else
    {
        CResGFF gff(data, size, nullptr);
        CResStruct top;
        if (!gff.IsLoaded() || !gff.GetTopLevelStruct(&top))
            return 0;
        table.LoadFromGff(gff, top);
    }
    CheckSorted(table);
    SaveAndReload(table);
    return 0;
}

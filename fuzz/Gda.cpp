// Reads a GDA rule table as the game does: every cell of every type by index, the column types,
// row lookups by id, a merge with renumbering, and the placeable state table decoder.
#include "base/text/YDString.h"
#include "resources/rules/G2DA.h"
#include "resources/rules/M2DA.h"
#include "resources/rules/PlaceableStateTable.h"

#include <cstddef>
#include <cstdint>
#include <memory>

// Each stage feeds the table indices and ids it may not hold, and no result is compared, so a run
// shows only whether the readers survive. The merge comes last because it takes the table over.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto table = std::make_unique<G2DA>(u"fuzz.gda");
    if (!table->LoadFromBuffer(data, size))
        return 0;

    // Shared by all rows, so a table claiming huge dimensions still costs fewer than 200000 cell
    // visits.
    int budget = 200000;
    YDBase::YDString text;
    // Both loops run one step outside each end: with 3 rows, r goes from -1 to 3, which exercises
    // the bounds checks.
    for (int32_t r = -1; r <= table->GetRowCount() && budget > 0; ++r)
    {
        for (int32_t c = -1; c <= table->GetRowFieldCount() && --budget > 0; ++c)
        {
            int32_t i = 0, type = 0;
            float f = 0;
            bool b = false;
            table->GetIntByIndex(r, c, i);
            table->GetFloatByIndex(r, c, f);
            table->GetBoolByIndex(r, c, b);
            table->GetStringByIndex(r, c, text);
            table->GetColumnTypeByIndex(r, c, type);
        }
    }
    for (int32_t id = -2; id < 16; ++id)
        table->GetRowIndex(id);
    for (int32_t c = 0; c < table->GetColumnCount() && c < 64; ++c)
        table->GetColumnIndex(table->GetColumnHash(c));

    PlaceableStateTable states(u"fuzz");
    // With 256 rows or more the decode is skipped, and the two queries below run on the state
    // table as constructed.
    if (table->GetRowCount() < 256)
        states.Decode(*table);
    states.GetTransition(0, 0xFFFF);
    states.GetActionTarget(0, 1, true);

    M2DA merged(u"fuzz");
    // The move leaves the local pointer null, so later reads must go through the merged table.
    merged.AddTable(std::move(table), true);
    for (int32_t r = -1; r <= merged.GetRowCount() && r < 4096; ++r)
    {
        int32_t value = 0;
        merged.GetIntByIndex(r, 1, value);
        merged.GetStringByIndex(r, 0, text);
        merged.GetInt(merged.GetRowId(r), C2DASource::IdColumnHash, value);
    }
    return 0;
}

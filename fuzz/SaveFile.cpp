// Reads any bytes as a save file the way a load does: the checks of LoadFromFile, the module name
// and the add-in list read straight from the bytes, then the document opened and searched.
#include "FuzzScratchFile.h"
#include "client/SaveGameGff.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& scratch = QmFuzz::ScratchPath(".das");
    if (!QmFuzz::WriteInput(scratch, data, size))
        return 0;
    SaveGameGff storage;
    if (!storage.LoadFromFile(QmFuzz::Wide(scratch)))
        return 0;
    storage.PeekModuleName();
    YDBase::YDDynArray<SavedAddIn> addIns;
    storage.ReadAddInList(addIns);
    if (storage.OpenDocument())
    {
        storage.FindAreaEntry(YDBase::YDString(u"den"));
        storage.GetPlayerCreatureStruct();
        storage.SetCheatUsedFlag();
    }
    return 0;
}

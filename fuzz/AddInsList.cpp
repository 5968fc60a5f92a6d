// Reads an "AddIns.xml" made of the fuzz input (either form) beside a small add-ins folder, saves
// the enabled states back and reads the saved file again. No UID that could leave the add-ins
// folder may be installed, the installed list must be sorted by priority, and the saved file must
// read back to the same installed add-ins in the same order.
#include "FuzzScratchFile.h"
#include "online/content/AddInsManager.h"
#include "online/content/ContentUid.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
struct AddInsFuzzFolders
{
    std::string root;
    AddInsManager::Folders folders;
};

const AddInsFuzzFolders& AddInsFuzzSetUp()
{
    static AddInsFuzzFolders made;
    if (made.root.empty())
    {
        made.root = QmFuzz::ScratchPath("_addins");
        std::filesystem::create_directories(made.root + "/Settings");
        std::filesystem::create_directories(made.root + "/lock");
        for (const char* uid : {"a", "B", "dlc"})
        {
            std::filesystem::create_directories(made.root + "/AddIns/" + uid);
            QmFuzz::WriteInput(made.root + "/AddIns/" + uid + "/x", reinterpret_cast<const uint8_t*>("x"), 1);
        }
        std::filesystem::create_directories(made.root + "/AddIns/empty");
        std::filesystem::create_directories(made.root + "/Build/c");
        ::setenv("QM_LOCK_DIR", (made.root + "/lock").c_str(), 1);
        made.folders.options = QmFuzz::Wide(made.root + "/Settings/");
        made.folders.addIns = QmFuzz::Wide(made.root + "/AddIns/");
        made.folders.buildAddIns = QmFuzz::Wide(made.root + "/Build/");
        std::atexit([] { std::filesystem::remove_all(made.root); });
    }
    return made;
}

std::vector<YDBase::YDString> AddInsFuzzCheck(const AddInsManager& manager)
{
    std::vector<YDBase::YDString> uids;
    int32_t last = INT32_MIN;
    for (const AddInRecord& record : manager.GetInstalledAddIns())
    {
        if (!OnlineContent::IsValidContentUid(record.uid) || record.priority < last)
            std::abort();
        last = record.priority;
        uids.push_back(record.uid);
    }
    return uids;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const AddInsFuzzFolders& made = AddInsFuzzSetUp();
    if (!QmFuzz::WriteInput(made.root + "/Settings/AddIns.xml", data, size))
        return 0;
    AddInsManager manager;
    manager.SetFolders(made.folders);
    if (!manager.LoadAddIns())
        return 0;
    const std::vector<YDBase::YDString> first = AddInsFuzzCheck(manager);
    for (AddInRecord& record : manager.GetInstalledAddIns())
        record.enabled = !record.enabled;
    if (!manager.SaveAddIns())
        std::abort();
    AddInsManager again;
    again.SetFolders(made.folders);
    if (!again.LoadAddIns() || AddInsFuzzCheck(again) != first)
        std::abort();
    return 0;
}

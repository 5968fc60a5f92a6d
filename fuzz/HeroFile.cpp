// Reads arbitrary bytes as a hero file, as the pre-made heroes meet the files of the player's folder
// and of add-ins: through the resource manager into a hero's record, and, for a file the reader
// takes, its head onto a paperdoll. A refused file must leave the record as it was.
#include "fuzz/FuzzScratchFile.h"
#include "gui/chargen/core/GUIPaperdoll.h"
#include "gui/chargen/core/HeroFile.h"

#include "base/core/CoreServices.h"
#include "base/files/PathCategories.h"
#include "resources/gff4/GFF4StructView.h"
#include "resources/manager/DirectorySource.h"
#include "resources/manager/ResourceHandle.h"
#include "resources/manager/ResourceManager.h"
#include "resources/manager/ResourceSource.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
// A folder source holding the one input, rewritten for every run.
struct FuzzHeroFolder
{
    std::string path;
    YDBase::YDString source;

    FuzzHeroFolder()
    {
        path = QmFuzz::ScratchPath("_heroes");
        std::filesystem::create_directories(path);
        std::atexit([] { std::filesystem::remove_all(QmFuzz::ScratchPath("_heroes")); });
        YDBase::CoreServices::Create();
        YDResMan::ResourceManager& manager = YDResMan::ResourceManager::Instance();
        YDResMan::RegisterDirectorySourceFactories(manager);
        YDBase::GetPathCategories()->Add(QmFuzz::Wide("FUZZHEROES"), QmFuzz::Wide(path + "/"));
        source = QmFuzz::Wide("FUZZHEROES:");
        // A folder source lists what is there when it is made.
        QmFuzz::WriteInput(path + "/fuzz.chr", nullptr, 0);
        manager.AddSource(source, YDResMan::SourceKindFolder, 1);
        YDResMan::SetSynchronousRequestCheck([] { return true; });
    }
    void Put(const uint8_t* data, size_t size) const
    {
        QmFuzz::WriteInput(path + "/fuzz.chr", data, size);
        YDResMan::ResourceManager::Instance().RescanFolders(YDResMan::ResourceManager::NameList{source});
    }
};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const FuzzHeroFolder folder;
    static GUI::IPaperdollWorld world;
    static GUI::GUIPaperdoll paperdoll(-1, -1, world);
    folder.Put(data, size);

    GUI::GUIPaperdoll::CharData record;
    const bool read = GUI::LoadHeroFileData(QmFuzz::Wide("fuzz.chr"), record);
    if (!read && (!record.GetFilename().IsEmpty() || !record.GetAbilities().empty()))
        std::abort();
    const GFF4StructView head = GUI::HeroFileHeadStruct(data, size);
    if (!head.IsEmpty())
        paperdoll.ReadMorphDescription(head, false);
    return 0;
}

// Writes one save the way the game does, for the ydtool check: the hero "Alda", manual slot 12,
// the save name "My save #3", below FOLDER/Characters.
//   ydtool_save_sample FOLDER
#include "base/core/CoreServices.h"
#include "base/files/PathCategories.h"
#include "client/SaveGameGff.h"
#include "client/saves/SaveParticipants.h"

#include <cstdio>
#include <filesystem>
#include <string>

// Creates the core services, points the PLAYERS category at the Characters folder and lets
// SaveGameGff build and write one save there. The category and the callback describing the player
// are set up before the storage is used. A wrong argument count gives status 2, and a save that
// cannot be written gives 1.
int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: ydtool_save_sample FOLDER\n");
        return 2;
    }
    const std::string players = std::string(argv[1]) + "/Characters/";
    // Makes missing parent folders as well, and accepts folders that already exist.
    std::filesystem::create_directories(players);
    YDBase::CoreServices::Create();
    YDBase::YDString folder;
    folder.AssignNarrow(players.c_str());
    YDBase::GetPathCategories()->Add(YDBase::YDString(u"PLAYERS"), folder);
    // Supplies the hero's facts directly, so no creature has to be created. The 3600 seconds are
    // one hour of play.
    GetSaveParticipants().describePlayer = [](SaveMetadataFacts& facts) {
        facts.hasCreature = true;
        facts.creatureName = u"Alda";
        facts.level = 7;
        facts.secondsPlayed = 3600;
        return true;
    };

    SaveGameGff storage;
    bool ok = storage.NewSaveDocument();
    storage.GetModuleStruct().SetStringField(SaveGameGff::kModuleNameLabel, YDBase::YDString(u"mod_a"));
    storage.BuildMetadata(YDBase::YDString(u"My save #3"));
    ok = ok && storage.WriteSaveFiles(12, SaveGameGff::Manual, YDBase::YDString(u"My save #3"), YDBase::YDString());
    YDBase::CoreServices::Destroy();
    if (!ok)
    {
        std::fprintf(stderr, "ydtool_save_sample: the save could not be written\n");
        return 1;
    }
    return 0;
}

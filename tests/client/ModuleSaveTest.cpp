// The module's and the area list's save data through a written and reopened save: the module
// comes back under its saved id with the place to resume, the corpse decay time and its script
// variables; each area comes back under the id its entry holds, in either form of the area list.

#include "client/SaveGameGff.h"
#include "client/module/CCModule.h"
#include "client/module/CSAreaList.h"
#include "client/module/ModuleStart.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "tests/client/ModuleObjectSupport.h"

#include <fstream>

namespace ModuleSaveTestLocal
{
namespace
{
using namespace ModuleObjectTest;
using Gff32Test::Builder;
using YDBase::YDString;

// Takes a module through its loading steps, saves it, reads the save back from a file and starts
// the module again, comparing the state before and after. The helper functions build the resources
// that the module loads from, while the fixture's Start and SaveAndReopen form the two halves of
// the round trip. Both work on the app's current module and save storage, so pointers to these
// must be fetched again after an unload or a new storage. The last test builds a save of the older
// layout by hand instead.
YDBase::NameRef VariableName(const char16_t* text)
{
    YDBase::NameRef name;
    name.Resolve(nullptr, text, YDBase::NameRef::ModeAdd);
    return name;
}

// Names the area list "entry" and the area "a", which the loaded module's entry point must show
// again.
std::vector<uint8_t> Description()
{
    Builder b;
    b.ResRef(0, "Mod_Entry_ArLst", "entry");
    b.ResRef(0, "Mod_Entry_Area", "a");
    return b.Write("IFO ");
}

std::vector<uint8_t> AreaListOf(const std::vector<std::pair<uint32_t, const char*>>& areas)
{
    Builder b;
    std::vector<uint32_t> elements;
    for (const auto& [id, name] : areas)
    {
        // AddStruct returns the index of the new struct; the fields are written to that index, and
        // the collected indices then form the list in the root struct, index 0.
        elements.push_back(b.AddStruct(0));
        b.Word(elements.back(), "Area_ID", GFF32::TypeDWORD, id);
        b.ResRef(elements.back(), "Area_Name", name);
    }
    b.List(0, "Area_List", elements);
    return b.Write("LST ");
}

class ModuleSave : public ModuleWorld
{
protected:
    void SetUp() override
    {
        ModuleWorld::SetUp();
        Write("CAMPAIGN.ifo", Description());
        // Area "a" has a fixed id to compare with. For "b" the test reads the id from the loaded
        // area instead of relying on the value in this list.
        Write("entry.lst", AreaListOf({{0x00100001u, "a"}, {0xFFFFFFFFu, "b"}}));
        Mount();
    }

    void TearDown() override
    {
        // A test points this at loading data on its own stack, which no longer exists when
        // TearDown runs, so it is cleared before the world is taken down.
        Modes().loading = nullptr;
        ModuleWorld::TearDown();
    }

    GameModes& Modes() { return static_cast<GameModes&>(*app->GetGameModeController()); }

    // Starts the module as the loading mode does, through its areas; 1 when all steps finished.
    int32_t Start(GameModeLoadingData& data)
    {
        using Step = int32_t (*)(GameModeLoadingData*);
        // The order matters, as each step builds on the one before: the module is created before
        // it is loaded, and its area list is loaded before the areas.
        for (Step step : {&ModuleStart::CreateModule, &ModuleStart::LoadModule, &ModuleStart::LoadAreaList,
                          &ModuleStart::LoadAreas, &ModuleStart::FinishLoading})
        {
            int32_t result = 0;
            // A step returns 0 while it still has work and is called again, at most 100 times. One
            // that never finishes leaves 0 as the result, so the caller's comparison with 1 fails
            // instead of the test hanging.
            for (int frame = 0; frame < 100 && (result = step(&data)) == 0; ++frame)
            {
            }
            if (result != 1)
                return result;
        }
        return 1;
    }

    // Writes the module and its areas into the app's save document as a save does, then writes the
    // document to a file and reads it back into a fresh storage, opened as the loading mode opens it.
    void SaveAndReopen()
    {
        CCModule* module = app->GetModule();
        SaveGameGff* storage = app->GetSaveGameGff();
        // SaveAreaList has to come first; SaveNextArea then saves one area per call and returns 1
        // for each, so "a" and "b" give a count of 2.
        ASSERT_TRUE(module->GetAreaList()->SaveAreaList(*storage));
        int32_t written = 0;
        while (module->GetAreaList()->SaveNextArea(*storage) == 1)
            ++written;
        EXPECT_EQ(written, 2);
        module->SaveState();
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(storage->GetDocument()->Serialize(bytes));
        const std::string path = ModuleTest::Folders() / (folder + "reopened.das");
        // The stream is a temporary and closes at the end of this statement, so the file is
        // complete before it is read back.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        // The module pointer is stale from here on. With the module unloaded and the storage
        // replaced, the values checked later can only come from the file.
        app->UnloadModule();
        app->NewSaveStorage();
        storage = app->GetSaveGameGff();
        // Two steps: the first takes in the file's bytes, the second turns them into the document
        // that the restore reads.
        ASSERT_TRUE(storage->LoadFromFile(Fixtures::WideText(path)));
        ASSERT_TRUE(storage->OpenDocument());
    }
};

TEST_F(ModuleSave, TheModuleAndItsAreasComeBackFromAWrittenSave)
{
    GameModeLoadingData start(GameModeLoadingData::StartModule);
    start.names.Add(u"savemod");
    ASSERT_EQ(Start(start), 1);
    CCModule* module = app->GetModule();
    // The ids are copied as values because SaveAndReopen unloads the module they come from.
    const ObjectId moduleId = module->GetId();
    const ObjectId areaB = module->GetAreaList()->GetAreaAt(1)->GetAreaId();
    EXPECT_EQ(module->GetAreaList()->GetAreaAt(0)->GetAreaId(), 0x00100001u);
    module->GetEntryPoint().position = Math::Vector3f(4.0f, 5.0f, 6.0f);
    module->GetEntryPoint().facing = Math::Vector3f(0.0f, 1.0f, 0.0f);
    module->SetCorpseDecayTime(1234);
    module->GetScriptVariables()->SetInt(VariableName(u"quest_stage"), 7, true, true);
    app->NewSaveStorage();
    // An ASSERT that fails inside a helper only leaves that helper; this wrapper ends the test as
    // well.
    ASSERT_NO_FATAL_FAILURE(SaveAndReopen());

    const SaveGameGff& storage = *app->GetSaveGameGff();
    EXPECT_EQ(storage.GetModuleStruct().GetStructType(), YDBase::FourCC("MODU"));
    EXPECT_EQ(storage.PeekModuleName(), YDString()) << "the bytes went with the open";
    // Field 23 holds the area's id as a signed number, hence the cast of the unsigned id.
    EXPECT_EQ(storage.FindAreaEntry(YDString(u"b")).GetInt32Field(23, 0), static_cast<int32_t>(areaB));

    // The load: a new module takes the saved id and place, the areas their saved ids.
    GameModeLoadingData load(GameModeLoadingData::LoadSave);
    load.names.Add(u"savemod");
    // The controller gets the load data before the first step runs, and the data must stay alive
    // while the steps use it. The first start did without this.
    Modes().loading = &load;
    // Both logs are emptied so that the later searches see only what the second start did.
    Calls().clear();
    queued.clear();
    ASSERT_EQ(Start(load), 1);
    module = app->GetModule();
    EXPECT_EQ(module->GetId(), moduleId);
    EXPECT_EQ(module->GetEntryPoint().areaList, YDString(u"entry"));
    EXPECT_EQ(module->GetEntryPoint().area, YDString(u"a"));
    EXPECT_EQ(module->GetEntryPoint().position.y, 5.0f);
    EXPECT_EQ(module->GetEntryPoint().facing.y, 1.0f);
    EXPECT_EQ(module->GetCorpseDecayTime(), 1234);
    EXPECT_EQ(module->GetScriptVariables()->GetInt(VariableName(u"quest_stage")), 7);
    EXPECT_EQ(module->GetAreaList()->GetAreaAt(1)->GetAreaId(), areaB);
    // The create call already carries the saved id, so the area was made under it and not
    // renumbered afterwards.
    EXPECT_NE(std::find(Calls().begin(), Calls().end(), "create b " + std::to_string(static_cast<int32_t>(areaB))),
              Calls().end());
    EXPECT_TRUE(std::none_of(queued.begin(), queued.end(), [](const QueuedEvent& e) { return e.eventType == 19; }))
        << "a loaded game does not start the module again";
}

TEST_F(ModuleSave, NothingIsRestoredWithoutASaveBeingLoaded)
{
    GameModeLoadingData start(GameModeLoadingData::StartModule);
    start.names.Add(u"savemod");
    ASSERT_EQ(Start(start), 1);
    app->GetModule()->SetCorpseDecayTime(5);
    app->NewSaveStorage();
    app->GetModule()->SaveState();
    // The storage does hold the state just written, but no load is in progress, so the restore
    // must refuse and leave the module alone.
    EXPECT_FALSE(app->GetModule()->RestoreFromSave()) << "a save being written is not one being loaded";
    EXPECT_EQ(app->GetModule()->GetCorpseDecayTime(), 5);
    EXPECT_TRUE(std::any_of(queued.begin(), queued.end(), [](const QueuedEvent& e) { return e.eventType == 19; }))
        << "a new game starts the module";
}

// The older form of 16001, a plain list of structs: saving replaces the list's entry of a loaded
// area and appends the others after the entries of other lists.
TEST_F(ModuleSave, AreaEntriesReplaceTheirOlderOnesInEitherListForm)
{
    GameModeLoadingData start(GameModeLoadingData::StartModule);
    start.names.Add(u"savemod");
    ASSERT_EQ(Start(start), 1);
    // Valid through both passes of the loop, since the module is not unloaded in this test.
    CSAreaList* list = app->GetModule()->GetAreaList();

    // A save of the older layout (format 0), holding an entry of the area "a" and one of another
    // list's area.
    GFF4Document document;
    document.SetFileType(YDBase::FourCC("SAVE"), YDBase::FourCC("V1.0"));
    // The shape of one area entry: label 1 is the area's name and label 23 its id.
    GFF4StructDefinition entry(YDBase::FourCC("ARE1"));
    entry.AddField(1, GFF4::String);
    entry.AddField(23, GFF4::Int32);
    const int32_t entryIndex = document.AddStructDefinition(entry);
    GFF4StructDefinition root;
    GFF4StructDefinition versionRecord(YDBase::FourCC("VERS"));
    versionRecord.AddField(SaveGameGff::kBuildNumberLabel, GFF4::Int32);
    versionRecord.AddField(SaveGameGff::kFormatVersionLabel, GFF4::Int32);
    const int32_t versionIndex = document.AddStructDefinition(versionRecord);
    // The low bits carry the index of the entry's definition, so that definition has to be added
    // before this field. Together with the two flags this declares a list that holds the structs
    // themselves.
    root.AddField(SaveGameGff::kAreasLabel, GFF4::ListFlag | GFF4::StructFlag | static_cast<uint32_t>(entryIndex));
    root.AddField(SaveGameGff::kVersionLabel, GFF4::StructFlag | static_cast<uint32_t>(versionIndex));
    document.SetRootStructDefinition(root);
    // Applied once the definitions are complete; the root struct and its lists are used only after
    // this.
    ASSERT_TRUE(document.ApplySchema());
    GFF4List areas = document.GetRootStruct().GetList(SaveGameGff::kAreasLabel);
    ASSERT_TRUE(areas.Resize(2));
    areas.GetStructElement(0).SetStringField(1, YDString(u"a"));
    // The id 1 differs on purpose from the loaded area's 0x00100001: finding the real id after the
    // save proves that this entry was replaced.
    areas.GetStructElement(0).SetInt32Field(23, 1);
    // No loaded area has this name, so the save must carry the entry over untouched.
    areas.GetStructElement(1).SetStringField(1, YDString(u"elsewhere"));
    GFF4Struct version = document.GetRootStruct().GetStruct(SaveGameGff::kVersionLabel);
    version.SetInt32Field(SaveGameGff::kBuildNumberLabel, 9000);
    version.SetInt32Field(SaveGameGff::kFormatVersionLabel, 0);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(document.Serialize(bytes));
    const std::string path = ModuleTest::Folders() / (folder + "old.das");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));

    // The first pass saves into the old file's plain list. The second starts from an empty new
    // storage, whose area list is read as a generic list.
    for (const bool referenceForm : {false, true})
    {
        app->NewSaveStorage();
        SaveGameGff& storage = *app->GetSaveGameGff();
        if (!referenceForm)
        {
            ASSERT_TRUE(storage.LoadFromFile(Fixtures::WideText(path)));
            ASSERT_TRUE(storage.OpenDocument());
        }
        ASSERT_TRUE(list->SaveAreaList(storage));
        while (list->SaveNextArea(storage) == 1)
        {
        }
        for (int32_t i = 0; i < 2; ++i)
        {
            const Client::IModuleArea* area = list->GetAreaAt(i);
            // The lookup by name is the same for both list forms, so the id check needs no case of
            // its own.
            const GFF4Struct saved = storage.FindAreaEntry(area->GetResourceName());
            ASSERT_FALSE(saved.IsEmpty()) << referenceForm;
            EXPECT_EQ(saved.GetInt32Field(23, 0), static_cast<int32_t>(area->GetAreaId())) << referenceForm;
        }
        const GFF4Struct root = storage.GetRootStruct();
        const GFF4List written =
            referenceForm ? root.GetGenericList(SaveGameGff::kAreasLabel) : root.GetList(SaveGameGff::kAreasLabel);
        // In the old file, "a" is replaced in place and "b" is appended to the two entries, which
        // gives 3. The new storage starts with none and ends with the two loaded areas.
        EXPECT_EQ(written.GetCount(), referenceForm ? 2u : 3u) << "the other list's area stays";
        if (!referenceForm)
        {
            EXPECT_FALSE(storage.FindAreaEntry(YDString(u"elsewhere")).IsEmpty());
            continue;
        }
        // Saving again replaces the entries rather than adding to them.
        ASSERT_TRUE(list->SaveAreaList(storage));
        EXPECT_EQ(root.GetGenericList(SaveGameGff::kAreasLabel).GetCount(), 2u);
    }
}
}
}

// The add-in list's load beside its baseline in the same run: an "AddIns.xml" of 300 entries over
// a temporary folder tree (one folder per add-in, a file in each, a few entries without a folder),
// read by AddInsManager::LoadAddIns (parse, both forms' element walks, the UID rule, the folder
// search below both add-in roots, the sort and the version check), beside TinyXML's LoadFile of
// the same file with a walk over every attribute and one stat per folder the load checks. Beside
// it the apply pass (AddInsManager::ApplyAddInStates) switching all 300 add-ins on and off again
// over the real resource manager, each with its core and texture folders, against the same
// AddSource and RemoveSource calls made directly on the resource manager. The table after the run
// gives the ratios.
#include "base/app/services/AppServices.h"
#include "base/app/services/IResourceService.h"
#include "base/core/CoreServices.h"
#include "base/files/PathCategories.h"
#include "bench/ContentCategories.h"
#include "bench/FigureReporter.h"
#include "online/content/AddInsManager.h"
#include "resources/manager/DirectorySource.h"
#include "resources/manager/ResourceManager.h"

#include <benchmark/benchmark.h>
#include <tinyxml.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
constexpr int AddInsBenchItems = 300;
// The folders of each add-in that the apply pass mounts.
const char* const AddInsBenchLayerFolders[] = {"core/data",   "core/env",      "core/audio/sound",
                                               "core/audio/vo/en-us", "core/locale", "core/patch",
                                               "core/override", "core/textures/medium", "core/textures/patch_medium"};

struct AddInsBenchTree
{
    std::string root;
    AddInsManager::Folders folders;
    AddInsBenchTree()
    {
        root = (std::filesystem::temp_directory_path() / ("qmbench_addins_" + std::to_string(::getpid()))).string();
        std::filesystem::create_directories(root + "/Settings");
        std::filesystem::create_directories(root + "/lock");
        ::setenv("QM_LOCK_DIR", (root + "/lock").c_str(), 1);
        std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<AddInsList>\n";
        for (int i = 0; i < AddInsBenchItems; ++i)
        {
            const std::string uid = "addin_" + std::to_string(i);
            // Every tenth entry has lost its folder; every fifth lies in the program folder.
            if (i % 10 != 9)
            {
                const std::string folder = root + (i % 5 == 0 ? "/Build/" : "/AddIns/") + uid;
                std::filesystem::create_directories(folder);
                std::ofstream(folder + "/module.rim") << "x";
                for (const char* sub : AddInsBenchLayerFolders)
                {
                    std::filesystem::create_directories(folder + "/" + sub);
                    std::ofstream(folder + "/" + sub + "/file_" + std::to_string(i) + ".gda") << "x";
                }
            }
            xml += "<AddInItem UID=\"" + uid + "\" Priority=\"" + std::to_string((i * 37) % 101) +
                   "\" Enabled=\"1\" State=\"0\" ExtendedModuleUID=\"main\" Format=\"" + std::to_string(i % 2) +
                   "\"><Type>" + std::to_string(i % 3) + "</Type><Title DefaultText=\"Add-in " + std::to_string(i) +
                   "\"><en-us>Add-in</en-us></Title><Description>A description</Description><Image>img</Image>"
                   "<GameVersion>1.0</GameVersion><PrereqList><PrereqItem ProductID=\"1\" microContentID=\"addin_0\""
                   " strref=\"0\" Title=\"first\"/></PrereqList></AddInItem>\n";
        }
        xml += "</AddInsList>\n";
        std::ofstream(root + "/Settings/AddIns.xml", std::ios::binary) << xml;
        folders.options = YDBase::YDString((root + "/Settings/").c_str());
        folders.addIns = YDBase::YDString((root + "/AddIns/").c_str());
        folders.buildAddIns = YDBase::YDString((root + "/Build/").c_str());
    }
    ~AddInsBenchTree() { std::filesystem::remove_all(root); }
};

const AddInsBenchTree& AddInsBenchData()
{
    static const AddInsBenchTree tree;
    return tree;
}

void BM_LoadAddIns(benchmark::State& state)
{
    const AddInsBenchTree& tree = AddInsBenchData();
    AddInsManager manager;
    manager.SetFolders(tree.folders);
    for (auto _ : state)
        benchmark::DoNotOptimize(manager.LoadAddIns());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * AddInsBenchItems);
}

void BM_TinyXmlLoadWalkAndStat(benchmark::State& state)
{
    const AddInsBenchTree& tree = AddInsBenchData();
    const std::string path = tree.root + "/Settings/AddIns.xml";
    for (auto _ : state)
    {
        TiXmlDocument document;
        document.LoadFile(path.c_str());
        size_t characters = 0;
        for (const TiXmlElement* item = document.RootElement()->FirstChildElement(); item;
             item = item->NextSiblingElement())
        {
            for (const TiXmlAttribute* attribute = item->FirstAttribute(); attribute; attribute = attribute->Next())
                characters += std::char_traits<char>::length(attribute->Value());
            struct stat st;
            const std::string uid = item->Attribute("UID");
            if (::stat((tree.root + "/AddIns/" + uid).c_str(), &st) != 0)
                characters += ::stat((tree.root + "/Build/" + uid).c_str(), &st) == 0 ? 1 : 0;
        }
        benchmark::DoNotOptimize(characters);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * AddInsBenchItems);
}

// The layers as the resource manager takes them, recorded once so the baseline can make the same
// calls.
struct AddInsBenchLayer
{
    YDBase::YDString path;
    int32_t kind;
    uint32_t priority;
    bool add;
};

struct AddInsBenchResources final : Ydrin::IResourceService
{
    bool AddSource(const YDBase::YDString& path, int32_t kind, uint32_t priority, bool, bool) override
    {
        const bool added = YDResMan::ResourceManager::Instance().AddSource(path, kind, priority, nullptr, nullptr, false);
        if (recording && added)
            calls.push_back({path, kind, priority, true});
        return added;
    }
    bool RemoveSource(const YDBase::YDString& path) override
    {
        const bool removed = YDResMan::ResourceManager::Instance().RemoveSource(path);
        if (recording && removed)
            calls.push_back({path, 0, 0, false});
        return removed;
    }
    bool recording = false;
    std::vector<AddInsBenchLayer> calls;
};

// The resource manager with the add-in folders' path categories, the layers going through it.
struct AddInsBenchLayers
{
    AddInsBenchResources resources;
    AddInsBenchLayers()
    {
        const AddInsBenchTree& tree = AddInsBenchData();
        PathCategories& categories = *YDBase::CoreServices::Create()->GetPathCategories();
        categories.Add(YDBase::YDString(u"ADDINS"), YDBase::YDString((tree.root + "/AddIns/").c_str()));
        categories.Add(YDBase::YDString(u"BUILD_ADDINS"), YDBase::YDString((tree.root + "/Build/").c_str()));
        BenchSupport::AddContentCategories(categories);
        YDResMan::RegisterDirectorySourceFactories(YDResMan::ResourceManager::Instance());
        Ydrin::AppServices services = Ydrin::GetAppServices();
        services.resources = &resources;
        Ydrin::RegisterAppServices(services);
    }
};

AddInsBenchLayers& AddInsBenchResourceLayers()
{
    static AddInsBenchLayers layers;
    return layers;
}

// Every installed add-in switched on, or off, for the next apply pass.
void SwitchAllAddIns(AddInsManager& manager, bool enabled)
{
    for (AddInRecord& record : manager.GetInstalledAddIns())
    {
        record.enabled = enabled;
        record.pendingApply = true;
    }
}

// Every add-in switched on and applied, then off and applied, the texture layers following.
void SwitchAllOnAndOff(AddInsManager& manager)
{
    for (const bool on : {true, false})
    {
        SwitchAllAddIns(manager, on);
        manager.ApplyAddInStates();
        manager.SetTextureQuality(1);
    }
}

void BM_ApplyAddInStates(benchmark::State& state)
{
    AddInsBenchLayers& layers = AddInsBenchResourceLayers();
    AddInsManager manager;
    manager.SetFolders(AddInsBenchData().folders);
    manager.LoadAddIns();
    for (auto _ : state)
    {
        SwitchAllOnAndOff(manager);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * AddInsBenchItems);
    manager.Shutdown();
    benchmark::DoNotOptimize(layers.resources.calls.size());
}

void BM_SameSourceCallsDirectly(benchmark::State& state)
{
    AddInsBenchLayers& layers = AddInsBenchResourceLayers();
    {
        // One switch on and off through the manager gives the calls to make.
        AddInsManager manager;
        manager.SetFolders(AddInsBenchData().folders);
        manager.LoadAddIns();
        layers.resources.calls.clear();
        layers.resources.recording = true;
        SwitchAllOnAndOff(manager);
        layers.resources.recording = false;
        manager.Shutdown();
    }
    YDResMan::ResourceManager& resources = YDResMan::ResourceManager::Instance();
    for (auto _ : state)
    {
        for (const AddInsBenchLayer& call : layers.resources.calls)
        {
            if (call.add)
                benchmark::DoNotOptimize(resources.AddSource(call.path, call.kind, call.priority, nullptr, nullptr, false));
            else
                benchmark::DoNotOptimize(resources.RemoveSource(call.path));
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * AddInsBenchItems);
}
}

BENCHMARK(BM_TinyXmlLoadWalkAndStat)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadAddIns)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SameSourceCallsDirectly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApplyAddInStates)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    BenchSupport::PairReporter reporter({{"BM_LoadAddIns", "BM_TinyXmlLoadWalkAndStat"}, {"BM_ApplyAddInStates", "BM_SameSourceCallsDirectly"}});
    return BenchSupport::RunWithTable(argc, argv, reporter);
}

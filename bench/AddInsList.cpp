// The add-in list's load beside its baseline in the same run: an "AddIns.xml" of 300 entries over
// a temporary folder tree (one folder per add-in, a file in each, a few entries without a folder),
// read by AddInsManager::LoadAddIns (parse, both forms' element walks, the UID rule, the folder
// search below both add-in roots, the sort and the version check), beside TinyXML's LoadFile of
// the same file with a walk over every attribute and one stat per folder the load checks. The
// apply step joins the figure once the add-ins' resource layers exist. The table after the run
// gives the ratio.
#include "bench/FigureReporter.h"
#include "online/content/AddInsManager.h"

#include <benchmark/benchmark.h>
#include <tinyxml.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
constexpr int AddInsBenchItems = 300;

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
}

BENCHMARK(BM_TinyXmlLoadWalkAndStat)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadAddIns)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    BenchSupport::PairReporter reporter({{"BM_LoadAddIns", "BM_TinyXmlLoadWalkAndStat"}});
    return BenchSupport::RunWithTable(argc, argv, reporter);
}

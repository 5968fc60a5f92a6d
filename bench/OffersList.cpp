// The offers file's load beside its baseline in the same run: an "offers.xml" of 150 offers with
// four content items each over a temporary folder tree (one folder per offer with its "core" set,
// a few offers without a folder), read by OfferManager::LoadOffers (parse, the localised and plain
// texts, the items, the id rule, the sort, the version check, the image check and the layer
// registrations of the own folder and the content pass), beside TinyXML's LoadFile of the same file
// with a walk over every attribute of every element and one stat per folder the load registers.
// The registrations go to a resource service that only looks at the folder, so both sides touch
// the same folders once. The table after the run gives the ratio.
#include "base/app/services/AppServices.h"
#include "base/app/services/IResourceService.h"
#include "base/core/CoreServices.h"
#include "base/files/PathCategories.h"
#include "bench/ContentCategories.h"
#include "bench/FigureReporter.h"
#include "online/content/OfferManager.h"

#include <benchmark/benchmark.h>
#include <tinyxml.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
constexpr int OffersBenchItems = 150;
// The folders of each offer that the load registers (its type-1 "core" set).
const char* const OffersBenchFolders[] = {"core",          "core/data",   "core/env",
                                          "core/audio/sound", "core/audio/vo/en-us", "core/locale/en-us",
                                          "core/patch",    "core/override"};

struct OffersBenchTree
{
    std::string root;
    OffersBenchTree()
    {
        root = (std::filesystem::temp_directory_path() / ("qmbench_offers_" + std::to_string(::getpid()))).string();
        std::filesystem::create_directories(root + "/Settings");
        std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<OfferList>\n";
        for (int i = 0; i < OffersBenchItems; ++i)
        {
            const std::string uid = "offer_" + std::to_string(i);
            // Every tenth offer is not installed.
            if (i % 10 != 9)
            {
                const std::string folder = root + "/Offers/" + uid;
                for (const char* sub : OffersBenchFolders)
                {
                    std::filesystem::create_directories(folder + "/" + sub);
                    std::ofstream(folder + "/" + sub + "/file_" + std::to_string(i) + ".gda") << "x";
                }
                std::ofstream(folder + "/readme.txt") << "x";
            }
            xml += "<OfferItem UID=\"" + uid + "\" Priority=\"" + std::to_string((i * 37) % 101) +
                   "\" Presentation=\"3\" Kadrith=\"1\"><Title DefaultText=\"Offer " + std::to_string(i) +
                   "\"><en-us>Offer</en-us><fr-fr>Offre</fr-fr></Title><Description>A description</Description>"
                   "<Rating>T</Rating><Publisher>Studio</Publisher><Size>12.5</Size><Image>img</Image>"
                   "<ReleaseDate>2009-11-03</ReleaseDate><Version>1.0</Version><GameVersion>1.0</GameVersion>"
                   "<Price>100</Price><Type>1</Type><PRCList>";
            for (int item = 0; item < 4; ++item)
                xml += "<PRCItem ProductID=\"" + std::to_string(i * 4 + item) + "\" microContentID=\"" + uid + "_" +
                       std::to_string(item) + "\"/>";
            xml += "</PRCList><PrereqList><PrereqItem ProductID=\"1\" microContentID=\"offer_0_0\" Title=\"first\"/>"
                   "</PrereqList></OfferItem>\n";
        }
        xml += "</OfferList>\n";
        std::ofstream(root + "/Settings/offers.xml", std::ios::binary) << xml;
    }
    ~OffersBenchTree() { std::filesystem::remove_all(root); }
};

const OffersBenchTree& OffersBenchData()
{
    static const OffersBenchTree tree;
    return tree;
}

// A registration looks at its folder and holds nothing.
struct OffersBenchResources final : Ydrin::IResourceService
{
    bool AddSource(const YDBase::YDString& path, int32_t, uint32_t, bool, bool) override
    {
        std::string folder = YDBase::GetPathCategories()->ExpandPath(path).ToNarrow().c_str();
        std::replace(folder.begin(), folder.end(), '\\', '/');
        struct stat st;
        return ::stat(folder.c_str(), &st) == 0;
    }
    bool RemoveSource(const YDBase::YDString&) override { return true; }
};

struct OffersBenchServices
{
    OffersBenchResources resources;
    OffersBenchServices()
    {
        const OffersBenchTree& tree = OffersBenchData();
        PathCategories& categories = *YDBase::CoreServices::Create()->GetPathCategories();
        categories.Add(YDBase::YDString(u"OPTIONS"), YDBase::YDString((tree.root + "/Settings/").c_str()));
        categories.Add(YDBase::YDString(u"OFFERS"), YDBase::YDString((tree.root + "/Offers/").c_str()));
        categories.Add(YDBase::YDString(u"BUILD_OFFERS"), YDBase::YDString((tree.root + "/Build/").c_str()));
        BenchSupport::AddContentCategories(categories);
        Ydrin::AppServices services = Ydrin::GetAppServices();
        services.resources = &resources;
        Ydrin::RegisterAppServices(services);
    }
};

OffersBenchServices& OffersBenchSetUp()
{
    static OffersBenchServices services;
    return services;
}

void BM_LoadOffers(benchmark::State& state)
{
    OffersBenchSetUp();
    OfferManager manager;
    for (auto _ : state)
    {
        manager.ClearOffers();
        benchmark::DoNotOptimize(manager.LoadOffers());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * OffersBenchItems);
}

void BM_TinyXmlLoadWalkAndStat(benchmark::State& state)
{
    OffersBenchSetUp();
    const OffersBenchTree& tree = OffersBenchData();
    const std::string path = tree.root + "/Settings/offers.xml";
    for (auto _ : state)
    {
        TiXmlDocument document;
        document.LoadFile(path.c_str());
        size_t characters = 0;
        for (const TiXmlElement* item = document.RootElement()->FirstChildElement(); item;
             item = item->NextSiblingElement())
        {
            std::vector<const TiXmlElement*> pending{item};
            while (!pending.empty())
            {
                const TiXmlElement* element = pending.back();
                pending.pop_back();
                for (const TiXmlAttribute* attribute = element->FirstAttribute(); attribute;
                     attribute = attribute->Next())
                    characters += std::char_traits<char>::length(attribute->Value());
                if (const char* text = element->GetText())
                    characters += std::char_traits<char>::length(text);
                for (const TiXmlElement* child = element->FirstChildElement(); child;
                     child = child->NextSiblingElement())
                    pending.push_back(child);
            }
            const std::string folder = tree.root + "/Offers/" + item->Attribute("UID");
            struct stat st;
            characters += ::stat(folder.c_str(), &st) == 0 ? 1 : 0;
            for (const char* sub : OffersBenchFolders)
                characters += ::stat((folder + "/" + sub).c_str(), &st) == 0 ? 1 : 0;
        }
        benchmark::DoNotOptimize(characters);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * OffersBenchItems);
}
}

BENCHMARK(BM_TinyXmlLoadWalkAndStat)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadOffers)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    BenchSupport::PairReporter reporter({{"BM_LoadOffers", "BM_TinyXmlLoadWalkAndStat"}});
    return BenchSupport::RunWithTable(argc, argv, reporter);
}

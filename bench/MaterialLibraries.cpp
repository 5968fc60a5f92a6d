// Reading the material set from memory: the 40 start-up libraries, 400 material objects over them
// and their state files, each document through its reader (the library's stack machine, the
// material object reader in create mode, the state reader), beside Expat over the same bytes
// keeping every element as a plain record (name, attributes, text: the plain form of a reader),
// and beside Expat with empty handlers, kept as the floor (the least any reader can cost), in the
// same run. The frame-buffer effect set (effects whose filters use the set's material objects)
// goes through the effect reader the same way, beside the same two Expat baselines over its
// bytes. The libraries' shaders and states and the objects' libraries come from a resource folder
// written once, so after the first round they are cache hits, as in play; the materials and
// objects built are deleted between rounds outside the measured time.
#include "base/app/services/AppServices.h"
#include "base/app/services/IGraphicsInternal.h"
#include "base/core/CoreServices.h"
#include "base/files/PathCategories.h"
#include "base/threads/DeferredReleaseQueue.h"
#include "graphics/materials/MaterialBuilderXML2.h"
#include "graphics/materials/MaterialObjectBuilderXML2.h"
#include "graphics/materials/MaterialStateBuilderXML2.h"
#include "graphics/renderer/FrameBufferEffect.h"
#include "graphics/renderer/FrameBufferGlobals.h"
#include "resources/manager/DirectorySource.h"
#include "resources/manager/ResourceHandle.h"
#include "resources/manager/ResourceManager.h"
#include "resources/xml/XMLParser.h"
#include "tests/support/NullGraphicsDriver.h"
#include "tools/fixtures/FrameBufferEffectWriter.h"
#include "tools/fixtures/MaterialFixtureSet.h"

#include "bench/FigureReporter.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{
constexpr size_t kBenchMaterialObjects = 400;
constexpr size_t kBenchEffects = 60;

class MaterialBenchFrontEnd final : public Ydrin::IGraphicsInternal
{
public:
    Graphics::GraphicsDriver* GetDriverForCurrentThread() override { return &driver; }
    Graphics::GraphicsDriver* GetSubmissionDriver() override { return &driver; }
    DriverTest::NullDriver driver;
};

enum class MaterialBenchKind
{
    Library,
    Object,
    State,
};

struct MaterialBenchDocument
{
    MaterialBenchKind kind;
    std::string bytes;
};

struct MaterialBenchRig
{
    MaterialBenchFrontEnd frontEnd;
    std::vector<MaterialBenchDocument> documents;
    int64_t bytes = 0;
    std::vector<std::string> effects;
    int64_t effectBytes = 0;
};

YDBase::YDString MaterialBenchWide(const std::string& text)
{
    YDBase::YDString wide;
    wide.AssignNarrow(text.c_str());
    return wide;
}

MaterialBenchRig& GetMaterialBenchRig()
{
    static MaterialBenchRig* rig = []
    {
        auto* made = new MaterialBenchRig();
        Ydrin::AppServices services;
        services.graphics = &made->frontEnd;
        Ydrin::RegisterAppServices(services);

        std::string folder = (std::filesystem::temp_directory_path() / "qmbenchmaterialsXXXXXX").string();
        if (!::mkdtemp(folder.data()))
            std::abort();
        for (const Fixtures::MaterialSetFile& file : Fixtures::MaterialSetFiles(kBenchMaterialObjects))
        {
            std::ofstream(folder + "/" + file.name, std::ios::binary) << file.bytes;
            const bool state = file.name.find(".sta.") != std::string::npos;
            const bool object = file.name.find(".mao.") != std::string::npos;
            const bool library = file.name.find(".mat.") != std::string::npos;
            // The set also holds the shaders and the screen font's description, which no material
            // reader reads.
            if (!state && !object && !library)
                continue;
            made->documents.push_back({state    ? MaterialBenchKind::State
                                       : object ? MaterialBenchKind::Object
                                                : MaterialBenchKind::Library,
                                       file.bytes});
            made->bytes += static_cast<int64_t>(file.bytes.size());
        }
        for (const auto& [name, bytes] : Fixtures::FrameBufferEffectSet(kBenchEffects, kBenchMaterialObjects))
        {
            made->effects.push_back(bytes);
            made->effectBytes += static_cast<int64_t>(bytes.size());
        }

        YDBase::CoreServices::Create();
        YDResMan::ResourceManager& manager = YDResMan::ResourceManager::Instance();
        YDResMan::RegisterDirectorySourceFactories(manager);
        YDBase::GetPathCategories()->Add(MaterialBenchWide("BENCHMATERIALS"), MaterialBenchWide(folder + "/"));
        manager.AddSource(MaterialBenchWide("BENCHMATERIALS:"), YDResMan::SourceKindFolder, 1);
        YDResMan::SetSynchronousRequestCheck([] { return true; });
        return made;
    }();
    return *rig;
}

// Reads one document through its reader; the result is deleted with the next flush.
void ReadMaterialBenchDocument(const MaterialBenchDocument& document, Graphics::GraphicsDriver* driver)
{
    XMLParser2::XMLParser* parser =
        XMLParser2::CreateParser(document.bytes.data(), static_cast<uint32_t>(document.bytes.size()));
    switch (document.kind)
    {
    case MaterialBenchKind::Library:
    {
        Graphics::MaterialBuilderXML2 builder(parser);
        if (!parser->Parse() || !builder.GetResult().Get())
            std::abort();
        break;
    }
    case MaterialBenchKind::Object:
    {
        Graphics::MaterialObjectBuilderXML2 builder(parser, driver);
        Graphics::MaterialObjectPointer object;
        if (!parser->Parse() || (object.Assign(builder.GetResult()), !object.Get()))
            std::abort();
        break;
    }
    case MaterialBenchKind::State:
    {
        Graphics::MaterialStateBuilderXML2 builder(parser, driver);
        Graphics::MaterialStatePointer state;
        if (!parser->Parse() || (builder.GetResult(state), !state.Get()))
            std::abort();
        break;
    }
    }
    XMLParser2::DestroyParser(parser);
}

class EmptyMaterialBenchBuilder final : public XMLParser2::IBuilder
{
public:
    void StartElement(const char16_t*, const char16_t**) override {}
    void EndElement(const char16_t*) override {}
    void CharacterData(const char16_t*, int) override {}
};

// The plain form of a reader: every element kept as a record of its name, its attributes and its
// text, all copied out of the parser.
class PlainRecordMaterialBenchBuilder final : public XMLParser2::IBuilder
{
public:
    struct Record
    {
        std::u16string name;
        std::vector<std::pair<std::u16string, std::u16string>> attributes;
        std::u16string text;
    };
    void StartElement(const char16_t* name, const char16_t** attributes) override
    {
        Record& record = records.emplace_back();
        record.name = name;
        for (const char16_t** at = attributes; at && at[0] && at[1]; at += 2)
            record.attributes.emplace_back(at[0], at[1]);
        open.push_back(records.size() - 1);
    }
    void EndElement(const char16_t*) override
    {
        if (!open.empty())
            open.pop_back();
    }
    void CharacterData(const char16_t* text, int length) override
    {
        if (!open.empty())
            records[open.back()].text.append(text, static_cast<size_t>(length));
    }
    std::vector<Record> records;
    std::vector<size_t> open;
};

// Each document parsed by Expat through `Builder`, the builder made anew for each.
template <class Builder>
void ParseMaterialBenchBytes(const std::string& bytes)
{
    XMLParser2::XMLParser* parser = XMLParser2::CreateParser(bytes.data(), static_cast<uint32_t>(bytes.size()));
    Builder builder;
    XMLParser2::AttachBuilder(parser->GetExpatParser(), &builder);
    if (!parser->Parse())
        std::abort();
    XMLParser2::DestroyParser(parser);
    benchmark::DoNotOptimize(&builder);
}

void BM_ReadTheMaterialSet(benchmark::State& state)
{
    MaterialBenchRig& rig = GetMaterialBenchRig();
    Graphics::GraphicsDriver* driver = &rig.frontEnd.driver;
    for (auto _ : state)
    {
        for (const MaterialBenchDocument& document : rig.documents)
            ReadMaterialBenchDocument(document, driver);
        state.PauseTiming();
        Multithreading::DeferredReleaseQueue::Instance().Flush(true);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * rig.bytes);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(rig.documents.size()));
}

void BM_ExpatWithEmptyHandlers(benchmark::State& state)
{
    MaterialBenchRig& rig = GetMaterialBenchRig();
    for (auto _ : state)
        for (const MaterialBenchDocument& document : rig.documents)
            ParseMaterialBenchBytes<EmptyMaterialBenchBuilder>(document.bytes);
    state.SetBytesProcessed(state.iterations() * rig.bytes);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(rig.documents.size()));
}

void BM_ExpatIntoPlainRecords(benchmark::State& state)
{
    MaterialBenchRig& rig = GetMaterialBenchRig();
    for (auto _ : state)
        for (const MaterialBenchDocument& document : rig.documents)
            ParseMaterialBenchBytes<PlainRecordMaterialBenchBuilder>(document.bytes);
    state.SetBytesProcessed(state.iterations() * rig.bytes);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(rig.documents.size()));
}
}

// The effects' requirements name files that are not in the folder: each document is read on its
// own, and what it queued is dropped with its effects outside the measured time.
void BM_ReadTheEffectSet(benchmark::State& state)
{
    MaterialBenchRig& rig = GetMaterialBenchRig();
    Renderer::FrameBufferEffectList list;
    for (auto _ : state)
    {
        for (const std::string& bytes : rig.effects)
            if (!Renderer::LoadFrameBufferEffectData(bytes.data(), static_cast<uint32_t>(bytes.size()), list))
                std::abort();
        state.PauseTiming();
        list.DeleteAll();
        Renderer::ResetEffectRequirements();
        Multithreading::DeferredReleaseQueue::Instance().Flush(true);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * rig.effectBytes);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(rig.effects.size()));
}

void BM_ExpatOverTheEffectSet(benchmark::State& state)
{
    MaterialBenchRig& rig = GetMaterialBenchRig();
    for (auto _ : state)
        for (const std::string& bytes : rig.effects)
            ParseMaterialBenchBytes<EmptyMaterialBenchBuilder>(bytes);
    state.SetBytesProcessed(state.iterations() * rig.effectBytes);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(rig.effects.size()));
}

void BM_ExpatOverTheEffectSetIntoPlainRecords(benchmark::State& state)
{
    MaterialBenchRig& rig = GetMaterialBenchRig();
    for (auto _ : state)
        for (const std::string& bytes : rig.effects)
            ParseMaterialBenchBytes<PlainRecordMaterialBenchBuilder>(bytes);
    state.SetBytesProcessed(state.iterations() * rig.effectBytes);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(rig.effects.size()));
}

BENCHMARK(BM_ReadTheMaterialSet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExpatIntoPlainRecords)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExpatWithEmptyHandlers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadTheEffectSet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExpatOverTheEffectSetIntoPlainRecords)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExpatOverTheEffectSet)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    BenchSupport::PairReporter reporter({{"BM_ReadTheMaterialSet", "BM_ExpatIntoPlainRecords"},
                                         {"BM_ReadTheEffectSet", "BM_ExpatOverTheEffectSetIntoPlainRecords"},
                                         {"BM_ReadTheMaterialSet", "BM_ExpatWithEmptyHandlers"},
                                         {"BM_ReadTheEffectSet", "BM_ExpatOverTheEffectSet"}});
    return BenchSupport::RunWithTable(argc, argv, reporter);
}

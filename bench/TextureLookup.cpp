// The texture manager's GetTexture of a name already cached (a DDS loaded once from a resource
// folder and held), beside a lookup of the same key in a plain std::map of a few hundred names, in
// the same run: what the manager adds over the least a name lookup costs (hashing the name as it
// stands, A-Z folded, the lock and the safe pointer handed back).
#include "base/app/services/AppServices.h"
#include "base/app/services/IGraphicsInternal.h"
#include "graphics/driver/D3DGraphicsDriver.h"
#include "graphics/driver/Texture.h"
#include "graphics/driver/textures/TextureManager.h"
#include "resources/manager/DirectorySource.h"
#include "resources/manager/ResourceHandle.h"
#include "tests/graphics/driver/HeadlessDriver.h"
#include "tests/resources/manager/ResourceTestSupport.h"
#include "tests/support/ScopedAppService.h"
#include "tests/support/TextureFileWriter.h"

#include "FigureReporter.h"

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace
{
using TexManager::TextureManager;
using TexManager::TexturePointer;

// Must stay above 128: the benchmarks look up rock_128, and the map lookup dereferences its result
// without testing for a miss.
constexpr int kCachedNames = 256;

// Answers both driver queries with the same driver, so the lookup path gets the headless device
// whichever of the two it asks for.
class BenchTextureFrontEnd final : public Ydrin::IGraphicsInternal
{
public:
    Graphics::GraphicsDriver* GetDriverForCurrentThread() override { return driver; }
    Graphics::GraphicsDriver* GetSubmissionDriver() override { return driver; }
    Graphics::GraphicsDriver* driver = nullptr;
};

// Member order matters. Destruction runs in reverse, so the held texture pointers go before the
// graphics registration, the front end it points to and the scratch folder.
struct TextureLookupFixture
{
    TextureLookupFixture()
    {
        // The service registration already points at frontEnd by now, since members are built
        // before this body runs; the driver has to be filled in before the first GetTexture below.
        frontEnd.driver = DriverTest::MakeHeadlessDriver(u"TextureLookupBench", D3DCREATE_HARDWARE_VERTEXPROCESSING |
                                                                                    D3DCREATE_MULTITHREADED);
        YDResMan::RegisterDirectorySourceFactories(YDResMan::ResourceManager::Instance());
        const YDBase::YDString source = ResManTest::MapCategory(scratch, "bench", "textures");
        TextureFileWriter::DDSFile file;
        file.width = file.height = 4;
        // One small image serves for every file; only the names differ, rock_0.dds to
        // rock_255.dds.
        const TextureFileWriter::Bytes dds = TextureFileWriter::MakeDDS(file);
        const std::string bytes(dds.begin(), dds.end());
        for (int i = 0; i < kCachedNames; ++i)
            scratch.Write("textures/rock_" + std::to_string(i) + ".dds", bytes);
        YDResMan::ResourceManager::Instance().AddSource(source, YDResMan::SourceKindFolder, 1);
        YDResMan::SetSynchronousRequestCheck([] { return true; });
        for (int i = 0; i < kCachedNames; ++i)
        {
            // The name is asked for without folder or extension: rock_5 for textures/rock_5.dds.
            const YDBase::YDString name = ResManTest::Wide("rock_" + std::to_string(i));
            held.push_back(TextureManager::GetInstance()->GetTexture(name, 1, false));
            // The map keeps raw pointers and owns nothing; the entry in held is what stands behind
            // each of them.
            plain[name] = held.back().Get();
        }
    }

    ResManTest::ScratchFolder scratch;
    BenchTextureFrontEnd frontEnd;
    QmTest::ScopedAppService<Ydrin::IGraphicsInternal> graphics{&Ydrin::AppServices::graphics, &frontEnd};
    std::vector<TexturePointer> held;
    std::map<YDBase::YDString, Graphics::Texture*> plain;
};

TextureLookupFixture& Lookups()
{
    // Built on the first call and shared by both benchmarks. Each calls this before its timed
    // loop, so the file writing and loading stay out of the figures.
    static TextureLookupFixture fixture;
    return fixture;
}

const YDBase::YDString& LookedUpName()
{
    // Built once, so neither loop pays for making the string.
    static const YDBase::YDString name(u"rock_128");
    return name;
}

void BM_GetTextureCached(benchmark::State& state)
{
    TextureLookupFixture& fixture = Lookups();
    TextureManager& manager = *TextureManager::GetInstance();
    // Checked before timing: the manager must hand back the very texture recorded during setup, or
    // the loop would not be timing a repeat lookup.
    if (manager.GetTexture(LookedUpName(), 1, false).Get() != fixture.plain[LookedUpName()])
    {
        state.SkipWithError("the name is not cached");
        return;
    }
    for (auto _ : state)
    {
        // The pointer is destroyed at the end of each pass, so its release is part of the measured
        // time.
        TexturePointer texture = manager.GetTexture(LookedUpName(), 1, false);
        benchmark::DoNotOptimize(texture.Get());
    }
}

void BM_OrderedMapLookup(benchmark::State& state)
{
    TextureLookupFixture& fixture = Lookups();
    for (auto _ : state)
    {
        auto found = fixture.plain.find(LookedUpName());
        benchmark::DoNotOptimize(found->second);
    }
}
}

BENCHMARK(BM_GetTextureCached);
BENCHMARK(BM_OrderedMapLookup);

int main(int argc, char** argv)
{
    // The pair is given by benchmark name, so renaming either function means changing its string
    // here too.
    BenchSupport::PairReporter reporter({{"BM_GetTextureCached", "BM_OrderedMapLookup"}});
    return BenchSupport::RunWithTable(argc, argv, reporter);
}

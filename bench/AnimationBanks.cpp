// A model loading an animation bank as a creature does on an area load: LoadAnimationBank of a
// bank of 300 animations with flags 15 (the tree is left out: the model has no object), which
// reads the bank's node names, resolves them in the animation rules and loads every root-motion
// record (".gad") and event list (".evt") into a fresh shared entry, deleted again when the model
// goes; beside it the raw RequestResourceAndWait of the same 601 resources with nothing built.
#include "animation/AnimBase.h"
#include "animation/AnimationManager.h"
#include "base/app/services/IBaseObject.h"
#include "base/core/CoreServices.h"
#include "base/files/PathCategories.h"
#include "resources/manager/DirectorySource.h"
#include "resources/manager/ResourceHandle.h"
#include "resources/manager/ResourceManager.h"
#include "tests/support/AnimationBankFiles.h"
#include "tests/world/objects/ItemRulesFake.h"
#include "world/movement/RowNameTable.h"

#include "FigureReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
namespace fs = std::filesystem;
constexpr int BankAnimations = 300;

YDBase::YDString BankWide(const std::string& text)
{
    YDBase::YDString s;
    s.AssignNarrow(text.c_str());
    return s;
}

std::string BankAnimationName(int i)
{
    return "bench_anim_" + std::to_string(i);
}

// The bank, its animations' data and the rules naming them, made once for the whole run.
class BankFiles
{
public:
    static BankFiles& Get()
    {
        static BankFiles files;
        return files;
    }
    ~BankFiles()
    {
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }
    const std::vector<YDBase::YDString>& Resources() const { return m_resources; }

private:
    BankFiles()
    {
        std::string pattern = (fs::temp_directory_path() / "qmbanksXXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        m_root = pattern;
        constexpr uint32_t NameColumn = 0x7A398AF9u;
        m_rules.rows[0] = BankAnimations + 1;
        std::vector<QmTest::BankNode> nodes;
        const std::vector<uint8_t> motion = QmTest::MakeAnimation(QmTest::AnimationFile{
            1.0f, u"", 0, 0, 1, 0, 0, {{u"gob_gobtranslation", 0, QmTest::FloatBlock({0.0f, 0, 0, 0, 1.0f, 0, 1, 0})}}});
        const std::vector<uint8_t> events = QmTest::MakeEventTable({{0.25, 8}, {0.5, 3}, {0.75, 9}});
        for (int i = 0; i < BankAnimations; ++i)
        {
            const std::string name = BankAnimationName(i);
            const std::u16string wide(name.begin(), name.end());
            nodes.push_back({wide, wide + u".ani"});
            m_rules.strings[{0, i + 1, NameColumn}] = wide;
            Write(name + ".gad", motion);
            Write(name + ".evt", events);
            m_resources.push_back(BankWide(name + ".gad"));
            m_resources.push_back(BankWide(name + ".evt"));
        }
        Write("bench_bank.anb", QmTest::MakeAnimationBank(u"bench_bank", nodes));
        m_resources.push_back(BankWide("bench_bank.anb"));

        YDBase::CoreServices::Create();
        YDResMan::ResourceManager& manager = YDResMan::ResourceManager::Instance();
        YDResMan::RegisterDirectorySourceFactories(manager);
        YDBase::GetPathCategories()->Add(BankWide("BENCHBANKS"), BankWide(m_root + "/"));
        manager.AddSource(BankWide("BENCHBANKS:"), YDResMan::SourceKindFolder, 1);
        YDResMan::SetSynchronousRequestCheck([] { return true; });
        RowNameTable::Instance().Clear();
    }
    void Write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        std::ofstream out(m_root + "/" + name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    std::string m_root;
    ObjectFakes::TableRules m_rules;
    std::vector<YDBase::YDString> m_resources;
};

void BM_LoadAnimationBank(benchmark::State& state)
{
    BankFiles::Get();
    for (auto _ : state)
    {
        auto model = std::make_unique<AnimBase>();
        benchmark::DoNotOptimize(model->LoadAnimationBank(u"bench_bank.anb", 15));
        if (!model->FindMotionData(1) || !model->FindEventData(BankAnimations))
            state.SkipWithError("the bank's data did not load");
        model.reset();
    }
    state.SetItemsProcessed(state.iterations() * BankAnimations);
}
BENCHMARK(BM_LoadAnimationBank)->Unit(benchmark::kMillisecond);

void BM_RawResourceRequests(benchmark::State& state)
{
    const BankFiles& files = BankFiles::Get();
    for (auto _ : state)
    {
        for (const YDBase::YDString& name : files.Resources())
        {
            YDResMan::ResourceHandle handle = YDResMan::RequestResourceAndWait(name, 3);
            benchmark::DoNotOptimize(handle.GetData());
        }
    }
    state.SetItemsProcessed(state.iterations() * BankAnimations);
}
BENCHMARK(BM_RawResourceRequests)->Unit(benchmark::kMillisecond);
}

int main(int argc, char** argv)
{
    BenchSupport::PairReporter reporter({{"BM_LoadAnimationBank", "BM_RawResourceRequests"}});
    return BenchSupport::RunWithTable(argc, argv, reporter);
}

// Reading every field of a large GFF V4.0 document through the read cursors: by label through the
// file's label index, by label with the field table searched, and by field entries found once,
// against the floor of a plain copy of the same bytes, all in the same run. The same for the cells of a rule
// table, read through the row views the table hands out. And a head morph of 6,000 vertices read
// by the morph reader, beside a cursor walk of the same bytes. The closing lines give each by-label read
// as a ratio to its by-entry read.
#include "tests/resources/rules/GdaTestFiles.h"

#include "graphics/models/MorphBuilderXML.h"
#include "graphics/scene/Morph.h"
#include "resources/gff4/GFF4DocumentForBuild.h"
#include "tests/support/RecordingGraphicsDriver.h"
#include "resources/gff4/GFF4LabelIndex.h"
#include "resources/gff4/GFF4StructView.h"
#include "resources/rules/G2DA.h"

#include "FigureReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace
{
constexpr uint32_t ElementCount = 100000;

const std::vector<uint8_t>& LargeFile()
{
    static const std::vector<uint8_t> file = [] {
        GFF4DocumentForBuild b(YDBase::FourCC("BNCH"), YDBase::FourCC("V1.0"));
        GFF4StructDefinition row(YDBase::FourCC("ROW "));
        row.AddField(1, GFF4::Int32);
        row.AddField(2, GFF4::Float);
        row.AddField(3, GFF4::UInt16);
        row.AddField(4, GFF4::Vector3);
        row.AddField(5, GFF4::String);
        row.AddField(6, GFF4::UInt8);
        const int32_t index = b.AddStructDefinition(row);
        GFF4StructDefinition root(0);
        root.AddField(1, 0xC0000000u | index);
        b.SetRootStructDefinition(root);
        const uint32_t list = b.AllocateStructList(index, ElementCount);
        const YDBase::YDString names[4] = {u"alpha", u"beta", u"gamma", u"delta"};
        for (uint32_t i = 0; i < ElementCount; ++i)
        {
            GFF4BuildCursor e = b.ListAt(list).GetElement(i);
            e.WriteValueByLabel<int32_t>(1, int32_t(i));
            e.WriteValueByLabel<float>(2, float(i) * 0.5f);
            e.WriteValueByLabel<uint16_t>(3, uint16_t(i));
            const float v[3] = {1, 2, float(i)};
            e.WriteFloats(e.FindField(4), v, 3);
            e.SetOffsetField(e.FindField(5), b.AllocateString(names[i % 4]));
            e.WriteValueByLabel<uint8_t>(6, uint8_t(i));
        }
        b.GetRootCursor().SetOffsetField(b.GetRootCursor().FindField(1), list);
        const std::span<const uint8_t> bytes = b.Write(GFF4::PlatformPC);
        return std::vector<uint8_t>(bytes.begin(), bytes.end());
    }();
    return file;
}

// Every field of every row, by label, as a reader of rule tables or saves does.
void ReadEveryFieldByLabel(const GFF4StructView& root)
{
    const GFF4ListView rows = root.GetListByLabel(1);
    const uint32_t count = rows.GetCount();
    int64_t sum = 0;
    double real = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const GFF4StructView row = rows.GetElement(i);
        sum += row.GetInt32ByLabel(1, 0) + row.GetUInt16ByLabel(3, 0) + row.GetUInt8ByLabel(6, 0);
        real += row.GetFloatByLabel(2, 0) + row.GetVector3ByLabel(4, {}).z;
        sum += static_cast<int64_t>(row.GetValueByLabel(5).second);
    }
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(real);
}

void CountFields(benchmark::State& state)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(LargeFile().size()));
    state.counters["fields/s"] = benchmark::Counter(double(state.iterations()) * ElementCount * 6, benchmark::Counter::kIsRate);
}

// The file opened once with its label index, as a reader that keeps it does.
void BM_ReadEveryFieldByLabel(benchmark::State& state)
{
    const std::vector<uint8_t>& file = LargeFile();
    const GFF4LabelIndex labels(file.data(), file.size());
    for (auto _ : state)
        ReadEveryFieldByLabel(labels.GetRootStruct());
    CountFields(state);
}
BENCHMARK(BM_ReadEveryFieldByLabel)->Unit(benchmark::kMillisecond);

// The same without an index: every read searches its struct's field table.
void BM_ReadEveryFieldByLabelSearched(benchmark::State& state)
{
    const std::vector<uint8_t>& file = LargeFile();
    for (auto _ : state)
        ReadEveryFieldByLabel(GFF4StructView::GetRootStruct(file.data(), file.size()));
    CountFields(state);
}
BENCHMARK(BM_ReadEveryFieldByLabelSearched)->Unit(benchmark::kMillisecond);

// The same walk with each field entry found once per struct type and reused, as hot readers do.
void BM_ReadEveryFieldByEntry(benchmark::State& state)
{
    const std::vector<uint8_t>& file = LargeFile();
    for (auto _ : state)
    {
        const GFF4StructView root = GFF4StructView::GetRootStruct(file.data(), file.size());
        const GFF4ListView rows = root.GetListByLabel(1);
        const GFF4StructDef def = rows.GetElementDef();
        const GFF4FieldRef f1 = def.FindField(1), f2 = def.FindField(2), f3 = def.FindField(3), f4 = def.FindField(4),
                           f5 = def.FindField(5), f6 = def.FindField(6);
        const uint32_t count = rows.GetCount();
        int64_t sum = 0;
        double real = 0;
        for (uint32_t i = 0; i < count; ++i)
        {
            const GFF4StructView row = rows.GetElement(i);
            sum += row.GetInt32(f1, 0) + row.GetUInt16(f3, 0) + row.GetUInt8(f6, 0) + row.ReadFieldWord(f5);
            real += row.GetFloat(f2, 0) + row.GetVector3(f4, {}).z;
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(real);
    }
    CountFields(state);
}
BENCHMARK(BM_ReadEveryFieldByEntry)->Unit(benchmark::kMillisecond);

// The baseline: a plain copy of the same bytes.
void BM_PlainCopyOfTheSameBytes(benchmark::State& state)
{
    const std::vector<uint8_t>& file = LargeFile();
    std::vector<uint8_t> copy(file.size());
    for (auto _ : state)
    {
        std::memcpy(copy.data(), file.data(), file.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
}
BENCHMARK(BM_PlainCopyOfTheSameBytes)->Unit(benchmark::kMillisecond);

constexpr int32_t RuleRows = 20000;
constexpr int32_t RuleColumns = 8;

// A rule table of integer cells, loaded as the rules layer loads one.
const G2DA& RuleTable()
{
    static const std::vector<uint8_t> bytes = [] {
        GdaTest::Table t;
        for (int32_t c = 0; c < RuleColumns; ++c)
            t.columns.push_back({static_cast<uint32_t>(c + 1), GdaTest::Kind::Int});
        for (int32_t r = 0; r < RuleRows; ++r)
        {
            t.rows.emplace_back();
            for (int32_t c = 0; c < RuleColumns; ++c)
                t.rows.back().push_back(GdaTest::I(r * RuleColumns + c));
        }
        return GdaTest::Write(t);
    }();
    static G2DA table(u"bench.gda");
    static const bool loaded = table.LoadFromBuffer(bytes.data(), bytes.size());
    (void)loaded;
    return table;
}

// Every cell of every row through the row views of a table loaded the usual way, each cell read
// by `read(row, column)`.
template <class Read>
void ReadEveryCell(benchmark::State& state, const G2DA& table, Read read)
{
    for (auto _ : state)
    {
        int64_t sum = 0;
        for (int32_t r = 0; r < RuleRows; ++r)
        {
            GFF4StructView row;
            table.GetRowView(r, row);
            for (uint32_t c = 0; c < RuleColumns; ++c)
                sum += read(row, c);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["cells/s"] =
        benchmark::Counter(double(state.iterations()) * RuleRows * RuleColumns, benchmark::Counter::kIsRate);
}

void BM_RuleTableCellsByLabel(benchmark::State& state)
{
    ReadEveryCell(state, RuleTable(),
                  [](const GFF4StructView& row, uint32_t c) { return row.GetInt32ByLabel(G2DA::FirstCellLabel + c, 0); });
}
BENCHMARK(BM_RuleTableCellsByLabel)->Unit(benchmark::kMillisecond);

// The same cells through each column's field entry, found once.
void BM_RuleTableCellsByEntry(benchmark::State& state)
{
    const G2DA& table = RuleTable();
    GFF4StructView first;
    table.GetRowView(0, first);
    GFF4FieldRef fields[RuleColumns];
    for (uint32_t c = 0; c < RuleColumns; ++c)
        fields[c] = first.GetStructDef().FindField(G2DA::FirstCellLabel + c);
    ReadEveryCell(state, table, [&fields](const GFF4StructView& row, uint32_t c) { return row.GetInt32(fields[c], 0); });
}
BENCHMARK(BM_RuleTableCellsByEntry)->Unit(benchmark::kMillisecond);


constexpr uint32_t MorphVertices = 6000;

// A head morph with one moved mesh node of 6,000 four-float positions and a few bones, as the
// character creator stores it.
const std::vector<uint8_t>& HeadMorphFile()
{
    static const std::vector<uint8_t> file = [] {
        QmTest::RecordingGraphicsDriver driver;
        GraphicsStructures::Morph morph(&driver);
        morph.SetName(u"Head_Morph");
        morph.GetPartNames() = {u"uh_hed_a", u"uh_har_b"};
        for (int bone = 0; bone < 40; ++bone)
            morph.GetOrAddNodeInfo(YDBase::YDString(u"bone") + YDBase::YDString(std::u16string(1, char16_t(u'A' + bone % 26)).c_str()) +
                                   YDBase::YDString(std::u16string(1, char16_t(u'a' + bone / 26)).c_str())).translation =
                Math::Vector4f(0.01f * float(bone), 0.0f, 0.0f, 0.0f);
        std::vector<float> positions(MorphVertices * 4);
        for (uint32_t i = 0; i < positions.size(); ++i)
            positions[i] = float(i % 97) * 0.125f;
        GraphicsStructures::Morph::NodeInfo& face = morph.GetOrAddNodeInfo(u"face");
        face.stream = driver.CreateVertexStream(positions.data(), uint32_t(positions.size() * 4), 2, 1, false, false);
        face.streamDriver = &driver;
        face.declaration = std::make_unique<Graphics::VertexElement[]>(2);
        face.declaration[0] = {0, 0, 3, 0, 0, 0};
        face.declaration[1] = {-1, 0, -1, -1, 0, 0};
        face.vertexCount = MorphVertices;
        std::vector<uint8_t> bytes;
        GraphicsStructures::WriteMorphGFFBytes(morph, &driver, GFF4::PlatformPC, bytes);
        face.Release(&driver);
        return bytes;
    }();
    return file;
}

void BM_ReadHeadMorph(benchmark::State& state)
{
    const std::vector<uint8_t>& file = HeadMorphFile();
    QmTest::RecordingGraphicsDriver driver;
    for (auto _ : state)
    {
        GraphicsStructures::MorphReference morph = GraphicsStructures::ReadMorphGFF(file, &driver);
        benchmark::DoNotOptimize(morph.get());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
}
BENCHMARK(BM_ReadHeadMorph)->Unit(benchmark::kMicrosecond);

// Every node's name, translation and every position float through the cursors, nothing built.
void BM_CursorWalkOfTheHeadMorph(benchmark::State& state)
{
    const std::vector<uint8_t>& file = HeadMorphFile();
    for (auto _ : state)
    {
        const GFF4StructView root = GFF4StructView::GetRootStruct(file.data(), file.size());
        const GFF4ListView nodes = root.GetListByLabel(23002);
        double sum = 0;
        for (uint32_t i = 0; i < nodes.GetCount(); ++i)
        {
            const GFF4StructView node = nodes.GetElement(i);
            sum += node.GetStringByLabel(2, {}).Length() + node.GetVector3ByLabel(4, {}).x;
            const GFF4ListView floats = node.GetListByLabel(8024);
            for (uint32_t f = 0; f < floats.GetCount(); ++f)
                sum += floats.GetValueView(f).ReadValue<float>(0, 0.0f);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
}
BENCHMARK(BM_CursorWalkOfTheHeadMorph)->Unit(benchmark::kMicrosecond);
}

int main(int argc, char** argv)
{
    BenchSupport::PairReporter reporter({
        {"BM_ReadEveryFieldByLabel", "BM_ReadEveryFieldByEntry"},
        {"BM_ReadEveryFieldByLabelSearched", "BM_ReadEveryFieldByEntry"},
        {"BM_RuleTableCellsByLabel", "BM_RuleTableCellsByEntry"},
        {"BM_ReadHeadMorph", "BM_CursorWalkOfTheHeadMorph"},
    });
    return BenchSupport::RunWithTable(argc, argv, reporter);
}

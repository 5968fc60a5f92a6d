// A 50,000-vertex mesh in its XML form (five "Data" streams: positions, normals, tangents, two
// texture coordinate sets, and its indices; about 6 MB) read into a mesh, beside Expat parsing the
// same bytes with empty handlers, in the same run: what the reader adds over the parse itself.

#include "FigureReporter.h"

#include "graphics/models/MeshBuilderXML2.h"
#include "graphics/scene/Mesh.h"

#include "ExpatBaseline.h"
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace
{
constexpr int kMeshXmlBenchVertices = 50000;

// Built on the first call and kept for the rest of the run. Both benchmarks fetch it before their
// timed loops, so they read identical bytes and building them is not measured.
const std::string& MeshXmlBenchDocument()
{
    static const std::string text = [] {
        const struct
        {
            const char* semantic;
            const char* type;
            // Values written for each vertex; it has to agree with the width named in type, as
            // Float4 does with 4.
            int numbers;
        } streams[] = {{"POSITION", "Float3", 3},
                       {"NORMAL", "Float3", 3},
                       {"TANGENT", "Float4", 4},
                       {"TEXCOORD", "Float2", 2},
                       {"TEXCOORD", "Float2", 2}};
        std::string t = "<?xml version=\"1.0\" ?>\n<ModelMeshData Name=\"bench_rock\" Version=\"1\">\n"
                        "<MeshGroup Name=\"body\" optimize=\"None\">\n";
        uint32_t state = 12345;
        for (const auto& stream : streams)
        {
            t += std::string("<Data Semantic=\"") + stream.semantic + "\" Type=\"" + stream.type +
                 "\" ElementCount=\"" + std::to_string(kMeshXmlBenchVertices) + "\">\n<![CDATA[";
            for (int v = 0; v < kMeshXmlBenchVertices; ++v)
            {
                for (int n = 0; n < stream.numbers; ++n)
                {
                    // The fixed seed and wrapping unsigned arithmetic give the same text in every
                    // run. The shift drops the low bits, which repeat quickly in such a generator.
                    // The remainder, 0 to 200000, becomes -100 to 100 in steps of 0.001: the first
                    // state is 2644521496, shifted 10330162, remainder 130111, written as 30.111.
                    state = state * 214013u + 2531011u;
                    char number[32];
                    const int length =
                        std::snprintf(number, sizeof number, n ? " %.6g" : "%.6g", ((state >> 8) % 200001) / 1000.0 - 100.0);
                    t.append(number, static_cast<size_t>(length));
                }
                t += '\n';
            }
            t += "]]>\n</Data>\n";
        }
        // Triangle i takes vertices i, i + 1 and i + 2, so stopping two short of the vertex count
        // keeps every index in range: the last triangle, 49997, ends on vertex 49999.
        const int triangles = kMeshXmlBenchVertices - 2;
        t += "<Data Semantic=\"Indices\" IndexType=\"Index32\" IndexCount=\"" + std::to_string(triangles * 3) +
             "\">\n<![CDATA[";
        for (int i = 0; i < triangles; ++i)
            t += std::to_string(i) + " " + std::to_string(i + 1) + " " + std::to_string(i + 2) + "\n";
        t += "]]>\n</Data>\n</MeshGroup></ModelMeshData>";
        return t;
    }();
    return text;
}

// The reader names its optimisation mode on standard output once per chunk; the runs keep that
// out of the table.
class MeshXmlBenchQuiet
{
public:
    MeshXmlBenchQuiet() : m_saved(::dup(1))
    {
        // Flushed before the redirect, so text already buffered still reaches the real output.
        std::fflush(stdout);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::close(null);
    }
    ~MeshXmlBenchQuiet()
    {
        // Flushed while descriptor 1 still leads to /dev/null; after the dup2 the reader's
        // buffered lines would come out in the table.
        std::fflush(stdout);
        ::dup2(m_saved, 1);
        ::close(m_saved);
    }

private:
    int m_saved;
};

void BM_ReadMeshXml(benchmark::State& state)
{
    const std::string& text = MeshXmlBenchDocument();
    MeshXmlBenchQuiet quiet;
    for (auto _ : state)
    {
        const std::shared_ptr<GraphicsStructures::Mesh> mesh = GraphicsStructures::ReadMeshXML(
            std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()), nullptr);
        // SkipWithError does not leave the loop body: the rest of this pass still runs, and the
        // null pointer is only handed on, not followed.
        if (!mesh)
            state.SkipWithError("the document gave no mesh");
        benchmark::DoNotOptimize(mesh.get());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ReadMeshXml)->Unit(benchmark::kMillisecond);

void BM_ExpatEmptyHandlersOverTheSameBytes(benchmark::State& state)
{
    BenchSupport::RunExpatWithEmptyHandlers(state, MeshXmlBenchDocument());
}
BENCHMARK(BM_ExpatEmptyHandlersOverTheSameBytes)->Unit(benchmark::kMillisecond);
}

int main(int argc, char** argv)
{
    // These are the names BENCHMARK registers the functions under, so renaming a function means
    // changing its string too.
    BenchSupport::PairReporter reporter({{"BM_ReadMeshXml", "BM_ExpatEmptyHandlersOverTheSameBytes"}});
    return BenchSupport::RunWithTable(argc, argv, reporter);
}

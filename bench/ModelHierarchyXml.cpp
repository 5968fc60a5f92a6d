// A ".mmh.xml" of 300 nodes below its root (15 chains of 18 bones, each bone with its rotation,
// translation and an export, and a mesh node, an emitter with a spawn volume and an age map, and a
// collision object with a box, a capsule and a convex hull on each chain) compiled into its model
// document, read into a blueprint and compiled into its physics document (no physics installed, so
// no cook runs), beside Expat parsing the same bytes with empty handlers, in the same run: what
// compiling and reading add over the parse.

#include "FigureReporter.h"

#include "graphics/models/ModelHierarchyBuilderGFF.h"
#include "graphics/models/ModelHierarchyXMLCompiler.h"
#include "resources/gff4/GFF4Types.h"

#include "ExpatBaseline.h"
#include <benchmark/benchmark.h>

#include <string>

namespace
{
const std::string& ModelXmlBenchDocument()
{
    static const std::string text = [] {
        std::string t = "<?xml version=\"1.0\" ?>\n<ModelHierarchy Name=\"bench_model\" ModelDataName=\"bench_model\">\n"
                        "<Node Name=\"root\" BoneIndex=\"0\">\n";
        int bone = 1;
        for (int chain = 0; chain < 15; ++chain)
        {
            const std::string c = std::to_string(chain);
            for (int link = 0; link < 18; ++link)
            {
                const std::string name = "bone_" + c + "_" + std::to_string(link);
                t += "<Node Name=\"" + name + "\" BoneIndex=\"" + std::to_string(bone++) + "\">\n"
                     "<Rotation>0 0 0.7071068 0.7071068</Rotation><Translation>1 0 0</Translation>\n"
                     "<Export ExportName=\"" + name + "_rot\" TagName=\"Rotation\" ControllerType=\"Quaternion\"/>\n";
            }
            t += "<NodeMesh Name=\"skin_" + c + "\" MeshName=\"bench_model\" MeshGroupName=\"chunk\" "
                 "MaterialObject=\"Surface1\" BonesUsed=\"0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17\"/>\n"
                 "<NodeEmitter Name=\"fx_" + c + "\" MaterialObject=\"Surface1\" Birthrate=\"8\" Life=\"2\" "
                 "SpawnSpread=\"0.1 0.2\" FlipbookRows=\"4\" FlipbookColumns=\"4\" FlipbookType=\"ContactSheet\">\n"
                 "<Translation>0 0 1</Translation>\n"
                 "<SpawnVolume SpawnVolumeType=\"Sphere\" Radius=\"0.5\"/>\n"
                 "<AgeMap Count=\"2\"><AgeMapElement PercentLifeElapsed=\"0\" XScale=\"1\" YScale=\"1\" "
                 "Color=\"1 1 1\" Alpha=\"1\"/><AgeMapElement PercentLifeElapsed=\"1\" XScale=\"2\" YScale=\"2\" "
                 "Color=\"0.5 0.5 0.5\" Alpha=\"0\"/></AgeMap>\n</NodeEmitter>\n"
                 "<CollisionObject Density=\"4\" Kinematic=\"true\" CollisionGroup=\"Creatures\">\n"
                 "<Shape Type=\"Box\" DimX=\"0.2\" DimY=\"0.2\" DimZ=\"0.5\" GROUP_MASK_CREATURES=\"true\"/>\n"
                 "<Shape Type=\"Capsule\" Radius=\"0.1\" Height=\"0.4\" Position=\"0 0 0.5\"/>\n"
                 "<Shape Type=\"Convex\"><VertexData>0 0 0 1 0 0 0 1 0 1 1 0 0 0 1 1 0 1 0 1 1 1 1 1</VertexData>"
                 "<IndexData>0 1 2 1 3 2 4 5 6 5 7 6</IndexData></Shape>\n"
                 "<Joint Type=\"Revolute\" Target=\"root\"/>\n</CollisionObject>\n";
            for (int link = 0; link < 18; ++link)
                t += "</Node>\n";
        }
        t += "</Node>\n</ModelHierarchy>\n";
        return t;
    }();
    return text;
}

void BM_CompileAndReadModelXml(benchmark::State& state)
{
    const std::string& text = ModelXmlBenchDocument();
    for (auto _ : state)
    {
        GraphicsStructures::ModelHierarchyXMLCompiler compiler(text.data(), static_cast<uint32_t>(text.size()));
        std::span<const uint8_t> model;
        GraphicsStructures::ModelHierarchyBuilderGFF reader(nullptr);
        if (!compiler.CompileModel(GFF4::PlatformPC, model) || !reader.ReadFromMemory(model.data(), model.size()))
            state.SkipWithError("the document gave no model");
        std::span<const uint8_t> physics;
        if (!compiler.CompilePhysics(GFF4::PlatformPC, physics))
            state.SkipWithError("the document gave no physics");
        benchmark::DoNotOptimize(reader.GetBlueprint().get());
        benchmark::DoNotOptimize(physics.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_CompileAndReadModelXml)->Unit(benchmark::kMicrosecond);

void BM_ExpatEmptyHandlersOverTheModelXml(benchmark::State& state)
{
    BenchSupport::RunExpatWithEmptyHandlers(state, ModelXmlBenchDocument());
}
BENCHMARK(BM_ExpatEmptyHandlersOverTheModelXml)->Unit(benchmark::kMicrosecond);
}

int main(int argc, char** argv)
{
    BenchSupport::PairReporter reporter({{"BM_CompileAndReadModelXml", "BM_ExpatEmptyHandlersOverTheModelXml"}});
    return BenchSupport::RunWithTable(argc, argv, reporter);
}

// Compiles a model's XML form (".mmh.xml", which add-in content brings) into its model document
// and reads that with the ordinary model reader, without a manager (no mesh loads), then into its
// physics document (no physics installed: every cook refuses). Whatever the text, a compile that
// succeeds gives a document the GFF reader takes as a whole file.
#include "graphics/models/ModelHierarchyBuilderGFF.h"
#include "graphics/models/ModelHierarchyXMLCompiler.h"
#include "graphics/scene/ObjectBlueprint.h"
#include "resources/gff4/GFF4StructView.h"
#include "resources/gff4/GFF4Types.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > UINT32_MAX)
        return 0;
    GraphicsStructures::ModelHierarchyXMLCompiler compiler(data, static_cast<uint32_t>(size));
    std::span<const uint8_t> model;
    if (!compiler.CompileModel(GFF4::PlatformPC, model))
        return 0;
    if (!GFF4StructView::IsReadableFile(model.data(), model.size()) ||
        GFF4StructView::IsRootCut(model.data(), model.size()))
        std::abort();
    GraphicsStructures::ModelHierarchyBuilderGFF reader(nullptr);
    if (reader.ReadFromMemory(model.data(), model.size()) && !reader.GetBlueprint())
        std::abort();
    std::span<const uint8_t> physics;
    if (compiler.CompilePhysics(GFF4::PlatformPC, physics) &&
        (!GFF4StructView::IsReadableFile(physics.data(), physics.size()) ||
         GFF4StructView::IsRootCut(physics.data(), physics.size())))
        std::abort();
    return 0;
}

// Converts an XML animation tree text into its GFF form and reads that back: what the writer made
// from a text is always a readable document, and when its nodes keep the tree order it is written
// again to the same bytes.
#include "animation/AnimationTreeFile.h"
#include "resources/gff4/GFF4StructView.h"
#include "resources/gff4/GFF4Types.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> gff;
    if (!Animation::ConvertAnimationTreeXml(std::span<const uint8_t>(data, size), u"fuzz.anb", gff,
                                            GFF4::PlatformPC))
        return 0;
    if (!GFF4StructView::IsReadableFile(gff.data(), gff.size()))
        std::abort();
    // A text whose nesting broke the tree order is refused here.
    Animation::AnimationTreeFile file;
    if (!Animation::ReadAnimationTreeFile(gff, file))
        return 0;
    if (Animation::WriteAnimationTreeFile(file, GFF4::PlatformPC) != gff)
        std::abort();
    return 0;
}

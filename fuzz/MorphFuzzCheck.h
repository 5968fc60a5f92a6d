#pragma once
// What both morph fuzz targets check of a morph read from outside bytes with a recording driver:
// every position stream it claims is read to its last byte; a refused read leaves no stream
// behind, and the morph gives its streams back when it dies.
#include "graphics/models/MorphBuilderXML.h"
#include "graphics/scene/Morph.h"
#include "tests/support/RecordingGraphicsDriver.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

template <class Read>
int CheckFuzzedMorph(Read read, const uint8_t* data, size_t size)
{
    QmTest::RecordingGraphicsDriver driver;
    {
        const GraphicsStructures::MorphReference morph = read(std::span<const uint8_t>(data, size), &driver);
        if (!morph)
        {
            if (driver.LiveBufferCount() != 0)
                std::abort();
            return 0;
        }
        uint32_t sum = 0;
        morph->ForEachNodeInfo([&](const YDBase::YDString&, const GraphicsStructures::Morph::NodeInfo& info) {
            if (!info.stream)
                return;
            const uint8_t* bytes = driver.StreamBytes(info.stream);
            const uint64_t end = uint64_t(info.vertexCount) * info.GetVertexSize();
            if (!bytes || end == 0)
                std::abort();
            sum += bytes[end - 1];
        });
        if (sum == 0xFFFFFFFFu)
            return 1;
    }
    if (driver.LiveBufferCount() != 0)
        std::abort();
    return 0;
}

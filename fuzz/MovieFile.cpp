// Reads a movie file through the movie decoder and plays it through once as the movie player
// does: frame buffers registered at a padded pitch, every frame decoded, key frames looked up.
#include "platform/bink/Bink.h"
#include "platform/bink/StandIn.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1u << 20)
        return 0;
    BinkMovie* movie = BinkStandIn::Control::OpenFromMemory(data, size, 1024);
    if (!movie)
        return 0;
    // Large pictures are read but not decoded: the planes would dwarf the input.
    if (uint64_t(movie->width) * movie->height <= 1u << 16 && movie->frames <= 512)
    {
        BinkFrameBuffers buffers;
        BinkGetFrameBuffersInfo(movie, &buffers);
        std::vector<uint8_t> memory[2][4];
        for (uint32_t s = 0; s < 2; ++s)
        {
            BinkPlaneBuffer* planes[4] = {&buffers.frames[s].yPlane, &buffers.frames[s].cRPlane,
                                          &buffers.frames[s].cBPlane, &buffers.frames[s].aPlane};
            for (uint32_t p = 0; p < 4; ++p)
            {
                if (!planes[p]->allocate)
                    continue;
                const bool chroma = p == 1 || p == 2;
                const uint32_t pitch = (chroma ? buffers.cRcBWidth : buffers.yAWidth) + 3;
                memory[s][p].resize(size_t(pitch) * (chroma ? buffers.cRcBHeight : buffers.yAHeight));
                planes[p]->buffer = memory[s][p].data();
                planes[p]->bufferPitch = pitch;
            }
        }
        for (uint32_t i = 0; i < movie->frames; ++i)
        {
            BinkRegisterFrameBuffers(movie, &buffers);
            BinkDoFrame(movie);
            BinkGetKeyFrame(movie, movie->frameNum, 129);
            BinkGetKeyFrame(movie, movie->frameNum, 2);
            BinkNextFrame(movie);
        }
    }
    BinkGoto(movie, BinkGetKeyFrame(movie, 0, 2), 0);
    BinkClose(movie);
    return 0;
}

#pragma once
// The sound kit's wave bank ("name.fsb"), a binary file of our own; every number little-endian:
//
//   offset  size  field
//   0       4     "YFSB"
//   4       4     version: 1
//   8       4     wave count n (0 to kMaxBankWaves)
//   12      4     0
//   16      32*n  one record per wave, in wave order:
//                   +0  data offset (from the start of the file)
//                   +4  data bytes
//                   +8  sample rate, Hz (kMinWaveRate to kMaxWaveRate)
//                   +12 bits per sample (16 bits): 8 or 16
//                   +14 channels (16 bits): 1 mono, 2 stereo (left, right interleaved)
//                   +16 loop start, in frames
//                   +20 loop end, in frames
//                   +24 flags: bit 0 the loop points above are given; no other bit is set
//                   +28 0
//   ...           the waves' sample data: 8-bit samples unsigned (128 silence), 16-bit samples
//                 signed
//
// A wave's data lies after the table and inside the file, holds at least one frame and a whole
// number of frames (channels x bits / 8 bytes). With loop points, loop start < loop end <= the
// wave's frames: a looping entry plays from the start to the loop end once and then repeats the
// span between the points, so a wave may carry an intro. Without them a looping entry repeats the
// whole wave. An event's entry names its wave by index ("wave <index>" in the project file,
// ProjectFile.h); a bank with fewer waves than its events name is refused.
//
// The reader checks every field and refuses the whole bank, keeping nothing of it, on the first
// that does not fit (it says which in one line). Only the kit's own files include this header.

#include <cstdint>
#include <string>
#include <string_view>

namespace FmodKit
{
inline constexpr uint32_t kBankHeaderBytes = 16;
inline constexpr uint32_t kBankRecordBytes = 32;
inline constexpr uint32_t kMaxBankWaves = 4096;
inline constexpr uint32_t kMinWaveRate = 1000;
inline constexpr uint32_t kMaxWaveRate = 192000;

struct WaveInfo
{
    uint32_t offset = 0;
    uint32_t bytes = 0;
    uint32_t rate = 0;
    uint16_t bits = 16;
    uint16_t channels = 1;
    uint32_t frames = 0;
    // The span a looping entry repeats: [loopStart, loopEnd) in frames.
    uint32_t loopStart = 0;
    uint32_t loopEnd = 0;
    bool loopPoints = false;

    uint32_t FrameBytes() const { return uint32_t(channels) * bits / 8; }
};

// The wave count of a bank's header; false with a reason when the first 16 bytes are no header
// or the table does not fit in `fileSize`.
bool ReadBankHeader(std::string_view bytes, uint32_t fileSize, uint32_t* waves, std::string* reason);

// Wave `index` of the table in `bytes` (which holds at least the header and the table) of a bank of
// `fileSize` bytes; false with a reason when its record does not fit.
bool ReadBankWave(std::string_view bytes, uint32_t fileSize, uint32_t index, WaveInfo* wave, std::string* reason);
}

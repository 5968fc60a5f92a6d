// Reads the kit's wave bank header and wave table (layout in WaveBank.h).

#include "platform/fmod/WaveBank.h"

namespace FmodKit
{
namespace
{
// Builds the word from single bytes, lowest first, so neither the host's byte order nor the
// alignment of `at` matters. The range is not checked here: the caller must know that 4 bytes from
// `at` on exist.
uint32_t BankWord(std::string_view bytes, size_t at)
{
    // Read as unsigned: where char is signed, a byte of 0x80 or more would spread its sign over
    // the higher bits.
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t BankHalf(std::string_view bytes, size_t at)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
    return uint16_t(p[0] | p[1] << 8);
}

bool BankFail(std::string* reason, std::string text)
{
    if (reason)
        *reason = std::move(text);
    return false;
}
}

bool ReadBankHeader(std::string_view bytes, uint32_t fileSize, uint32_t* waves, std::string* reason)
{
    // The size test comes first because the reads below reach byte 15 without checking.
    if (bytes.size() < kBankHeaderBytes || bytes.substr(0, 4) != "YFSB")
        return BankFail(reason, "no wave bank header");
    if (BankWord(bytes, 4) != 1)
        return BankFail(reason, "not a wave bank of version 1");
    const uint32_t count = BankWord(bytes, 8);
    if (count > kMaxBankWaves)
        return BankFail(reason, "wave count " + std::to_string(count) + " beyond " + std::to_string(kMaxBankWaves));
    if (BankWord(bytes, 12) != 0)
        return BankFail(reason, "reserved header word is not 0");
    // Measured against `fileSize`, not against `bytes`, so the first 16 bytes of a file are enough
    // here. Two waves need 16 + 2 * 32 = 80 bytes.
    if (uint64_t(kBankHeaderBytes) + uint64_t(count) * kBankRecordBytes > fileSize)
        return BankFail(reason, "wave table beyond the end of the file");
    *waves = count;
    return true;
}

bool ReadBankWave(std::string_view bytes, uint32_t fileSize, uint32_t index, WaveInfo* wave, std::string* reason)
{
    uint32_t count = 0;
    if (!ReadBankHeader(bytes, fileSize, &count, reason))
        return false;
    const uint64_t tableEnd = uint64_t(kBankHeaderBytes) + uint64_t(count) * kBankRecordBytes;
    if (index >= count || bytes.size() < tableEnd)
        return BankFail(reason, "no wave " + std::to_string(index));
    const size_t at = kBankHeaderBytes + size_t(index) * kBankRecordBytes;
    const std::string which = "wave " + std::to_string(index) + ": ";
    // Filled apart from `*wave`, which stays untouched when a later check fails.
    WaveInfo out;
    out.offset = BankWord(bytes, at);
    out.bytes = BankWord(bytes, at + 4);
    out.rate = BankWord(bytes, at + 8);
    out.bits = BankHalf(bytes, at + 12);
    out.channels = BankHalf(bytes, at + 14);
    out.loopStart = BankWord(bytes, at + 16);
    out.loopEnd = BankWord(bytes, at + 20);
    const uint32_t flags = BankWord(bytes, at + 24);
    if (out.rate < kMinWaveRate || out.rate > kMaxWaveRate)
        return BankFail(reason, which + "sample rate " + std::to_string(out.rate) + " out of range");
    if (out.bits != 8 && out.bits != 16)
        return BankFail(reason, which + "bits per sample are neither 8 nor 16");
    if (out.channels != 1 && out.channels != 2)
        return BankFail(reason, which + "neither mono nor stereo");
    if ((flags & ~1u) != 0 || BankWord(bytes, at + 28) != 0)
        return BankFail(reason, which + "unknown flags");
    // Added in 64 bits: offset 0xFFFFFFF0 with 0x20 bytes would wrap to 0x10 in 32 bits and pass.
    if (out.offset < tableEnd || uint64_t(out.offset) + out.bytes > fileSize)
        return BankFail(reason, which + "data outside the file's wave data");
    // The checks on bits and channels above leave a frame of 1, 2 or 4 bytes, so the division
    // cannot be by zero.
    if (out.bytes == 0 || out.bytes % out.FrameBytes() != 0)
        return BankFail(reason, which + "data is no whole number of frames");
    out.frames = out.bytes / out.FrameBytes();
    out.loopPoints = flags & 1u;
    if (out.loopPoints && !(out.loopStart < out.loopEnd && out.loopEnd <= out.frames))
        return BankFail(reason, which + "loop points out of order or beyond the wave");
    // The record's own loop fields are replaced here, so [loopStart, loopEnd) holds a usable span
    // whether or not the flag is set.
    if (!out.loopPoints)
    {
        out.loopStart = 0;
        out.loopEnd = out.frames;
    }
    *wave = out;
    return true;
}
}

#pragma once
// The wire format of the network layer's UDP frames. A frame is one datagram of 12 to 960 bytes:
// a 12-byte header, big-endian throughout, then payload.
//
//   0     'R'
//   1-2   checksum: the low 16 bits of the frame checksum over bytes 3 to the end
//   3-4   sequence number (0 in acknowledgements and resend requests)
//   5-6   acknowledgement: the sender's next expected sequence number minus 1
//   7     flags (below)
//   8-9   fragment count of the message that starts here: 1 whole, n in the first of n fragments,
//         0 in later fragments, acknowledgements and resend requests
//   10-11 payload length of this sub-record (0 in fragments, whose payload is the rest)
//
// The payload of a data frame is a run of sub-records of the same 12-byte shape; the transport
// fields (bytes 0-6, bits 4-6 of byte 7) are written only in the frame's own header. A compressed
// message is its uncompressed length (32 bits, little-endian) and zlib data.
//
// The frame checksum is the table CRC of the reflected polynomial 0xEDB88320 started at 0 and not
// inverted at the end, which is the complement of zlib's crc32 started at 0xFFFFFFFF.

#include <zlib.h>

#include <cstdint>

namespace NetFrame
{
constexpr int32_t FrameBytes = 960;
constexpr int32_t HeaderBytes = 12;
constexpr int32_t FragmentPayload = FrameBytes - HeaderBytes;
constexpr uint8_t Marker = 'R';

// Byte 7.
constexpr uint8_t StreamCompressed = 0x01;
constexpr uint8_t FirstPart = 0x02;
constexpr uint8_t Compressed = 0x04;
constexpr uint8_t HighPriority = 0x08;
constexpr uint8_t KindMask = 0x30;
constexpr int KindShift = 4;
constexpr uint8_t MoreHighQueued = 0x40;
constexpr uint8_t LongLength = 0x80;

enum Kind : int32_t
{
    Data = 0,
    Acknowledgement = 1,
    ResendRequest = 2,
};

constexpr int32_t SequenceOffset = 3;
constexpr int32_t AckOffset = 5;
constexpr int32_t FlagsOffset = 7;
constexpr int32_t CountOffset = 8;
constexpr int32_t LengthOffset = 10;

inline uint16_t Read16(const uint8_t* p)
{
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

inline void Write16(uint8_t* p, uint16_t value)
{
    p[0] = static_cast<uint8_t>(value >> 8);
    p[1] = static_cast<uint8_t>(value);
}

inline uint32_t ReadLittle32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

inline void WriteLittle32(uint8_t* p, uint32_t value)
{
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
    p[2] = static_cast<uint8_t>(value >> 16);
    p[3] = static_cast<uint8_t>(value >> 24);
}

// The frame checksum of `length` bytes.
inline uint32_t Checksum(const uint8_t* bytes, uint32_t length)
{
    return ~static_cast<uint32_t>(::crc32(0xFFFFFFFFul, bytes, length));
}
}

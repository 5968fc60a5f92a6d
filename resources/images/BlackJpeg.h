#pragma once
// A baseline JPEG of one grey channel, every pixel black: the picture a front end without a
// renderer takes of its frame, so that a screenshot still becomes a real file with the program's
// metadata.

#include <cstdint>
#include <vector>

namespace YDFileAccess
{
// Empty when a side is not between 1 and 65535.
std::vector<uint8_t> EncodeBlackJpeg(int32_t width, int32_t height);
}

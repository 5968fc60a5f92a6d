#pragma once
// The words of the material state files: device-state and sampler-state names with the engine
// numbers the driver takes (Graphics::GraphicsDriver::SetRenderState, SetSamplerState), and the
// value names with the indices of the driver's value list (DriverTables.h). Names are compared
// exactly, letter case included; the first entry of a table that matches wins.
//
// A value text that names nothing is read as a number: "TRUE" and "FALSE" (device values only)
// give 1 and 0; otherwise an unsigned integer with the base of its prefix (decimal, "0x"
// hexadecimal, leading-0 octal; a leading minus negates in 32 bits, a number too large gives
// 0xFFFFFFFF), when that is not zero; otherwise the bits of a 32-bit float, when that is not
// zero; otherwise 0. So "1.5" is 1 and "0.5" is 0x3F000000.

#include "base/text/YDString.h"

#include <cstdint>

namespace Graphics
{
inline constexpr int32_t kMaterialDeviceStateCount = 51;
inline constexpr int32_t kMaterialSamplerStateCount = 12;
// What a name outside the lists gives; a device value that parses to all ones equals it.
inline constexpr uint32_t kMaterialStateUnknown = 0xFFFFFFFFu;

// 0 to 50, or -1.
int32_t GetDeviceStateIndex(const YDBase::YDString& name);
uint32_t GetDeviceStateValue(const YDBase::YDString& text);
// 0 to 11 except 8 (maximum anisotropy is not a material state), or -1.
int32_t GetSamplerStateIndex(const YDBase::YDString& name);
uint32_t GetSamplerStateValue(const YDBase::YDString& text);
}

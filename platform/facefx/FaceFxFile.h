#pragma once
// The face files of our own that the facial-animation kit stand-in reads (FaceFx.h): actors
// (".fxa") and animation sets (".fxe"). Little-endian throughout; a text is a 16-bit byte count
// followed by that many bytes (no terminator); floats are IEEE single precision.
//
//   actor:  "YFXA", u32 version 1, text name,
//           u32 bone count, each: text name, position (3 f32), rotation (4 f32, w x y z),
//             scale (3 f32), second rotation (4 f32, w x y z), u32 contribution count, each:
//             u32 node index, position offset (3 f32), rotation (4 f32, w x y z), scale offset (3 f32)
//           u32 node count, each: text name, i32 kind, f32 value, i32 morph index, and for kind 8
//             two texts more: the morph part and the morph parameter
//           u32 group count, each: a group as below
//   set:    "YFXE", u32 version 1, text name, one group
//   group:  text name, u32 animation count, each: text name, f32 start, f32 end, u32 curve count,
//             each: text node name, u32 key count, each: f32 time, f32 value
//
// A file is refused whole when it is cut short, carries bytes after its end, names another magic
// or version, holds a count whose elements cannot fit in the bytes left, a contribution whose node
// index is past the node list, keys out of time order, a start or end time that is not finite, a
// text with a zero byte inside, or an empty actor or set name. Written by tools/fixtures/FaceFileWriter.h (ydtool facefx).

#include <cstdint>

namespace OC3Ent::Face::File
{
inline constexpr char ActorMagic[4] = {'Y', 'F', 'X', 'A'};
inline constexpr char SetMagic[4] = {'Y', 'F', 'X', 'E'};
inline constexpr uint32_t Version = 1;
}

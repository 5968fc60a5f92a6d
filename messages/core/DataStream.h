#pragma once
// Messages::DataStream: the typed argument reader through which a message fills its fields, one
// read per field in declaration order (Messages::Message::ReadArguments). The same message class
// reads from a line of text or from an interface movie's call, through whichever stream it is given.
//
// A read never reports failure to its caller; a stream decides what the target holds when it
// cannot deliver a value (see each stream).

#include <cstdint>

namespace YDBase
{
class YDString;
}

namespace Messages
{
class DataStream
{
public:
    virtual ~DataStream() = default;
    virtual bool IsValid() = 0;
    virtual void ReadFloat4(float (&values)[4]) = 0;
    virtual void ReadInt4(int32_t (&values)[4]) = 0;
    virtual void ReadInt2(int32_t (&values)[2]) = 0;
    virtual void ReadString(YDBase::YDString& value) = 0;
    virtual void ReadChar(char16_t& value) = 0;
    virtual void ReadFloat(float& value) = 0;
    virtual void ReadUnsignedInt(uint32_t& value) = 0;
    virtual void ReadInt(int32_t& value) = 0;
    virtual void ReadUnsignedShort(uint16_t& value) = 0;
    virtual void ReadShort(int16_t& value) = 0;
    virtual void ReadUnsignedChar(uint8_t& value) = 0;
    virtual void ReadBool(bool& value) = 0;
    virtual void ReadLine(YDBase::YDString& value) = 0;
};

// The read of each field kind, so that generated ReadArguments pick it by the field's type.
inline void ReadField(DataStream& stream, int32_t& value) { stream.ReadInt(value); }
inline void ReadField(DataStream& stream, uint32_t& value) { stream.ReadUnsignedInt(value); }
inline void ReadField(DataStream& stream, int16_t& value) { stream.ReadShort(value); }
inline void ReadField(DataStream& stream, uint16_t& value) { stream.ReadUnsignedShort(value); }
inline void ReadField(DataStream& stream, uint8_t& value) { stream.ReadUnsignedChar(value); }
inline void ReadField(DataStream& stream, bool& value) { stream.ReadBool(value); }
inline void ReadField(DataStream& stream, float& value) { stream.ReadFloat(value); }
inline void ReadField(DataStream& stream, YDBase::YDString& value) { stream.ReadString(value); }

// One read per field, in the order given.
template <class... Fields>
void ReadFields(DataStream& stream, Fields&... fields)
{
    (ReadField(stream, fields), ...);
}
}

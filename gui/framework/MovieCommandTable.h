#pragma once
// How interface movies call the engine by name. A text command carries one 8-bit argument text and
// answers through "_root.fsc_retval"; a call command carries kit values and answers as the call's
// result. Both maps are keyed by Crc32 of the name's bytes, so names match exactly (case counts),
// and a later registration of a name replaces the earlier handler.
//
// Every failure is silent: an unknown name runs nothing, and a wrong count or kind of value leaves
// the answer unset (text) or undefined (call). No movie text ever reaches a printf format.
//
// Handlers run on the thread that is inside the kit call executing the movie's script (the update
// thread); the table, the interface context stack and what the commands reach take no lock.

#include "base/text/YDString.h"
#include "messages/core/DataStream.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

struct KitValue;

namespace Messages
{
class Message;

// Message fields read from a run of kit values, one value a field. A value of the kind the field
// wants gives its value; a value of another kind is consumed and gives the field's default, except
// that a number read as a bool is true when not 0 and a bool read as a number is 0 or 1. The
// multi-value and character fields are not read from movies: they keep their defaults and take no
// value. The stream never owns the values.
class GFxValueDataStream final : public DataStream
{
public:
    GFxValueDataStream() = default;
    GFxValueDataStream(const KitValue* values, uint32_t count) { Attach(values, count); }
    void Attach(const KitValue* values, uint32_t count);

    bool IsValid() override { return true; }
    void ReadFloat4(float (&)[4]) override {}
    void ReadInt4(int32_t (&)[4]) override {}
    void ReadInt2(int32_t (&)[2]) override {}
    void ReadString(YDBase::YDString& value) override;
    void ReadChar(char16_t&) override {}
    void ReadFloat(float& value) override;
    void ReadUnsignedInt(uint32_t& value) override;
    void ReadInt(int32_t& value) override;
    void ReadUnsignedShort(uint16_t& value) override;
    void ReadShort(int16_t& value) override;
    void ReadUnsignedChar(uint8_t& value) override;
    void ReadBool(bool& value) override;
    void ReadLine(YDBase::YDString& value) override { ReadString(value); }

    uint32_t GetIndex() const { return m_index; }

private:
    // The next value, moved past; null when none is left.
    const KitValue* Take();
    // The next value as a number (0 for another kind), or false when none is left.
    bool TakeNumber(double& number);

    const KitValue* m_values = nullptr;
    uint32_t m_count = 0;
    uint32_t m_index = 0;
};
}

namespace GUI
{
class ScaleformMovie;

// The engine's half of one interface movie request: a text command or a call command.
class MovieCommandTable
{
public:
    using TextHandler = void (*)(ScaleformMovie* movie, const char* argument);
    using CallHandler = void (*)(ScaleformMovie* movie, const KitValue* values, uint32_t count);

    // Both maps with every built-in command.
    MovieCommandTable();

    // The name's characters keep their low byte, as the kit's 8-bit names do.
    void AddTextCommand(const YDBase::YDString& name, TextHandler handler);
    void AddCallCommand(const YDBase::YDString& name, CallHandler handler);

    // The handler of the name, run with the calling movie (which may be null); an unknown name
    // runs nothing. A null argument is the empty text.
    void RunTextCommand(ScaleformMovie* movie, const char* name, const char* argument) const;
    void RunCallCommand(ScaleformMovie* movie, const char* name, const KitValue* values, uint32_t count) const;

    bool HasTextCommand(std::string_view name) const;
    bool HasCallCommand(std::string_view name) const;
    size_t GetTextCommandCount() const { return m_text.size(); }
    size_t GetCallCommandCount() const { return m_call.size(); }

    // Crc32 over the name's bytes: the key of both maps.
    static uint32_t KeyOf(std::string_view name);
    static uint32_t KeyOf(const YDBase::YDString& name);

private:
    std::map<uint32_t, TextHandler> m_text;
    std::map<uint32_t, CallHandler> m_call;
};

// The input-context names that movies pushed, oldest first; the last fills the interface slot.
class InterfaceContextStack
{
public:
    static InterfaceContextStack& Get();
    void Push(const YDBase::YDString& name);
    // Removes the name's first occurrence and everything after it; a name not there changes nothing.
    void Pop(const YDBase::YDString& name);
    const std::vector<YDBase::YDString>& Names() const { return m_names; }
    void Clear() { m_names.clear(); }

private:
    std::vector<YDBase::YDString> m_names;
};

// A movie's argument text before and after its first space; both halves are the whole text when it
// holds none.
struct MovieArgumentHalves
{
    YDBase::YDString first;
    YDBase::YDString second;
};
MovieArgumentHalves SplitMovieArgumentAtSpace(const YDBase::YDString& text);
// The text's leading decimal integer, 0 when it holds none.
int32_t MovieArgumentSigned(const YDBase::YDString& text);
// The value as the result of the call being run on the movie (null: nothing).
void AnswerMovieCall(ScaleformMovie* movie, const KitValue& value);

// The kit's 8-bit text read as UTF-8; each invalid or truncated sequence becomes U+FFFD.
YDBase::YDString DecodeMovieUtf8(const char* text);

// Receiver and message of a call-form "SendMessage": the first value is the token path, a point and
// the class name; the later values fill the fields. Both null when either cannot be made.
struct MessageTarget;
MessageTarget MessageTargetFromMovieArguments(const KitValue* values, uint32_t count);
// The interface message of the class (the "Message" ending may be left off), its fields read in
// order from the values; null when no such class is registered.
std::unique_ptr<Messages::Message> MessageFromMovieArguments(const YDBase::YDString& className, const KitValue* values,
                                                             uint32_t count);
}

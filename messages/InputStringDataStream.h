#pragma once
// Messages::InputStringDataStream: reads message arguments from a line of text, such as the
// "-1 2" of "SaveGameMessage -1 2" from a key binding, the console or an interface command.
//
// Every read skips leading white space (blank, tab, line feed, vertical tab, form feed, carriage
// return) except ReadLine, and stops at the first character that cannot continue its value, which
// stays for the next read. Numbers are decimal only and never depend on the user's locale.
//
// State: a read that ends at the end of the text still delivers its value, and every later read
// fails; a malformed or out-of-range value or an overlong quoted string fails the stream at once.
// Failure is sticky. On failure the numeric reads and ReadBool leave their target unchanged, so a
// field keeps its default; ReadUnsignedChar stores 0; ReadString and ReadLine store the empty
// string.
//
// Strings: one word, or the text between two double quotes (no escapes) of at most 255 characters;
// 255 characters without the closing quote are delivered and fail the stream.

#include "base/text/YDString.h"
#include "messages/core/DataStream.h"

#include <string_view>

namespace Messages
{
class InputStringDataStream final : public DataStream
{
public:
    // Longest quoted string or line, as one fixed buffer of the original held.
    static constexpr uint32_t MaxTextRead = 255;

    InputStringDataStream() = default;
    // The stream reads the caller's text where it stands, without a copy: the text must outlive
    // the reads and stay unchanged meanwhile (a temporary is refused).
    explicit InputStringDataStream(std::u16string_view text) { SetText(text); }
    explicit InputStringDataStream(const YDBase::YDString& text) { SetText(text); }
    explicit InputStringDataStream(YDBase::YDString&&) = delete;

    // Starts reading the text at its beginning.
    void SetText(std::u16string_view text);
    void SetText(const YDBase::YDString& text) { SetText(std::u16string_view(text.c_str(), text.Length())); }
    void SetText(YDBase::YDString&&) = delete;

    bool IsValid() override { return true; }
    void ReadFloat4(float (&values)[4]) override;
    void ReadInt4(int32_t (&values)[4]) override;
    void ReadInt2(int32_t (&values)[2]) override;
    void ReadString(YDBase::YDString& value) override;
    void ReadChar(char16_t& value) override;
    void ReadFloat(float& value) override;
    void ReadUnsignedInt(uint32_t& value) override;
    void ReadInt(int32_t& value) override;
    void ReadUnsignedShort(uint16_t& value) override;
    void ReadShort(int16_t& value) override;
    void ReadUnsignedChar(uint8_t& value) override;
    void ReadBool(bool& value) override;
    void ReadLine(YDBase::YDString& value) override;
    // What ReadString would store, as a view into the text.
    std::u16string_view ReadStringView();

    bool HasFailed() const { return m_state == State::Failed; }

private:
    enum class State
    {
        Good,
        EndReached,
        Failed,
    };

    // Skips white space; false (and failed) when nothing is left to read.
    bool BeginRead();
    void Advance(size_t count);
    template <class T>
    void ReadNumber(T& value);
    // Characters up to `delimiter`, which is consumed; on failure the characters read so far.
    std::u16string_view ReadDelimited(char16_t delimiter);

    std::u16string_view m_text;
    size_t m_position = 0;
    State m_state = State::Good;
};
}

#pragma once
// TlkString: the value type of a text the player sees. It holds a talk-table string id whose text
// is fetched from the talk tables the first time it is needed (and again on the next access when
// no table had it yet, so that a table loaded later can still supply it), or a literal text.
//
// Copied member by member; owns its text. Resolution reads the talk tables without a lock, so it
// runs where they change: the update thread.

#include "base/text/YDString.h"

#include <cstdint>

class TlkString
{
public:
    static constexpr uint32_t NoStringId = 0xFFFFFFFFu;

    // The client's debug option that shows each found text with its id.
    using ShowStringIdsQuery = bool (*)();
    static void SetShowStringIdsQuery(ShowStringIdsQuery query);

    TlkString() = default;
    explicit TlkString(uint32_t stringId) : m_stringId(stringId) {}
    explicit TlkString(const char16_t* literal);

    void Clear();
    // The text becomes final and literal; the string id is kept.
    void SetText(const YDBase::YDString& text);
    void InitFromText(const YDBase::YDString& text);
    void SetStrRef(uint32_t stringId);
    void Resolve() const;

    bool HasText() const;
    const YDBase::YDString& GetText() const;
    bool IsNonEmpty() const;

    uint32_t GetStringId() const { return m_stringId; }
    bool IsResolved() const { return m_resolved; }
    bool IsLiteral() const { return m_literal; }
    bool GetGender() const { return m_gender; }
    void SetGender(bool gender) { m_gender = gender; }

    // By text when the right-hand id is none or either side is literal, else by id; the gender
    // flags must match either way.
    bool operator==(const TlkString& other) const;
    bool operator!=(const TlkString& other) const { return !(*this == other); }

private:
    mutable bool m_resolved = false;
    uint32_t m_stringId = NoStringId;
    mutable YDBase::YDString m_text;
    bool m_gender = false;
    mutable bool m_hasText = false;
    bool m_literal = false;
};

/*
 * Holds a player-visible text that is either set directly or looked up by id on first use. SetText
 * and Resolve both fill the cached text, and the resolved flag tells the getters whether to call
 * Resolve again.
 */
#include "resources/tlk/TlkString.h"

#include "resources/tlk/CTlkTable.h"

#include <atomic>

namespace
{
std::atomic<TlkString::ShowStringIdsQuery> g_showStringIds{nullptr};
}

void TlkString::SetShowStringIdsQuery(ShowStringIdsQuery query)
{
    g_showStringIds.store(query);
}

TlkString::TlkString(const char16_t* literal)
{
    SetText(YDBase::YDString(literal ? literal : u""));
}

void TlkString::Clear()
{
    m_stringId = NoStringId;
    m_text.clear();
    m_resolved = false;
    m_gender = false;
    m_hasText = false;
    m_literal = false;
}

void TlkString::SetText(const YDBase::YDString& text)
{
    m_text = text;
    m_resolved = true;
    m_hasText = true;
    m_literal = true;
}

void TlkString::InitFromText(const YDBase::YDString& text)
{
    Clear();
    SetText(text);
}

// Clear also resets the gender flag, so call SetGender after this, not before.
void TlkString::SetStrRef(uint32_t stringId)
{
    Clear();
    m_stringId = stringId;
}

void TlkString::Resolve() const
{
    const CTlkTable* tables = CTlkTable::GetInstance();
    YDBase::YDString found;
    if (tables && tables->GetString(m_stringId, found))
    {
        // With the option on, id 1234 and text "Hello" give "{1234 - Hello}". The decorated form
        // is what gets cached, so switching the option later does not change a text already
        // resolved.
        const ShowStringIdsQuery showIds = g_showStringIds.load();
        if (showIds && showIds() && m_stringId != NoStringId && m_stringId != 0 && !found.IsEmpty())
            m_text = YDBase::YDString::Formatted(u"{%u - %ls}", m_stringId, found.c_str());
        else
            m_text = found;
        m_resolved = true;
        m_hasText = true;
        return;
    }
    m_text.clear();
    m_resolved = false;
    m_hasText = false;
}

bool TlkString::HasText() const
{
    if (!m_resolved)
        Resolve();
    return m_hasText;
}

const YDBase::YDString& TlkString::GetText() const
{
    if (!m_resolved)
        Resolve();
    return m_text;
}

bool TlkString::IsNonEmpty() const
{
    // HasText must come first: it may resolve, and m_text is read directly after it.
    return HasText() && !m_text.IsEmpty();
}

bool TlkString::operator==(const TlkString& other) const
{
    // This path can trigger lookups on both sides; comparing by id below touches no talk table.
    if (other.m_stringId == NoStringId || m_literal || other.m_literal)
        return m_gender == other.m_gender && GetText() == other.GetText();
    return m_stringId == other.m_stringId && m_gender == other.m_gender;
}

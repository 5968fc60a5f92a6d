/*
 * Keeps a count for each distinct triple of script, error and position, and writes a log line only
 * when the triple is new to the map.
 */
#include "script/vm/ScriptFailureLog.h"

#include "base/log/Log.h"

bool ScriptFailureLog::Report(const YDBase::YDString& script, int32_t error, int32_t position,
                              const YDBase::YDString& reason)
{
    Key key(script, error, position);
    const auto found = m_counts.find(key);
    if (found != m_counts.end())
    {
        // The count stays at the largest value instead of wrapping to 0.
        if (found->second < UINT32_MAX)
            ++found->second;
        return false;
    }
    // Only a new failure gets here. With 1024 remembered, the next distinct one empties the map
    // and is then stored alone with count 1.
    if (m_counts.size() >= MaxRemembered)
        m_counts.clear();
    m_counts.emplace(std::move(key), 1u);
    ++m_lines;
    if (reason.IsEmpty())
        YDBase::LogMessage(__FILE__, __LINE__, m_kind, u"Script \"%s\" failed: error %d at position %d", script,
                           error, position);
    else
        YDBase::LogMessage(__FILE__, __LINE__, m_kind, u"Script \"%s\" failed: error %d at position %d (%s)", script,
                           error, position, reason);
    return true;
}

uint32_t ScriptFailureLog::GetCount(const YDBase::YDString& script, int32_t error, int32_t position) const
{
    const auto found = m_counts.find(Key(script, error, position));
    return found == m_counts.end() ? 0 : found->second;
}

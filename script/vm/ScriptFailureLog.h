#pragma once
// The log of a machine's failed runs: one line per failure (script, error number, position)
// under the machine's log kind. A script that keeps failing the same way, typically on an event
// that comes every frame, is written once and counted afterwards, so it cannot flood the log.

#include "base/log/LogKind.h"
#include "base/text/YDString.h"

#include <cstdint>
#include <map>
#include <tuple>

class ScriptFailureLog
{
public:
    // Distinct failures remembered; past it the memory starts afresh (and each is written again).
    static constexpr size_t MaxRemembered = 1024;

    explicit ScriptFailureLog(YDBase::LogKind kind) : m_kind(kind) {}

    // True when a line was written; false when the same failure was written before. `reason`, when
    // given, says in words what the error number means, after it on the line.
    bool Report(const YDBase::YDString& script, int32_t error, int32_t position,
                const YDBase::YDString& reason = YDBase::YDString());

    YDBase::LogKind GetKind() const { return m_kind; }
    uint32_t GetLinesWritten() const { return m_lines; }
    // How often the failure was reported, the first time included.
    uint32_t GetCount(const YDBase::YDString& script, int32_t error, int32_t position) const;

private:
    using Key = std::tuple<YDBase::YDString, int32_t, int32_t>;

    YDBase::LogKind m_kind;
    uint32_t m_lines = 0;
    std::map<Key, uint32_t> m_counts;
};

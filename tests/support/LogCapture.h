#pragma once
// The process's core services with their log in a scratch folder, for one test: the tests read
// back the lines of one log kind to see that a refusal was reported.

#include "base/core/CoreServices.h"
#include "base/log/Log.h"
#include "base/text/YDString.h"
#include "tests/base/files/TestFolder.h"

#include <algorithm>
#include <string>
#include <vector>

namespace QmTest
{
class LogCapture
{
public:
    LogCapture()
    {
        YDBase::CoreServices::Create();
        YDBase::GetLog()->SetFolder(m_folder.Engine("Logs\\"));
        YDBase::GetLog()->Open(YDBase::YDString(u"Capture"), 1, 100000);
        SkipWhatIsThere();
    }
    // Over core services that a fixture owns and ends itself: only the log is opened, and closed
    // again when the capture goes, which must be before the fixture ends them.
    struct Borrowed
    {
    };
    explicit LogCapture(Borrowed) : m_owned(false)
    {
        YDBase::GetLog()->SetFolder(m_folder.Engine("Logs\\"));
        YDBase::GetLog()->Open(YDBase::YDString(u"Capture"), 1, 100000);
        SkipWhatIsThere();
    }
    ~LogCapture()
    {
        if (YDBase::Log* log = YDBase::GetLog())
            log->Close();
        if (m_owned)
            YDBase::CoreServices::Destroy();
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // The lines of the named kind ("Graphics", "Warning") so far, without the kind.
    std::vector<std::string> Lines(const std::string& kind) const
    {
        const std::string bytes = m_folder.ReadBytes("Logs/Capture_1.log");
        const std::string prefix = kind + "\t";
        std::vector<std::string> lines;
        std::string line;
        for (size_t i = m_start; i + 1 < bytes.size(); i += 2)
        {
            const char16_t c = static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                     (static_cast<unsigned char>(bytes[i + 1]) << 8));
            if (c == u'\n')
            {
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                if (line.rfind(prefix, 0) == 0)
                    lines.push_back(line.substr(prefix.size()));
                line.clear();
            }
            else
                line.push_back(c < 0x80 ? static_cast<char>(c) : '?');
        }
        return lines;
    }

private:
    // The log's first opening writes out what it was given before it had a file, which may be
    // what earlier tests of the process logged: the capture reads from past it (and the header).
    void SkipWhatIsThere() { m_start = std::max<size_t>(2, m_folder.ReadBytes("Logs/Capture_1.log").size()); }

    TestFolder m_folder;
    bool m_owned = true;
    size_t m_start = 2;
};
}

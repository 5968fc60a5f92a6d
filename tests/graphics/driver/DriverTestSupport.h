#pragma once
// What the driver tests share: the engine log written into a scratch folder, whose Graphics lines
// the tests read back, and a driver that implements the pure operations with nothing.

#include "base/core/CoreServices.h"
#include "base/log/Log.h"
#include "base/text/YDString.h"
#include "graphics/driver/GraphicsDriver.h"
#include "tests/support/NullGraphicsDriver.h"
#include "tests/base/files/TestFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace DriverTest
{
// The process's core services with their log in a scratch folder, for one test.
class LogCapture
{
public:
    LogCapture()
    {
        YDBase::CoreServices::Create();
        YDBase::GetLog()->SetFolder(m_folder.Engine("Logs\\"));
        YDBase::GetLog()->Open(YDBase::YDString(u"Driver"), 1, 100000);
    }
    ~LogCapture()
    {
        YDBase::GetLog()->Close();
        YDBase::CoreServices::Destroy();
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // The lines of kind Graphics so far, without the kind.
    std::vector<std::string> GraphicsLines() const
    {
        const std::string bytes = m_folder.ReadBytes("Logs/Driver_1.log");
        std::vector<std::string> lines;
        std::string line;
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
        {
            const char16_t c = static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                     (static_cast<unsigned char>(bytes[i + 1]) << 8));
            if (c == u'\n')
            {
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                if (line.rfind("Graphics\t", 0) == 0)
                    lines.push_back(line.substr(9));
                line.clear();
            }
            else
                line.push_back(c < 0x80 ? static_cast<char>(c) : '?');
        }
        return lines;
    }

private:
    TestFolder m_folder;
};

}

#pragma once
// What the driver tests share: the engine log written into a scratch folder, whose Graphics lines
// the tests read back, and a driver that implements the pure operations with nothing.

#include "base/text/YDString.h"
#include "graphics/driver/GraphicsDriver.h"
#include "tests/support/NullGraphicsDriver.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace DriverTest
{
// The log capture whose Graphics lines the driver tests read.
class LogCapture : public QmTest::LogCapture
{
public:
    std::vector<std::string> GraphicsLines() const { return Lines("Graphics"); }
};

}

/*
 * Checks that QM_LOG may run while no log exists.
 */
#include "base/log/Log.h"

#include <gtest/gtest.h>

TEST(LogSeam, MessagesWithoutALogAreDropped)
{
    EXPECT_EQ(YDBase::GetLog(), nullptr);
    QM_LOG(Error, u"value %d of %ls", 3, u"x");
}

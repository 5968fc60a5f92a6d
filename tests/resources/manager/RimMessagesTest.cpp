// The module archive messages: their type records are registered by class name on first use, and
// a clone (as a posted copy is made) keeps the class and the archive name.
#include "resources/manager/RimMessages.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
TEST(RimMessagesTest, TypeRecordsAreRegisteredByNameAndClonesKeepTheArchiveName)
{
    const RimLoadedMessage loaded(u"area01");
    const Messages::MessageTypeRecord* loadedType = &RimLoadedMessage::TypeRecord();
    EXPECT_EQ(Messages::MessageTypeRecord::Find(u"RimLoadedMessage"), loadedType);
    EXPECT_EQ(Messages::MessageTypeRecord::GetRegisteredName(loadedType), YDBase::YDString(u"RimLoadedMessage"));
    EXPECT_EQ(loaded.GetClassName(), YDBase::YDString(u"RimLoadedMessage"));

    std::unique_ptr<Messages::Message> copy(loaded.Clone());
    ASSERT_EQ(&copy->GetType(), loadedType);
    EXPECT_EQ(static_cast<RimLoadedMessage&>(*copy).GetArchiveName(), YDBase::YDString(u"area01"));

    const RimUnloadedMessage unloaded(u"area01");
    EXPECT_NE(&unloaded.GetType(), loadedType);
    EXPECT_EQ(Messages::MessageTypeRecord::Find(u"RimUnloadedMessage"), &unloaded.GetType());
    EXPECT_EQ(Messages::MessageTypeRecord::Find(u"NoSuchMessage"), nullptr);
}
}

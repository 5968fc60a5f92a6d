/*
 * Defines the message types that the test header only declares.
 */
#include "TestMessages.h"

QM_DEFINE_GAME_MESSAGES(QM_CORE_TEST_MESSAGES)
QM_DEFINE_MESSAGE_TYPE(CountedMessage, Messages::Message)
QM_DEFINE_MESSAGE_TYPE(UnregisteredMessage, Messages::Message)

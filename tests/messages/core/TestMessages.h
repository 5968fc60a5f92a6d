#pragma once
// Message and receiver classes for the core tests: a receiver chain A <- B, a counting message whose
// live instances are tallied, and a message class that nothing ever registers.

#include "messages/core/GameMessageClass.h"
#include "messages/core/MessageHandler.h"
#include "messages/core/Observer.h"

#include <vector>

#define QM_CORE_TEST_MESSAGES(M0, M1, M2, M3, M4, M5)                                                                 \
    M2(TestSaveMessage, int32_t, slot, int32_t, kind)                                                                 \
    M0(TestOtherMessage)                                                                                              \
    M2(TestSequenceMessage, uint32_t, source, uint32_t, sequence)

QM_DECLARE_GAME_MESSAGES(QM_CORE_TEST_MESSAGES)

// Counts its live instances, so that tests see clones made and deleted.
class CountedMessage final : public Messages::Message
{
    QM_DECLARE_MESSAGE_TYPE(CountedMessage)

public:
    explicit CountedMessage(int value = 0) : value(value) { ++s_live; }
    CountedMessage(const CountedMessage& other) : Messages::Message(other), value(other.value) { ++s_live; }
    ~CountedMessage() override { --s_live; }

    int value;
    static inline int s_live = 0;
};

// Never registered anywhere: its record keeps id -1.
class UnregisteredMessage final : public Messages::Message
{
    QM_DECLARE_MESSAGE_TYPE(UnregisteredMessage)
};

// What a receiver's handlers saw, as "<handler>:<value>".
struct Journal
{
    std::vector<std::string> entries;
};

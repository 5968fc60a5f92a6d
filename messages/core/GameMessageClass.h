#pragma once
// The shape shared by every catalogued game message: a final class over Messages::GameMessage
// holding its fields and nothing else, with a factory giving every field its zero default, a copy
// and Clone, ReadArguments over the fields in declaration order, and GetClassName.
//
// A family of messages is one list macro taking six generators, one per field count:
//
//     #define MY_MESSAGES(M0, M1, M2, M3, M4, M5) M0(PauseMessage) M2(LoadGameMessage, int32_t, slot, int32_t, saveType)
//
// QM_DECLARE_GAME_MESSAGES(MY_MESSAGES) in a header declares the classes;
// QM_DEFINE_GAME_MESSAGES(MY_MESSAGES) in one source file defines them. The fields are public
// members in argument order; a class with fields also has a constructor taking them in that order.

#include "base/text/YDString.h"
#include "messages/core/DataStream.h"
#include "messages/core/Message.h"

#include <cstdint>
#include <utility>

#define QM_WIDEN_LITERAL(text) u##text
#define QM_WIDE_NAME(Name) QM_WIDEN_LITERAL(#Name)

#define QM_GAME_MESSAGE_COMMON(Name)                                                                                  \
    QM_DECLARE_MESSAGE_TYPE(Name)                                                                                     \
    Name() = default;                                                                                                 \
    Name(const Name&) = default;                                                                                      \
    Name& operator=(const Name&) = default;                                                                           \
    /* A new message with every field at its default; the caller owns it. */                                        \
    static Messages::Message* Create();                                                                               \
    static const YDBase::YDString& StaticClassName();                                                                 \
    const YDBase::YDString& GetClassName() const override;

#define QM_GAME_MESSAGE_DECL_0(Name)                                                                                  \
    class Name final : public Messages::GameMessage                                                                   \
    {                                                                                                                 \
        QM_GAME_MESSAGE_COMMON(Name)                                                                                  \
    };

#define QM_GAME_MESSAGE_DECL_1(Name, T1, f1)                                                                          \
    class Name final : public Messages::GameMessage                                                                   \
    {                                                                                                                 \
        QM_GAME_MESSAGE_COMMON(Name)                                                                                  \
        explicit Name(T1 a1) : f1(std::move(a1)) {}                                                                   \
        void ReadArguments(Messages::DataStream& stream) override;                                                    \
        T1 f1{};                                                                                                      \
    };

#define QM_GAME_MESSAGE_DECL_2(Name, T1, f1, T2, f2)                                                                  \
    class Name final : public Messages::GameMessage                                                                   \
    {                                                                                                                 \
        QM_GAME_MESSAGE_COMMON(Name)                                                                                  \
        Name(T1 a1, T2 a2) : f1(std::move(a1)), f2(std::move(a2)) {}                                                  \
        void ReadArguments(Messages::DataStream& stream) override;                                                    \
        T1 f1{};                                                                                                      \
        T2 f2{};                                                                                                      \
    };

#define QM_GAME_MESSAGE_DECL_3(Name, T1, f1, T2, f2, T3, f3)                                                          \
    class Name final : public Messages::GameMessage                                                                   \
    {                                                                                                                 \
        QM_GAME_MESSAGE_COMMON(Name)                                                                                  \
        Name(T1 a1, T2 a2, T3 a3) : f1(std::move(a1)), f2(std::move(a2)), f3(std::move(a3)) {}                        \
        void ReadArguments(Messages::DataStream& stream) override;                                                    \
        T1 f1{};                                                                                                      \
        T2 f2{};                                                                                                      \
        T3 f3{};                                                                                                      \
    };

#define QM_GAME_MESSAGE_DECL_4(Name, T1, f1, T2, f2, T3, f3, T4, f4)                                                  \
    class Name final : public Messages::GameMessage                                                                   \
    {                                                                                                                 \
        QM_GAME_MESSAGE_COMMON(Name)                                                                                  \
        Name(T1 a1, T2 a2, T3 a3, T4 a4)                                                                              \
            : f1(std::move(a1)), f2(std::move(a2)), f3(std::move(a3)), f4(std::move(a4)) {}                           \
        void ReadArguments(Messages::DataStream& stream) override;                                                    \
        T1 f1{};                                                                                                      \
        T2 f2{};                                                                                                      \
        T3 f3{};                                                                                                      \
        T4 f4{};                                                                                                      \
    };

#define QM_GAME_MESSAGE_DECL_5(Name, T1, f1, T2, f2, T3, f3, T4, f4, T5, f5)                                          \
    class Name final : public Messages::GameMessage                                                                   \
    {                                                                                                                 \
        QM_GAME_MESSAGE_COMMON(Name)                                                                                  \
        Name(T1 a1, T2 a2, T3 a3, T4 a4, T5 a5)                                                                       \
            : f1(std::move(a1)), f2(std::move(a2)), f3(std::move(a3)), f4(std::move(a4)), f5(std::move(a5)) {}        \
        void ReadArguments(Messages::DataStream& stream) override;                                                    \
        T1 f1{};                                                                                                      \
        T2 f2{};                                                                                                      \
        T3 f3{};                                                                                                      \
        T4 f4{};                                                                                                      \
        T5 f5{};                                                                                                      \
    };

// The definitions of a message class over a base of the game-message family: type record, Clone,
// Create and the class name. ReadArguments is the class's own.
#define QM_DEFINE_FAMILY_MESSAGE(Name, BaseName)                                                                      \
    QM_DEFINE_MESSAGE_TYPE(Name, BaseName)                                                                            \
    Messages::Message* Name::Create() { return new Name(); }                                                          \
    const YDBase::YDString& Name::StaticClassName()                                                                   \
    {                                                                                                                 \
        static const YDBase::YDString name(QM_WIDE_NAME(Name));                                                       \
        return name;                                                                                                  \
    }                                                                                                                 \
    const YDBase::YDString& Name::GetClassName() const { return StaticClassName(); }

#define QM_GAME_MESSAGE_DEF_0(Name) QM_DEFINE_FAMILY_MESSAGE(Name, Messages::GameMessage)

#define QM_GAME_MESSAGE_DEF_1(Name, T1, f1)                                                                           \
    QM_GAME_MESSAGE_DEF_0(Name)                                                                                       \
    void Name::ReadArguments(Messages::DataStream& stream) { Messages::ReadFields(stream, f1); }

#define QM_GAME_MESSAGE_DEF_2(Name, T1, f1, T2, f2)                                                                   \
    QM_GAME_MESSAGE_DEF_0(Name)                                                                                       \
    void Name::ReadArguments(Messages::DataStream& stream) { Messages::ReadFields(stream, f1, f2); }

#define QM_GAME_MESSAGE_DEF_3(Name, T1, f1, T2, f2, T3, f3)                                                           \
    QM_GAME_MESSAGE_DEF_0(Name)                                                                                       \
    void Name::ReadArguments(Messages::DataStream& stream) { Messages::ReadFields(stream, f1, f2, f3); }

#define QM_GAME_MESSAGE_DEF_4(Name, T1, f1, T2, f2, T3, f3, T4, f4)                                                   \
    QM_GAME_MESSAGE_DEF_0(Name)                                                                                       \
    void Name::ReadArguments(Messages::DataStream& stream) { Messages::ReadFields(stream, f1, f2, f3, f4); }

#define QM_GAME_MESSAGE_DEF_5(Name, T1, f1, T2, f2, T3, f3, T4, f4, T5, f5)                                           \
    QM_GAME_MESSAGE_DEF_0(Name)                                                                                       \
    void Name::ReadArguments(Messages::DataStream& stream) { Messages::ReadFields(stream, f1, f2, f3, f4, f5); }

#define QM_DECLARE_GAME_MESSAGES(LIST)                                                                                \
    LIST(QM_GAME_MESSAGE_DECL_0, QM_GAME_MESSAGE_DECL_1, QM_GAME_MESSAGE_DECL_2, QM_GAME_MESSAGE_DECL_3,              \
         QM_GAME_MESSAGE_DECL_4, QM_GAME_MESSAGE_DECL_5)

#define QM_DEFINE_GAME_MESSAGES(LIST)                                                                                 \
    LIST(QM_GAME_MESSAGE_DEF_0, QM_GAME_MESSAGE_DEF_1, QM_GAME_MESSAGE_DEF_2, QM_GAME_MESSAGE_DEF_3,                  \
         QM_GAME_MESSAGE_DEF_4, QM_GAME_MESSAGE_DEF_5)

// Every game message class, generated from the same family lists that declare them: registered in
// both catalogues under the CRC of its name with its own type id, one class-name string, the record
// chain class -> GameMessage -> Message, zero defaults, fields read from text in declaration order,
// and clones that outlive their source.
#include "messages/InputStringDataStream.h"
#include "messages/MessageCatalogue.h"
#include "messages/game/GameFlowMessages.h"
#include "messages/game/GameModeMessages.h"
#include "messages/game/InterfaceMessages.h"
#include "messages/game/MovementMessages.h"
#include "messages/game/StoryMessages.h"

#include "base/hash/Crc32.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

namespace
{
// A value for the field at a position, unlike the default and unlike the other fields.
template <class T>
T Sample(int position)
{
    // The order of the branches matters: std::is_signed_v is true for float and false for bool, so
    // both need their own branch first. An int at position 2 gets -5, an unsigned one 202, which
    // still fits in a byte. Floats are 1.25 plus the position, exact in binary, so that 3.25
    // survives the trip through text. Strings at odd positions hold a blank and need quotes to be
    // read whole.
    if constexpr (std::is_same_v<T, YDBase::YDString>)
        return position % 2 ? YDBase::YDString(u"two words ").ConcatInt(position) : YDBase::YDString(u"w").ConcatInt(position);
    else if constexpr (std::is_same_v<T, bool>)
        return true;
    else if constexpr (std::is_same_v<T, float>)
        return 1.25f + static_cast<float>(position);
    else if constexpr (std::is_signed_v<T>)
        return static_cast<T>(-3 - position);
    else
        return static_cast<T>(200 + position);
}

// Each value starts with a blank, so the texts of several fields can be joined as they are: an int
// -4 and a string w2 give ' -4 "w2"'. bool takes the last branch and is written as 1 or 0.
template <class T>
YDBase::YDString ToText(const T& value)
{
    if constexpr (std::is_same_v<T, YDBase::YDString>)
        return YDBase::YDString(u" \"") + value + u"\"";
    else if constexpr (std::is_same_v<T, float>)
        return YDBase::YDString(u" ") + YDBase::YDString(static_cast<double>(value), u"%g");
    else if constexpr (std::is_signed_v<T>)
        return YDBase::YDString(u" ").ConcatInt(static_cast<int>(value));
    else
        return YDBase::YDString(u" ").ConcatInt(static_cast<unsigned>(value));
}

// GoogleTest builds a new fixture object for each test, so the counter and the id set start empty,
// while the catalogues outlive the tests and keep their entries.
class GameMessagesTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { MessageCatalogue::RegisterGameMessages(); }

    // What every class has whatever its fields; returns a fresh message made by the factory.
    template <class M>
    std::unique_ptr<M> CheckClass(const char16_t* name)
    {
        ++classes;
        const YDBase::YDString expectedName(name);
        const uint32_t key = Crc32Wide(name);
        for (MessageCatalogue* catalogue : {&MessageCatalogue::GetInterfaceCatalogue(), &MessageCatalogue::GetInputCatalogue()})
        {
            const Messages::MessageFactoryEntry* entry = catalogue->FindEntry(key);
            EXPECT_TRUE(entry && entry->className == expectedName) << expectedName.ToMultiByte().c_str();
        }
        std::unique_ptr<Messages::Message> made(MessageCatalogue::GetInputCatalogue().CreateMessage(key));
        auto* typed = dynamic_cast<M*>(made.get());
        EXPECT_NE(typed, nullptr);
        // The failure is already recorded by then; a default object is returned so that the macros
        // can go on using the pointer and the remaining classes are still checked.
        if (!typed)
            return std::make_unique<M>();
        // Ownership moves from the base pointer to the unique_ptr returned at the end. The checks
        // between are EXPECT ones, which don't leave the function, so the object reaches its new
        // owner.
        made.release();

        const int32_t id = M::StaticTypeRecord().GetId();
        EXPECT_GE(id, 0);
        // insert reports false for an id that is already there. The set is a fixture member, so it
        // compares the classes of all families checked in one test, not just of one family.
        EXPECT_TRUE(ids.insert(id).second) << "type ids are unique";
        const MessageTypeRecord& record = typed->GetTypeRecord();
        EXPECT_EQ(&record, &M::StaticTypeRecord());
        EXPECT_EQ(record.GetParent(), &Messages::GameMessage::StaticTypeRecord());
        EXPECT_EQ(record.GetParent()->GetParent(), &Messages::Message::StaticTypeRecord());
        EXPECT_EQ(record.GetParent()->GetParent()->GetParent(), nullptr);

        // The addresses are compared, not the texts: a second object of the class must hand out
        // the very same string. The temporary M lives until the end of the statement.
        EXPECT_EQ(&typed->GetClassName(), &M().GetClassName()) << "one string object per class";
        EXPECT_EQ(typed->GetClassName(), expectedName);
        return std::unique_ptr<M>(typed);
    }

    // Reads the fields from the text the way the catalogue does after the class name.
    template <class M>
    static void Read(M& message, const YDBase::YDString& arguments)
    {
        Messages::InputStringDataStream stream(arguments);
        message.ReadArguments(stream);
    }

    // A clone checked after its source is gone.
    template <class M>
    static std::unique_ptr<M> CloneOfDeleted(const M& value)
    {
        // The source is a heap copy of the value, destroyed before the clone is returned, so the
        // caller's comparisons read the clone's fields with no source behind them. That matters
        // most for strings.
        auto source = std::make_unique<M>(value);
        std::unique_ptr<M> clone(source->Clone());
        source.reset();
        return clone;
    }

    int classes = 0;
    std::set<int32_t> ids;
};

// Works on made, expected and text, which QM_TEST_CLASS_BEGIN declares. It must come before the
// read, since made still has to hold the defaults here. An int at position 1 is checked against 0,
// set to -4 in expected and added to the text as ' -4'.
#define QM_TEST_FIELD(M, T, f, position)                                                                               \
    EXPECT_EQ(made->f, T{}) << #M " default of " #f;                                                                  \
    expected.f = Sample<T>(position);                                                                                 \
    text += ToText(expected.f);

// made shows what reading the text gave and clone what copying gave, so a field left out of one of
// them can be told apart. It needs clone, so it goes after QM_TEST_CLASS_END.
#define QM_TEST_COMPARE(M, f)                                                                                         \
    EXPECT_EQ(made->f, expected.f) << #M " read of " #f;                                                              \
    EXPECT_EQ(clone->f, expected.f) << #M " clone of " #f;

// Opens a block that the QM_TEST_n macro closes after its last comparison. The block lets each
// class reuse the names made, expected, text and clone inside one test function.
#define QM_TEST_CLASS_BEGIN(M)                                                                                        \
    {                                                                                                                 \
        std::unique_ptr<M> made = CheckClass<M>(QM_WIDE_NAME(M));                                                     \
        M expected;                                                                                                   \
        YDBase::YDString text;

#define QM_TEST_CLASS_END(M)                                                                                          \
    Read(*made, text);                                                                                                \
    auto clone = CloneOfDeleted(expected);

#define QM_TEST_0(M)                                                                                                  \
    {                                                                                                                 \
        std::unique_ptr<M> made = CheckClass<M>(QM_WIDE_NAME(M));                                                     \
        EXPECT_NE(CloneOfDeleted(*made), nullptr);                                                                    \
    }
#define QM_TEST_1(M, T1, f1)                                                                                          \
    QM_TEST_CLASS_BEGIN(M) QM_TEST_FIELD(M, T1, f1, 1) QM_TEST_CLASS_END(M) QM_TEST_COMPARE(M, f1) }
// The number given to each field is its place in the text. With two int fields the text is ' -4
// -5', so a ReadArguments that took them in the other order would leave -5 in f1 and fail.
#define QM_TEST_2(M, T1, f1, T2, f2)                                                                                  \
    QM_TEST_CLASS_BEGIN(M) QM_TEST_FIELD(M, T1, f1, 1) QM_TEST_FIELD(M, T2, f2, 2) QM_TEST_CLASS_END(M)               \
    QM_TEST_COMPARE(M, f1) QM_TEST_COMPARE(M, f2) }
#define QM_TEST_3(M, T1, f1, T2, f2, T3, f3)                                                                          \
    QM_TEST_CLASS_BEGIN(M) QM_TEST_FIELD(M, T1, f1, 1) QM_TEST_FIELD(M, T2, f2, 2) QM_TEST_FIELD(M, T3, f3, 3)        \
    QM_TEST_CLASS_END(M) QM_TEST_COMPARE(M, f1) QM_TEST_COMPARE(M, f2) QM_TEST_COMPARE(M, f3) }
#define QM_TEST_4(M, T1, f1, T2, f2, T3, f3, T4, f4)                                                                  \
    QM_TEST_CLASS_BEGIN(M) QM_TEST_FIELD(M, T1, f1, 1) QM_TEST_FIELD(M, T2, f2, 2) QM_TEST_FIELD(M, T3, f3, 3)        \
    QM_TEST_FIELD(M, T4, f4, 4) QM_TEST_CLASS_END(M) QM_TEST_COMPARE(M, f1) QM_TEST_COMPARE(M, f2)                    \
    QM_TEST_COMPARE(M, f3) QM_TEST_COMPARE(M, f4) }
#define QM_TEST_5(M, T1, f1, T2, f2, T3, f3, T4, f4, T5, f5)                                                          \
    QM_TEST_CLASS_BEGIN(M) QM_TEST_FIELD(M, T1, f1, 1) QM_TEST_FIELD(M, T2, f2, 2) QM_TEST_FIELD(M, T3, f3, 3)        \
    QM_TEST_FIELD(M, T4, f4, 4) QM_TEST_FIELD(M, T5, f5, 5) QM_TEST_CLASS_END(M) QM_TEST_COMPARE(M, f1)               \
    QM_TEST_COMPARE(M, f2) QM_TEST_COMPARE(M, f3) QM_TEST_COMPARE(M, f4) QM_TEST_COMPARE(M, f5) }

// A family list is a macro that takes one macro per number of fields, from none to five. A class
// added to a list is thus tested with no change here but the totals; a message with six fields
// would need a further macro and parameter.
#define QM_TEST_FAMILY(LIST) LIST(QM_TEST_0, QM_TEST_1, QM_TEST_2, QM_TEST_3, QM_TEST_4, QM_TEST_5)

TEST_F(GameMessagesTest, EveryClassIsCataloguedAndReadsItsFieldsInOrder)
{
    QM_TEST_FAMILY(QM_MOVEMENT_MESSAGES)
    QM_TEST_FAMILY(QM_INTERFACE_MESSAGES)
    QM_TEST_FAMILY(QM_STORY_MESSAGES)
    QM_TEST_FAMILY(QM_GAME_FLOW_MESSAGES)
    QM_TEST_FAMILY(QM_RIM_MESSAGES)
    EXPECT_EQ(classes, 145);
    EXPECT_EQ(MessageCatalogue::GetInterfaceCatalogue().GetEntryCount(), 145);
    EXPECT_EQ(MessageCatalogue::GetInputCatalogue().GetEntryCount(), 145);
}

template <class M>
std::unique_ptr<M> FromText(const char16_t* text)
{
    std::unique_ptr<Messages::Message> message(MessageCatalogue::GetInputCatalogue().MessageFromText(text));
    // dynamic_cast gives null both for a null message and for one of another class. In the second
    // case message keeps the object and deletes it on return.
    auto* typed = dynamic_cast<M*>(message.get());
    if (typed)
        message.release();
    return std::unique_ptr<M>(typed);
}

TEST_F(GameMessagesTest, TextsNameTheClassAndFillTheFields)
{
    // The class may be given by its full name, without the Message ending or in quotes, and a
    // trailing blank does no harm.
    for (const char16_t* text : {u"SaveGameMessage -1 2", u"SaveGame -1 2", u"\"SaveGame\" -1 2 "})
    {
        auto save = FromText<SaveGameMessage>(text);
        ASSERT_NE(save, nullptr);
        EXPECT_EQ(save->slot, -1);
        EXPECT_EQ(save->saveType, 2);
        EXPECT_TRUE(save->copyPath.IsEmpty());
    }
    // Names are case-sensitive, and the base name Message is no catalogued class. Null is also the
    // answer to an unknown name and to an empty text.
    for (const char16_t* text : {u"savegamemessage -1 2", u"Message", u"NoSuchMessage 1", u"FocusCameraOnObject 5", u""})
        EXPECT_EQ(MessageCatalogue::GetInputCatalogue().MessageFromText(text), nullptr);
    EXPECT_EQ(MessageCatalogue::ClassNameFromToken(u"Msg"), u"MsgMessage");
    EXPECT_EQ(MessageCatalogue::ClassNameFromToken(u"Message"), u"Message");

    EXPECT_EQ(FromText<SetGameModeMessage>(u"SetGameModeMessage")->mode, 0);
    auto select = FromText<SelectPartyMemberIndexMessage>(u"SelectPartyMemberIndexMessage 3 1");
    EXPECT_EQ(select->index, 3);
    EXPECT_TRUE(select->addToSelection);
    // Running out of text still yields a message: the missing field keeps its default, false.
    select = FromText<SelectPartyMemberIndexMessage>(u"SelectPartyMemberIndexMessage 3");
    EXPECT_EQ(select->index, 3);
    EXPECT_FALSE(select->addToSelection);
    // A byte read keeps the low eight bits: 257 - 256 = 1.
    EXPECT_EQ(FromText<UnselectPartyMemberMessage>(u"UnselectPartyMemberMessage 257")->slot, 1);

    auto use = FromText<PerformUseObjectMessage>(u"PerformUseObjectMessage 5 x 7");
    EXPECT_EQ(use->creature, 5u);
    EXPECT_EQ(use->object, 0u);
    EXPECT_EQ(use->useAction, 0) << "a failed read stops every later one";

    EXPECT_EQ(FromText<ToggleFullScreenGUIMessage>(u"ToggleFullScreenGUIMessage Journal Map")->panel, u"Journal");
    auto floaty = FromText<DisplayFloatyMessage>(u"DisplayFloatyMessage 9 \"a b\"");
    EXPECT_EQ(floaty->object, 9u);
    EXPECT_EQ(floaty->text, u"a b");
    EXPECT_EQ(floaty->kind, 0u);
    EXPECT_EQ(floaty->duration, 0.0f);
}

// The panel messages that the GUI mode enters in the catalogue itself: the world map's travel and
// the ability chains read what the panel wrote.
TEST_F(GameMessagesTest, ThePanelModesMessagesReadTheirFieldsFromText)
{
    AreaTransitionMessage travel;
    Messages::InputStringDataStream travelText(std::u16string_view(u"\"far keep\" 3"));
    travel.ReadArguments(travelText);
    EXPECT_EQ(travel.destination, u"far keep");
    EXPECT_EQ(travel.value, 3);

    FindAbilityChainsMessage chains;
    Messages::InputStringDataStream chainsText(std::u16string_view(u"77 4 9"));
    chains.ReadArguments(chainsText);
    EXPECT_EQ(chains.creature, 77u);
    EXPECT_EQ(chains.first, 4u);
    EXPECT_EQ(chains.second, 9u);
}

TEST_F(GameMessagesTest, RegisteringANameAgainKeepsOneEntry)
{
    MessageCatalogue& catalogue = MessageCatalogue::GetInterfaceCatalogue();
    const int32_t count = catalogue.GetEntryCount();
    const int32_t id = SaveGameMessage::StaticTypeRecord().GetId();
    // Registers everything again, then one class by itself; both ways must leave the entry count
    // and the id as they were.
    MessageCatalogue::RegisterGameMessages();
    catalogue.Register<SaveGameMessage>();
    EXPECT_EQ(catalogue.GetEntryCount(), count);
    EXPECT_EQ(SaveGameMessage::StaticTypeRecord().GetId(), id);
}
}

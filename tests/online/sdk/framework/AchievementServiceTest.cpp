// The achievement service's request bodies for each builder rule (owner lists with one owner type,
// single owners, name lists, date ranges and sources left out when not given) as table cases, and
// its reply readers: the defaults of missing fields, the key fields that end each list (an owner id
// of -1 even beside a name), attribute maps, chunk flags, and the exception reader starting again.
#include "online/sdk/framework/AchievementService.h"

#include "online/sdk/framework/Txn.h"
#include "online/sdk/framework/VoskFrame.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The tag and the number are ignored, so each allocation made through this callback is a plain
// malloc block. It pairs with the release callback below: a change to one of them needs the same
// change to the other.
void* AchievementServiceTestAllocate(size_t size, const char*, int32_t)
{
    return std::malloc(size);
}

void AchievementServiceTestRelease(void* block, int32_t)
{
    std::free(block);
}

// The buffer is one byte larger than Length(), which leaves room for a terminating zero, and the
// string is then cut to Length() so that this extra byte does not enter the comparison with the
// expected body.
std::string AchievementServiceBody(const Vosk::Txn& record)
{
    std::vector<char> text(static_cast<size_t>(record.Length()) + 1, 0);
    record.CopyOut(text.data(), static_cast<int32_t>(text.size()));
    return std::string(text.data(), static_cast<size_t>(record.Length()));
}

// Holds a reply's bytes together with the record made from them. The order of the members matters:
// they are destroyed in reverse, so the record goes before the buffer it was given.
struct AchievementServiceReply
{
    explicit AchievementServiceReply(const std::string& text) : bytes(text.begin(), text.end())
    {
        // The zero is part of the size handed on: a reply text of 28 characters is passed as 29
        // bytes.
        bytes.push_back(0);
        txn = std::make_unique<Vosk::Txn>(bytes.data(), static_cast<int32_t>(bytes.size()), Vosk::Txn::KeepText{});
    }
    std::vector<char> bytes;
    std::unique_ptr<Vosk::Txn> txn;
};

class AchievementServiceTest : public ::testing::Test
{
protected:
    // Runs once, before the first test of the suite, so the callbacks are in place by the time a
    // test body makes its first record.
    static void SetUpTestSuite() { AllocatorImpl::Init(AchievementServiceTestAllocate, AchievementServiceTestRelease); }
};
}

TEST_F(AchievementServiceTest, EachBuilderWritesItsFieldsInOrder)
{
    using S = Vosk::AchievementService;
    // The two owners differ in type on purpose. The expected body has ownerType=1 and no trace of
    // the second owner's 2, which shows that the list is written with the first entry's type.
    const Vosk::AchievementOwner two[] = {{5, 1, 0}, {-6, 2, 0}};
    const Vosk::AchievementOwner one{77, 1, 0};
    const char* names[] = {"slayer", "healer"};
    Vosk::AchievementSource source;
    std::strcpy(source.type, "gclient");
    source.id = 9;
    Vosk::AchievementDateRange range;
    // The month comes first, then the day: 1, 5, 2009 has to appear as JAN-05-2009 in the body,
    // and 2, 6, 2010 as FEB-06-2010.
    range.start.SetDateTime(1, 5, 2009, 13, 45, 0);
    range.end.SetDateTime(2, 6, 2010, 0, 0, 0);
    // One row per case. The builders capture the arrays and structs above by reference, so the
    // table must stay within this test body. The count passed to a builder decides how much is
    // written, not the size of the array: names holds two entries, and a count of 1 gives
    // names.[]=1 and names.0 alone. A null list with count 0 still writes its count line, whereas
    // a null owner, range or source writes nothing.
    const struct
    {
        const char* label;
        std::function<void(Vosk::Txn&)> build;
        // The complete expected text. Comparing it whole checks the order of the fields and the
        // absence of optional ones as well as their values.
        std::string body;
    } cases[] = {
        {"no owners: count 0 and no owner type",
         [&](Vosk::Txn& t) { S::BuildGetOwnerAchievements(t, nullptr, 0, names, 1, 0); },
         "TXN=GetOwnerAchievements\nownerIds.[]=0\nnames.[]=1\nnames.0=slayer\nchunkSize=0\n"},
        {"two owners: the first owner's type once",
         [&](Vosk::Txn& t) { S::BuildGetOwnerAchievementsByGroup(t, two, 2, names, 2, 25); },
         "TXN=GetOwnerAchievementsByGroup\nownerIds.[]=2\nownerIds.0=5\nownerIds.1=-6\nownerType=1\nnames.[]=2\n"
         "names.0=slayer\nnames.1=healer\nchunkSize=25\n"},
        {"definitions", [&](Vosk::Txn& t) { S::BuildGetAchievementDefinitions(t, names, 2, 3); },
         "TXN=GetAchievementDefinitions\nnames.[]=2\nnames.0=slayer\nnames.1=healer\nchunkSize=3\n"},
        {"definitions by group", [&](Vosk::Txn& t) { S::BuildGetAchievementDefinitionsByGroup(t, names, 1, 0); },
         "TXN=GetAchievementDefinitionsByGroup\nnames.[]=1\nnames.0=slayer\nchunkSize=0\n"},
        {"group definitions, no names", [&](Vosk::Txn& t) { S::BuildGetAchievementGroupDefinitions(t, nullptr, 0, 0); },
         "TXN=GetAchievementGroupDefinitions\nnames.[]=0\nchunkSize=0\n"},
        {"histories without owner or range: names and chunk size only",
         [&](Vosk::Txn& t) { S::BuildGetAchievementHistories(t, nullptr, names, 1, nullptr, 10); },
         "TXN=GetAchievementHistories\nnames.[]=1\nnames.0=slayer\nchunkSize=10\n"},
        {"histories by group with owner and range",
         [&](Vosk::Txn& t) { S::BuildGetAchievementHistoriesByGroup(t, &one, names, 1, &range, 0); },
         "TXN=GetAchievementHistoriesByGroup\nownerType=1\nownerId=77\nnames.[]=1\nnames.0=slayer\n"
         "startdate=\"JAN-05-2009 13:45:00 UTC\"\nenddate=\"FEB-06-2010 00:00:00 UTC\"\nchunkSize=0\n"},
        {"set with owner and source", [&](Vosk::Txn& t) { S::BuildSetAchievements(t, &one, names, 1, &source); },
         "TXN=SetAchievements\nownerType=1\nownerId=77\nnames.[]=1\nnames.0=slayer\nsourceType=gclient\nsourceId=9\n"},
        {"unset without owner or source", [&](Vosk::Txn& t) { S::BuildUnsetAchievements(t, nullptr, names, 1, nullptr); },
         "TXN=UnsetAchievements\nnames.[]=1\nnames.0=slayer\n"},
        {"synch", [&](Vosk::Txn& t) { S::BuildSynchAchievements(t, &one, names, 2); },
         "TXN=SynchAchievements\nownerType=1\nownerId=77\nnames.[]=2\nnames.0=slayer\nnames.1=healer\n"},
        {"evaluate", [&](Vosk::Txn& t) { S::BuildEvalAchievements(t, &one, names, 1); },
         "TXN=EvalAchievements\nownerType=1\nownerId=77\nnames.[]=1\nnames.0=slayer\n"},
        {"evaluate by group", [&](Vosk::Txn& t) { S::BuildEvalAchievementsByGroup(t, nullptr, names, 1); },
         "TXN=EvalAchievementsByGroup\nnames.[]=1\nnames.0=slayer\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        // A new record for each row, so that fields left by one builder cannot show up in the next
        // body.
        Vosk::Txn record;
        c.build(record);
        // The tag travels beside the body, not in it, so the text comparison below would not
        // notice a wrong one.
        EXPECT_EQ(record.tag, Vosk::ServiceTag("achi"));
        EXPECT_EQ(AchievementServiceBody(record), c.body);
    }
}

TEST_F(AchievementServiceTest, TheCommandTableFindsTheStatusNotice)
{
    Vosk::AchievementService service(nullptr);
    AchievementServiceReply notice("TXN=AchievementStatusChange\n");
    const Vosk::CommandEntry* entry = service.LookupCommand(*notice.txn);
    // Fatal, because the next line dereferences the entry.
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->Matches(Vosk::AchievementService::StatusChangeCommand()));
    AchievementServiceReply other("TXN=NoSuchThing\n");
    // An unknown TXN gives null, not some default entry, so callers have to test the result.
    EXPECT_EQ(service.LookupCommand(*other.txn), nullptr);
}

TEST_F(AchievementServiceTest, DefinitionAndGroupReadersTakeDefaultsAndAttributes)
{
    // One record carries two lists. Index 2 is missing from achiDefs, so the entry at index 3 must
    // stay unread: the readers count upwards from 0 and do not search for later entries.
    AchievementServiceReply reply("nextChunkFlag=1\n"
                                  "achiDefs.0.name=slayer\nachiDefs.0.groupName=combat\nachiDefs.0.pos=2\n"
                                  "achiDefs.0.attribs.{icon}=sword\nachiDefs.0.attribs.{display_name}=Slayer\n"
                                  "achiDefs.1.name=a-name-well-past-thirty-one-characters\n"
                                  "achiDefs.3.name=unreached\n"
                                  "achiGrpDefs.0.name=combat\nachiGrpDefs.0.attribs.{display_name}=Combat\n");
    Vosk::AchievementDefinitionReader definitions(*reply.txn);
    EXPECT_TRUE(definitions.MoreChunks());
    // The same object takes both definitions. The first call leaves position 2, a group name and
    // two attributes in it, so the checks after the second call also prove that Next puts the
    // defaults back before it reads.
    Vosk::AchievementDefinition d;
    ASSERT_TRUE(definitions.Next(d));
    EXPECT_STREQ(d.name, "slayer");
    EXPECT_STREQ(d.groupName, "combat");
    EXPECT_EQ(d.position, 2);
    EXPECT_EQ(d.attributes, (Vosk::AchievementAttributes{{"icon", "sword"}, {"display_name", "Slayer"}}));
    ASSERT_TRUE(definitions.Next(d));
    // The long name is cut to its first 31 characters and the entry is still delivered, not
    // refused.
    EXPECT_EQ(std::string(d.name), std::string("a-name-well-past-thirty-one-characters").substr(0, 31));
    EXPECT_STREQ(d.groupName, "");
    EXPECT_EQ(d.position, -1);
    EXPECT_TRUE(d.attributes.empty());
    EXPECT_FALSE(definitions.Next(d));

    // A second reader over the same record starts at its own list's index 0, whatever the
    // definition reader has already consumed.
    Vosk::AchievementGroupReader groups(*reply.txn);
    Vosk::AchievementGroupDefinition g;
    ASSERT_TRUE(groups.Next(g));
    EXPECT_STREQ(g.name, "combat");
    EXPECT_EQ(g.attributes, (Vosk::AchievementAttributes{{"display_name", "Combat"}}));
    EXPECT_FALSE(groups.Next(g));
}

TEST_F(AchievementServiceTest, OwnedAwardsEndAtAMissingOrMinusOneOwner)
{
    // Entry 0 is complete, entry 1 lacks its group and count and has a date that does not parse,
    // entry 2 has a name but the owner -1, and entry 3 is valid but lies behind the end.
    AchievementServiceReply reply("achievements.0.ownerId=12\nachievements.0.name=slayer\n"
                                  "achievements.0.groupName=combat\nachievements.0.count=3\n"
                                  "achievements.0.date=\"JAN-05-2009 13:45:00\"\n"
                                  "achievements.1.ownerId=13\nachievements.1.name=healer\nachievements.1.date=junk\n"
                                  "achievements.2.ownerId=-1\nachievements.2.name=present\n"
                                  "achievements.3.ownerId=14\nachievements.3.name=unreached\n");
    // The flag changes just the group name: the reply holds "combat" in both rounds, and the plain
    // reader leaves the field empty.
    for (const bool grouped : {true, false})
    {
        SCOPED_TRACE(grouped ? "grouped" : "plain");
        Vosk::OwnedAchievementReader reader(*reply.txn, grouped);
        // The reply has no nextChunkFlag, which counts as no further chunk.
        EXPECT_FALSE(reader.MoreChunks());
        Vosk::OwnedAchievement a;
        ASSERT_TRUE(reader.Next(a));
        EXPECT_EQ(a.ownerId, 12);
        EXPECT_TRUE(a.ownerIdPresent);
        EXPECT_EQ(a.count, 3);
        EXPECT_STREQ(a.groupName, grouped ? "combat" : "");
        EXPECT_EQ(a.date.GetYear(), 2009);
        EXPECT_EQ(a.date.GetHour(), 13);
        ASSERT_TRUE(reader.Next(a));
        EXPECT_STREQ(a.name, "healer");
        EXPECT_EQ(a.count, 0);
        // The text "junk" reads as a date in 1970. The object is reused, so this also shows that
        // the 2009 of the first entry does not linger.
        EXPECT_EQ(a.date.GetYear(), 1970);
        EXPECT_FALSE(reader.Next(a));
    }
}

TEST_F(AchievementServiceTest, HistoriesStatusChangesAndExceptionsReadToTheirEnds)
{
    // The second history has nothing but a name, and the second exception has no error code; both
    // are still entries, because the name is the field that keeps these lists going.
    AchievementServiceReply reply("histories.0.name=slayer\nhistories.0.sourceType=gclient\nhistories.0.typeId=4\n"
                                  "histories.0.ownerId=77\nhistories.0.ownerType=1\n"
                                  "histories.1.name=healer\n"
                                  "changes.0.name=slayer\nchanges.0.typeId=3\nchanges.0.date=\"FEB-01-2010 01:02:03\"\n"
                                  "exceptions.0.name=slayer\nexceptions.0.errorCode=19020\nexceptions.1.name=healer\n");
    for (const bool withType : {true, false})
    {
        Vosk::AchievementHistoryReader histories(*reply.txn, withType);
        Vosk::AchievementHistory h;
        ASSERT_TRUE(histories.Next(h));
        EXPECT_STREQ(h.sourceType, "gclient");
        // The reply holds typeId=4 in both rounds; a reader made without the type leaves the field
        // at 0.
        EXPECT_EQ(h.typeId, withType ? 4 : 0);
        EXPECT_EQ(h.ownerId, 77);
        ASSERT_TRUE(histories.Next(h));
        EXPECT_EQ(h.sourceId, -1);
        // A missing owner does not end this list, unlike the owned awards above. It reads as -1
        // and replaces the 77 left by the entry before.
        EXPECT_EQ(h.ownerId, -1);
        EXPECT_EQ(h.ownerType, 0);
        EXPECT_FALSE(histories.Next(h));
    }
    Vosk::AchievementStatusReader changes(*reply.txn);
    Vosk::AchievementStatusEntry s;
    ASSERT_TRUE(changes.Next(s));
    EXPECT_EQ(s.typeId, 3);
    EXPECT_EQ(s.date.GetSecond(), 3);
    EXPECT_FALSE(changes.Next(s));

    Vosk::AchievementExceptionReader exceptions(*reply.txn);
    char name[32];
    int32_t code = 0;
    // The failed Next that ends the first round also rewinds the reader, so the second round finds
    // "slayer" again without a new reader being made.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        ASSERT_TRUE(exceptions.Next(name, sizeof name, code));
        EXPECT_STREQ(name, "slayer");
        EXPECT_EQ(code, 19020);
        ASSERT_TRUE(exceptions.Next(name, sizeof name, code));
        // The code variable still held 19020 from the entry before; a missing errorCode overwrites
        // it with -1.
        EXPECT_EQ(code, -1);
        EXPECT_FALSE(exceptions.Next(name, sizeof name, code));
    }
}

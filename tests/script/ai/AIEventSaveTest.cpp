// The main master's queue through a real GFF V4.0 save document, written to bytes and read back.
#include "tests/script/ai/FakeAIWorld.h"
#include "tests/support/FrozenWorldClock.h"

#include "base/binary/LittleEndian.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "script/ai/CServerAIMaster.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
// NewSave declares the field under this number and the tests fetch it by the same one; the two
// must agree.
constexpr uint32_t QueueField = 16636;

// A save whose top struct holds the master's struct in field 16636.
std::unique_ptr<GFF4Document> NewSave(AI::CServerAIMaster& master)
{
    // The order matters: declaring the master's struct yields the index that the root field refers
    // to, and the schema is applied once the root definition is in place. The index is joined with
    // StructFlag in one value, so it must not be negative.
    auto doc = std::make_unique<GFF4Document>();
    doc->SetFileType(YDBase::FourCC("SAVE"), YDBase::FourCC("V1.0"));
    const int32_t queue = master.DeclareSaveStruct(*doc);
    EXPECT_GE(queue, 0);
    GFF4StructDefinition root(YDBase::FourCC("TOP "));
    root.AddField(QueueField, GFF4::StructFlag | static_cast<uint32_t>(queue));
    EXPECT_EQ(doc->SetRootStructDefinition(root), 0);
    EXPECT_TRUE(doc->ApplySchema());
    return doc;
}

// Goes through bytes and into a fresh document, so the tests see only what serialising kept.
std::unique_ptr<GFF4Document> Reload(GFF4Document& doc)
{
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(doc.Serialize(bytes));
    auto loaded = std::make_unique<GFF4Document>();
    EXPECT_TRUE(loaded->Load(bytes.data(), bytes.size()));
    return loaded;
}

// The delays put the queue in the order 8, 24, 99, 10, 11. All five are written to the list, but
// loading brings back only 24, 10 and 11.
TEST(AIEventSave, RestoresDestructionsAndScriptEventsInStoredOrderAndDropsTheRest)
{
    AITest::FakeAIWorld world;
    AI::CServerAIMaster master(world, &QmTest::FrozenBudgetClock, nullptr);
    auto* signalled = new CScriptEvent();
    signalled->SetEventType(1005);
    signalled->SetInt(0, 42);
    auto* other = new CScriptEvent();
    other->SetEventType(33);
    int32_t situation = 0;
    master.AddEventDelayed(0, 300, 1, 2, 11, nullptr);
    master.AddEventDelayed(0, 200, 3, 4, 10, signalled);
    // The payload is the address of a local variable, so neither saving nor clearing the queue may
    // delete it.
    master.AddEventDelayed(0, 100, 5, 6, 99, &situation);
    master.AddEventDelayed(0, 50, 7, 8, 24, other);
    master.AddEventDelayed(0, 10, 7, 8, 8, new CDataArrays());

    auto doc = NewSave(master);
    master.SaveEvents(doc->GetRootStruct().GetStruct(QueueField));
    EXPECT_EQ(doc->GetRootStruct().GetStruct(QueueField).GetGenericList(AI::CServerAIMaster::EventListField).GetCount(),
              5u);
    // Comes after the count check; the second master below is filled from the reloaded bytes
    // alone.
    master.ClearEvents();

    auto loaded = Reload(*doc);
    AI::CServerAIMaster restored(world);
    // Loading appends: the stored order stays even behind an event that is due earlier.
    restored.AddEventDelayed(0, 0, 9, 9, 6, nullptr);
    EXPECT_EQ(restored.LoadEvents(loaded->GetRootStruct().GetStruct(QueueField)), 1);
    std::vector<int32_t> ids;
    for (const CAIEvent* event : restored.GetQueue().GetEvents())
        ids.push_back(event->GetEventId());
    // Event 6 was queued before the load and stays first; the loaded ones follow in stored order.
    EXPECT_EQ(ids, (std::vector<int32_t>{6, 24, 10, 11}));

    const auto& events = restored.GetQueue().GetEvents();
    // The third entry is event 10, the one that carried the signalled script event.
    const CAIEvent& script = **std::next(events.begin(), 2);
    EXPECT_EQ(script.GetDay(), 100u);
    // The fake world starts at day 100, millisecond 5000, and the delay was 200, which gives 5200.
    // The absolute due time is restored, not the delay.
    EXPECT_EQ(script.GetMillisecond(), 5200u);
    EXPECT_EQ(script.GetCaller(), 3u);
    EXPECT_EQ(script.GetTarget(), 4u);
    const auto* event = static_cast<const CScriptEvent*>(script.GetPayload());
    // Stops the test here if the payload was lost, before the next lines read through the pointer.
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->GetEventType(), 1005);
    EXPECT_EQ(event->GetInt(0), 42);
    // Event 11 was queued without a payload and must come back without one.
    EXPECT_EQ(events.back()->GetPayload(), nullptr);
    restored.ClearEvents();
}

// LoadEvents returns 1 here as well, so that value does not tell whether anything was loaded. The
// event already queued must survive both calls.
TEST(AIEventSave, AStructWithoutTheListWritesAndReadsNothing)
{
    AITest::FakeAIWorld world;
    AI::CServerAIMaster master(world, &QmTest::FrozenBudgetClock, nullptr);
    master.AddEventDelayed(0, 0, 1, 1, 11, nullptr);
    master.SaveEvents(GFF4Struct());
    EXPECT_EQ(master.LoadEvents(GFF4Struct()), 1);
    EXPECT_EQ(master.GetQueue().GetCount(), 1);
}
}

namespace
{
// Writes the fuzz seeds of the "AIMS" reader when QM_WRITE_SEEDS names the folder to write into.
TEST(AIEventSave, FuzzSeedsWhenAsked)
{
    // Without the variable the test skips, so an ordinary run writes no files.
    const char* folder = std::getenv("QM_WRITE_SEEDS");
    if (!folder)
        GTEST_SKIP();
    AITest::FakeAIWorld world;
    // The assertions inside return from this lambda only: if one seed cannot be written, the test
    // is marked failed but goes on to the next. The folder has to exist, as fopen does not create
    // it.
    const auto write = [&](const char* name, AI::CServerAIMaster& master) {
        auto doc = NewSave(master);
        master.SaveEvents(doc->GetRootStruct().GetStruct(QueueField));
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(doc->Serialize(bytes));
        FILE* file = std::fopen((std::string(folder) + "/" + name).c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
        master.ClearEvents();
    };
    AI::CServerAIMaster empty(world);
    write("empty", empty);
    AI::CServerAIMaster mixed(world);
    // Sets an int, a string and a resource, so the seed holds a filled entry of each of these
    // kinds beside the bare event queued with id 24.
    auto* event = new CScriptEvent();
    event->SetEventType(1005);
    event->SetInt(0, 7);
    event->SetString(0, YDBase::YDString(u"text"));
    event->SetResource(0, YDBase::YDString(u"res"));
    mixed.AddEventDelayed(0, 300, 1, 2, 11, nullptr);
    mixed.AddEventDelayed(1, 0, 3, 4, 10, event);
    mixed.AddEventDelayed(0, 100, 5, 6, 99, nullptr);
    mixed.AddEventDelayed(0, 50, 7, 8, 24, new CScriptEvent());
    // The id doubles as the delay, so these events get distinct due times and queue up by id, from
    // 1 to 27.
    for (int32_t id : {6, 7, 12, 13, 16, 27, 1, 8})
        mixed.AddEventDelayed(0, id, 1, 1, id, nullptr);
    write("mixed", mixed);
}
}

// The animation manager's answers from an animation's resources: its length and the times of its
// events, for well-formed, missing and damaged files.

#include "animation/AnimationManager.h"

#include "tests/support/AnimationTestFiles.h"
#include "tests/support/ScriptFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using QmTest::AsText;

class AnimationManagerResources : public ::testing::Test
{
protected:
    QmTest::ScriptFolder folder;
    Animation::AnimationManager& manager = Animation::GetAnimationManager();
};

TEST_F(AnimationManagerResources, LengthIsTheAnimationsOwnFieldOrZeroWhenItLacksOne)
{
    folder.Add("walk.ani", AsText(QmTest::MakeAnimation(1.5f)));
    folder.Add("pose.ani", AsText(QmTest::MakeAnimation(std::nullopt)));
    folder.Add("junk.ani", "not a document at all, but longer than a header");
    std::string truncated = AsText(QmTest::MakeAnimation(2.0f));
    truncated.resize(28);
    folder.Add("cut.ani", truncated);

    EXPECT_EQ(manager.GetAnimationLength(u"walk.ani"), 1.5f);
    EXPECT_EQ(manager.GetAnimationLength(u"pose.ani"), 0.0f);
    EXPECT_EQ(manager.GetAnimationLength(u"junk.ani"), 0.0f);
    EXPECT_EQ(manager.GetAnimationLength(u"cut.ani"), 0.0f);
    EXPECT_EQ(manager.GetAnimationLength(u"missing.ani"), -1.0f);
}

TEST_F(AnimationManagerResources, EventTimesComeFromTheCompanionFileOfTheFirstMatchingEvent)
{
    folder.Add("walk.evt", AsText(QmTest::MakeEventTable({{0.25, 3}, {0.75, 9}, {1.5, 9}})));
    folder.Add("a.b.evt", AsText(QmTest::MakeEventTable({{2.0, 1}})));
    folder.Add("nolist.evt", AsText(QmTest::MakeEventTable({{1.0, 1}}, false)));
    folder.Add("junk.evt", "GFF V4.0 and nothing after the magic");
    std::string truncated = AsText(QmTest::MakeEventTable({{1.0, 1}, {2.0, 2}}));
    truncated.resize(truncated.size() / 2);
    folder.Add("cut.evt", truncated);

    struct Row
    {
        const char* animation;
        int32_t eventId;
        float expected;
    };
    const Row rows[] = {
        {"walk.ani", 3, 0.25f},
        {"walk.ani", 9, 0.75f}, // the first of two
        {"walk.ani", 4, -1.0f},
        {"walk", 3, 0.25f},     // a name without extension adds it
        {"a.b.ani", 1, 2.0f},   // only the last extension goes
        {"nolist.ani", 1, -1.0f},
        {"junk.ani", 0, -1.0f},
        {"missing.ani", 0, -1.0f},
    };
    for (const Row& row : rows)
        EXPECT_EQ(manager.GetAnimationEventTime(QmTest::ScriptFolder::Wide(row.animation), row.eventId), row.expected)
            << row.animation << " " << row.eventId;

    // Whatever survives of a cut file, every event it asks for answers a time or -1, never more.
    for (const int32_t eventId : {0, 1, 2})
    {
        const float time = manager.GetAnimationEventTime(u"cut.ani", eventId);
        EXPECT_TRUE(time == -1.0f || time == 1.0f || time == 2.0f) << eventId << " gave " << time;
    }
}
}

// Animation resources: reading a whole file and damaged ones, binding an object's channels to the
// tracks in every key size, and the events a time step fires into the manager's queues.

#include "animation/AnimationManager.h"
#include "animation/ModelAnimation.h"

#include "resources/manager/ResourceHandle.h"
#include "tests/support/AnimationTestFiles.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScriptFolder.h"
#include "world/objects/IAnimatedModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

namespace
{
using GraphicsStructures::ParameterBinding;
using GraphicsStructures::TrackSlot;
using QmTest::AnimTrack;
using QmTest::FloatBytes;
using QmTest::KeyBlock;

ParameterBinding Channel(const char16_t* name, int32_t kind)
{
    ParameterBinding b;
    b.name = name;
    b.kind = kind;
    return b;
}

// One track per key size the formats give, named so that file order is name order.
QmTest::AnimationFile WholeFile()
{
    QmTest::AnimationFile file;
    file.length = 2.0f;
    file.name = u"wave";
    file.additive = 1;
    file.maskOverride = 1;
    file.retained = 7;
    // Three stored components at the middle of their range (about 0); the index picks x, y or w.
    const auto le = [](uint64_t v, int n) {
        std::vector<uint8_t> out;
        for (int i = 0; i < n; ++i)
            out.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return out;
    };
    file.tracks = {
        {u"alpha", 2, KeyBlock({{0, FloatBytes({1.0f})}, {65535, FloatBytes({3.0f})}})},
        {u"colour", 1, KeyBlock({{0, FloatBytes({0, 0, 0, 0})}, {65535, FloatBytes({1, 1, 1, 1})}})},
        {u"pos", 6, KeyBlock({{0, FloatBytes({0, 0, 0})}, {65535, FloatBytes({2, 4, 6})}})},
        {u"rot32", 2, KeyBlock({{0, le(512u << 22 | 512u << 12 | 512u << 2 | 0u, 4)}})},
        {u"rot48", 3, KeyBlock({{0, le(32768u | (32769ull << 16) | (32768ull << 32), 6)}})},
        {u"rot64", 4, KeyBlock({{0, le(1048576ull << 43 | 1048576ull << 22 | 524288ull << 2 | 3u, 8)}})},
        {u"rotFull", 7, KeyBlock({{0, FloatBytes({0, 0, 0, 1})}, {65535, FloatBytes({0, 0, 1, 0})}})},
    };
    return file;
}

std::vector<std::unique_ptr<AnimationEvent>> TakeAll(uint32_t owner, int32_t mask = 1)
{
    std::vector<std::unique_ptr<AnimationEvent>> out;
    Animation::GetAnimationManager().TakeEvents(owner, out, mask);
    return out;
}

std::vector<std::pair<int32_t, double>> Fired(uint32_t owner)
{
    std::vector<std::pair<int32_t, double>> out;
    for (const auto& e : TakeAll(owner))
        out.emplace_back(e->type, e->time);
    return out;
}

TEST(ModelAnimation, ReadsAWholeFileAndBindsChannelsInEveryKeySize)
{
    const std::vector<uint8_t> bytes = QmTest::MakeAnimation(WholeFile());
    Animation::ModelAnimation animation(bytes, {});
    EXPECT_EQ(animation.GetLength(), 2.0f);
    EXPECT_EQ(animation.GetName(), YDBase::YDString(u"wave"));
    EXPECT_TRUE(animation.IsAdditive());
    EXPECT_FALSE(animation.IsOverlay());
    EXPECT_TRUE(animation.OverridesTranslationMask());
    EXPECT_EQ(animation.GetRetainedValue(), 7);
    ASSERT_EQ(animation.GetNodeCount(), 7u);
    EXPECT_EQ(animation.FindNode(u"pos")->GetTrack().keySize, 14u);

    // The object's channels: one the animation lacks, one whose name differs only in case, one of
    // a kind its keys cannot hold, and one of no kind at all.
    const std::vector<ParameterBinding> channels = {
        Channel(u"alpha", 0), Channel(u"colour", 2),  Channel(u"missing", 0), Channel(u"pos", 1),
        Channel(u"POS", 1),   Channel(u"rot32", 3),   Channel(u"rot48", 3),   Channel(u"rot64", 3),
        Channel(u"rotFull", 3), Channel(u"alpha", 1), Channel(u"alpha", 9),
    };
    std::vector<TrackSlot> slots(channels.size(), TrackSlot{nullptr, 5});
    EXPECT_TRUE(animation.BindChannels(channels, slots.data()));
    const bool bound[] = {true, true, false, true, false, true, true, true, true, false, false};
    for (size_t i = 0; i < channels.size(); ++i)
    {
        EXPECT_EQ(slots[i].track != nullptr, bound[i]) << i;
        EXPECT_EQ(slots[i].state, 0) << i;
    }

    float out[4] = {};
    slots[0].track->Sample({32768, 0}, slots[0].state, nullptr, 0, out);
    EXPECT_NEAR(out[0], 2.0f, 1e-3f);
    slots[1].track->Sample({65535, 0}, slots[1].state, nullptr, 2, out);
    EXPECT_NEAR(out[3], 1.0f, 1e-4f);
    slots[3].track->Sample({32768, 0}, slots[3].state, nullptr, 1, out);
    EXPECT_NEAR(out[1], 2.0f, 1e-3f);
    slots[8].track->Sample({65535, 0}, slots[8].state, nullptr, 3, out);
    EXPECT_NEAR(out[2], 1.0f, 1e-4f);
    // The compressed keys hold the same rotation in each size: the dropped x, y or z rebuilt to 1
    // from three stored zeros (within the square-root estimate), placed by the stored index.
    const int lane[] = {0, 1, 3};
    for (int k = 0; k < 3; ++k)
    {
        TrackSlot& slot = slots[5 + static_cast<size_t>(k)];
        slot.track->Sample({100, 0}, slot.state, nullptr, 3, out);
        EXPECT_NEAR(out[lane[k]], 1.0f, 1e-3f) << "key size of track " << k;
    }
}

TEST(ModelAnimation, DamagedFilesKeepWhatLiesInsideTheirBytes)
{
    // Not a document at all: length 0, no tracks, nothing bound.
    const std::string junk = "not an animation but longer than a GFF header";
    Animation::ModelAnimation foreign({reinterpret_cast<const uint8_t*>(junk.data()), junk.size()}, {});
    EXPECT_EQ(foreign.GetLength(), 0.0f);
    EXPECT_EQ(foreign.GetNodeCount(), 0u);
    TrackSlot slot;
    EXPECT_FALSE(foreign.BindChannels({Channel(u"alpha", 0)}, &slot));

    QmTest::AnimationFile file;
    file.length = 1.0f;
    file.tracks = {
        // A count far past the keys present, and one whose 32-bit product would wrap.
        {u"a", 2, KeyBlock({{0, FloatBytes({1.0f})}}, 1000)},
        {u"b", 2, KeyBlock({{0, FloatBytes({1.0f})}}, 0x80000000u)},
        // A format outside the table, and one the table sizes at 0.
        {u"c", 200, KeyBlock({{0, FloatBytes({1.0f})}})},
        {u"d", 5, KeyBlock({{0, FloatBytes({1.0f})}})},
        {u"e", 2, KeyBlock({{0, FloatBytes({4.0f})}})},
    };
    const std::vector<uint8_t> bytes = QmTest::MakeAnimation(file);
    Animation::ModelAnimation animation(bytes, {});
    ASSERT_EQ(animation.GetNodeCount(), 5u);
    EXPECT_EQ(animation.FindNode(u"a")->GetTrack().keyCount, 0u);
    EXPECT_EQ(animation.FindNode(u"b")->GetTrack().keyCount, 0u);
    EXPECT_EQ(animation.FindNode(u"c")->GetTrack().keySize, 0u);

    const std::vector<ParameterBinding> channels = {Channel(u"a", 0), Channel(u"c", 0), Channel(u"d", 3),
                                                    Channel(u"e", 0)};
    std::vector<TrackSlot> slots(channels.size());
    animation.BindChannels(channels, slots.data());
    float out[4] = {9.0f, 9.0f, 9.0f, 9.0f};
    slots[0].track->Sample({10, 0}, slots[0].state, nullptr, 0, out);
    EXPECT_EQ(out[0], 0.0f); // no keys left: the neutral value
    EXPECT_EQ(slots[1].track, nullptr); // keys too small for a float
    ASSERT_NE(slots[2].track, nullptr);
    slots[2].track->Sample({10, 0}, slots[2].state, nullptr, 3, out);
    EXPECT_EQ(out[3], 1.0f); // a rotation of unknown key size is the identity
    slots[3].track->Sample({10, 0}, slots[3].state, nullptr, 0, out);
    EXPECT_EQ(out[0], 4.0f);

    // Every cut of the file reads without leaving its bytes (the sanitizer build checks the reads).
    for (size_t size = 0; size < bytes.size(); size += 7)
    {
        Animation::ModelAnimation cut({bytes.data(), size}, {});
        std::vector<TrackSlot> cutSlots(channels.size());
        cut.BindChannels(channels, cutSlots.data());
        for (TrackSlot& s : cutSlots)
            if (s.track)
                s.track->Sample({30000, 0}, s.state, nullptr, 3, out);
    }
}

TEST(ModelAnimation, MissingResourcesGiveAnEmptyAnimation)
{
    QmTest::ScriptFolder folder;
    folder.Add("step.ani", QmTest::AsText(QmTest::MakeAnimation(WholeFile())));
    folder.Add("step.evt", QmTest::AsText(QmTest::MakeEventTable({{0.5, 4, 1, u"hit"}}, true, true)));
    Animation::ModelAnimation loaded(YDResMan::RequestResourceAndWait(u"step.ani", 3),
                                     YDResMan::RequestResourceAndWait(u"step.evt", 3));
    EXPECT_EQ(loaded.GetLength(), 2.0f);
    ASSERT_EQ(loaded.GetEventCount(), 1u);
    EXPECT_EQ(loaded.GetEvent(0)->text, YDBase::YDString(u"hit"));

    Animation::ModelAnimation missing(YDResMan::RequestResourceAndWait(u"gone.ani", 3), {});
    EXPECT_EQ(missing.GetLength(), 0.0f);
    EXPECT_EQ(missing.GetNodeCount(), 0u);
    EXPECT_EQ(missing.FindEventCursor(1.0), -1);
}

// A length below a millisecond (or none that is a number) refuses the file, and an animation or
// events file that holds parts outside its bytes keeps what lies inside: each names its file in
// the log, where a default log shows it.
TEST(ModelAnimation, DamagedFilesAreNamedAndATooShortLengthIsRefused)
{
    QmTest::ScriptFolder folder;
    QmTest::LogCapture log{QmTest::LogCapture::Borrowed{}};
    const std::vector<uint8_t> whole = QmTest::MakeAnimation(WholeFile());
    const std::vector<uint8_t> events = QmTest::MakeEventTable({{0.5, 4, 1, u"hit"}, {1.0, 5, 1, u"step"}}, true, true);
    struct Case
    {
        const char* name;
        std::vector<uint8_t> animation;
        std::vector<uint8_t> events;
        float length;
        uint32_t eventCount;
        const char* logged;
    };
    std::vector<Case> cases;
    for (const float length : {1e-6f, -1.0f, std::numeric_limits<float>::infinity()})
    {
        QmTest::AnimationFile file = WholeFile();
        file.length = length;
        cases.push_back({"short", QmTest::MakeAnimation(file), events, 0.0f, 0u, "is refused: its length"});
    }
    cases.push_back({"cut", std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() * 3 / 4)),
                     events, -1.0f, 2u, "\"cut.ani\" is cut or damaged"});
    cases.push_back({"events", whole, std::vector<uint8_t>(events.begin(), events.end() - 4), 2.0f, 1u,
                     "events \"events.evt\" are cut or damaged"});
    cases.push_back({"emptied", whole, {}, 2.0f, 0u, "events \"emptied.evt\" are cut or damaged"});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string name = c.name;
        folder.Add(name + ".ani", QmTest::AsText(c.animation));
        folder.Add(name + ".evt", QmTest::AsText(c.events));
        YDBase::YDString wide;
        wide.AssignNarrow(name.c_str());
        Animation::ModelAnimation animation(YDResMan::RequestResourceAndWait(wide + u".ani", 3),
                                            YDResMan::RequestResourceAndWait(wide + u".evt", 3));
        if (c.length >= 0.0f)
            EXPECT_EQ(animation.GetLength(), c.length);
        EXPECT_EQ(animation.GetEventCount(), c.eventCount);
        const std::vector<std::string> lines = log.Lines("Error");
        ASSERT_FALSE(lines.empty());
        EXPECT_NE(lines.back().find(c.logged), std::string::npos) << lines.back();
        EXPECT_NE(lines.back().find(name), std::string::npos) << lines.back();
    }
    // The whole files read without a line.
    const size_t before = log.Lines("Error").size();
    folder.Add("fine.ani", QmTest::AsText(whole));
    folder.Add("fine.evt", QmTest::AsText(events));
    Animation::ModelAnimation fine(YDResMan::RequestResourceAndWait(u"fine.ani", 3),
                                   YDResMan::RequestResourceAndWait(u"fine.evt", 3));
    EXPECT_EQ(fine.GetEventCount(), 2u);
    EXPECT_EQ(log.Lines("Error").size(), before);
}

class AnimationEvents : public ::testing::Test
{
protected:
    static constexpr uint32_t Owner = 0x168;

    void Load(float length, const std::vector<QmTest::AnimEvent>& events, bool whole = true)
    {
        QmTest::AnimationFile file;
        file.length = length;
        animationBytes = QmTest::MakeAnimation(file);
        eventBytes = QmTest::MakeEventTable(events, true, whole);
        animation = std::make_unique<Animation::ModelAnimation>(animationBytes, eventBytes);
    }
    int32_t Fire(double newTime, double oldTime, int32_t cursor, bool looping, double marker = -1.0)
    {
        return animation->FireEvents(Owner, u"node", 0.1, newTime, oldTime, marker, cursor, looping, true);
    }
    void TearDown() override
    {
        Animation::GetAnimationManager().ClearEvents(1);
        Animation::GetAnimationManager().ClearEvents(2);
    }

    std::vector<uint8_t> animationBytes;
    std::vector<uint8_t> eventBytes;
    std::unique_ptr<Animation::ModelAnimation> animation;
};

using Steps = std::vector<std::pair<int32_t, double>>;

TEST_F(AnimationEvents, ForwardBackwardAndLoopingStepsFireInOrder)
{
    Load(2.0f, {{0.5, 1}, {1.0, 2}, {1.5, 3}});
    EXPECT_EQ(animation->FindEventCursor(0.0), -1);
    EXPECT_EQ(animation->FindEventCursor(0.5), -1);
    EXPECT_EQ(animation->FindEventCursor(0.75), 0);
    EXPECT_EQ(animation->FindEventCursor(9.0), 2);

    // A looping step of one and a half lengths: the whole first pass, then the second up to the span.
    EXPECT_EQ(Fire(3.25, 0.25, -1, true), 1);
    EXPECT_EQ(Fired(Owner), (Steps{{1, 0.5}, {2, 1.0}, {3, 1.5}, {1, 0.5}, {2, 1.0}}));

    // Backward without looping: descending, then the marker (passing length - marker) and the end.
    EXPECT_EQ(Fire(-0.2, 1.8, 3, false, 0.5), 0);
    EXPECT_EQ(Fired(Owner), (Steps{{3, 1.5}, {2, 1.0}, {1, 0.5}, {11, 0.5}, {13, 2.0}}));

    // Forward past the end: the end event alone; a marker is reached only once passed.
    EXPECT_EQ(Fire(2.1, 1.8, 2, false, 1.9), 2);
    EXPECT_EQ(Fired(Owner), (Steps{{11, 1.9}, {13, 2.0}}));
    animation->FireEvents(Owner, u"node", 0.1, 1.4, 1.6, 0.5, 3, false, false);
    animation->FireEvents(Owner, u"node", 0.1, 1.2, 1.4, 0.5, 3, false, false);
    EXPECT_EQ(Fired(Owner), (Steps{{11, 0.5}}));

    // A silent node moves its cursor without posting.
    EXPECT_EQ(animation->FireEvents(Owner, u"node", 0.1, 1.2, 0.2, -1.0, -1, false, false), 1);
    EXPECT_TRUE(Fired(Owner).empty());
}

TEST_F(AnimationEvents, ASingleEventLoopsOncePerLengthAndNoLengthMeansNoWalk)
{
    Load(1.0f, {{0.0, 5}});
    int32_t cursor = animation->FindEventCursor(0.5);
    for (int loop = 0; loop < 3; ++loop)
        cursor = Fire(1.5, 0.5, cursor, true);
    EXPECT_EQ(Fired(Owner).size(), 3u);

    // A looping node on an animation without length: the walk would add nothing per loop.
    Load(0.0f, {{0.0, 5}});
    EXPECT_EQ(Fire(0.5, 0.0, 0, true), 0);
    Load(std::numeric_limits<float>::quiet_NaN(), {{0.0, 5}, {0.1, 6}});
    Fire(1e30, 0.0, 0, true);
    EXPECT_TRUE(Fired(Owner).empty());
}

// A step that covers many loops (a long frame, or a very short animation) posts each event at
// most once per loop the bound allows, and its cursor ends where the whole step would leave it.
TEST_F(AnimationEvents, AStepOverManyLoopsPostsEachEventABoundedNumberOfTimes)
{
    Load(0.01f, {{0.0025, 1}, {0.0075, 2}});
    const int32_t bounded = Fire(1000.005, 0.0, -1, true);
    const Steps fired = Fired(Owner);
    const auto most = static_cast<size_t>(2.0 * (Animation::ModelAnimation::MostLoopsPerStep + 2.0));
    EXPECT_GE(fired.size(), 2u);
    EXPECT_LE(fired.size(), most);
    // 1000.005 s is 100000 whole loops and half of one: the last event passed is the first.
    EXPECT_EQ(bounded, 0);
    for (size_t i = 1; i < fired.size(); ++i)
        EXPECT_NE(fired[i].first, fired[i - 1].first) << "the events alternate, in order";
    // Backwards the same: from just after the second event, 100000 loops and 0.004 s back.
    EXPECT_EQ(Fire(0.0075 - 1000.004, 0.0075, 1, true), 1);
    EXPECT_LE(Fired(Owner).size(), most);
}

TEST_F(AnimationEvents, EventsCarryTheirFieldsAndDamagedOnesAreLeftOut)
{
    // Times outside the animation are held to it; an event posted to both queues is two events.
    Load(2.0f, {{-1.0, 1, 1, u"early"}, {0.5, 2, 3, u"both"}, {5.0, 3, 2, u"late"}});
    ASSERT_EQ(animation->GetEventCount(), 3u);
    EXPECT_EQ(animation->GetEvent(0)->time, 0.0);
    EXPECT_EQ(animation->GetEvent(2)->time, 2.0);
    Fire(2.05, -0.1, -1, false);
    const auto queueA = TakeAll(Owner, 1);
    const auto queueB = TakeAll(Owner, 2);
    ASSERT_EQ(queueA.size(), 3u); // early, both, and the end event
    ASSERT_EQ(queueB.size(), 2u); // both, late
    EXPECT_EQ(queueA[1]->text, YDBase::YDString(u"both"));
    EXPECT_EQ(queueA[1]->nodeName, YDBase::YDString(u"node"));
    EXPECT_EQ(queueA[1]->ownerKey, Owner);
    EXPECT_NE(queueA[1].get(), queueB[0].get());
    EXPECT_EQ(queueB[1]->text, YDBase::YDString(u"late"));

    // Structs without the mask and text (or of other types) fire nothing.
    Load(2.0f, {{0.5, 1}, {1.0, 2}}, false);
    EXPECT_EQ(animation->GetEventCount(), 0u);
    Fire(1.5, 0.0, -1, false);
    EXPECT_TRUE(Fired(Owner).empty());
}

TEST(AnimationEventQueues, TakersOwnTheirOwnersEventsInOrder)
{
    Animation::AnimationManager& manager = Animation::GetAnimationManager();
    for (uint32_t i = 0; i < 6; ++i)
    {
        auto event = std::make_unique<AnimationEvent>();
        event->type = static_cast<int32_t>(i);
        event->ownerKey = i % 2 ? 0x200 : 0x201;
        manager.PostEvent(std::move(event), 1);
    }
    manager.PostEvent(nullptr, 3);
    std::vector<std::unique_ptr<AnimationEvent>> taken;
    manager.TakeEvents(0x200, taken, 3); // mask 3 reads queue A
    ASSERT_EQ(taken.size(), 3u);
    EXPECT_EQ(taken[0]->type, 1);
    EXPECT_EQ(taken[2]->type, 5);
    EXPECT_EQ(manager.PopEvent(1)->type, 0);
    EXPECT_EQ(manager.GetQueuedEventCount(1), 2u);
    EXPECT_EQ(manager.PopEvent(2), nullptr);
    manager.ClearEvents(1);
    EXPECT_EQ(manager.PopEvent(1), nullptr);
}

TEST(AnimationEventQueues, EventsPostedFromWorkerThreadsArriveWholeAndInEachPostersOrder)
{
    Animation::AnimationManager& manager = Animation::GetAnimationManager();
    constexpr uint32_t Posters = 4;
    constexpr int32_t PerPoster = 500;
    std::vector<std::thread> threads;
    for (uint32_t t = 0; t < Posters; ++t)
        threads.emplace_back([&manager, t] {
            for (int32_t i = 0; i < PerPoster; ++i)
            {
                auto event = std::make_unique<AnimationEvent>();
                event->type = i;
                event->ownerKey = 0x300 + t;
                manager.PostEvent(std::move(event), t == 0 ? 3 : 1);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    for (uint32_t t = 0; t < Posters; ++t)
    {
        std::vector<std::unique_ptr<AnimationEvent>> taken;
        manager.TakeEvents(0x300 + t, taken, 1);
        ASSERT_EQ(taken.size(), static_cast<size_t>(PerPoster)) << t;
        for (int32_t i = 0; i < PerPoster; ++i)
            ASSERT_EQ(taken[static_cast<size_t>(i)]->type, i) << t;
    }
    EXPECT_EQ(manager.GetQueuedEventCount(2), static_cast<size_t>(PerPoster));
    manager.ClearEvents(2);
}
}

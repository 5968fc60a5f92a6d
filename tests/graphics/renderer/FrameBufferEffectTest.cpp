// Effects, their requirements and the effect lists: activation in both directions, cycles, shared
// requirements, the detail level, events and stages in order, sorting, blends, and requirement
// files read once into the library.

#include "tests/graphics/renderer/FrameBufferTestSupport.h"

namespace FrameBufferEffectTestLocal
{
using namespace FrameBufferTest;
using Renderer::FBEventBeginFrame;
using Renderer::FBEventEndFrame;
using Renderer::FBEventStart;
using Renderer::FBEventStop;
using Renderer::FrameBufferEffect;
using Renderer::FrameBufferEffectList;
using Renderer::SetFrameBufferNodeActive;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Effects made here write "id:stage" into one shared log as their stages run, so a test can check
// which stages ran and in what order across several effects.
class Effects : public EffectDevice
{
protected:
    void TearDown() override
    {
        owned.DeleteAll();
        EffectDevice::TearDown();
    }
    // Pairs each stage name with the event it listens to. The effect belongs to `owned` from here
    // on, so a test that also puts it into a list of its own must take it out again instead of
    // deleting it.
    FrameBufferEffect* Make(const std::string& id, std::vector<std::pair<std::string, int32_t>> stages = {})
    {
        FrameBufferEffect* effect = LoggedEffect(id, log, stages);
        owned.Add(effect, false);
        return effect;
    }

    EffectLog log;
    FrameBufferEffectList owned;
};

TEST_F(Effects, ActivationStartsTheEffectAndWhatItRequiresOnceAndReleasesThemAgain)
{
    FrameBufferEffect* a = Make("A", {{"start", FBEventStart}, {"stop", FBEventStop}});
    FrameBufferEffect* b = Make("B", {{"start", FBEventStart}, {"stop", FBEventStop}});
    a->LinkRequirement(b);
    // Linking the same pair twice must leave one entry on both sides.
    a->LinkRequirement(b);
    EXPECT_EQ(a->requiredEffects.size(), 1u);
    EXPECT_EQ(b->requiredBy.size(), 1u);

    SetFrameBufferNodeActive(a, true);
    // The requirer's start stage runs before that of the effect it requires.
    EXPECT_THAT(log, ElementsAre("A:start", "B:start"));
    EXPECT_TRUE(b->active);
    SetFrameBufferNodeActive(a, true);
    // Switching on an effect that is already on fires nothing, so the log still has its two
    // entries.
    EXPECT_EQ(log.size(), 2u);

    // The flag goes off before "stop" fires, so stop stages never run.
    SetFrameBufferNodeActive(a, false);
    EXPECT_FALSE(a->active);
    // B was switched on for A alone, so it goes off along with it.
    EXPECT_FALSE(b->active);
    EXPECT_EQ(log.size(), 2u);
    SetFrameBufferNodeActive(a, false);
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(Effects, RequirementCyclesEndAndSharedRequirementsStayWhileNeeded)
{
    FrameBufferEffect* a = Make("A", {{"start", FBEventStart}});
    FrameBufferEffect* b = Make("B", {{"start", FBEventStart}});
    a->LinkRequirement(b);
    b->LinkRequirement(a);
    // The walk goes from A to B and back to A, finds A already on and ends there; each effect
    // starts once.
    SetFrameBufferNodeActive(a, true);
    EXPECT_THAT(log, ElementsAre("A:start", "B:start"));
    SetFrameBufferNodeActive(a, false);
    EXPECT_FALSE(a->active);
    // B is still listed as a requirer of A, yet switching A off takes both down: the two do not
    // hold each other on.
    EXPECT_FALSE(b->active);

    FrameBufferEffect* first = Make("First");
    FrameBufferEffect* second = Make("Second");
    FrameBufferEffect* shared = Make("Shared");
    first->LinkRequirement(shared);
    second->LinkRequirement(shared);
    SetFrameBufferNodeActive(first, true);
    SetFrameBufferNodeActive(second, true);
    // Second is still on and needs Shared, so it stays; switching Second off takes away the last
    // active requirer.
    SetFrameBufferNodeActive(first, false);
    EXPECT_TRUE(shared->active);
    SetFrameBufferNodeActive(second, false);
    EXPECT_FALSE(shared->active);
}

TEST_F(Effects, ADeletedEffectLeavesTheRequirementsOfOthers)
{
    FrameBufferEffect* requirer = Make("Requirer");
    // Created directly and not through Make, because the test deletes it itself; held by `owned`
    // it would be deleted a second time at teardown.
    auto* required = Renderer::CreateFrameBufferEffect(u"Required");
    requirer->LinkRequirement(required);
    SetFrameBufferNodeActive(requirer, true);
    EXPECT_TRUE(required->active);
    // Deleted while active and still required. Its destructor has to take it out of the requirer's
    // list, or switching the requirer off below would reach freed memory.
    delete required;
    EXPECT_THAT(requirer->requiredEffects, IsEmpty());
    SetFrameBufferNodeActive(requirer, false);
}

TEST_F(Effects, StagesOfTheFiredEventRunInOrderAboveTheDetailLevel)
{
    // The two begin-frame stages have an end-frame stage between them, so the expected log shows
    // both the choice by event and that stages keep the order they were added in.
    FrameBufferEffect* effect = Make("E", {{"first", FBEventBeginFrame}, {"end", FBEventEndFrame},
                                           {"second", FBEventBeginFrame}, {"never", Renderer::FBEventNever}});
    // The effect is not active yet, so the event runs nothing.
    effect->RunEvent(FBEventBeginFrame);
    EXPECT_THAT(log, IsEmpty());
    SetFrameBufferNodeActive(effect, true);
    effect->RunEvent(FBEventBeginFrame);
    EXPECT_THAT(log, ElementsAre("E:first", "E:second"));
    log.clear();

    FrameBufferEffect* detailed = Make("D", {{"start", FBEventStart}, {"frame", FBEventBeginFrame}});
    // At detail level 1 the effect can be switched on, but neither its start stage nor its frame
    // stage runs.
    detailed->minLod = 2;
    Renderer::SetGraphicsDetailLevel(1);
    SetFrameBufferNodeActive(detailed, true);
    detailed->RunEvent(FBEventBeginFrame);
    EXPECT_THAT(log, IsEmpty());
    Renderer::SetGraphicsDetailLevel(2);
    // A level equal to minLod is enough. The start stage that was held back at activation is not
    // made up for, so the log has "D:frame" and nothing else.
    detailed->RunEvent(FBEventBeginFrame);
    EXPECT_THAT(log, ElementsAre("D:frame"));

    // A stage run by name runs whatever its event.
    log.clear();
    effect->FindStage(u"never")->Run();
    EXPECT_THAT(log, ElementsAre("E:never"));
}

TEST_F(Effects, ListsRunTheirEffectsInLayerOrderAndOnlyAvailableOnesWhileEffectsAreOff)
{
    FrameBufferEffectList list;
    FrameBufferEffect* last = Make("Last", {{"f", FBEventEndFrame}});
    FrameBufferEffect* high = Make("High", {{"f", FBEventEndFrame}});
    FrameBufferEffect* low = Make("Low", {{"f", FBEventEndFrame}});
    // Layer -1 sorts behind every other layer here: the order is 5, 1000, -1. The effects are
    // added as last, high, low, so neither the order of adding nor plain signed sorting would give
    // the expected log.
    last->layer = -1;
    high->layer = 1000;
    low->layer = 5;
    for (FrameBufferEffect* effect : {last, high, low})
    {
        SetFrameBufferNodeActive(effect, true);
        list.Add(effect, true);
    }
    list.RunEvent(FBEventEndFrame);
    EXPECT_THAT(log, ElementsAre("Low:f", "High:f", "Last:f"));
    EXPECT_EQ(list.FindById(u"hIGH"), high);

    log.clear();
    // With effects switched off globally, a list still runs those marked as available; the other
    // two are active but stay silent.
    high->availability = true;
    Renderer::SetFrameBufferEffectsEnabled(false);
    list.RunEvent(FBEventEndFrame);
    // The switch is shared by the whole renderer, so it goes back on at once for whatever runs
    // next.
    Renderer::SetFrameBufferEffectsEnabled(true);
    EXPECT_THAT(log, ElementsAre("High:f"));

    log.clear();
    // The list's own flag is stronger than availability: High is still marked, yet nothing runs.
    list.enabled = false;
    list.RunEvent(FBEventEndFrame);
    EXPECT_THAT(log, IsEmpty());
    // The effects belong to `owned`, so they are taken out here and not deleted.
    while (!list.IsEmpty())
        list.TakeAt(0);
}

TEST_F(Effects, ListsBlendFloatsFromTheEffectOfTheSameIdOverTheFrames)
{
    // Builds an active effect whose floats are added in the order given. That order matters below:
    // Zeta is third, past the two floats that `before` has.
    auto withFloats = [this](const std::string& id, std::vector<std::pair<const char16_t*, float>> floats)
    {
        FrameBufferEffect* effect = Make(id);
        for (const auto& [name, value] : floats)
        {
            auto* resource = new Renderer::FBFloat32Resource(name);
            resource->SetValue(value);
            effect->AddResource(resource);
        }
        SetFrameBufferNodeActive(effect, true);
        return effect;
    };
    FrameBufferEffect* before = withFloats("Grade", {{u"Hue", 0.0f}, {u"Same", 0.3f}});
    FrameBufferEffect* after = withFloats("grade", {{u"Hue", 1.0f}, {u"Same", 0.3f}});
    FrameBufferEffect* exact = withFloats("Grade", {{u"Hue", 1.0f}, {u"Same", 0.3f}, {u"Zeta", 2.0f}});
    FrameBufferEffectList previous;
    previous.Add(before, false);
    FrameBufferEffectList next;
    next.Add(after, false);
    next.Add(exact, false);

    // Ids differing in case find each other in the list but blend only with the exact id; the
    // longer effect walks its resources only as far as the shorter one reaches.
    next.BlendFrom(&previous, 2.0f);
    auto* hue = static_cast<Renderer::FBFloat32Resource*>(after->FindResource(u"Hue"));
    EXPECT_FALSE(hue->blend.active);
    hue = static_cast<Renderer::FBFloat32Resource*>(exact->FindResource(u"Hue"));
    EXPECT_TRUE(hue->blend.active);
    EXPECT_FLOAT_EQ(hue->GetCurrentValue(), 0.0f);
    // Both ends are 0.3, and equal values start no blend.
    EXPECT_FALSE(static_cast<Renderer::FBFloat32Resource*>(exact->FindResource(u"Same"))->blend.active);
    EXPECT_FALSE(static_cast<Renderer::FBFloat32Resource*>(exact->FindResource(u"Zeta"))->blend.active);

    // Sets the frame step to 1. Blends move on when their effect runs its begin-frame event: with
    // a duration of 2, the first event gives 1/2 = 0.5 and the second 2/2 = 1, which ends the
    // blend.
    Renderer::UpdateEffectFrameValues(0.0f, 1.0f);
    exact->RunEvent(FBEventBeginFrame);
    EXPECT_FLOAT_EQ(hue->GetCurrentValue(), 0.5f);
    exact->RunEvent(FBEventBeginFrame);
    EXPECT_FALSE(hue->blend.active);
    EXPECT_FLOAT_EQ(hue->GetCurrentValue(), 1.0f);
    // The frame values are shared renderer state, so the step goes back to zero.
    Renderer::UpdateEffectFrameValues(0.0f, 0.0f);

    // A duration of zero leaves nothing to step through: the blend takes its end value, 0.7,
    // immediately and does not become active.
    hue->blend.Start(0.2f, 0.7f, 0.0f);
    EXPECT_FALSE(hue->blend.active);
    EXPECT_FLOAT_EQ(hue->blend.current, 0.7f);
    // Both lists borrow effects that `owned` deletes at teardown.
    for (FrameBufferEffectList* list : {&previous, &next})
        while (!list->IsEmpty())
            list->TakeAt(0);
}

TEST_F(Effects, RequirementFilesAreReadOnceIntoTheLibraryAndLinkBothRequirers)
{
    using Fixtures::FrameBufferEffectXml;
    AddEffectFile("fx_a", {FrameBufferEffectXml{"A", {}, {}, {}}.Requires("fx_common", "Common")});
    // The id is written in another case than in fx_a, so this also checks that the second requirer
    // finds the effect already in the library.
    AddEffectFile("fx_b", {FrameBufferEffectXml{"B", {}, {}, {}}.Requires("fx_common", "common")});
    AddEffectFile("fx_common", {FrameBufferEffectXml{"Common", {{"layer", "3"}}, {}, {}}, FrameBufferEffectXml{"Extra", {}, {}, {}}});
    AddEffectFile("fx_again", {FrameBufferEffectXml{"Common", {{"layer", "9"}}, {}, {}}});

    FrameBufferEffectList mine;
    // Returns the number of effects added to the caller's list. The required one is not counted;
    // it goes to the library.
    EXPECT_EQ(Renderer::LoadFrameBufferEffect(u"fx_a", mine), 1u);
    EXPECT_EQ(Renderer::LoadFrameBufferEffect(u"fx_b", mine), 1u);
    FrameBufferEffectList& library = Renderer::GetLibraryEffects();
    // Two and not one: a requirement brings in its whole file, so Extra comes along with Common.
    ASSERT_EQ(library.Size(), 2u);
    FrameBufferEffect* common = Renderer::FindLibraryEffect(u"COMMON");
    ASSERT_NE(common, nullptr);
    // Being required is not enough to switch a library effect on; a requirer has to be active as
    // well.
    EXPECT_FALSE(common->active);
    EXPECT_THAT(mine.At(0)->requiredEffects, ElementsAre(common));
    EXPECT_THAT(mine.At(1)->requiredEffects, ElementsAre(common));
    EXPECT_EQ(common->requiredBy.size(), 2u);

    // A second file with the same id leaves the first library effect.
    Renderer::AddEffectRequirement(mine.At(0), u"fx_again", u"Common");
    Renderer::ResolveEffectRequirements();
    EXPECT_EQ(library.Size(), 2u);
    // The layer tells the two candidates apart: 3 comes from fx_common, 9 would come from
    // fx_again.
    EXPECT_EQ(Renderer::FindLibraryEffect(u"Common")->layer, 3);

    // Loading a file into a list switches its effects as asked, and an active one switches its
    // library requirement on.
    FrameBufferEffectList loaded;
    // The same file gives a new effect for this list, separate from the one in `mine` but linked
    // to the same library effect.
    EXPECT_EQ(loaded.LoadFile(u"fx_a", true), 1u);
    EXPECT_TRUE(loaded.At(0)->active);
    EXPECT_TRUE(common->active);
    // A missing file adds nothing and reports 0.
    EXPECT_EQ(loaded.LoadFile(u"fx_missing", true), 0u);
    loaded.DeleteAll();
    // Deleting an active requirer has to release its requirement. The two effects in `mine` still
    // require Common but do not keep it on.
    EXPECT_FALSE(common->active);
    mine.DeleteAll();
    // Deleted requirers must also leave requiredBy, since the library effect outlives them.
    EXPECT_THAT(common->requiredBy, IsEmpty());
}
}

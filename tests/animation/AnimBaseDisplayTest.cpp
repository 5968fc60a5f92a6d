// The calls the character screens make on a display model: effect layers that hide the effects
// filed in them (also across the effect's swaps, and safely when either side goes first), and the
// refresh that hands the stored look to the object again at the next poll, waiting for an object
// when there is none yet. Objects are real scene objects with recorded mesh nodes.

#include "tests/animation/AnimModelFixture.h"

#include <gtest/gtest.h>

namespace
{
bool HiddenByLayer(AnimBase& effect)
{
    auto* object = dynamic_cast<ModelObject*>(effect.GetModel());
    EXPECT_NE(object, nullptr);
    bool all = true, any = false;
    for (RecordedMesh* mesh : object ? object->meshes : std::vector<RecordedMesh*>{})
    {
        const bool hidden = (mesh->GetRenderFlags() & Graphics::IRenderableNode::kFlagHidden) != 0;
        all = all && hidden;
        any = any || hidden;
    }
    EXPECT_EQ(all, any) << "a layer hides all of an effect's nodes or none";
    return all;
}

struct DisplayLayers : ModelSetFixture
{
    DisplayLayers()
    {
        ExistingModels() = {"hero_0.mmh", "aura_0.mmh", "halo_0.mmh", "sparks_0.mmh"};
        host->ForceDetailLevel(0);
        EXPECT_TRUE(host->LoadModel(u"hero", 1, 0, 0, Origin, Identity, false));
    }
    std::unique_ptr<AnimBase> Effect(const char16_t* name)
    {
        std::unique_ptr<AnimBase> effect = MakeBase(16);
        effect->ForceDetailLevel(0);
        EXPECT_TRUE(effect->LoadModel(name, 2, 0, 0, Origin, Identity, false));
        return effect;
    }

    std::unique_ptr<AnimBase> host = MakeBase(8);
};

TEST_F(DisplayLayers, ALayerSwitchedOffHidesTheEffectsFiledInItAndOnlyThose)
{
    IAnimatedModel& view = *host;
    EXPECT_FALSE(view.HasEffectLayer(3));
    EXPECT_FALSE(view.SetEffectLayerOn(3, false)) << "a layer the model does not have";

    std::unique_ptr<AnimBase> aura = Effect(u"aura");
    std::unique_ptr<AnimBase> sparks = Effect(u"sparks");
    ASSERT_TRUE(host->AddToEffectLayer(*aura, 3, IAnimatedModel::EffectLayerSwitchable));
    ASSERT_TRUE(host->AddToEffectLayer(*sparks, 4, 0));
    EXPECT_FALSE(host->AddToEffectLayer(*host, 3, 0)) << "a model is no effect of its own";
    EXPECT_TRUE(view.HasEffectLayer(3));
    EXPECT_EQ(view.GetEffectLayerFlags(3), IAnimatedModel::EffectLayerSwitchable);
    EXPECT_EQ(view.GetEffectLayerFlags(4), 0u);
    EXPECT_TRUE(view.IsEffectLayerOn(3)) << "a new layer is on";
    EXPECT_FALSE(HiddenByLayer(*aura));

    ASSERT_TRUE(view.SetEffectLayerOn(3, false));
    EXPECT_FALSE(view.IsEffectLayerOn(3));
    EXPECT_TRUE(HiddenByLayer(*aura));
    EXPECT_TRUE(aura->IsHiddenByEffectLayer());
    EXPECT_FALSE(HiddenByLayer(*sparks)) << "another layer keeps its effects shown";
    EXPECT_FALSE(HiddenByLayer(*host)) << "the model's own body is no effect";

    // An effect filed in a layer that is off starts hidden; the first filing's flags stay.
    std::unique_ptr<AnimBase> halo = Effect(u"halo");
    ASSERT_TRUE(host->AddToEffectLayer(*halo, 3, 0));
    EXPECT_EQ(view.GetEffectLayerFlags(3), IAnimatedModel::EffectLayerSwitchable);
    EXPECT_TRUE(HiddenByLayer(*halo));
    EXPECT_EQ(host->GetEffectLayerModels(3), (std::vector<AnimBase*>{aura.get(), halo.get()}));

    // A new object of a hidden effect is hidden as it shows.
    halo->ReleaseModel();
    ASSERT_TRUE(halo->LoadModel(u"halo", 2, 0, 0, Origin, Identity, false));
    EXPECT_TRUE(HiddenByLayer(*halo));

    ASSERT_TRUE(view.SetEffectLayerOn(3, true));
    EXPECT_FALSE(HiddenByLayer(*aura));
    EXPECT_FALSE(HiddenByLayer(*halo));
}

TEST_F(DisplayLayers, AnEffectLeavesItsLayerWhenItGoesOrMovesAndTheModelGoingFirstShowsItsEffectsAgain)
{
    std::unique_ptr<AnimBase> aura = Effect(u"aura");
    std::unique_ptr<AnimBase> halo = Effect(u"halo");
    host->AddToEffectLayer(*aura, 3, IAnimatedModel::EffectLayerSwitchable);
    host->AddToEffectLayer(*halo, 3, IAnimatedModel::EffectLayerSwitchable);
    host->SetEffectLayerOn(3, false);

    aura.reset();
    EXPECT_EQ(host->GetEffectLayerModels(3), (std::vector<AnimBase*>{halo.get()}));
    // Switching reaches only the effects still there.
    host->SetEffectLayerOn(3, true);
    host->SetEffectLayerOn(3, false);

    // Filed elsewhere it leaves the first layer, and is drawn as the new one says.
    std::unique_ptr<AnimBase> other = MakeBase(8);
    ASSERT_TRUE(other->AddToEffectLayer(*halo, 4, 0));
    EXPECT_TRUE(host->GetEffectLayerModels(3).empty());
    EXPECT_FALSE(HiddenByLayer(*halo));

    host->AddToEffectLayer(*halo, 3, 0);
    EXPECT_TRUE(other->GetEffectLayerModels(4).empty());
    EXPECT_TRUE(HiddenByLayer(*halo));
    host.reset();
    EXPECT_FALSE(HiddenByLayer(*halo)) << "an effect outliving its model is its own again";
    EXPECT_FALSE(halo->IsHiddenByEffectLayer());
}

TEST_F(ModelSetFixture, ARefreshHandsTheStoredLookToTheObjectAtTheNextPollAndWaitsForAnObject)
{
    ExistingModels() = {"hero_0.mmh"};
    std::unique_ptr<AnimBase> model = MakeBase();
    IAnimatedModel& view = *model;
    model->ForceDetailLevel(0);
    model->SetColour(Math::Vector3f(0.5f, 0.25f, 1.0f), false);

    // Asked for before any object: it stays pending through polls until one shows.
    view.SetRefreshFlag();
    model->PollModelLoads();
    EXPECT_TRUE(view.GetRefreshFlag());
    ASSERT_TRUE(model->LoadModel(u"hero", 3, 0, 0, Origin, Identity, true));
    model->PollModelLoads();
    ASSERT_TRUE(threads.RunBuild());
    model->PollModelLoads();
    EXPECT_FALSE(view.GetRefreshFlag());
    ModelObject* shown = Shown(*model);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->GetTint().x, 0.5f);
    EXPECT_NE(shown->GetFlags() & AnimBase::FlagTransformDirty, 0u);

    // What the object lost behind the model's back comes back with the next refresh only.
    shown->SetTintColour(0.0f, 0.0f, 0.0f);
    shown->ClearFlags(AnimBase::FlagTransformDirty);
    shown->SetTransformChanged(false);
    model->PollModelLoads();
    EXPECT_EQ(shown->GetTint().x, 0.0f);
    view.SetRefreshFlag();
    EXPECT_TRUE(view.GetRefreshFlag());
    model->PollModelLoads();
    EXPECT_FALSE(view.GetRefreshFlag());
    EXPECT_EQ(shown->GetTint().x, 0.5f);
    EXPECT_EQ(shown->GetTint().y, 0.25f);
    EXPECT_NE(shown->GetFlags() & AnimBase::FlagTransformDirty, 0u);
    EXPECT_TRUE(shown->IsTransformChanged());
}
}

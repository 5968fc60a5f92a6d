/*
 * Builds the creatures a paperdoll shows, places them in a scene and has that scene drawn. An
 * appearance is copied from a live creature or a template, a GamePaperdollCreature is built from
 * the copy with its own CCCreature and model, and AddToStage attaches it to a scene. That scene is
 * either the world's own, which draws into m_target, or the module's shared character stage, seen
 * through the game camera. The own scene needs a bound texture first and must go before that
 * texture does. Models load in the background, so callers keep polling after a creature has been
 * made.
 */
#include "gui/chargen/core/GamePaperdollWorld.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/IBaseObject.h"
#include "base/app/services/IGraphicsStructures.h"
#include "base/app/services/IGraphicsInternal.h"
#include "base/app/services/ISceneInstance.h"
#include "base/core/CoreServices.h"
#include "base/hash/Crc32.h"
#include "base/log/Log.h"
#include "base/math/Angles.h"
#include "base/random/Random.h"
#include "client/CClientExoApp.h"
#include "client/IGameModeController.h"
#include "client/ILodRecycler.h"
#include "client/module/CCModule.h"
#include "gamemodes/GameModeController.h"
#include "gamemodes/ModeFrontEnd.h"
#include "gamemodes/camera/GameCamera.h"
#include "graphics/renderer/Renderer.h"
#include "graphics/scene/SceneCamera.h"
#include "graphics/scene/SceneInstance.h"
#include "gui/chargen/core/PaperdollRenderTexture.h"
#include "gui/framework/ScaleformManager.h"
#include "gui/framework/ScaleformMovie.h"
#include "world/actions/VisualEffectManager.h"
#include "world/areas/SharedCharacterStage.h"
#include "world/items/CCVisualEffect.h"
#include "world/items/ItemRules.h"
#include "world/items/VisualEffectCache.h"
#include "world/objects/CCCreature.h"
#include "world/objects/IAnimatedModel.h"
#include "world/objects/creature/Appearance.h"
#include "world/objects/creature/CreatureComponents.h"

#include <array>

namespace GUI
{
namespace
{
// The model flag that marks a model shown in an interface picture rather than in the world.
constexpr uint32_t kGamePaperdollModelFlag = 0x2000;
// FinishDisplay moves the bank that holds this animation to the front and then starts it, so both
// steps must use the same id.
constexpr uint32_t kGamePaperdollIdleAnimation = 1;
// The global name table's predefined "PHYSICS_DISABLED".
constexpr int32_t kGamePaperdollMarkVariable = YDBase::NAME_PHYSICS_DISABLED;
// CreatePreloadedCreature writes this property and the next as base values, and MatchesPreloaded
// reads them back as current values. GetOrigin reads this one too.
constexpr int32_t kGamePaperdollBackgroundProperty = 37;
constexpr int32_t kGamePaperdollClassProperty = 27;
// The flag an effect shown on a paperdoll's model carries, and the effect every creature of
// appearance type 28 shows there whatever it wears.
constexpr uint32_t kGamePaperdollEffectFlag = 12320;
constexpr int32_t kGamePaperdollGlowAppearance = 28;
constexpr int32_t kGamePaperdollGlowEffect = 10;
// While the game is in this mode ConfirmAppearance marks the creature's appearance as confirmed,
// whether or not the creature has a model yet.
constexpr int32_t kGamePaperdollCharGenMode = 11;
// The model's effect layers that the head preset hides.
constexpr std::array<int32_t, 2> kGamePaperdollHeadHiddenLayers = {3, 4};

// Carries an appearance between the copy and the build, with an optional head morph beside it. The
// appearance is a member by value, so the source creature may change or go before the display
// creature is built. CreateDisplayCreature and CreatePreloadedCreature cast to this type without a
// check, so they must be handed copies this world made.
class GamePaperdollAppearance final : public PaperdollAppearanceCopy
{
public:
    explicit GamePaperdollAppearance(const CAppearance& appearance) : m_appearance(appearance) {}
    void SetHeadMorph(HeadMorphPointer morph) override { m_headMorph = std::move(morph); }
    const CAppearance& GetAppearance() const { return m_appearance; }
    const HeadMorphPointer& GetHeadMorph() const { return m_headMorph; }

private:
    CAppearance m_appearance;
    HeadMorphPointer m_headMorph;
};

// Looks the camera up afresh on each call and gives null when there is no application or its
// controller is not a GameModeController. Callers test the result before they move anything.
GameCamera* GamePaperdollRig()
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    auto* controller = app ? dynamic_cast<GameModeController*>(app->GetGameModeController()) : nullptr;
    return controller ? &controller->GetCameraRig() : nullptr;
}

// A creature without stats reads as 0 for any property, so two creatures without stats compare as
// equal in MatchesPreloaded.
float GamePaperdollProperty(const CCCreature& creature, int32_t property)
{
    const CCCreatureStats* stats = creature.GetStats();
    return stats ? stats->GetProperties().GetPropertyCurrent(property) : 0.0f;
}

// The race comes from the appearance and not from the stats, which GetRacialType below prefers.
// Without an appearance it is -1.
int32_t GamePaperdollRace(const CCCreature& creature)
{
    const CAppearance* appearance = creature.GetAppearance();
    return appearance ? appearance->GetRace() : -1;
}
}

void MarkDisplayCreature(CCCreature& creature)
{
    creature.GetVariables().SetInt(YDBase::NameRef(nullptr, kGamePaperdollMarkVariable), 1, true, true);
}

// --- the display creature

GamePaperdollCreature::GamePaperdollCreature(const CAppearance& appearance)
    : m_creature(std::make_unique<CCCreature>(InvalidObjectId))
{
    CCCreature& creature = *m_creature;
    creature.SetTag(YDBase::YDString(u"paperdoll"));
    MarkDisplayCreature(creature);
    creature.SetModelMode(GamePaperdollWorld::kDisplayModelMode);
    // The creature's own appearance has to be filled in before SetupModel, which picks the model
    // type from it.
    if (CAppearance* own = creature.GetAppearance())
        own->CopyFrom(appearance);
    // The creature's own model path: a model of the appearance's model type, its parts loading
    // in the background.
    creature.SetupModel();
    // The parts are applied once SetupModel has run, as there is no model to receive them before
    // that.
    creature.ApplyAppearanceToModel(appearance);
}

GamePaperdollCreature::~GamePaperdollCreature()
{
    // The effects copied onto the display go with it.
    VisualEffectManager::GetInstance().RemoveEffectsOfObject(m_creature->GetId(), false);
    // The model leaves the scene while the creature still exists; m_creature is destroyed after
    // this body ends.
    if (m_scene)
        m_creature->DetachModelFromScene();
}

// Moves the model from one scene to another, with null meaning no scene. m_scene records where the
// model is attached, so setting the same scene twice does nothing and each attach is paired with
// one detach. The scene is not owned here and must still exist when the model is detached from it.
void GamePaperdollCreature::SetScene(void* scene)
{
    if (m_scene == scene)
        return;
    if (m_scene)
        m_creature->DetachModelFromScene();
    m_scene = scene;
    if (m_scene)
        m_creature->AttachModelToScene(m_scene);
}

SmartData::SmartObject* GamePaperdollCreature::GetCreatureObject()
{
    return m_creature.get();
}

bool GamePaperdollCreature::IsModelLoading() const
{
    // Asking also advances the load, so this is more than a query even though it is const.
    // CreateDisplayCreatureNow and CreatePreloadedCreature call it for that effect and drop the
    // answer. A creature without a model counts as not loading, so false does not mean that there
    // is something to show; HasModel and HasMesh tell that.
    IAnimatedModel* model = m_creature->GetAnimatedModel();
    if (!model)
        return false;
    // A creature of no area is polled by nobody else: its background build is shown here.
    model->PollModelLoads();
    return model->IsLoading();
}

bool GamePaperdollCreature::HasMesh() const
{
    // Unlike IsModelLoading this does not poll, so the answer changes only after something else
    // has advanced the load.
    const IAnimatedModel* model = m_creature->GetAnimatedModel();
    return model && model->IsLoaded();
}

// Takes a built creature to its shown state: flagged for the interface, standing at the origin,
// turned as asked and playing the pose. The source gives nothing but its sound set name here; its
// look was already copied when the creature was built.
void GamePaperdollCreature::FinishDisplay(CCCreature& source, const Math::Quaternion& orientation)
{
    IAnimatedModel* model = m_creature->GetAnimatedModel();
    if (model)
        model->SetRenderFlag(kGamePaperdollModelFlag, true);
    SetPlacement(Math::Vector3f(0.0f, 0.0f, 0.0f), orientation);
    m_creature->SetCurrentSoundSetName(source.GetSoundSetName());
    if (model)
    {
        model->SetRefreshFlag();
        // The pose the paperdoll shows wins over a same-named one of any other bank.
        YDBase::YDString bank;
        // The bank goes to index 0 before PlayAnimation below, because the order of the banks
        // decides which animation of that name is found. If no bank holds the pose, the order
        // stays as it is and the animation is requested all the same.
        if (model->FindBankOfAnimationId(kGamePaperdollIdleAnimation, bank))
        {
            model->MoveAnimationBank(bank, 0);
            QM_LOG(GUI, u"Paperdoll: the display creature's pose plays from the bank \"%ls\"", bank.c_str());
        }
    }
    PlayAnimation(kGamePaperdollIdleAnimation, 1.0f, -1.0f, 1);
}

void GamePaperdollCreature::PlayAnimation(uint32_t animation, float speed, float blend, int32_t loop)
{
    m_creature->PlayAnimation(static_cast<int32_t>(animation), speed, blend, loop);
}

// Animation id 0 stands for none, and then the result is false with 0 seconds. The model reports
// milliseconds, so 2500 comes back as 2.5. A null model also gives id 0, which is why the model
// can be used without another test on the line that fills in the seconds.
bool GamePaperdollCreature::GetAnimation(uint32_t& animation, float& seconds) const
{
    const IAnimatedModel* model = m_creature->GetAnimatedModel();
    animation = model ? model->GetCurrentAnimation() : 0;
    seconds = animation != 0 ? static_cast<float>(model->GetAnimationTimeMsById(animation)) * 0.001f : 0.0f;
    return animation != 0;
}

void GamePaperdollCreature::SetAnimationTime(float seconds)
{
    IAnimatedModel* model = m_creature->GetAnimatedModel();
    const uint32_t animation = model ? model->GetCurrentAnimation() : 0;
    // The time goes to whatever animation the model is playing now. Without one, or with a time
    // that is infinite or not a number, nothing changes.
    if (animation != 0 && std::isfinite(seconds))
        model->SetAnimationTimeById(animation, seconds);
}

void GamePaperdollCreature::RefreshModel()
{
    if (IAnimatedModel* model = m_creature->GetAnimatedModel())
        model->SetRefreshFlag();
}

void GamePaperdollCreature::ProcessAnimationEvents()
{
    // The paperdoll's per-frame step is the only one a creature of no area gets: its model takes
    // what it was asked to do (a refresh, a swap) here.
    m_creature->PollModelLoads();
    m_creature->ProcessAnimationEvents(false);
}

// The position is set even when SetOrientation turns down the facing, so a bad quaternion leaves
// the creature moved but with its former heading.
void GamePaperdollCreature::SetPlacement(const Math::Vector3f& position, const Math::Quaternion& orientation)
{
    m_creature->SetPosition(position, true);
    SetOrientation(orientation);
}

void GamePaperdollCreature::SetOrientation(const Math::Quaternion& orientation)
{
    // An object faces along its rotated second axis (the heading convention of Angles.h).
    const Math::Vector3f facing = orientation.GetYAxis();
    // The heading is taken from the facing's x and y, so these must be finite. The identity
    // quaternion, for instance, gives the facing (0, 1, 0).
    if (std::isfinite(facing.x) && std::isfinite(facing.y))
        m_creature->SetOrientation(facing, Math::HeadingDegrees(facing));
}

float GamePaperdollCreature::GetHeight() const
{
    const CAppearance* appearance = m_creature->GetAppearance();
    return appearance ? appearance->GetHeight() : CAppearance::DefaultHeight;
}

int32_t GamePaperdollCreature::GetAppearanceType() const
{
    // The -1 given without an appearance is below every table row, and IsCreatureModelType answers
    // false for it.
    const CAppearance* appearance = m_creature->GetAppearance();
    return appearance ? appearance->GetAppearanceType() : -1;
}

// Gives three corners of the bottom face of the model's box. With low (-1, -2, 0) and high (1, 2,
// 3) they are (-1, -2, 0), (-1, 2, 0) and (1, -2, 0), so the top at 3 is not passed on. When the
// result is false the outputs are untouched.
bool GamePaperdollCreature::GetBounds(Math::Vector3f& first, Math::Vector3f& second, Math::Vector3f& third) const
{
    const IAnimatedModel* model = m_creature->GetAnimatedModel();
    Math::Vector3f low, high;
    if (!model || !model->GetBounds(low, high))
        return false;
    // The corner, the corner along the depth and the corner along the width.
    first = low;
    second = Math::Vector3f(low.x, high.y, low.z);
    third = Math::Vector3f(high.x, low.y, low.z);
    return true;
}

bool GamePaperdollCreature::GetNodePosition(const YDBase::YDString& node, Math::Vector3f& position) const
{
    IAnimatedModel* model = m_creature->GetAnimatedModel();
    IModelNode* found = model ? model->FindNode(node) : nullptr;
    // The position is written only when the node is found, so a caller must test the result before
    // using it.
    if (!found)
        return false;
    position = found->GetWorldPosition();
    return true;
}

void GamePaperdollCreature::SetEffectLayersVisible(bool visible)
{
    IAnimatedModel* model = m_creature->GetAnimatedModel();
    if (!model)
        return;
    for (const int32_t layer : kGamePaperdollHeadHiddenLayers)
    {
        // A layer is touched only if the model has it and it is flagged as switchable; other
        // layers keep their state whatever the caller asks.
        if (!model->HasEffectLayer(layer) || (model->GetEffectLayerFlags(layer) & IAnimatedModel::EffectLayerSwitchable) == 0)
            continue;
        // Comparing first makes repeated calls with the same value cheap and keeps them out of the
        // log.
        if (model->IsEffectLayerOn(layer) != visible)
        {
            model->SetEffectLayerOn(layer, visible);
            QM_LOG(GUI, u"Paperdoll: effect layer %d switched %ls", layer, visible ? u"on" : u"off");
        }
    }
}

void GamePaperdollCreature::ApplyHeadMorph(const HeadMorphPointer& morph)
{
    // The composed head is kept for the rebuild; its parts reach the model through the head-morph
    // composition, which is what knows what it holds.
    m_headMorph = morph;
    if (const CAppearance* appearance = m_creature->GetAppearance())
        m_creature->ApplyAppearanceToModel(*appearance);
}

// Makes new effects on the display from the table rows of the source's effects, rather than
// sharing the effect objects. Both creatures need a model: if either lacks one nothing is made,
// not even the effect that goes with the appearance type. Calling this twice adds a second set, as
// nothing already on the display is removed or compared.
void GamePaperdollCreature::CopyPaperdollEffects(CCCreature& source)
{
    auto* effects = dynamic_cast<WorldVisualEffectManager*>(&VisualEffectManager::GetInstance());
    IAnimatedModel* shownModel = m_creature->GetAnimatedModel();
    if (!effects || !source.GetAnimatedModel() || !shownModel)
        return;
    std::vector<CCVisualEffect*> attached;
    effects->CollectEffectsOfObject(source.GetId(), attached);
    static const uint32_t showColumn = Crc32Wide(u"showinpaperdoll");
    // All rows are gathered before the first Create, so the pointers in the attached list are no
    // longer used once new effects are being made. Duplicates stay: source rows 5, 5 and 8, with 8
    // not marked for the paperdoll, give two effects of row 5.
    std::vector<int32_t> rows;
    for (const CCVisualEffect* visual : attached)
    {
        int32_t shown = 0;
        // A row is taken only when the table has a value in this column and that value is not 0; a
        // failed read counts as not shown.
        if (ItemRules::Get().GetInt(VisualEffectCache::Table, visual->GetRow(), showColumn, shown) && shown != 0)
            rows.push_back(visual->GetRow());
    }
    if (GetAppearanceType() == kGamePaperdollGlowAppearance)
        rows.push_back(kGamePaperdollGlowEffect);
    for (const int32_t row : rows)
    {
        VisualEffectRequest request;
        request.row = row;
        request.kind = WorldVisualEffectManager::KindImmediate;
        const int32_t id = effects->Create(request, m_creature->GetId(), -1, shownModel);
        // A negative id means that Create failed. An effect may also exist without a model of its
        // own, and then there is nothing to flag.
        CCVisualEffect* made = id < 0 ? nullptr : effects->FindEffect(id);
        if (IAnimatedModel* model = made ? made->GetAnimatedModel() : nullptr)
            model->SetRenderFlag(kGamePaperdollEffectFlag, true);
    }
}

bool GamePaperdollCreature::HasModel() const
{
    return m_creature->GetAnimatedModel() != nullptr;
}

void GamePaperdollCreature::MarkPreloaded()
{
    // Sets just the flag, so that a creature built ahead of time already carries it; placement,
    // sound set and pose are left to FinishDisplay.
    if (IAnimatedModel* model = m_creature->GetAnimatedModel())
        model->SetRenderFlag(kGamePaperdollModelFlag, true);
}

bool GamePaperdollCreature::SaveHeroPortrait()
{
    // Only the appearance page asks for the display creature's portrait; a hero saved without
    // visiting it still leaves its portrait.
    if (!m_creature->GetPortraitRendererObject())
        m_creature->GetPortraitRenderer();
    return IPaperdollCreature::SaveHeroPortrait();
}

// --- the world

// The screenshot world's scene: drawn into the world's texture when asked, never into the frame.
struct GamePaperdollWorld::OwnScene
{
    // A plain pointer, because the graphics interface makes the scene and must destroy it. The
    // camera and lights below are owned here and only lent to the scene, so the scene has to let
    // go of them before this struct is freed.
    Graphics::ISceneInstance* scene = nullptr;
    std::unique_ptr<GraphicsStructures::SceneCamera> camera;
    std::unique_ptr<Graphics::IBaseObject> lightRig;
    std::unique_ptr<Graphics::IBaseObject> lightProbe;
};

GamePaperdollWorld::GamePaperdollWorld() = default;

GamePaperdollWorld::GamePaperdollWorld(std::unique_ptr<PaperdollRenderTexture> target) : m_target(std::move(target))
{
}

GamePaperdollWorld::~GamePaperdollWorld()
{
    // Mode 1 leaves the shared stage and gives the game camera back; it does nothing if the stage
    // was never set up.
    TearDownStage(1);
    // Must happen in this body: the scene draws with the renderer of m_target, which is destroyed
    // with the members afterwards.
    TearDownOwnScene();
}

int32_t GamePaperdollWorld::GetGameMode() const
{
    // The answer is -1 when there is no application or controller, which matches no mode tested
    // here.
    CClientExoApp* app = CClientExoApp::GetInstance();
    const IGameModeController* controller = app ? app->GetGameModeController() : nullptr;
    return controller ? controller->GetCurrentGameMode() : -1;
}

uint32_t GamePaperdollWorld::NextRandom()
{
    YDBase::Random* random = YDBase::GetRandom();
    return random ? random->Next() : 0u;
}

std::unique_ptr<PaperdollAppearanceCopy> GamePaperdollWorld::CopyAppearance(CCCreature& source)
{
    const CAppearance* appearance = source.GetAppearance();
    if (!appearance)
        return nullptr;
    return std::make_unique<GamePaperdollAppearance>(*appearance);
}

std::unique_ptr<IPaperdollCreature> GamePaperdollWorld::CreateDisplayCreature(PaperdollAppearanceCopy& appearance)
{
    // The cast is unchecked, so the copy must come from CopyAppearance or LoadTemplateAppearance.
    // The head morph is applied after the build because it needs the creature's model.
    auto& copy = static_cast<GamePaperdollAppearance&>(appearance);
    auto made = std::make_unique<GamePaperdollCreature>(copy.GetAppearance());
    if (copy.GetHeadMorph())
        made->ApplyHeadMorph(copy.GetHeadMorph());
    return made;
}

std::unique_ptr<IPaperdollCreature> GamePaperdollWorld::CreateDisplayCreatureNow(CCCreature& source)
{
    // Builds straight from the source's appearance, without an appearance copy in between, so no
    // head morph is applied on this path.
    const CAppearance* appearance = source.GetAppearance();
    if (!appearance)
        return nullptr;
    auto made = std::make_unique<GamePaperdollCreature>(*appearance);
    // What has loaded by now is shown; the rest follows as the model's build finishes.
    (void)made->IsModelLoading();
    return made;
}

// Decides whether a creature built ahead of time can stand in for the source. Gender and race must
// agree at any depth; from depth 3 on the class and background properties must agree too. Two
// creatures that differ only in class match at depth 2 and not at depth 3. If either has no
// appearance they never match.
bool GamePaperdollWorld::MatchesPreloaded(CCCreature& source, IPaperdollCreature& preloaded, int32_t depth) const
{
    auto* candidate = dynamic_cast<GamePaperdollCreature*>(&preloaded);
    if (!candidate)
        return false;
    const CCCreature& shown = candidate->GetCreature();
    const CAppearance* a = source.GetAppearance();
    const CAppearance* b = shown.GetAppearance();
    if (!a || !b || a->GetGender() != b->GetGender() || GamePaperdollRace(source) != GamePaperdollRace(shown))
        return false;
    if (depth < 3)
        return true;
    // Exact comparison of floats works for these because CreatePreloadedCreature stores whole
    // numbers converted from integers.
    return GamePaperdollProperty(source, kGamePaperdollClassProperty) ==
               GamePaperdollProperty(shown, kGamePaperdollClassProperty) &&
           GamePaperdollProperty(source, kGamePaperdollBackgroundProperty) ==
               GamePaperdollProperty(shown, kGamePaperdollBackgroundProperty);
}

YDBase::YDString GamePaperdollWorld::GetTag(CCCreature& source) const
{
    return source.GetTag();
}

int32_t GamePaperdollWorld::GetAppearanceType(CCCreature& source) const
{
    const CAppearance* appearance = source.GetAppearance();
    return appearance ? appearance->GetAppearanceType() : -1;
}

bool GamePaperdollWorld::IsCreatureModelType(int32_t appearanceType) const
{
    // Rejects the -1 that GetAppearanceType gives for a missing appearance before the table is
    // read.
    if (appearanceType < 0)
        return false;
    static const uint32_t modelTypeColumn = Crc32Wide(u"modeltype");
    const YDBase::YDString type = ItemRules::Get().StringOr(CAppearance::AppearanceTable, appearanceType, modelTypeColumn);
    if (type.IsEmpty())
        return false;
    // Only the first letter decides, in either case: a model type that starts with C or c is a
    // creature's, and one that starts with H is not.
    const char16_t letter = type[0];
    return letter == u'C' || letter == u'c';
}

CCCreature* GamePaperdollWorld::GetSelectedCharacter()
{
    const ObjectId selected = ModeFrontEnd::Get().GetSelectedCharacter();
    return selected == InvalidObjectId ? nullptr : CCCreature::Find(selected);
}

// --- the character generator's preload

std::unique_ptr<PaperdollAppearanceCopy> GamePaperdollWorld::LoadTemplateAppearance(const YDBase::YDString& templateName)
{
    CAppearance appearance;
    // The template's equipment dresses the body; a template without any still gives its look.
    CCCreature::ApplyTemplateEquipmentToAppearance(appearance, templateName);
    // Whether the template gave a look is judged by the appearance itself and not by what the
    // equipment call returned.
    if (!appearance.IsLoaded())
    {
        QM_LOG(Warning, u"Paperdoll: no appearance in the creature template \"%ls\"", templateName.c_str());
        return nullptr;
    }
    return std::make_unique<GamePaperdollAppearance>(appearance);
}

std::unique_ptr<IPaperdollCreature> GamePaperdollWorld::CreatePreloadedCreature(PaperdollAppearanceCopy& appearance,
                                                                                 const PreloadedCreatureChoice& choice)
{
    // The changes below go to a second copy, so the appearance passed in stays as the template
    // gave it and can serve for another choice of race or gender.
    CAppearance body(static_cast<GamePaperdollAppearance&>(appearance).GetAppearance());
    body.SetRace(choice.race);
    body.SetGender(choice.gender);
    // The type also brings the body's radius and height for the gender just set.
    body.SetAppearanceType(choice.appearanceType);
    auto made = std::make_unique<GamePaperdollCreature>(body);
    CCCreature& creature = made->GetCreature();
    // The race is set on the creature as well as in its appearance; MatchesPreloaded compares the
    // one in the appearance.
    creature.SetRace(choice.race);
    // These two values are what MatchesPreloaded reads at depth 3 and above. Without stats they
    // are not stored, and they read back as 0.
    if (CCCreatureStats* stats = creature.GetStats())
    {
        stats->SetPropertyBase(kGamePaperdollClassProperty, static_cast<float>(choice.classId), false);
        stats->SetPropertyBase(kGamePaperdollBackgroundProperty, static_cast<float>(choice.background), false);
    }
    // What has loaded by now is shown; the rest follows as the model's build finishes.
    (void)made->IsModelLoading();
    return made;
}

// --- the head morph

int32_t GamePaperdollWorld::GetRacialType(CCCreature& source) const
{
    const CCCreatureStats* stats = source.GetStats();
    // The race in the stats wins when it is above 0; a 0 or negative one counts as unset and the
    // creature's own racial type is used.
    if (stats && stats->GetRace() > 0)
        return stats->GetRace();
    return source.GetRacialType();
}

int32_t GamePaperdollWorld::GetGender(CCCreature& source) const
{
    const int32_t gender = source.GetGender();
    // Genders 1 and 2 pass through and any other value becomes 0, so both 3 and -1 give 0.
    return gender == 1 || gender == 2 ? gender : 0;
}

int32_t GamePaperdollWorld::GetOrigin(CCCreature& source) const
{
    // The cast drops any fraction, and a creature without stats gives 0.
    return static_cast<int32_t>(GamePaperdollProperty(source, kGamePaperdollBackgroundProperty));
}

void GamePaperdollWorld::ConfirmAppearance(CCCreature& source, const HeadMorphPointer& /*head*/)
{
    // The confirmed head is kept in the game state, where the hero's model takes it from when the
    // game goes on; here a hero that already has a model has it rebuilt from the appearance it now
    // has for good. One without (the new hero, in no area yet) is built from it when it joins one.
    const bool creating = GetGameMode() == kGamePaperdollCharGenMode;
    // Done before the test for a model, so a new hero without one is still marked as confirmed.
    if (creating)
        source.SetCharGenAppearanceConfirmed(true);
    CAppearance* appearance = source.GetAppearance();
    IAnimatedModel* model = source.GetAnimatedModel();
    if (!appearance || !model)
    {
        if (creating)
            QM_LOG(GUI, u"Paperdoll: the hero's appearance is confirmed; its model is built when it enters an area");
        return;
    }
    // This has to be a copy taken before the type is cleared. With type 5, the copy keeps 5 while
    // the creature's own appearance goes to 0, so SetAppearance sees a change of type. A reference
    // would show 0 on both sides.
    const CAppearance confirmed(*appearance);
    // The banks go with the old body; the rebuild loads those of the confirmed one. The type the
    // creature holds is cleared so that the rebuild cannot be taken for a change of parts only.
    if (!model->RemoveAllAnimationBanks())
        QM_LOG(Warning, u"Paperdoll: not every animation bank of the hero's model could be let go");
    const int32_t type = appearance->GetAppearanceType();
    appearance->SetAppearanceType(0);
    // A result of 0 means that the appearance was not taken, and then the cleared type is put back
    // from the value saved above.
    if (source.SetAppearance(confirmed, true, false, true) == 0)
    {
        // The old model stays, and with it the type it was built for.
        appearance->SetAppearanceType(type);
        QM_LOG(Warning, u"Paperdoll: the hero's confirmed appearance could not be built; the model stays as it was");
    }
    else if (creating)
    {
        QM_LOG(GUI, u"Paperdoll: the hero's appearance is confirmed; its model is rebuilt");
    }
}

// --- the hero pictures

std::unique_ptr<IPaperdollWorld> GamePaperdollWorld::CreateScreenshotWorld(const YDBase::YDString& textureName,
                                                                           int32_t width, int32_t height)
{
    // The world made here starts with a target while m_imageTarget stays false. That pairing marks
    // a screenshot world: it binds only by its own texture's name, keeps the texture through
    // ReleaseRenderTexture and draws on request.
    std::unique_ptr<PaperdollRenderTexture> target = PaperdollRenderTexture::Create(textureName, width, height);
    if (!target)
        return nullptr;
    return std::unique_ptr<IPaperdollWorld>(new GamePaperdollWorld(std::move(target)));
}

bool GamePaperdollWorld::BindRenderTexture(const YDBase::YDString& movie, int32_t& width, int32_t& height)
{
    // The screenshot world has its own texture, whatever name the paperdoll binds.
    if (m_target && !m_imageTarget)
    {
        // In this case the argument is compared with the texture's name, not looked up as a movie.
        // The sizes passed in are ignored and replaced by the texture's own.
        if (movie != m_target->GetName())
            return false;
        width = m_target->GetWidth();
        height = m_target->GetHeight();
        return true;
    }
    GUI::ScaleformManager* movies = GUI::ScaleformManager::GetInstance();
    ScaleformMovie* loaded = movies ? movies->FindMovie(movie) : nullptr;
    if (!loaded)
    {
        QM_LOG(Warning, u"Paperdoll: the movie \"%ls\" is not loaded; no creature is shown", movie.c_str());
        return false;
    }
    return BindMovieImage(*loaded, width, height);
}

bool GamePaperdollWorld::BindMovieImage(ScaleformMovie& movie, int32_t& width, int32_t& height)
{
    // The former image target and any scene drawing into it go first, so a failure further down
    // leaves the world with no target. After a successful bind SetUpOwnScene has to be called
    // again.
    ReleaseRenderTexture();
    const YDBase::YDString image(kMovieImage);
    uint32_t imageWidth = 0, imageHeight = 0;
    if (!movie.GetLibraryImageSize(image, imageWidth, imageHeight))
    {
        QM_LOG(Warning, u"Paperdoll: the movie \"%ls\" has no \"paperdoll\" image; no creature is shown",
               movie.GetName().c_str());
        return false;
    }
    // The texture's size is fixed now: the image's own where the paperdoll asks for it.
    const int32_t w = width == -1 ? static_cast<int32_t>(imageWidth) : width;
    // Each side is chosen on its own: a request of -1 by 512 for a 256 by 256 image gives 256 by
    // 512. The caller's width and height are overwritten only once the binding has succeeded.
    const int32_t h = height == -1 ? static_cast<int32_t>(imageHeight) : height;
    Renderer::InterfaceMovieRegistry::TexturePointer texture;
    movie.CreateImageRenderTexture(texture, image, w, h);
    std::unique_ptr<PaperdollRenderTexture> target =
        texture.Get() ? PaperdollRenderTexture::Over(image, texture.Get(), w, h) : nullptr;
    if (!target)
    {
        QM_LOG(Warning, u"Paperdoll: no render texture for the \"paperdoll\" image of \"%ls\"; no creature is shown",
               movie.GetName().c_str());
        return false;
    }
    m_target = std::move(target);
    // Set together with m_target, since this flag tells ReleaseRenderTexture that the target may
    // be dropped and SetUpOwnScene that it is drawn each frame.
    m_imageTarget = true;
    width = w;
    height = h;
    QM_LOG(GUI, u"Paperdoll: drawn into the \"paperdoll\" image of \"%ls\" (%d x %d)", movie.GetName().c_str(), w, h);
    return true;
}

void GamePaperdollWorld::ReleaseRenderTexture()
{
    // A screenshot world returns here and keeps the texture it was created with.
    if (!m_imageTarget)
        return;
    // The scene uses the target's renderer, so it is taken down before the target is freed.
    TearDownOwnScene();
    m_target.reset();
    m_imageTarget = false;
}

bool GamePaperdollWorld::SetUpOwnScene()
{
    if (!m_target)
        return false;
    // A second call replaces the scene instead of adding another one beside it.
    TearDownOwnScene();
    Ydrin::IGraphicsInternal& graphics = Ydrin::GetGraphics();
    auto* scene = dynamic_cast<Graphics::SceneInstance*>(graphics.NewSceneInstance());
    if (!scene)
    {
        QM_LOG(Error, u"Paperdoll: no scene for the render texture \"%ls\"", m_target->GetName().c_str());
        return false;
    }
    m_ownScene = std::make_unique<OwnScene>();
    m_ownScene->scene = scene;
    m_ownScene->camera = std::make_unique<GraphicsStructures::SceneCamera>(
        YDBase::YDString(u"SceneCamera"), false, GraphicsStructures::SceneCamera::kPerspectiveMode);
    scene->SetCamera(m_ownScene->camera.get(), false, true);
    Graphics::IGraphicsStructuresManager& structures = Graphics::IGraphicsStructuresManager::Get();
    m_ownScene->lightRig =
        structures.CreateObject(YDBase::YDString(u"el_lr_new_day2"), YDBase::YDString(u"paperdoll_lightrig"));
    m_ownScene->lightProbe =
        structures.CreateObject(YDBase::YDString(u"el_lp_outside_day"), YDBase::YDString(u"paperdoll_lightprobe"));
    // Either light object may be missing; the scene is then set up without it and the call still
    // succeeds.
    if (m_ownScene->lightRig)
        scene->AddObject(m_ownScene->lightRig.get(), true);
    if (m_ownScene->lightProbe)
        scene->AddObject(m_ownScene->lightProbe.get(), true);
    scene->SetOwnRenderer(&m_target->GetRenderer());
    // A movie's image shows the creature as it moves; the screenshot is drawn when asked.
    scene->SetDrawEveryFrame(m_imageTarget);
    // The scene is handed to the graphics last, when its camera, lights and renderer are all in
    // place.
    graphics.AddScene(scene);
    return true;
}

// Undoes SetUpOwnScene in reverse: lights, renderer and camera are unhooked, then the scene is
// removed and destroyed, and only then are the camera and lights freed. Freeing them earlier would
// leave the scene with pointers to dead objects. Without an own scene it does nothing, so it can
// be called repeatedly.
void GamePaperdollWorld::TearDownOwnScene()
{
    if (!m_ownScene)
        return;
    Ydrin::IGraphicsInternal& graphics = Ydrin::GetGraphics();
    if (auto* scene = dynamic_cast<Graphics::SceneInstance*>(m_ownScene->scene))
    {
        if (m_ownScene->lightProbe)
            scene->RemoveObject(m_ownScene->lightProbe.get(), false);
        if (m_ownScene->lightRig)
            scene->RemoveObject(m_ownScene->lightRig.get(), false);
        scene->SetOwnRenderer(nullptr);
        scene->SetCamera(nullptr, false, false);
    }
    graphics.RemoveScene(m_ownScene->scene);
    graphics.DestroyScene(m_ownScene->scene);
    m_ownScene.reset();
}

void GamePaperdollWorld::SetSceneCamera(const Math::Vector3f& position, const Math::Quaternion& orientation,
                                        float fovRadians, float nearPlane, float farPlane, int32_t width,
                                        int32_t height)
{
    if (!m_ownScene)
        return;
    GraphicsStructures::SceneCamera& camera = *m_ownScene->camera;
    camera.SetTransform(position, orientation);
    // This camera takes radians, while SetGameCameraFieldOfView passes degrees to the game camera.
    camera.SetFieldOfView(fovRadians);
    camera.SetNearFar(nearPlane, farPlane);
    // With a width or height of 0 or less the former viewport stays; position, field of view and
    // planes are still updated.
    if (width > 0 && height > 0)
        camera.SetViewport(0, 0, static_cast<uint32_t>(width), static_cast<uint32_t>(height));
}

void GamePaperdollWorld::RequestRender()
{
    // Concerns the world's own scene alone; on the shared stage the request has no effect.
    if (m_ownScene)
        m_ownScene->scene->RequestRedraw();
}

bool GamePaperdollWorld::SaveRenderTarget(const YDBase::YDString& path, int32_t format)
{
    return m_target && m_target->Save(path, format);
}

// --- the stage

bool GamePaperdollWorld::SetUpSharedStage(Math::Vector3f& position, Math::Vector3f& angles)
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    CCModule* module = app ? app->GetModule() : nullptr;
    auto* stage = module ? dynamic_cast<SharedCharacterStage*>(module->GetSharedCharacterStage()) : nullptr;
    if (!stage)
    {
        QM_LOG(Warning, u"Paperdoll: the module has no character stage; no creature is shown");
        return false;
    }
    m_stage = stage;
    // Kept beside the stage pointer so that CurrentStage can tell whether the stage still belongs
    // to the module in play.
    m_stageModule = module;
    if (GameCamera* rig = GamePaperdollRig())
    {
        // The game camera is saved once per setup. A second call before TearDownStage would
        // otherwise save the paperdoll's pose and later give that back to the game.
        if (!m_cameraSaved)
        {
            m_savedPosition = rig->position;
            m_savedOrientation = rig->orientation;
            m_savedFov = rig->fov;
            m_cameraSaved = true;
        }
        rig->Reset();
        rig->SetCollisionMode(0, true);
    }
    if (!stage->IsEntered())
        stage->Enter();
    // The first waypoint with the wanted tag wins. If none has it, position and angles keep the
    // caller's values and the result is still true, so the caller should fill them in beforehand.
    for (const SharedCharacterStage::Waypoint& point : stage->GetWaypoints())
    {
        if (point.tag != YDBase::YDString(kStageWaypoint))
            continue;
        position = point.position;
        const float heading = Math::HeadingDegrees(point.facing);
        // The heading in degrees goes into the first angle and the others are 0: a heading of 90
        // gives (90, 0, 0), and one that is not finite gives all zeros.
        angles = {std::isfinite(heading) ? heading : 0.0f, 0.0f, 0.0f};
        break;
    }
    return true;
}

// The mode picks what goes: 0 takes down the world's own scene, 1 leaves the shared stage and
// restores the camera, and any other value does nothing.
void GamePaperdollWorld::TearDownStage(int32_t sceneMode)
{
    if (sceneMode == 0)
        TearDownOwnScene();
    if (sceneMode != 1 || !m_stage)
        return;
    // CurrentStage depends on m_stage and m_stageModule, so this must run before they are cleared.
    // If the module has changed since the setup, Leave is skipped but the camera is still
    // restored.
    if (SharedCharacterStage* stage = CurrentStage(); stage && stage->IsEntered())
        stage->Leave();
    m_stage = nullptr;
    m_stageModule = nullptr;
    if (GameCamera* rig = m_cameraSaved ? GamePaperdollRig() : nullptr)
    {
        rig->Reset();
        rig->MoveTo(m_savedPosition, 0.0f, 0);
        rig->RotateTo(m_savedOrientation, 0.0f, false);
        rig->FovTo(m_savedFov, 0.0f, 0);
    }
    // Cleared even if there was no camera to restore, so the next setup saves a fresh pose.
    m_cameraSaved = false;
}

SharedCharacterStage* GamePaperdollWorld::CurrentStage() const
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    // Compares the module pointers without following them, so m_stage is handed out only while the
    // module it came from is still the application's current one.
    return m_stage && app && app->GetModule() == m_stageModule ? m_stage : nullptr;
}

// The own scene comes before the shared stage when both exist. With neither, the creature is left
// where it was and nothing reports it, so the scene or stage must be set up first.
void GamePaperdollWorld::AddToStage(IPaperdollCreature& creature)
{
    auto* shown = dynamic_cast<GamePaperdollCreature*>(&creature);
    if (!shown)
        return;
    if (m_ownScene)
        shown->SetScene(m_ownScene->scene);
    else if (SharedCharacterStage* stage = CurrentStage())
        shown->SetScene(stage->GetSceneInstance());
}

void GamePaperdollWorld::RemoveFromStage(IPaperdollCreature& creature)
{
    if (auto* shown = dynamic_cast<GamePaperdollCreature*>(&creature))
        shown->SetScene(nullptr);
}

// --- the cameras

// The game camera is the paperdoll's only while the stage is set up: a build that finishes as the
// paperdoll goes must not move the camera the stage gave back.
void GamePaperdollWorld::SetGameCameraFieldOfView(float degrees)
{
    if (GameCamera* rig = CurrentStage() ? GamePaperdollRig() : nullptr)
        rig->FovTo(degrees, 0.0f, 0);
}

void GamePaperdollWorld::SetGameCameraPose(const Math::Vector3f& position, const Math::Quaternion& orientation)
{
    if (GameCamera* rig = CurrentStage() ? GamePaperdollRig() : nullptr)
    {
        rig->MoveTo(position, 0.0f, 0);
        rig->RotateTo(orientation, 0.0f, false);
    }
}

// --- the frame

void GamePaperdollWorld::UpdateArea(float /*seconds*/)
{
    if (SharedCharacterStage* stage = CurrentStage())
        stage->Update();
}

void GamePaperdollWorld::UpdateEffectsAndDetail(float seconds)
{
    if (auto* effects = dynamic_cast<WorldVisualEffectManager*>(&VisualEffectManager::GetInstance()))
        effects->Update(seconds, false);
    // The detail step is included here, so calling UpdateDetail as well in the same frame would
    // count the seconds twice.
    UpdateDetail(seconds);
}

void GamePaperdollWorld::UpdateDetail(float seconds)
{
    ILodRecycler::Get().Update(seconds);
}
}

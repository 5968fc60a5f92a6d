/*
 * Answers detail and distance questions from live state: the model's level, the game mode, the
 * player's area and the client options. Larger levels mean coarser models. Several tests come in
 * pairs, where one form gathers the live state and passes it to a form that decides from plain
 * arguments.
 */
#include "gamemodes/DetailTests.h"

#include "client/CClientExoApp.h"
#include "client/CClientOptions.h"
#include "client/IGameModeController.h"
#include "gamemodes/OnScreenTests.h"
#include "world/areas/CCArea.h"
#include "world/areas/IAreaLayout.h"
#include "world/areas/PathAgent.h"
#include "world/objects/CCCreature.h"
#include "world/objects/IAnimatedModel.h"

#include <algorithm>

namespace
{
constexpr int32_t kDetailCoarsestLevel = 3;
constexpr int32_t kDetailMaxPriority = 4;
// This is 50 units squared, to compare with a squared length without taking a root.
constexpr float kDetailListenerRangeSquared = 2500.0f;
constexpr float kDetailFarFromPivot = 29.0f;
constexpr int32_t kDetailOptionLimits[] = {5, 10, 15, 20};

bool IsDeadForDetail(CCObject& object)
{
    // The creature's own answer covers its death effects; a plain object goes by its health.
    CCCreature* creature = object.AsCreature();
    return creature ? creature->IsDead() : object.IsDead();
}
}

namespace DetailTests
{
int32_t GetModelDetailLevel(const CCObject& object)
{
    const IAnimatedModel* model = object.GetAnimatedModel();
    // A missing model counts as finest, so the tests below never restrict an object for lacking
    // one.
    return model ? model->GetDetailLevel() : 0;
}

bool IsModelDetailed(const CCObject* object)
{
    return !object || GetModelDetailLevel(*object) <= 2;
}

bool IsModelDetailLevelBelow3(const CCObject& object)
{
    return GetModelDetailLevel(object) < kDetailCoarsestLevel;
}

int32_t GetDetailPriority(CCObject& creature, int32_t base)
{
    // Death is tested first, so a dead creature gets no bonus for a fine model. Levels 1 and 3
    // leave the base as it is. A base of 3 at level 0 gives 5, clamped to 4; a dead creature with
    // base 0 gives -1, clamped to 0.
    int32_t priority = base;
    if (IsDeadForDetail(creature))
        priority = base - 1;
    else if (const int32_t level = GetModelDetailLevel(creature); level == 0)
        priority = base + 2;
    else if (level == 2)
        priority = base + 1;
    return std::clamp(priority, 0, kDetailMaxPriority);
}

bool EffectAllowedAtDetail(uint32_t effectFlags, const CCObject& object)
{
    // The whole word is compared, not one bit: flags of 3 pass at any level.
    return !(effectFlags == 1 && GetModelDetailLevel(object) > 2);
}

bool IsAnimationAllowedAtDetail(const CCObject& creature, uint32_t sizeClassHash)
{
    const CClientExoApp* app = CClientExoApp::GetInstance();
    const IGameModeController* modes = app ? app->GetGameModeController() : nullptr;
    // Without an app or controller the mode is None, which earns no exemption from the
    // coarse-model rule.
    return IsAnimationAllowedAtDetail(sizeClassHash, GetModelDetailLevel(creature),
                                      modes ? modes->GetCurrentGameMode() : GameModeNumber::None);
}

bool IsAnimationAllowedAtDetail(uint32_t sizeClassHash, int32_t detailLevel, int32_t gameMode)
{
    if (sizeClassHash != MediumSizeClassHash && sizeClassHash != SmallSizeClassHash)
        return true;
    return detailLevel != kDetailCoarsestLevel || gameMode == GameModeNumber::Dialog ||
           gameMode == GameModeNumber::Cutscene;
}

bool IsNearAreaListener(CCObject& creature)
{
    const CClientExoApp* app = CClientExoApp::GetInstance();
    CCCreature* player = app ? app->GetPlayerCreature() : nullptr;
    CCArea* area = player ? player->GetAreaObject() : nullptr;
    const IAreaLayout* layout = area ? area->GetLayout() : nullptr;
    // A missing app, player, area or layout all end here, and nothing counts as near.
    if (!layout)
        return false;
    const Math::Vector4f& listener = layout->GetStreamFocus();
    return IsNearListener(creature, Math::Vector3f(listener.x, listener.y, listener.z));
}

bool IsNearListener(CCObject& creature, const Math::Vector3f& listener)
{
    if (!creature.IsActive())
        return false;
    // Only creatures have the shown test; other objects go straight to the distance.
    if (const CCCreature* full = creature.AsCreature(); full && !full->IsShown())
        return false;
    // Height counts too, and an object at exactly 50 units is outside.
    const Math::Vector3f offset = creature.GetPositionValue() - listener;
    return offset.LengthSquared() < kDetailListenerRangeSquared;
}

bool IsAgentFarFromCamera(const PathAgent& agent)
{
    // The level is tested first, so the camera distance is measured only for coarse agents.
    return agent.GetDetailLevel() > 2 &&
           OnScreen::DistanceFromCameraPivot(agent.GetStartLocation().position) > kDetailFarFromPivot;
}

int32_t GetOptionLimit(int32_t detailOption)
{
    // The range check also catches the -1 that GetGraphicsDetailOption returns without options,
    // turning it into a limit of 0.
    return detailOption >= 0 && detailOption < 4 ? kDetailOptionLimits[detailOption] : 0;
}

int32_t GetOptionLimit()
{
    return GetOptionLimit(GetGraphicsDetailOption());
}

int32_t GetGraphicsDetailOption()
{
    const CClientOptions* options = GetLiveClientOptions();
    return options ? options->GetInt(u"GraphicsDetailLevel") : -1;
}
}

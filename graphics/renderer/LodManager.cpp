/*
 * Decides how much model detail the listed objects show, from their distance to the camera and a
 * memory budget at the three finer levels. Update drives it: when its countdown runs out, Evaluate
 * rescores the registrations and the listed objects, places some at once and sorts the rest into
 * pending arrays, which WorkOffPending empties over this and later frames. Place settles an
 * object's level, moving it coarser until its memory fits. Register and Release count references
 * to level data, whose memory shares the level's budget with the placed objects; Recycle gives it
 * up, highest score first. Objects are kept by id and looked up through the Environment when
 * needed, so one that is gone is skipped.
 */
#include "graphics/renderer/LodManager.h"

#include "base/core/CoreServices.h"
#include "base/globals/GlobalNumbers.h"
#include "base/log/Log.h"
#include "client/CClientExoApp.h"
#include "client/GameLayerServices.h"
#include "client/IGameModeController.h"
#include "graphics/renderer/RendererSettings.h"
#include "world/areas/CCParty.h"
#include "world/objects/CCObject.h"
#include "world/objects/IAnimatedModel.h"
#include "world/objects/creature/CreatureServices.h"

#include <algorithm>
#include <cmath>

namespace
{
LodManager::Environment& ProgramLodEnvironment()
{
    // Built on first use and shared by the managers that are given no environment of their own.
    static LodManager::Environment environment;
    return environment;
}

// Outside data (a model's report) decides the memory; one that is not a finite amount would make
// every budget comparison false and the recycling walk end nowhere, so it counts as none.
float LodFiniteMemory(float memory)
{
    return std::isfinite(memory) ? memory : 0.0f;
}

// The pending array an object waits in: that of its level, the coarsest for an object shown
// coarser than any array (level 3, or a level the object reports out of range).
size_t LodPendingIndex(int32_t currentLevel)
{
    return static_cast<size_t>(std::clamp(currentLevel, 0, 2));
}

// Bounds for a creature's size divided by Globals::LodDistanceFactor: with a factor of 2, a size
// below 1.4 counts as small and one above 4 as large.
constexpr float kSmallSizeRatio = 0.7f;
constexpr float kLargeSizeRatio = 2.0f;
constexpr float kStrangerFactor = 1.2f;
}

// --- the program's environment ---

CCObject* LodManager::Environment::FindObject(ObjectId id)
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    return app ? app->GetCCObjectByObjectId(id) : nullptr;
}

ObjectId LodManager::Environment::GetPlayerAreaId()
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    return app ? app->GetPlayerAreaId() : InvalidObjectId;
}

bool LodManager::Environment::GetCameraFocus(Math::Vector3f& out)
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    // out is written on success alone, so a caller that passes its stored focus keeps the previous
    // one while there is no player area or camera.
    if (!app || !app->GetPlayerArea())
        return false;
    const CameraPose* camera = app->GetActiveCamera();
    if (!camera)
        return false;
    out = camera->position;
    return true;
}

int32_t LodManager::Environment::GetGameMode()
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    return app ? app->GetGameMode() : GameModeNumber::None;
}

bool LodManager::Environment::IsInConversationOrCutscene(ObjectId id)
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    return app && app->IsObjectInScene(id);
}

bool LodManager::Environment::IsInPlayerParty(ObjectId creature)
{
    return CreatureServices::Get().IsInPlayerParty(creature);
}

bool LodManager::Environment::IsInPartyLists(ObjectId id)
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    const CCParty* party = app ? app->GetPlayerParty() : nullptr;
    return party && (party->IsActiveMember(id) || party->IsInPool(id) || party->IsNonPartyFollower(id) ||
                     party->IsSelected(id));
}

float LodManager::Environment::GetNearDetailDistance()
{
    return Renderer::GetNearDetailDistance();
}

uint32_t LodManager::Environment::GetTickCount()
{
    return Client::GetTickCount();
}

int64_t LodManager::Environment::GetMicroseconds()
{
    return static_cast<int64_t>(YDBase::GetMicroseconds());
}

// --- the manager ---

LodManager::LodManager(Environment* environment)
    : m_environment(environment ? environment : &ProgramLodEnvironment())
{
    // Each level carries its own index because ReleaseEntry gets just the level and must tell the
    // model which one to release.
    for (int32_t i = 0; i < LevelCount; ++i)
        m_levels[i].index = i;
}

LodManager::~LodManager() = default;

// Thresholds must rise with the index: GetLevelFor and FindPendingLevel stop at the first one
// above the score. Level 3 takes no settings, since Place accepts everything there without looking
// at a budget.
void LodManager::SetLevel(int32_t index, float threshold, float budget)
{
    if (index < 0 || index > 2)
        return;
    Level& level = m_levels[index];
    level.threshold = threshold;
    // Classify sends objects past level 2's upper threshold straight to level 3: with a threshold
    // of 30, those scoring above 30.5.
    level.upperThreshold = threshold + 0.5f;
    level.budget = budget;
}

void LodManager::AddObject(ObjectId object)
{
    // The list holds an id once; a second entry would have its memory added to a level's used
    // amount twice in one evaluation.
    if (object == InvalidObjectId || std::find(m_objects.begin(), m_objects.end(), object) != m_objects.end())
        return;
    m_objects.push_back(object);
}

void LodManager::RemoveObject(ObjectId object)
{
    // Registrations and pending candidates of the object are left alone here; both go by id and
    // are looked up again when their turn comes.
    m_objects.erase(std::remove(m_objects.begin(), m_objects.end(), object), m_objects.end());
}

bool LodManager::Register(int32_t levelIndex, ObjectId object)
{
    if (levelIndex < 0 || levelIndex > 2 || object == InvalidObjectId)
        return false;
    Level& level = m_levels[levelIndex];
    CCObject* found = m_environment->FindObject(object);
    // An object already shown at the coarsest registered level or beyond keeps no data worth
    // budgeting at this one.
    if (!found || found->GetLodLevel() >= 2)
    {
        // This drops the entry whatever its reference count, so Release calls that still follow
        // find nothing and do nothing.
        ReleaseEntry(level, object, true);
        return false;
    }
    auto it = level.entries.find(object);
    if (it != level.entries.end())
    {
        ++it->second.references;
        return true;
    }
    Registration entry;
    entry.id = object;
    entry.references = 1;
    // The amount is stored with the entry because the object's own figure may change later;
    // ReleaseEntry must subtract exactly what was added.
    entry.memory = LodFiniteMemory(found->GetLodMemory());
    level.entries.emplace(object, entry);
    level.registered += entry.memory;
    // The level may now be over its budget, so entries are dropped until it fits again; the new
    // one takes part in that choice.
    Recycle(level);
    return true;
}

void LodManager::Release(int32_t levelIndex, ObjectId object)
{
    if (levelIndex < 0 || levelIndex >= LevelCount)
        return;
    Level& level = m_levels[levelIndex];
    auto it = level.entries.find(object);
    // Recycle or a failed Register may have removed the entry before its holders released it, so a
    // missing one is normal.
    if (it == level.entries.end())
        return;
    if (--it->second.references <= 0)
        ReleaseEntry(level, object, false);
}

// With unload the model is told to release this level's data as well; without it only the
// bookkeeping goes, as when the last reference ends or the object no longer exists.
void LodManager::ReleaseEntry(Level& level, ObjectId id, bool unload)
{
    auto it = level.entries.find(id);
    if (it == level.entries.end())
        return;
    level.registered -= it->second.memory;
    level.entries.erase(it);
    // Sums of floats drift; an empty level holds nothing.
    if (level.entries.empty())
        level.registered = 0.0f;
    if (!unload)
        return;
    if (CCObject* object = m_environment->FindObject(id))
        if (IAnimatedModel* model = object->GetAnimatedModel())
            model->ReleaseLevel(level.index);
}

void LodManager::Recycle(Level& level)
{
    // Registered data may fill what the placed objects leave over: with a budget of 100 and 70
    // used, entries are dropped until at most 30 is registered. Dropping entries does not change
    // used, so the room is worked out once.
    const float room = level.budget - level.used;
    // Each step takes one entry out or stops, so the walk ends whatever the numbers are.
    while (level.registered > room && level.registered > 0.0f)
    {
        ObjectId farthest = InvalidObjectId;
        float best = -1.0f;
        for (const auto& [id, entry] : level.entries)
        {
            if (entry.score > best)
            {
                best = entry.score;
                farthest = id;
            }
        }
        if (farthest == InvalidObjectId)
            break;
        ReleaseEntry(level, farthest, true);
    }
}

// The score is a weighted distance to the focus, lower meaning more detail. For example, a scaled
// distance of 10 becomes 15 for a small creature, 18 if it also has a detail appearance and is
// outside the player's party, and 9 if it is drawn at half distance too.
float LodManager::Score(CCObject& object, bool anyArea)
{
    if (!anyArea)
    {
        const ObjectId area = object.GetAreaId();
        // The invalid id is tested by itself because the environment also answers it when there is
        // no player area, and the two would then match.
        if (area == InvalidObjectId || area != m_environment->GetPlayerAreaId())
            return FarScore;
    }
    IAnimatedModel* model = object.GetAnimatedModel();
    if (!model)
        return FarScore;
    float score = Math::Vector3f::Distance(m_focus, model->GetOrigin());
    if (!m_rawDistances)
        score *= m_distanceScale;
    if (object.IsLodCreature())
    {
        // Small creatures lose their detail sooner, large ones keep it farther out.
        const float size = model->GetSizeValue();
        // A size of about zero gives no usable ratio and would count as small, so the distance is
        // left as it is.
        if (size > 1.0e-6f)
        {
            const float ratio = size / Globals::LodDistanceFactor;
            if (ratio < kSmallSizeRatio)
                score *= 1.5f;
            else if (ratio > kLargeSizeRatio)
                score *= 0.5f;
        }
        if (object.HasLodAppearance() && !m_environment->IsInPlayerParty(object.GetId()))
            score *= kStrangerFactor;
    }
    if (object.IsDrawnAtHalfDistance())
        score *= 0.5f;
    // A model placed at a point that is no number must not break the sort of the pending arrays.
    return std::isfinite(score) ? score : FarScore;
}

int32_t LodManager::GetLevelFor(CCObject& object, bool anyArea)
{
    if (!m_enabled)
        return 0;
    // The result is not checked: without a camera the score is taken from the last known focus.
    m_environment->GetCameraFocus(m_focus);
    const float score = Score(object, anyArea);
    // A score equal to a threshold belongs to the coarser side: with thresholds 10, 20 and 30, a
    // score of 20 gives level 2.
    for (int32_t i = 0; i < LevelCount - 1; ++i)
        if (m_levels[i].threshold > score)
            return i;
    return FarthestLevel;
}

// Finds room from startLevel on and applies the level. With a budget of 100, 80 used and 30
// registered, an object of 15 brings used to 95; Recycle then cuts the registered data to 5 or
// less and the object stays. One of 25 would make 105, so its memory is taken back and the next
// level is tried.
void LodManager::Place(int32_t startLevel, const Candidate& candidate)
{
    if (candidate.id == InvalidObjectId)
        return;
    CCObject* object = m_environment->FindObject(candidate.id);
    if (!object)
        return;
    const float memory = LodFiniteMemory(object->GetLodMemory());
    int32_t index = std::clamp(startLevel, 0, FarthestLevel);
    // Each pass either stops or moves one level coarser, and level 3 takes everything.
    for (;;)
    {
        Level& level = m_levels[index];
        level.used += memory;
        if (index == FarthestLevel)
            break;
        if (level.budget < level.registered + level.used)
            Recycle(level);
        if (level.budget >= level.used)
            break;
        level.used -= memory;
        ++index;
    }
    object->SetLodLevel(index);
    object->RefreshLodLevel();
    IAnimatedModel* model = object->GetAnimatedModel();
    if (!m_loadingSeen && model && model->IsLoading())
        m_loadingSeen = true;
    // During a conversation or cutscene the object keeps the detail setting it has.
    if (!m_environment->IsInConversationOrCutscene(candidate.id))
    {
        bool detailed = candidate.score < DetailDistance;
        if (object->IsLodCreature())
        {
            // Creatures have a nearer limit than other objects. Between it and DetailDistance one
            // stays detailed only if an id it reports as held is in the party lists.
            detailed = candidate.score < m_environment->GetNearDetailDistance();
            if (!detailed && candidate.score < DetailDistance)
            {
                std::vector<ObjectId> held;
                object->GetLodHeldIds(held);
                for (const ObjectId id : held)
                    if (m_environment->IsInPartyLists(id))
                    {
                        detailed = true;
                        break;
                    }
            }
        }
        object->SetLodDetail(detailed);
    }
    ++m_levels[index].count;
}

void LodManager::Classify(ObjectId id)
{
    CCObject* object = m_environment->FindObject(id);
    if (!object)
        return;
    const Candidate candidate{id, Score(*object, false)};
    // Far objects skip the pending arrays, as level 3 has no budget to compete for. In explore
    // mode an object already at level 0 is tried there again at once and goes coarser only when
    // its memory does not fit; the others wait to be sorted by score.
    if (candidate.score > m_levels[2].upperThreshold)
        Place(FarthestLevel, candidate);
    else if (object->GetLodLevel() != 0 || m_environment->GetGameMode() != GameModeNumber::Explore)
        m_pending[LodPendingIndex(object->GetLodLevel())].push_back(candidate);
    else
        Place(0, candidate);
}

void LodManager::Evaluate()
{
    for (Level& level : m_levels)
    {
        // Used memory and counts start from zero because every listed object is about to be placed
        // anew; registered memory carries over.
        level.used = 0.0f;
        level.count = 0;
        for (auto it = level.entries.begin(); it != level.entries.end();)
        {
            const ObjectId id = it->first;
            CCObject* object = m_environment->FindObject(id);
            // The iterator moves on before ReleaseEntry can erase the entry it stood on.
            ++it;
            if (object)
                level.entries[id].score = Score(*object, false);
            else
                ReleaseEntry(level, id, false);
        }
    }
    // Candidates left from the last round carry old scores, and their objects are classified again
    // below.
    for (std::vector<Candidate>& pending : m_pending)
        pending.clear();
    // Placing may not change the list, but an index walk stays sound if it ever does.
    for (size_t i = 0; i < m_objects.size(); ++i)
        Classify(m_objects[i]);
    // Nearest first, so that the objects close to the camera claim the budget before the distant
    // ones. The stable sort keeps list order between equal scores.
    for (std::vector<Candidate>& pending : m_pending)
        std::stable_sort(pending.begin(), pending.end(),
                         [](const Candidate& a, const Candidate& b) { return a.score < b.score; });
}

// With rising thresholds of 10, 20 and 30, a score of 20 gives level 2 and one of 30 or more gives
// FarthestLevel.
int32_t LodManager::FindPendingLevel(float score, int32_t currentLevel) const
{
    int32_t index = 0;
    while (index < FarthestLevel && m_levels[index].threshold <= score)
    {
        // Just past a threshold an object coming from the next level stays there, so that one
        // standing on the line does not switch every evaluation.
        if (score < m_levels[index].upperThreshold && currentLevel == index + 1)
            return currentLevel;
        ++index;
    }
    return index;
}

void LodManager::WorkOffPending()
{
    const uint32_t start = m_environment->GetTickCount();
    for (std::vector<Candidate>& pending : m_pending)
    {
        size_t taken = 0;
        bool outOfTime = false;
        while (taken < pending.size())
        {
            const Candidate candidate = pending[taken++];
            // The score dates from the evaluation, but the level is read now, as the object may
            // have changed or gone while it waited.
            if (CCObject* object = m_environment->FindObject(candidate.id))
                Place(FindPendingLevel(candidate.score, object->GetLodLevel()), candidate);
            // The time is checked after a candidate is handled, so each call with work left gets
            // at least one done. The unsigned difference stays right when the tick count wraps:
            // from 0xFFFFFFF0 to 5 is 21. A limit of zero or less means no limit.
            if (m_timeLimit > 0 &&
                m_environment->GetTickCount() - start > static_cast<uint32_t>(m_timeLimit))
            {
                outOfTime = true;
                break;
            }
        }
        // Handled candidates are removed even when time runs out, so the next call goes on with
        // the first one not yet taken.
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(taken));
        if (outOfTime)
            return;
    }
}

void LodManager::RefreshObjects()
{
    const int64_t start = m_environment->GetMicroseconds();
    for (size_t i = 0; i < m_objects.size(); ++i)
    {
        if (CCObject* object = m_environment->FindObject(m_objects[i]))
        {
            object->RefreshLodLevel();
            IAnimatedModel* model = object->GetAnimatedModel();
            if (!m_loadingSeen && model && model->IsLoading())
                m_loadingSeen = true;
        }
        if (m_environment->GetMicroseconds() - start > RefreshBudgetMicroseconds)
        {
            // The rest waits for the next frame; the scene is not ready to be shown yet.
            m_loadingSeen = true;
            return;
        }
    }
}

void LodManager::Update(float seconds)
{
    // Place and RefreshObjects set the flag again during this call, so afterwards it speaks for
    // this frame alone.
    m_loadingSeen = false;
    m_countdown -= seconds;
    // A countdown that is no number (a frame time that was none) runs an evaluation too, rather
    // than never again.
    if (!(m_countdown >= 0.0f))
    {
        // The countdown restarts at the full interval instead of adding to what is left, so one
        // long frame causes a single evaluation and no run of them to catch up.
        m_countdown = EvaluationInterval;
        if (m_enabled && m_environment->GetCameraFocus(m_focus))
        {
            Evaluate();
            if (!m_reportedFirstEvaluation && !m_objects.empty())
            {
                // Once per run: where the scene's first objects went tells that the manager works.
                m_reportedFirstEvaluation = true;
                QM_LOG(General, u"Level of detail: %d objects placed at levels 0-3: %d %d %d %d",
                       static_cast<int32_t>(m_objects.size()), m_levels[0].count, m_levels[1].count,
                       m_levels[2].count, m_levels[3].count);
            }
        }
        // Pending work goes on even if the manager is disabled or there was no camera. The refresh
        // pass is left out on this frame, which already carries the evaluation.
        WorkOffPending();
        return;
    }
    WorkOffPending();
    RefreshObjects();
}

/*
 * Runs the party selection scene as a mode with three phases: a fade in, an open phase for
 * picking, and a fade out. OnEnter and the exit message start a fade, and Update does the real
 * work once the screen is black or the time limit has passed. While the picker is open, Update
 * finds the figure under the cursor and the message handlers turn clicks into state changes on the
 * candidate records. Three things must stay in step: a candidate's state and slot, the published
 * slot array, and the selected count. Nothing reaches the follower states until CommitSelection
 * reads the records and sends the script events.
 */
#include "gamemodes/GameModePartyPicker.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/ISystems.h"
#include "base/math/Angles.h"
#include "client/CClientExoApp.h"
#include "client/GameLayerServices.h"
#include "client/IGameModeController.h"
#include "gamemodes/ModeFrontEnd.h"
#include "gamemodes/camera/GameCamera.h"
#include "graphics/scene/PinholeCamera.h"
#include "messages/core/MessageHandler.h"
#include "messages/game/MovementMessages.h"
#include "messages/game/StoryMessages.h"
#include "messages/smartdata/MemberNames.h"
#include "messages/smartdata/TokenManager.h"
#include "world/actions/VisualEffectManager.h"
#include "world/areas/SharedCharacterStage.h"
#include "world/areas/WorldQuery.h"
#include "world/movement/RulesLookups.h"

#include <algorithm>
#include <string_view>

namespace
{
using YDBase::YDString;

// These are the byte colours 120, 100 and 50 divided by 255.
constexpr float HoverColour[3] = {0.47058824f, 0.39215687f, 0.19607843f};
constexpr float StandardFov = 30.0f;
constexpr float WideDistance = 7.0f;
constexpr float NarrowDistance = 7.75f;
constexpr float WideAspect = 1.6f;
constexpr float SideOffset = 0.5f;
constexpr float CameraHeight = 2.5f;
constexpr float LookHeight = 0.75f;
constexpr float PanSeconds = 1.0f;
constexpr int32_t PanEasing = 3;
constexpr int32_t ClickSoundCategory = 64;

// Folds the ASCII letters A to Z and nothing else, so accented or non-Latin letters must match
// exactly in tags.
char16_t Fold(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

bool StartsWithFolded(const YDString& text, std::u16string_view prefix)
{
    // The length test comes first because the loop indexes text up to the prefix length.
    if (text.Length() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
    {
        if (Fold(text[static_cast<uint32_t>(i)]) != Fold(prefix[i]))
            return false;
    }
    return true;
}

bool EqualsFolded(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        if (Fold(a[i]) != Fold(b[i]))
            return false;
    }
    return true;
}

std::u16string_view View(const YDString& text)
{
    // The view borrows the string's buffer, so it must not outlive the string or be kept across a
    // change to it.
    return std::u16string_view(text.c_str(), text.Length());
}

void AddOnce(std::vector<const StageWaypoint*>& list, const StageWaypoint* point)
{
    // Compares addresses, not tags: two different waypoints that share a tag both stay in the
    // list.
    if (std::find(list.begin(), list.end(), point) == list.end())
        list.push_back(point);
}

const GameModePartyPicker::TableRow* FindRow(const std::vector<GameModePartyPicker::TableRow>& rows, const YDString& tag)
{
    // The first row with the tag wins. The result points into rows, so it is valid only as long as
    // that vector is alive and unchanged.
    for (const GameModePartyPicker::TableRow& row : rows)
    {
        if (row.tag == tag)
            return &row;
    }
    return nullptr;
}

void SetHighlightOf(PartyPickerFigure* figure, const float (&rgb)[3], float w)
{
    if (!figure)
        return;
    // The strength goes in twice, as the fourth colour component and as the separate scalar.
    const float colour[4] = {rgb[0], rgb[1], rgb[2], w};
    figure->SetHighlight(colour, w);
}

constexpr float Black[3] = {0.0f, 0.0f, 0.0f};
}

// --- PartyPickerCandidate ----------------------------------------------------------------------------

PartyPickerCandidate::~PartyPickerCandidate()
{
    // The body runs before the members are destroyed, so the effect ends while the figure it was
    // created for still exists.
    DestroyEffect();
}

PartyPickerCandidate::PartyPickerCandidate(PartyPickerCandidate&& other) noexcept
{
    *this = std::move(other);
}

PartyPickerCandidate& PartyPickerCandidate::operator=(PartyPickerCandidate&& other) noexcept
{
    if (this == &other)
        return *this;
    // The running effect has to end before its handle is overwritten, otherwise nothing could
    // destroy it any more. In the move constructor the handle is still -1 here, so this does
    // nothing.
    DestroyEffect();
    followerId = other.followerId;
    figure = std::move(other.figure);
    state = other.state;
    sortId = other.sortId;
    isLeader = other.isLeader;
    selectedAnimation = other.selectedAnimation;
    unselectedAnimation = other.unselectedAnimation;
    selectSound = other.selectSound;
    unselectSound = other.unselectSound;
    slot = other.slot;
    sizeClass = other.sizeClass;
    effectId = other.effectId;
    effectHandle = other.effectHandle;
    // Without this the source's destructor would end the effect that now belongs to this record.
    // It matters whenever the candidate vector grows or is sorted, since both move records.
    other.effectHandle = -1;
    return *this;
}

void PartyPickerCandidate::DestroyEffect()
{
    if (effectHandle == -1)
        return;
    VisualEffectManager::GetInstance().DestroyEffect(effectHandle, 0);
    effectHandle = -1;
}

void PartyPickerCandidate::ApplyStateHighlight()
{
    // An unselectable figure is darkened with black at 0.85; for the other states the same call
    // with 0 takes off any earlier highlight, including the hover colour.
    SetHighlightOf(figure.get(), Black, state == Unselectable ? 0.85f : 0.0f);
}

void PartyPickerCandidate::ApplyHoverHighlight()
{
    if (state == Unselectable || state == Hidden)
        SetHighlightOf(figure.get(), Black, 0.0f);
    else
        SetHighlightOf(figure.get(), HoverColour, 0.0f);
}

void PartyPickerCandidate::StartEffect()
{
    // At most one effect runs per candidate. A member taken out and chosen again before its
    // animation ended the effect still has a handle, so the running effect is kept and no second
    // one is made.
    if (effectHandle != -1 || effectId == 0 || !figure)
        return;
    VisualEffectRequest request;
    request.row = effectId;
    request.scale = 1.0f;
    request.kind = 0;
    effectHandle = VisualEffectManager::GetInstance().CreateEffectFor(request, figure->GetObjectId());
}

void PartyPickerCandidate::RefreshEffect(bool start)
{
    // Brings a running effect in line with the state: Selected and Fixed show it, and other states
    // end it. It never creates one, which is why StartEffect has to come first.
    if (effectHandle == -1)
        return;
    if (state == Selected || state == Fixed)
    {
        VisualEffectManager& effects = VisualEffectManager::GetInstance();
        if (figure)
            effects.ShowEffect(figure->GetObjectId(), effectHandle);
        if (start)
            effects.AdvanceEffect(effectHandle);
        return;
    }
    DestroyEffect();
}

void PartyPickerCandidate::Update(float frameSeconds)
{
    if (!figure)
        return;
    // A candidate taken out loses its effect at the moment its animation says so.
    if (figure->Update(frameSeconds) != 0)
        RefreshEffect(false);
}

// --- the environment's defaults ----------------------------------------------------------------------

QM_DEFINE_RECEIVER_TYPE(GameModePartyPicker, GameMode)

void GameModePartyPicker::RegisterMessageHandlers()
{
    using Self = GameModePartyPicker;
    // HandleMessage is overloaded, and the message type given to the template picks the overload.
    // A new message needs both its overload and a line here.
    Messages::RegisterMemberHandler<Self, SelectPartyMemberUnderCursorMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, SubmitPartyChangesMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, ExitPartyPickerMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, PanCameraLeftMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, PanCameraRightMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, UnselectPartyMemberMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, ClearPartyPickerMessage>(&Self::HandleMessage);
}

GameModePartyPicker::GameModePartyPicker(GameCamera* rig)
    : GameMode(GameModeNumber::PartyPicker, rig, false, false), m_env(std::make_unique<Environment>())
{
    // The array gets its four entries up front because SetSelectedMember refuses an index beyond
    // the current size and never grows it.
    YDBase::YDDynArray<uint32_t> slots;
    for (int32_t i = 0; i < SlotCount; ++i)
        slots.Add(InvalidObjectId);
    m_selectedMembers.SetValue(slots);
    DeclareAttribute(u"SelectedPartyMember", m_selectedMembers);
    DeclareAttribute(u"MouseOverName", m_mouseOverName);
    DeclareAttribute(u"MouseOverDescription", m_mouseOverDescription);
    DeclareAttribute(u"LockedPartyMembers", m_lockedMembers);
    InitClass();
    SmartData::TokenManager::GetInstance().RegisterRoot(TokenName, this);
}

GameModePartyPicker::~GameModePartyPicker()
{
    // The hover pointer refers to an element of the candidate vector, so it is dropped before the
    // vector is emptied.
    m_hovered = nullptr;
    m_candidates.clear();
    if (SmartData::TokenManager* tokens = SmartData::TokenManager::GetExisting())
        tokens->RemoveRoot(SmartData::MemberIdOf(YDString(TokenName)));
}

void GameModePartyPicker::SetEnvironment(std::unique_ptr<Environment> environment)
{
    m_env = environment ? std::move(environment) : std::make_unique<Environment>();
}

ObjectId GameModePartyPicker::GetSelectedMember(int32_t slot) const
{
    const YDBase::YDDynArray<uint32_t>& slots = m_selectedMembers.Value();
    // An index outside the array reads as an empty slot.
    return slot >= 0 && slot < slots.Size() ? static_cast<ObjectId>(slots[slot]) : InvalidObjectId;
}

std::vector<ObjectId> GameModePartyPicker::GetLockedMembers() const
{
    std::vector<ObjectId> out;
    for (const SmartData::UIntAttribute& id : m_lockedMembers.Value())
        out.push_back(static_cast<ObjectId>(id.Value()));
    return out;
}

void GameModePartyPicker::SetSelectedMember(int32_t slot, ObjectId follower)
{
    // Works on a copy and hands the whole array back through SetValue, so the attribute's own
    // value is not edited behind its back.
    YDBase::YDDynArray<uint32_t> slots = m_selectedMembers.Value();
    if (slot < 0 || slot >= slots.Size())
        return;
    slots[slot] = follower;
    m_selectedMembers.SetValue(slots);
}

// --- entry and exit ----------------------------------------------------------------------------------

void GameModePartyPicker::BeginFade()
{
    // Entering and exiting share this screen and the m_phaseTime clock, so the clock has to
    // restart with each fade.
    ModeFrontEnd::Get().ShowScreen(FadeScreen);
    m_phaseTime = 0.0f;
}

void GameModePartyPicker::OnEnter()
{
    GameMode::OnEnter();
    Ydrin::GetInput().SetActiveContext(0, YDString(InputContext));
    Ydrin::IAudioDirector& audio = Ydrin::GetAudio();
    // Both categories stay paused for the whole mode; OnExit must resume the same two names.
    audio.SetCategoryPaused(YDString(u"ambient"), true);
    audio.SetCategoryPaused(YDString(u"vfxamb_combat"), true);
    m_finished = false;
    m_hovered = nullptr;
    // The look target must exist before PopulateCandidates runs, because its id is passed to each
    // figure at creation.
    m_lookTarget = m_env->CreateLookTarget();
    m_hasLookTarget = true;
    // The count and the slots are reset together, since the mode object can be entered more than
    // once and SelectCandidate relies on the two agreeing.
    m_selectedCount = 0;
    for (int32_t i = 0; i < SlotCount; ++i)
        SetSelectedMember(i, InvalidObjectId);
    m_stage = m_env->GetStage();
    CollectStandPoints();
    if (GameCamera* rig = GetRig())
    {
        // Saved before PlaceCamera moves the rig, so that OnExit can put the earlier view back.
        m_savedPosition = rig->position;
        m_savedOrientation = rig->orientation;
        m_savedFov = rig->fov;
    }
    // Only the fade starts here. Candidates, stage and camera are set up by Update when the fade
    // is over, so the player does not see them change.
    BeginFade();
    m_entering = true;
    m_exiting = false;
}

void GameModePartyPicker::OnExit(int32_t next)
{
    if (m_hasLookTarget)
        m_env->DestroyLookTarget();
    m_hasLookTarget = false;
    m_lookTarget = InvalidObjectId;
    ModeFrontEnd::Get().HideScreen(FadeScreen);
    // Cleared before the candidates, as it points into their vector.
    m_hovered = nullptr;
    // Each figure leaves the stage's scene and is deleted with its record, which ends its effect.
    m_candidates.clear();
    m_lockedMembers.SetValue(YDBase::YDDynArray<SmartData::UIntAttribute>());
    m_lockedMembers.NotifyChanged();
    if (GameCamera* rig = GetRig())
    {
        // A duration of 0 makes these moves immediate, so the rig does not glide back from the
        // stage to the old view.
        rig->Reset();
        rig->MoveTo(m_savedPosition, 0.0f, 0);
        rig->RotateTo(m_savedOrientation, 0.0f, false);
        rig->FovTo(m_savedFov, 0.0f, 0);
    }
    // The stage is left after the figures are gone from its scene, and only if it was entered: the
    // mode may exit during the opening fade, before Update calls Enter.
    if (m_stage && m_stage->IsEntered())
        m_stage->Leave();
    m_stage = nullptr;
    // The lists hold addresses of the stage's waypoints and must not be kept once the stage is
    // given up.
    m_shortPoints.clear();
    m_mediumPoints.clear();
    m_tallPoints.clear();
    m_tagPoints.clear();
    Ydrin::IAudioDirector& audio = Ydrin::GetAudio();
    audio.SetCategoryPaused(YDString(u"ambient"), false);
    audio.SetCategoryPaused(YDString(u"vfxamb_combat"), false);
    Ydrin::GetInput().ClearActiveContext(0, YDString(InputContext));
    GameMode::OnExit(next);
}

void GameModePartyPicker::Update(float frameSeconds)
{
    if (m_entering)
    {
        m_phaseTime += frameSeconds;
        // Waits for the fade screen's report, but for no more than FadeLimitSeconds, so a screen
        // that never reports cannot hold up the mode. With frames of 0.5 s, the fourth brings the
        // clock to 2.0 and setup goes ahead.
        if (m_env->IsFadeScreenWaiting() && m_phaseTime < FadeLimitSeconds)
            return;
        // The event is delivered at once, so whatever the scripts change in the party in answer to
        // it is already in place when PopulateCandidates reads the pool and the follower states.
        m_env->SendModuleEvent(OpenedEvent, {});
        PopulateCandidates();
        // The order matters from here on: placing needs the records, the idle animations need the
        // numbers read from the table, and the camera needs the leader's final position.
        PlaceCandidates();
        ReadCandidateAnimations();
        if (m_stage)
            m_stage->Enter();
        StartIdleAnimations();
        PlaceCamera();
        ModeFrontEnd& frontEnd = ModeFrontEnd::Get();
        // The picker screen is shown before the fade screen is hidden, so the finished scene is
        // what appears.
        frontEnd.ShowScreen(PickerScreen);
        frontEnd.HideScreen(FadeScreen);
        UpdateCursor(frameSeconds);
        m_entering = false;
        return;
    }
    if (m_exiting)
    {
        m_phaseTime += frameSeconds;
        if (m_env->IsFadeScreenWaiting() && m_phaseTime < FadeLimitSeconds)
            return;
        // The fade screen is left up here and hidden in OnExit, which keeps the screen black while
        // the camera and the stage are put back.
        ModeFrontEnd::Get().HideScreen(PickerScreen);
        m_exiting = false;
        m_finished = true;
        return;
    }
    // Picked anew each frame, so the hover also follows figures and camera moving under a resting
    // cursor.
    SetHovered(PickCandidateUnderCursor());
    for (PartyPickerCandidate& candidate : m_candidates)
        candidate.Update(frameSeconds);
    UpdateCamera(frameSeconds);
    if (GameCamera* rig = GetRig())
        m_env->MoveLookTarget(rig->position);
    m_env->UpdateWorld(frameSeconds);
    UpdateCursorOverGUIContext();
}

void GameModePartyPicker::SetHovered(PartyPickerCandidate* candidate)
{
    // An unchanged hover returns at once, so the name and description are built once per change
    // and not once per frame.
    if (candidate == m_hovered)
        return;
    if (m_hovered)
    {
        // The old figure gets the highlight of its present state back, which may have changed
        // since the hover began.
        m_hovered->ApplyStateHighlight();
        m_mouseOverName.SetValue(YDString());
        m_mouseOverDescription.SetValue(YDString());
    }
    m_hovered = candidate;
    if (!candidate)
        return;
    candidate->ApplyHoverHighlight();
    if (m_env->ResolvesToCreature(candidate->followerId))
    {
        m_mouseOverName.SetValue(m_env->GetDisplayName(candidate->followerId));
        m_mouseOverDescription.SetValue(m_env->GetDescription(candidate->followerId));
    }
}

// --- the entering phase ------------------------------------------------------------------------------

void GameModePartyPicker::CollectStandPoints()
{
    m_shortPoints.clear();
    m_mediumPoints.clear();
    m_tallPoints.clear();
    m_tagPoints.clear();
    if (!m_stage)
        return;
    for (const StageWaypoint& point : m_stage->GetWaypoints())
    {
        // The three size prefixes are tested before the bare "char_", which all of them begin
        // with. "char_tall_1" goes to the tall list, while "char_wolf" reaches the last test and
        // becomes a point reserved for the follower tagged "wolf".
        if (StartsWithFolded(point.tag, u"char_tall"))
            AddOnce(m_tallPoints, &point);
        else if (StartsWithFolded(point.tag, u"char_med"))
            AddOnce(m_mediumPoints, &point);
        else if (StartsWithFolded(point.tag, u"char_short"))
            AddOnce(m_shortPoints, &point);
        else if (StartsWithFolded(point.tag, u"char_"))
            AddOnce(m_tagPoints, &point);
    }
    // Code-unit order: a tag that is a prefix of another sorts first.
    const auto byTag = [](const StageWaypoint* a, const StageWaypoint* b) { return View(a->tag) < View(b->tag); };
    // The order is textual, not numeric: "char_med_10" comes before "char_med_2", so numbers need
    // leading zeros to be filled in counting order. The reserved points stay unsorted because they
    // are looked up by tag.
    std::stable_sort(m_shortPoints.begin(), m_shortPoints.end(), byTag);
    std::stable_sort(m_mediumPoints.begin(), m_mediumPoints.end(), byTag);
    std::stable_sort(m_tallPoints.begin(), m_tallPoints.end(), byTag);
}

void GameModePartyPicker::PopulateCandidates()
{
    std::vector<TableRow> rows;
    // Without a table there are no candidates, and the picker opens on an empty stage.
    if (!m_env->ReadPickerTable(rows))
        return;
    const ObjectId leader = m_env->GetLeader();
    for (ObjectId follower : m_env->GetPoolMembers())
    {
        if (!m_env->IsCandidateCreature(follower))
            continue;
        m_env->RefreshAttributeViews(follower);
        PartyPickerCandidate candidate;
        candidate.followerId = follower;
        candidate.state = m_env->GetFollowerState(follower);
        candidate.isLeader = follower == leader;
        YDString bank;
        // A follower without a row is still shown, with the record's defaults: it sorts last,
        // stands on a medium point and has no effect or animation bank.
        if (const TableRow* row = FindRow(rows, m_env->GetTag(follower)))
        {
            candidate.sortId = row->id;
            candidate.sizeClass = row->sizeClass;
            bank = row->animationBank;
            candidate.effectId = row->effectId;
        }
        // The figure may be null. The record is kept all the same, since it still counts toward
        // the party and is part of the commit; that is why users of figure test it first.
        candidate.figure = m_env->CreateFigure(follower, m_lookTarget, bank);
        m_candidates.push_back(std::move(candidate));
    }
    // Slots are given out in pool order, because the sort by table id happens later in
    // PlaceCandidates.
    for (PartyPickerCandidate& candidate : m_candidates)
    {
        if (candidate.state == PartyPickerCandidate::Fixed || candidate.isLeader)
        {
            // A locked id is listed once, even if the pool names the follower twice.
            const std::vector<ObjectId> locked = GetLockedMembers();
            if (std::find(locked.begin(), locked.end(), candidate.followerId) == locked.end())
                m_lockedMembers.MutableValue().Emplace(static_cast<uint32_t>(candidate.followerId));
            m_lockedMembers.NotifyChanged();
        }
        if (candidate.CountsSelected())
        {
            // Only four get slots, but every one counts: a fifth blocks selections until enough
            // are taken out.
            if (m_selectedCount < SlotCount)
            {
                // The slot is the running count before it goes up: the first member counted gets
                // slot 0 and the fourth slot 3. A fifth keeps slot -1.
                candidate.slot = m_selectedCount;
                SetSelectedMember(candidate.slot, candidate.followerId);
            }
            ++m_selectedCount;
        }
    }
}

void GameModePartyPicker::PlaceCandidates()
{
    // The sort is stable, so followers with equal ids, such as all those without a table row, keep
    // their pool order. It moves the records, so no pointer to a candidate may be held across it.
    std::stable_sort(m_candidates.begin(), m_candidates.end(),
                     [](const PartyPickerCandidate& a, const PartyPickerCandidate& b) { return a.sortId < b.sortId; });
    // The next unused point of the short, medium and tall lists, in that order.
    size_t next[3] = {0, 0, 0};
    for (PartyPickerCandidate& candidate : m_candidates)
    {
        Math::Vector3f position{0.0f, 0.0f, 0.0f};
        Math::Vector3f facing{0.0f, 0.0f, 0.0f};
        const YDString tag = m_env->GetTag(candidate.followerId);
        const StageWaypoint* reserved = nullptr;
        for (const StageWaypoint* point : m_tagPoints)
        {
            // The length of "char_"; the rest of the waypoint's tag must equal the follower's
            // whole tag, ignoring ASCII case. The first match in stage order wins.
            constexpr uint32_t PrefixLength = 5;
            if (point->tag.Length() >= PrefixLength && EqualsFolded(View(point->tag).substr(PrefixLength), View(tag)))
            {
                reserved = point;
                break;
            }
        }
        if (reserved)
        {
            position = reserved->position;
            facing = reserved->facing;
        }
        else
        {
            // Size class 0 is short and 2 is tall; any other value, 1 or 7 alike, falls to the
            // medium list.
            const int32_t list = candidate.sizeClass == 0 ? 0 : candidate.sizeClass == 2 ? 2 : 1;
            const std::vector<const StageWaypoint*>& points = list == 0 ? m_shortPoints : list == 2 ? m_tallPoints : m_mediumPoints;
            // When a list has run out, the candidate keeps the zero position and zero facing set
            // above; it does not borrow a point from another size.
            if (next[list] < points.size())
            {
                position = points[next[list]]->position;
                facing = points[next[list]]->facing;
                ++next[list];
            }
        }
        if (candidate.figure)
            candidate.figure->Place(position, facing);
    }
}

void GameModePartyPicker::ReadCandidateAnimations()
{
    std::vector<TableRow> rows;
    // The empty test protects rows.front() below. On this return the records keep their defaults,
    // animation 1 and sound entry 0.
    if (!m_env->ReadPickerTable(rows) || rows.empty())
        return;
    for (PartyPickerCandidate& candidate : m_candidates)
    {
        const TableRow* row = m_env->ResolvesToCreature(candidate.followerId)
                                  ? FindRow(rows, m_env->GetTag(candidate.followerId))
                                  : nullptr;
        // Unlike in PopulateCandidates, a follower without a row takes the first row's animations
        // and sounds, so the first row of the table doubles as the default.
        if (!row)
            row = &rows.front();
        candidate.selectedAnimation = row->selectedAnimation;
        candidate.unselectedAnimation = row->unselectedAnimation;
        candidate.selectSound = row->selectSound;
        candidate.unselectSound = row->unselectSound;
    }
}

void GameModePartyPicker::StartIdleAnimations()
{
    constexpr int32_t SpecialAnimation = 100;
    for (PartyPickerCandidate& candidate : m_candidates)
    {
        candidate.ApplyStateHighlight();
        int32_t animation = 0;
        if (candidate.state == PartyPickerCandidate::Selected || candidate.state == PartyPickerCandidate::Fixed)
        {
            // The idle pose comes from a lookup on the table's animation number, whereas
            // SelectCandidate and UnselectCandidate play that number itself.
            animation = RulesLookups::GetTable0ValueA(candidate.selectedAnimation);
            // For animation 100 the bank is sought by that number and not by the lookup result,
            // although the result is still what gets played below.
            if (candidate.figure)
                candidate.figure->MoveAnimationBankToFront(candidate.selectedAnimation == SpecialAnimation ? SpecialAnimation
                                                                                                             : animation);
            // StartEffect creates the effect, then RefreshEffect(true) shows it and advances it,
            // so members already in the party start with theirs.
            candidate.StartEffect();
            candidate.RefreshEffect(true);
        }
        else
        {
            animation = RulesLookups::GetTable0ValueA(candidate.unselectedAnimation);
            if (candidate.figure)
                candidate.figure->MoveAnimationBankToFront(animation);
        }
        // A lookup result of 0 is replaced by animation 1.
        if (candidate.figure)
            candidate.figure->PlayAnimation(animation != 0 ? animation : 1, 1.0f, -1.0f, 1);
    }
}

void GameModePartyPicker::PlaceCamera()
{
    GameCamera* rig = GetRig();
    if (!rig)
        return;
    rig->Reset();
    rig->SetCollisionMode(0, true);
    rig->FovTo(StandardFov, 0.0f, 0);
    // Without a leader's figure the camera frames the world origin as if a figure stood there
    // facing along x.
    Math::Vector3f p{0.0f, 0.0f, 0.0f};
    Math::Vector3f d{1.0f, 0.0f, 0.0f};
    for (const PartyPickerCandidate& candidate : m_candidates)
    {
        if (candidate.isLeader && candidate.figure)
        {
            p = candidate.figure->GetPosition();
            d = candidate.figure->GetFacing();
            break;
        }
    }
    // A narrower picture shows less to the sides, so the camera stands further back: 16:9 is about
    // 1.78 and gives 7.0, 4:3 is about 1.33 and gives 7.75. An aspect of 0, meaning no camera,
    // also gives 7.75.
    const float k = m_env->GetStageAspect() >= WideAspect ? WideDistance : NarrowDistance;
    const Math::Vector3f right{d.y, -d.x, 0.0f};
    // The camera goes in front of the leader, half a unit to the leader's left and raised. With p
    // at the origin, d = (1, 0, 0) and k = 7, right is (0, -1, 0) and c is (7, 0.5, 2.5).
    const Math::Vector3f c = p + d * k - right * SideOffset + Math::Vector3f{0.0f, 0.0f, CameraHeight};
    rig->MoveTo(c, 0.0f, 0);
    const Math::Vector3f target = p + Math::Vector3f{0.0f, 0.0f, LookHeight};
    // The view direction runs from the camera to a point 0.75 above the leader's position; in the
    // example above it is (-7, -0.5, -1.75) before normalizing.
    const Math::Vector3f v = Math::Vector3f::Normalize(target - c);
    rig->RotateTo(Math::QuaternionFromEulerDegrees(Math::HeadingDegrees(v), Math::ElevationAngle(v), 0.0f), 0.0f, false);
}

// --- the pick and the choice -------------------------------------------------------------------------

PartyPickerCandidate* GameModePartyPicker::PickCandidateUnderCursor()
{
    // Negative coordinates mean there is no cursor position, and they stay so if GetCursor writes
    // nothing.
    int32_t x = -1;
    int32_t y = -1;
    m_env->GetCursor(x, y);
    Graphics::PinholeCamera camera;
    if (x < 0 || y < 0 || !m_env->GetScreenCamera(camera))
        return nullptr;
    Math::Vector3f origin;
    Math::Vector3f direction;
    if (!camera.ScreenRay(static_cast<float>(x), static_cast<float>(y), origin, direction))
        return nullptr;
    CollisionQueryResult hits[MaxPickHits];
    // The clamp keeps the sort and the loop inside the array, whatever count the query returns.
    const int32_t count = std::clamp(m_env->CollectRayHits(hits, MaxPickHits, origin, direction, PickMask), 0, MaxPickHits);
    if (count == 0)
        return nullptr;
    const auto distance = [&camera](const CollisionQueryResult& hit) {
        // The squared distance orders the hits just as the true distance would and saves the
        // square root.
        const Math::Vector3f d = Math::Vector3f{hit.position.x, hit.position.y, hit.position.z} - camera.position;
        return Math::Dot(d, d);
    };
    std::stable_sort(hits, hits + count, [&distance](const CollisionQueryResult& a, const CollisionQueryResult& b) {
        return distance(a) < distance(b);
    });
    // Pass-through objects give way to what lies behind them, but the nearest one is remembered.
    // With a pass-through A at 3 and a solid B at 5, B is picked; A is picked if it is the only
    // hit, or if the solid hit carries no object id.
    const CollisionQueryResult* passThrough = nullptr;
    ObjectId picked = InvalidObjectId;
    for (int32_t i = 0; i < count; ++i)
    {
        const CollisionQueryResult& hit = hits[i];
        if (hit.kind == CollisionQueryResult::KindObject && (hit.tagBits & PassThroughTag) != 0)
        {
            if (!passThrough)
                passThrough = &hit;
            continue;
        }
        picked = hit.objectId;
        break;
    }
    if (picked == InvalidObjectId && passThrough)
        picked = passThrough->objectId;
    if (picked == InvalidObjectId)
        return nullptr;
    // The picked object must be a candidate's figure. Another solid object in front therefore
    // hides the figures behind it and the pick gives null.
    for (PartyPickerCandidate& candidate : m_candidates)
    {
        if (candidate.figure && candidate.figure->GetObjectId() == picked)
            return &candidate;
    }
    return nullptr;
}

void GameModePartyPicker::PlaySelectionSound(PartyPickerCandidate& candidate, int32_t entry)
{
    const double now = m_env->GetTime();
    // One clock serves all candidates, so when several are changed within a tenth of a second only
    // the first is heard.
    if (now - m_lastSoundTime <= SoundSpacingSeconds)
        return;
    m_lastSoundTime = now;
    if (candidate.figure)
        candidate.figure->PlaySoundSetEntry(entry);
}

void GameModePartyPicker::SelectCandidate(PartyPickerCandidate& candidate)
{
    // Compares the count, which can exceed the slots. With five members counted, two must be taken
    // out before the count is 3 and a choice is accepted.
    if (m_selectedCount > SlotCount - 1)
        return;
    // A free slot is needed; with every slot taken (more members counted than slots) nothing changes.
    int32_t free = -1;
    // Takes the lowest free slot, so a gap left by a removed member is filled first.
    for (int32_t i = 0; i < SlotCount && free < 0; ++i)
    {
        if (GetSelectedMember(i) == InvalidObjectId)
            free = i;
    }
    if (free < 0)
        return;
    candidate.state = PartyPickerCandidate::Selected;
    // The counterpart is ReleasePortrait in CommitSelection, which is also skipped in camp.
    if (!m_env->IsInCamp())
        m_env->EnsurePortrait(candidate.followerId);
    if (candidate.figure)
        candidate.figure->PlayAnimation(candidate.selectedAnimation, 1.0f, -2.0f, 1);
    PlaySelectionSound(candidate, candidate.selectSound);
    candidate.StartEffect();
    SetSelectedMember(free, candidate.followerId);
    candidate.slot = free;
    ++m_selectedCount;
    candidate.ApplyStateHighlight();
}

void GameModePartyPicker::UnselectCandidate(PartyPickerCandidate* candidate)
{
    // Fixed members and those already out are refused here, but the leader is not: callers must
    // test isLeader themselves.
    if (m_selectedCount <= 0 || !candidate || candidate->state != PartyPickerCandidate::Selected)
        return;
    // Only the record changes. The follower's own state is written in CommitSelection, so leaving
    // without a submit leaves the party as it was.
    candidate->state = PartyPickerCandidate::Available;
    if (candidate->figure)
        candidate->figure->PlayAnimation(candidate->unselectedAnimation, 1.0f, -2.0f, 1);
    PlaySelectionSound(*candidate, candidate->unselectSound);
    // A member counted beyond the fourth has slot -1 and no entry to clear, but still lowers the
    // count.
    if (candidate->slot >= 0 && candidate->slot < SlotCount)
        SetSelectedMember(candidate->slot, InvalidObjectId);
    candidate->slot = -1;
    --m_selectedCount;
    // The effect stays until the figure's animation takes it away.
    candidate->ApplyStateHighlight();
}

void GameModePartyPicker::CommitSelection()
{
    // Slot events are collected first and sent after the loop. The scripts thus see all removals
    // before any slot event, and the slots in the order 0 to 3 and not in the candidates' sorted
    // order.
    std::vector<ObjectId> slotEvents[SlotCount];
    bool hasSlotEvent[SlotCount] = {false, false, false, false};
    Ydrin::IOnlineFeatures& online = Ydrin::GetOnline();
    const ObjectId hero = m_env->GetHero();
    for (const PartyPickerCandidate& candidate : m_candidates)
    {
        const ObjectId id = candidate.followerId;
        const bool resolves = m_env->ResolvesToCreature(id);
        const YDString tag = resolves ? m_env->GetTag(id) : YDString();
        if (resolves && !tag.IsEmpty() && m_env->IsPoolMember(id) && id != hero)
            online.SendTelemetry(CClientExoApp::TelemetryCode("GAME"), CClientExoApp::TelemetryCode("FRAT"),
                                 YDString::Formatted(u"%s/%d", tag.c_str(), m_env->GetApproval(id)), 0);
        // Fixed members match neither branch, so no slot or removal event is sent for them.
        if (candidate.state == PartyPickerCandidate::Selected && candidate.slot >= 0 && candidate.slot < SlotCount)
        {
            slotEvents[candidate.slot] = {id};
            hasSlotEvent[candidate.slot] = true;
            if (resolves && id != hero)
                online.SendTelemetry(CClientExoApp::TelemetryCode("GAME"), CClientExoApp::TelemetryCode("GFLW"), tag, 0);
        }
        else if (candidate.state == PartyPickerCandidate::Available)
        {
            if (!m_env->IsInCamp() && resolves)
                m_env->ReleasePortrait(id);
            // Applies to every candidate that is Available at submit, including followers who were
            // never in the party during this visit. The state is written before the event, so the
            // scripts already find it changed.
            m_env->SetFollowerState(id, PartyPickerCandidate::Available);
            m_env->SendModuleEvent(RemovedEvent, {id});
        }
    }
    for (int32_t i = 0; i < SlotCount; ++i)
    {
        if (hasSlotEvent[i])
            m_env->SendModuleEvent(SlotEvent, slotEvents[i]);
    }
    // Sent last, and even if no slot event was sent, so scripts can take it as the end of the
    // whole sequence.
    m_env->SendModuleEvent(CommittedEvent, {});
}

// --- messages ----------------------------------------------------------------------------------------

bool GameModePartyPicker::HandleMessage(const SelectPartyMemberUnderCursorMessage&)
{
    constexpr int32_t OpenStatus = 2;
    // Clicks are ignored during both fades, while the picker status is not the open one, and when
    // the cursor is over the interface and not the stage.
    if (m_entering || m_exiting || m_env->GetPickerStatus() != OpenStatus || m_env->IsCursorOverInterface())
        return true;
    PartyPickerCandidate* candidate = PickCandidateUnderCursor();
    // The leader cannot be clicked out of the party.
    if (!candidate || candidate->isLeader)
        return true;
    if (candidate->state == PartyPickerCandidate::Selected)
        UnselectCandidate(candidate);
    else if (candidate->state == PartyPickerCandidate::Available)
        SelectCandidate(*candidate);
    // Selecting and unselecting end by applying the state highlight, which wipes the hover colour.
    // SetHovered would not bring it back, since the hovered candidate is unchanged.
    candidate->ApplyHoverHighlight();
    return true;
}

bool GameModePartyPicker::HandleMessage(const SubmitPartyChangesMessage&)
{
    // Once the fade out has begun a second submit does nothing, so the events are not sent twice.
    if (m_entering || m_exiting)
        return true;
    CommitSelection();
    return HandleMessage(ExitPartyPickerMessage());
}

bool GameModePartyPicker::HandleMessage(const ExitPartyPickerMessage&)
{
    // Commits nothing; a plain exit drops the choices. Update finishes the mode when the fade is
    // over.
    BeginFade();
    m_exiting = true;
    return true;
}

void GameModePartyPicker::PanCamera(float direction)
{
    GameCamera* rig = GetRig();
    if (!rig)
        return;
    // The pan follows the camera's own x axis, one unit per message, so left and right are as seen
    // on screen. The goal is reckoned from the rig's position when the message arrives.
    const Math::Vector3f right = rig->orientation.GetXAxis();
    rig->MoveTo(rig->position + right * direction, PanSeconds, PanEasing);
}

bool GameModePartyPicker::HandleMessage(const PanCameraLeftMessage&)
{
    PanCamera(-1.0f);
    return true;
}

bool GameModePartyPicker::HandleMessage(const PanCameraRightMessage&)
{
    PanCamera(1.0f);
    return true;
}

void GameModePartyPicker::UnselectSlot(int32_t slot)
{
    constexpr int32_t OpenStatus = 2;
    if (m_env->GetPickerStatus() == OpenStatus)
    {
        for (PartyPickerCandidate& candidate : m_candidates)
        {
            if (candidate.slot == slot && !candidate.isLeader && candidate.state == PartyPickerCandidate::Selected)
            {
                // Returning here skips the click below, which is heard when nothing was taken out:
                // the picker is not open, the slot is empty, or its member is the leader or fixed.
                UnselectCandidate(&candidate);
                return;
            }
        }
    }
    m_env->PlayInterfaceSound(YDString(u"Click"), ClickSoundCategory);
}

bool GameModePartyPicker::HandleMessage(const UnselectPartyMemberMessage& message)
{
    UnselectSlot(message.slot);
    return true;
}

bool GameModePartyPicker::HandleMessage(const ClearPartyPickerMessage&)
{
    // Goes slot by slot under the same rules, so the leader and fixed members stay, and a member
    // counted without a slot is not reached.
    for (int32_t slot = 0; slot < SlotCount; ++slot)
        UnselectSlot(slot);
    return true;
}

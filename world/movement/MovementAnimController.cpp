/*
 * Turns a creature's movement input into node weights, clip rates and one-off animations on its
 * model. Update derives motion flags from the latest input and mode, lets them drive a state
 * machine (idle, starting, moving, stopping, turning), and blends the looping clips while the
 * state is moving. Starts, stops and turns are one-offs, and HandleEvent leaves their state when
 * the model reports their end. Input and mode must be set before Update. Weights go out with the
 * m_blendTime current at the call, so a new blend time has to be set before the weights it is
 * meant for.
 */
#include "world/movement/MovementAnimController.h"

#include "base/math/Angles.h"
#include "base/math/Quaternion.h"
#include "world/items/ItemRules.h"
#include "world/movement/LocomotionColumns.h"
#include "world/movement/LeanController.h"
#include "world/movement/RowNameTable.h"
#include "world/objects/IAnimatedModel.h"
#include "world/objects/creature/AppearanceServices.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int32_t FemaleGender = 2;

constexpr float LocomotionBlend = 4.0f;
constexpr float BaseLayerBlend = 2.5f;
constexpr float LocomotionTiny = 1e-6f;

// Animation ids of the animation table.
constexpr int32_t TurnRightInPlace = 59;
constexpr int32_t TurnLeftInPlace = 61;
constexpr int32_t LeanRight = 65;
constexpr int32_t LeanLeft = 66;
constexpr int32_t StartStraightRun = 84;
constexpr int32_t StartStraightWalk = 85;
constexpr int32_t StartBackward = 86;
constexpr int32_t StartHalfTurn = 87;
constexpr int32_t StartQuarterTurn = 91;

// Classes of stop points.
bool IsRunStopClass(int32_t id)
{
    return id == 65 || id == 66 || id == 70 || id == 71 || id == 72;
}

bool IsWalkStopClass(int32_t id)
{
    return (id >= 52 && id <= 57) || id == 78 || id == 79;
}

const YDBase::YDString& MotionNode()
{
    static const YDBase::YDString name(u"Motion");
    return name;
}
const YDBase::YDString& TransitionNode()
{
    static const YDBase::YDString name(u"Transition");
    return name;
}
const YDBase::YDString& RunNode()
{
    static const YDBase::YDString name(u"Run");
    return name;
}
const YDBase::YDString& WalkNode()
{
    static const YDBase::YDString name(u"Walk");
    return name;
}
const YDBase::YDString& WalkBackwardNode()
{
    static const YDBase::YDString name(u"WalkBackward");
    return name;
}
const YDBase::YDString& WalkForwardNode()
{
    static const YDBase::YDString name(u"WalkForward");
    return name;
}

struct LocomotionClips
{
    YDBase::YDString walkf{u"walkf"}, walkfl{u"walkfl"}, walkfr{u"walkfr"}, walkb{u"walkb"}, walkbl{u"walkbl"},
        walkbr{u"walkbr"}, runf{u"runf"}, runleanl{u"runleanl"}, runleanr{u"runleanr"};
    // These lists copy the names above, so the names must be declared first: members are
    // initialised in declaration order. CurrentClips hands one of them out to be started, stopped
    // or given a rate.
    std::vector<YDBase::YDString> normal{walkf, walkb, runf, runleanl, runleanr};
    std::vector<YDBase::YDString> alternate{walkf, walkfl, walkfr, walkb, walkbl, walkbr, runf};
};

const LocomotionClips& Clips()
{
    static const LocomotionClips clips;
    return clips;
}

// A cell of the speeds; the animation speeds divide the rates, so one of 0 or less counts as
// missing.
float SpeedCell(uint16_t row, uint32_t column, bool divisor)
{
    float value = 1.0f;
    if (!ItemRules::Get().GetFloat(LocomotionColumns::Table, row, column, value))
        return 1.0f;
    // The negated test also catches a NaN cell, which a plain "value <= 0" would let through as a
    // divisor.
    return divisor && !(value > 0.0f) ? 1.0f : value;
}

// The distance an animation carries the body. A result of 0 covers a missing model, id 0, an
// unknown animation and one that does not travel, so callers test it before dividing by it.
float RootLength(const IAnimatedModel* model, int32_t animation)
{
    IAnimatedModel::AnimationMotion motion;
    if (!model || animation == 0 || !model->FindAnimationMotion(static_cast<uint32_t>(animation), motion))
        return 0.0f;
    return motion.rootTranslation.Length();
}
}

MovementAnimController::MovementAnimController(IAnimatedModel* model) : m_model(model)
{
    ResetWeights();
}

MovementAnimController::~MovementAnimController() = default;

void MovementAnimController::SetNode(const YDBase::YDString& node, float weight)
{
    if (m_model)
        m_model->SetNodeWeight(node, weight, m_blendTime);
}

float MovementAnimController::NodeWeight(const YDBase::YDString& node) const
{
    return m_model ? m_model->GetNodeWeight(node) : 0.0f;
}

void MovementAnimController::ResetWeights()
{
    for (const YDBase::YDString* node : {&MotionNode(), &TransitionNode(), &RunNode(), &WalkNode(),
                                         &WalkBackwardNode(), &WalkForwardNode()})
        SetNode(*node, 0.0f);
    const LocomotionClips& clips = Clips();
    for (const YDBase::YDString* clip : {&clips.walkf, &clips.walkfl, &clips.walkfr, &clips.walkb, &clips.walkbl,
                                         &clips.walkbr, &clips.runf, &clips.runleanl, &clips.runleanr})
        SetNode(*clip, 0.0f);
}

void MovementAnimController::SetAppearance(uint16_t row, int32_t gender)
{
    // The flag lets the first call through whatever the row is. After that a repeated row returns
    // at once, without reading the gender.
    if (m_hasAppearance && row == m_appearanceRow)
        return;
    m_hasAppearance = true;
    m_appearanceRow = row;
    const ItemRules& rules = ItemRules::Get();
    m_lean.reset();
    m_incline.reset();
    if (rules.HasRow(LocomotionColumns::Table, row))
    {
        m_lean = std::make_unique<LeanController>();
        m_incline = std::make_unique<InclineController>();
    }
    // The cells name the set files; the sets go by the name without its extension.
    YDBase::YDString names[2];
    bool read[2] = {rules.GetString(LocomotionColumns::Table, row, LocomotionColumns::SetName, names[0]),
                    rules.GetString(LocomotionColumns::Table, row, LocomotionColumns::AlternateSetName, names[1])};
    for (int32_t i = 0; i < 2; ++i)
    {
        // Cutting four characters turns "wolf.anb" into "wolf". A shorter cell becomes an empty
        // name, which SetAlternateSet takes as a set that is not there.
        if (!read[i])
            continue;
        names[i] = names[i].Left(names[i].Length() >= 4 ? names[i].Length() - 4 : 0);
    }
    // The female variant is tried only when both cells were read, and then for each name on its
    // own, so one set can be the variant while the other stays as named.
    if (read[0] && read[1] && gender == FemaleGender)
    {
        for (YDBase::YDString& name : names)
            if (AppearanceServices::Get().ResourceExists(name + u"_fem.anb"))
                name = name + u"_fem";
    }
    m_setName = read[0] ? names[0] : YDBase::YDString();
    m_alternateSetName = read[1] ? names[1] : YDBase::YDString();
    m_blendTime = LocomotionBlend;
    SetNode(ActiveSetName(), 0.0f);
    m_walkAnimationSpeed = SpeedCell(row, LocomotionColumns::WalkAnimationSpeed, true);
    m_runAnimationSpeed = SpeedCell(row, LocomotionColumns::RunAnimationSpeed, true);
    m_alternateStrafeAnimationSpeed = SpeedCell(row, LocomotionColumns::AlternateStrafeAnimationSpeed, true);
    m_alternateAnimationSpeed = SpeedCell(row, LocomotionColumns::AlternateAnimationSpeed, true);
    m_walkSpeed = SpeedCell(row, LocomotionColumns::WalkSpeed, false);
    m_runSpeed = SpeedCell(row, LocomotionColumns::RunSpeed, false);
    m_alternateSpeed = SpeedCell(row, LocomotionColumns::AlternateSpeed, false);
}

// A non-zero mode raises m_stillPlaying; it stays up after the mode returns to 0, until
// FinishWhenSettled has seen the transition fade out.
void MovementAnimController::SetMode(int32_t mode)
{
    m_previousMode = m_mode;
    m_mode = mode;
    if (mode != 0)
        m_stillPlaying = true;
}

// The last input is kept because the flags compare its height and UpdateWhileMoving its target
// speed with the new one. Call this once per update: a second call would overwrite the values to
// compare with.
void MovementAnimController::SetMovementInput(const Input& input)
{
    m_previous = m_current;
    m_current = input;
}

// Besides the flags this sets m_forwardWeight, which UpdateStrafeWeights reads afterwards. Turning
// is judged before the speed test, so a creature that stands still can still get a turn flag and
// turn in place.
uint32_t MovementAnimController::ComputeMotionFlags()
{
    uint32_t flags = 0;
    // The sign of the cross product's z gives the side: facing (0, 1) with desired (-1, 0) gives 0
    // * 0 - 1 * -1 = 1, a left turn.
    const Math::Vector3f& facing = m_current.facing;
    const Math::Vector3f& desired = m_current.desiredDirection;
    // A creature with no direction to face is not turning.
    if (desired.LengthSquared() > 0.0f && Math::Dot(facing, desired) < 1.0f)
        flags |= facing.x * desired.y - facing.y * desired.x > 0.0f ? TurnLeft : TurnRight;
    m_forwardWeight = 1.0f;
    if (m_current.speed <= 0.0f)
        return flags;
    const Math::Vector3f& move = m_current.moveDirection;
    if (m_alternateActive && m_strafing)
    {
        // The angle splits the weight between straight and sideways: 45 degrees is forward with
        // 0.5, 135 degrees backward with 0.5. From 89 to 91 degrees neither travel flag is set and
        // the straight weight is 0, a pure side step.
        const float a = Math::AngleBetweenDegrees(move, facing);
        if (a < 89.0f)
        {
            flags |= TravelForward;
            m_forwardWeight = a < 1.0f ? 1.0f : (90.0f - a) / 90.0f;
        }
        else if (a > 91.0f)
        {
            flags |= TravelBackward;
            m_forwardWeight = a > 179.0f ? 1.0f : (a - 90.0f) / 90.0f;
        }
        else
            m_forwardWeight = 0.0f;
        // Within one degree of straight ahead or straight back no side flag is set, in step with
        // the full straight weight given above. Facing (0, 1) and moving (-1, 0) gives -1, a
        // strafe to the left.
        if (a > 1.0f && a < 179.0f)
            flags |= move.x * facing.y - move.y * facing.x < 0.0f ? StrafeLeft : StrafeRight;
        return flags;
    }
    // Outside strafing the travel direction is measured against the desired direction, not the
    // facing. A dot product of exactly 0 counts as backward.
    flags |= Math::Dot(move, desired) > 0.0f ? TravelForward : TravelBackward;
    if (std::fabs(m_previous.position.z - m_current.position.z) > LocomotionTiny)
        flags |= HeightChanged;
    return flags;
}

bool MovementAnimController::IsRunSpeed(float speed) const
{
    return speed > m_runSpeed - LocomotionTiny;
}

float MovementAnimController::GetRunBlend(float speed) const
{
    if ((m_flags & TravelBackward) != 0)
        return 0.0f;
    if (m_alternateActive)
        return 1.0f;
    // With a walk speed of 2 and a run speed of 4, a speed of 3 blends in 0.75 of the run, while 2
    // or less gives none.
    return speed > m_walkSpeed ? speed / m_runSpeed : 0.0f;
}

float MovementAnimController::GetAnimationRate(float speed) const
{
    if (m_alternateActive)
        return m_rateScale * speed / (m_strafing ? m_alternateStrafeAnimationSpeed : m_alternateAnimationSpeed);
    // Equal walk and run speeds must leave here, since their difference divides in the
    // interpolation below.
    if (std::fabs(m_runSpeed - m_walkSpeed) <= LocomotionTiny || IsRunSpeed(speed))
        return m_rateScale * speed / m_runAnimationSpeed;
    if (speed < m_walkSpeed - LocomotionTiny)
        return m_rateScale * speed / m_walkAnimationSpeed;
    // Between the gaits the playback rates are interpolated, not the speeds. Walk speed 2 at
    // animation speed 2 gives rate 1, run speed 6 at 4 gives 1.5, so a speed of 4 plays at 1.25
    // before m_rateScale.
    const float t = (speed - m_walkSpeed) / (m_runSpeed - m_walkSpeed);
    const float walkRate = m_walkSpeed / m_walkAnimationSpeed;
    const float runRate = m_runSpeed / m_runAnimationSpeed;
    return m_rateScale * (walkRate + (runRate - walkRate) * t);
}

void MovementAnimController::ApplyAnimationRate(float rate)
{
    // The model is told only of a change. StartClips and StopClips must therefore keep m_lastRate
    // in step with what the clips really play at, or a needed rate would be skipped here.
    if (rate < 0.0f || rate == m_lastRate)
        return;
    m_lastRate = rate;
    if (m_model)
        for (const YDBase::YDString& clip : CurrentClips())
            m_model->SetClipRate(clip, rate);
}

const std::vector<YDBase::YDString>& MovementAnimController::CurrentClips() const
{
    return m_alternateActive ? Clips().alternate : Clips().normal;
}

float MovementAnimController::GetLeanValue(float milliseconds, const Math::Vector3f& facing, float speed)
{
    // Leaning needs the normal set, both lean animations and a running speed. When one is missing
    // the lean controller is not updated and keeps its last direction and lean.
    if (!m_lean || m_alternateActive || !m_model || !m_model->HasAnimation(LeanRight) ||
        !m_model->HasAnimation(LeanLeft) || !IsRunSpeed(speed) || m_strafing)
        return 0.0f;
    // Update returns 0 for a negligible turn even while a lean is stored; Relax then works that
    // remainder off over the following frames.
    const float value = m_lean->Update(milliseconds, facing);
    if (value == 0.0f && m_lean->GetLean() != 0.0f)
        m_lean->Relax(milliseconds);
    return value;
}

void MovementAnimController::UpdateWeights(float milliseconds)
{
    const float speed = m_current.speed;
    ApplyAnimationRate(GetAnimationRate(speed));
    const LocomotionClips& clips = Clips();
    const bool backward = (m_flags & TravelBackward) != 0;
    if (backward)
    {
        SetNode(clips.walkb, 1.0f);
        for (const YDBase::YDString* clip : {&clips.walkf, &clips.runf, &clips.runleanl, &clips.runleanr})
            SetNode(*clip, 0.0f);
    }
    else
    {
        SetNode(clips.walkb, 0.0f);
        const bool turning = (m_flags & (TurnLeft | TurnRight)) != 0;
        const float lean = turning ? GetLeanValue(milliseconds, m_current.facing, speed) : 0.0f;
        // A straight course forgets the old direction, so the first frame of the next turn only
        // records where the creature faces and returns no lean.
        if (!turning && m_lean)
            m_lean->Reset();
        // A lean of -0.3 leaves walkf and runf at 0.7 and gives runleanl 0.3 and runleanr 0. Both
        // gaits get the same weight here because the Walk and Run nodes below hold the split
        // between them.
        SetNode(clips.walkf, 1.0f - std::fabs(lean));
        SetNode(clips.runf, 1.0f - std::fabs(lean));
        SetNode(clips.runleanr, lean > 0.0f ? lean : 0.0f);
        SetNode(clips.runleanl, lean > 0.0f ? 0.0f : -lean);
    }
    const float run = GetRunBlend(speed);
    SetNode(WalkNode(), 1.0f - run);
    SetNode(RunNode(), run);
    SetNode(WalkForwardNode(), backward ? 0.0f : 1.0f);
    SetNode(WalkBackwardNode(), backward ? 1.0f : 0.0f);
    m_blendTime = LocomotionBlend;
}

void MovementAnimController::UpdateStrafeWeights()
{
    ApplyAnimationRate(GetAnimationRate(m_current.speed));
    const LocomotionClips& clips = Clips();
    const bool backward = (m_flags & TravelBackward) != 0;
    const float straight = m_forwardWeight;
    // The side takes what the straight clip leaves: moving 30 degrees off the facing gives
    // straight 60 / 90 = 0.67 and the side 0.33. At most one of left and right is above 0, as the
    // flags exclude each other.
    const float left = (m_flags & StrafeLeft) != 0 ? 1.0f - straight : 0.0f;
    const float right = (m_flags & StrafeRight) != 0 ? 1.0f - straight : 0.0f;
    // A pure side step has no backward flag, so it plays the forward side clips. The three clips
    // of the other direction are faded out below, or they would linger after a change of
    // direction.
    SetNode(backward ? clips.walkb : clips.walkf, straight);
    SetNode(backward ? clips.walkbl : clips.walkfl, left);
    SetNode(backward ? clips.walkbr : clips.walkfr, right);
    for (const YDBase::YDString* clip : backward ? std::vector<const YDBase::YDString*>{&clips.walkf, &clips.walkfl,
                                                                                        &clips.walkfr}
                                                 : std::vector<const YDBase::YDString*>{&clips.walkb, &clips.walkbl,
                                                                                        &clips.walkbr})
        SetNode(*clip, 0.0f);
    SetNode(WalkNode(), 1.0f);
    SetNode(RunNode(), 0.0f);
    SetNode(WalkForwardNode(), backward ? 0.0f : 1.0f);
    SetNode(WalkBackwardNode(), backward ? 1.0f : 0.0f);
    m_blendTime = LocomotionBlend;
}

// Classes are 1 for a run, 2 for a forward walk, 3 for backward and 0 for neither, as in a pure
// side step. Passing through 0 does not clear the chosen stop; a direct change between forward and
// backward does.
void MovementAnimController::UpdateGaitClass()
{
    const int32_t previous = m_gaitClass;
    if ((m_flags & TravelBackward) != 0)
        m_gaitClass = 3;
    else if ((m_flags & TravelForward) != 0)
        m_gaitClass = IsRunSpeed(m_current.speed) ? 1 : 2;
    else
        m_gaitClass = 0;
    // A stop chosen for one direction does not fit the other.
    if ((previous == 3) != (m_gaitClass == 3) && previous != 0 && m_gaitClass != 0)
        m_chosenStopId = 0;
}

void MovementAnimController::Update(int32_t milliseconds)
{
    // Modes 0 and 3 yield no flags, so they take the still path even when the input carries a
    // speed.
    m_flags = m_mode != 0 && m_mode != 3 ? ComputeMotionFlags() : 0;
    if ((m_flags & (TravelForward | TravelBackward | StrafeLeft | StrafeRight)) != 0)
    {
        UpdateWhileMoving();
        // The state is tested after UpdateWhileMoving because that call can change it: a strafing
        // start goes straight to moving, and its weights are then set in the same frame.
        if (m_state == StateMoving)
        {
            if (m_alternateActive)
                UpdateStrafeWeights();
            else
                UpdateWeights(static_cast<float>(milliseconds));
        }
    }
    else
        UpdateWhileStill();
    m_previousFlags = m_flags;
    m_previousMode = m_mode;
}

void MovementAnimController::UpdateWhileMoving()
{
    UpdateGaitClass();
    switch (m_state)
    {
    case StateStarting:
    {
        // A start with 250 ms or more left plays on. The restart also needs the target speed to
        // cross into a run with this very input; otherwise the state waits for the animation's end
        // event.
        const int32_t left = m_model ? m_model->GetOneOffRemainingMs() : 0;
        // A start that speeds up to a run restarts as a run start.
        if (!(left > 249 || IsRunSpeed(m_previous.targetSpeed) || !IsRunSpeed(m_current.targetSpeed)))
            SetState(StateStarting);
        break;
    }
    case StateIdle:
    case StateStopping:
    case StateTurning:
        SetState(StateStarting);
        break;
    default:
        break;
    }
}

void MovementAnimController::UpdateWhileStill()
{
    switch (m_state)
    {
    case StateIdle:
        // Turning in place belongs to mode 4 with the normal set. Otherwise an idle creature keeps
        // checking each update whether its last transition has faded, so that the clips can be
        // stopped.
        if (!m_alternateActive && (m_flags & (TurnLeft | TurnRight)) != 0 && m_mode == 4)
            SetState(StateTurning);
        else
            FinishWhenSettled();
        break;
    case StateMoving:
        // Mode 3 ends the movement with a stop animation; the other modes that lead here fade
        // straight to idle.
        SetState(m_mode == 3 ? StateStopping : StateIdle);
        break;
    case StateStarting:
        // A start still playing is left to finish, and its end event leads on to moving. One
        // reported as no longer playing turns into a stop.
        if (!m_oneOffPlaying)
            SetState(StateStopping);
        break;
    case StateStopping:
        // The looping clips run on beneath the stop animation until the Motion node has faded out;
        // stopping them sooner would cut them off while they still carry weight.
        if (NodeWeight(MotionNode()) < LocomotionTiny)
            StopClips();
        if (m_mode == 0)
            SetState(StateIdle);
        break;
    case StateTurning:
        if (m_mode == 0)
            SetState(StateIdle);
        break;
    default:
        break;
    }
}

// Clears weights and clips once the Transition node has faded. While it still has weight nothing
// happens and a later idle update tries again; without a model the weight reads 0, so it finishes
// at once.
void MovementAnimController::FinishWhenSettled()
{
    if (NodeWeight(TransitionNode()) >= LocomotionTiny)
        return;
    ResetWeights();
    StopClips();
    m_stillPlaying = false;
}

void MovementAnimController::StopLocomotion()
{
    if (m_lean)
        m_lean->Reset();
    if (m_model)
        m_model->ResetBaseLayer();
    SetNode(ActiveSetName(), 0.0f);
    FinishWhenSettled();
}

// The new state is stored before its entry work, because the play methods may find nothing to play
// and call ExitTransition, which reads m_state and enters SetState again. Entering the same state
// is allowed, and this is how a start restarts itself.
void MovementAnimController::SetState(int32_t state)
{
    const int32_t old = m_state;
    m_state = state;
    const bool fromMoving = old == StateMoving || old == StateStarting || old == StateStopping || old == StateTurning;
    switch (state)
    {
    case StateIdle:
        // Going idle from idle does nothing, so a fade already under way is not disturbed.
        if (fromMoving)
        {
            m_blendTime = LocomotionBlend;
            StopLocomotion();
            StopOneOff();
        }
        break;
    case StateMoving:
        // Clips are started before the weights go up, since StartClips reads the Motion weight to
        // tell whether the running clips can be kept.
        StartClips(0.0f);
        if (old == StateIdle || old == StateStarting || old == StateStopping)
            m_blendTime = LocomotionBlend;
        StopOneOff();
        if (m_model)
            m_model->RestoreBaseLayer(BaseLayerBlend);
        SetNode(ActiveSetName(), 1.0f);
        SetNode(MotionNode(), 1.0f);
        SetNode(TransitionNode(), 0.0f);
        break;
    case StateStarting:
        // What an earlier animation left is dropped before the new start plays; events sent during
        // the start can then set a fresh offset and stop.
        m_startOffset = 0.0f;
        m_chosenStopId = 0;
        if (old == StateIdle || old == StateStarting || old == StateStopping || old == StateTurning)
        {
            m_blendTime = LocomotionBlend;
            PlayStartAnimation();
        }
        break;
    case StateStopping:
        m_blendTime = LocomotionBlend;
        PlayStopAnimation();
        break;
    case StateTurning:
        m_blendTime = LocomotionBlend;
        PlayTurnInPlace();
        break;
    default:
        break;
    }
}

// Ends a one-off's state: a start leads to moving, a stop or turn to idle. In the idle and moving
// states it does nothing, so a late end event changes no state.
void MovementAnimController::ExitTransition()
{
    if (m_state == StateStarting)
        SetState(StateMoving);
    else if (m_state == StateStopping || m_state == StateTurning)
        SetState(StateIdle);
}

void MovementAnimController::StartClips(float offset)
{
    // Clips already running with visible weight keep their phase instead of jumping back to the
    // beginning.
    if (m_clipsStarted && NodeWeight(MotionNode()) >= 0.01f)
        return;
    if (m_model)
        m_model->StartClips(CurrentClips(), 1.0f, m_startOffset + offset);
    m_clipsStarted = true;
    m_startOffset = 0.0f;
    // Matches the rate of 1 passed to the model above, so ApplyAnimationRate sends the next rate
    // only if it differs.
    m_lastRate = 1.0f;
}

void MovementAnimController::StopClips()
{
    if (m_model)
        m_model->StopClips(CurrentClips());
    m_clipsStarted = false;
    m_lastRate = 0.0f;
}

void MovementAnimController::PlayOneOff(int32_t animation, float rate)
{
    m_oneOffId = animation;
    m_oneOffPlaying = true;
    if (m_model)
        m_model->PlayOneOff(static_cast<uint32_t>(animation), rate);
    SetNode(TransitionNode(), 1.0f);
}

void MovementAnimController::StopOneOff()
{
    if (m_oneOffId != 0 && m_model)
        m_model->StopOneOff();
    m_oneOffId = 0;
    m_oneOffPlaying = false;
}

void MovementAnimController::PlayStartAnimation()
{
    // Strafing has no start animation and goes to moving at once.
    if (m_strafing)
    {
        ExitTransition();
        return;
    }
    int32_t id = 0;
    float factor = 1.0f;
    if ((m_flags & TravelBackward) != 0)
        id = StartBackward;
    else if ((m_flags & TravelForward) == 0)
    {
        ExitTransition();
        return;
    }
    else
    {
        const float a = Math::AngleBetweenDegrees(m_current.moveDirection, m_current.facing);
        const bool belowRun = !IsRunSpeed(m_current.targetSpeed);
        const int32_t extra = (belowRun ? 2 : 0) + ((m_flags & TurnLeft) != 0 ? 1 : 0);
        // The extra picks one of four variants: 2 for a walk plus 1 for a left turn. Moving 120
        // degrees off the facing, turning left into a walk, gives 91 + 3 = 94 with a blend of 120
        // / 90 = 1.33; 170 degrees, turning right into a run, gives 87 with 170 / 180 = 0.94.
        if (a < 45.0f)
            id = belowRun ? StartStraightWalk : StartStraightRun;
        else if (a < 157.5f)
        {
            id = StartQuarterTurn + extra;
            factor = a / 90.0f;
        }
        else
        {
            id = StartHalfTurn + extra;
            factor = a / 180.0f;
        }
    }
    float rootScale = 1.0f;
    const float length = RootLength(m_model, id);
    // A start that would overshoot is shortened: 1.5 left to go with an animation that travels 2
    // gives 0.75. It is not stretched, and a distance of 0 or less leaves the scale at 1.
    if (length > 0.0f && m_current.remainingDistance > 0.0f && m_current.remainingDistance < length)
        rootScale = m_current.remainingDistance / length;
    PlayOneOff(id, 1.0f);
    if (m_model)
    {
        m_model->SetTransitionBlend(factor);
        m_model->SetRootMotionScale(rootScale);
    }
}

void MovementAnimController::PlayStopAnimation()
{
    if (m_lean)
        m_lean->Reset();
    const int32_t id = GetStopAnimationId(false);
    // With no stop to play, the state goes on to idle within this same call.
    if (id == 0)
    {
        ExitTransition();
        return;
    }
    // The stop is fitted to the distance left: 1.5 to go over a length of 1 stretches it to 1.5,
    // while 0.1 is held at 0.25. A negative distance leaves the scale at 1.
    float scale = 1.0f;
    const float length = RootLength(m_model, id);
    // A stop that carries the body nowhere keeps its own scale.
    if (m_current.remainingDistance >= 0.0f && length >= LocomotionTiny)
        scale = std::max(m_current.remainingDistance / length, 0.25f);
    PlayOneOff(id, 1.0f);
    if (m_model)
        m_model->SetRootMotionScale(scale);
    // The choice is used up. While the stop plays, GetStopAnimationId answers with the one-off's
    // id instead.
    m_chosenStopId = 0;
}

void MovementAnimController::PlayTurnInPlace()
{
    const float a = Math::AngleBetweenDegrees(m_current.desiredDirection, m_current.facing);
    // A turn of 30 degrees or less plays nothing and returns to idle. This also keeps the angle
    // that divides below well away from 0.
    if (a <= 30.0f || (m_flags & (TurnLeft | TurnRight)) == 0 || !m_model)
    {
        ExitTransition();
        return;
    }
    const int32_t id = (m_flags & TurnLeft) != 0 ? TurnLeftInPlace : TurnRightInPlace;
    IAnimatedModel::AnimationMotion motion;
    m_model->FindAnimationMotion(static_cast<uint32_t>(id), motion);
    const float most = m_alternateActive ? 3.0f : 1.3f;
    const float reference = m_alternateActive ? 240.0f : 120.0f;
    // The reference is degrees per second: with the normal set, 180 degrees and a clip of 1.5 s
    // give 120 / 180 * 1.5 = 1. For 90 degrees and 1 s the result of 1.33 is capped at 1.3.
    const float rate = std::min(most, reference / a * motion.durationSeconds);
    PlayOneOff(id, rate);
    const float yaw = Math::HeadingDegrees(Math::QuaternionRotate(motion.rootRotation, Math::Vector3f::UnitY()));
    // The clip's own turn is scaled to the angle needed: 60 degrees with a clip that turns 90
    // gives 0.67. A clip that does not turn gets 0, which avoids dividing by its yaw.
    m_model->SetRotationScale(std::fabs(yaw) <= LocomotionTiny ? 0.0f : std::fabs(a / yaw));
}

// Ends locomotion without waiting for the transition to fade, unlike the idle state; weights and
// clips are cleared even if the state was idle already.
void MovementAnimController::Stop()
{
    if (m_state != StateIdle)
        SetState(StateIdle);
    ResetWeights();
    StopClips();
}

void MovementAnimController::SetAlternateSet(bool alternate)
{
    if (alternate == m_alternateActive || m_setName.IsEmpty() || m_alternateSetName.IsEmpty())
        return;
    const bool reset = m_state != StateIdle;
    if (reset)
        ResetWeights();
    // The old set's clips must be stopped before m_alternateActive changes, because StopClips
    // takes its list from that flag.
    StopClips();
    if (m_model)
        m_model->SwapSetNodes();
    m_alternateActive = alternate;
    if (alternate)
    {
        // The state is assigned directly, which skips the entry work of SetState; the weights that
        // fit the new state are set further down.
        if (m_state == StateStarting)
            m_state = StateMoving;
        else if (m_state == StateStopping || m_state == StateTurning)
            m_state = StateIdle;
    }
    if (!m_alternateActive)
        m_strafing = false;
    if (!reset)
        return;
    if (m_state == StateMoving)
    {
        SetNode(ActiveSetName(), 1.0f);
        SetNode(MotionNode(), 1.0f);
        SetNode(TransitionNode(), 0.0f);
    }
    else if (m_state != StateIdle)
        SetNode(TransitionNode(), 1.0f);
    // StopClips has cleared m_clipsStarted, so the new set's clips really start here whatever the
    // Motion weight is.
    StartClips(0.0f);
}

// A quarter of the chosen stop's travel, the same share that PlayStopAnimation uses as its lowest
// scale. A stop that travels 2 gives 0.5; no chosen stop gives 0.
float MovementAnimController::GetStopThreshold() const
{
    return 0.25f * RootLength(m_model, m_chosenStopId);
}

int32_t MovementAnimController::GetStopAnimationId(bool chosenOnly) const
{
    if (m_strafing)
        return 0;
    // During a stop the playing one-off takes precedence unless the caller wants the chosen stop
    // alone. Id 1 is reported as 0, meaning no stop.
    int32_t id = m_chosenStopId;
    if (m_state == StateStopping && m_oneOffId != 0 && !chosenOnly)
        id = m_oneOffId;
    return id == 1 ? 0 : id;
}

// Events are matched by name, and a name carried by the event wins over its id. A one-off without
// a name in the table matches nothing.
bool MovementAnimController::IsOneOffNamed(const AnimationEvent& event) const
{
    if (m_oneOffId == 0)
        return false;
    bool named = false;
    RowNameTable& names = RowNameTable::Instance();
    const YDBase::YDString oneOff = names.GetName(m_oneOffId, &named);
    if (!named)
        return false;
    const YDBase::YDString sent =
        event.animationName.IsEmpty() ? names.GetName(static_cast<int32_t>(event.animation)) : event.animationName;
    return sent == oneOff;
}

// Returns whether the event type is handled here, not whether it changed anything: an end event
// for some other animation still gives true.
bool MovementAnimController::HandleEvent(const AnimationEvent& event)
{
    switch (event.type)
    {
    case 11:
    case 13:
        if (IsOneOffNamed(event))
        {
            // The flag is cleared first, so it is already right when ExitTransition enters the
            // next state.
            m_oneOffPlaying = false;
            ExitTransition();
        }
        return true;
    case 23:
    case 24:
        // Type 23 marks the one-off as playing and 24 as not playing, with no change of state
        // here; UpdateWhileStill reads the flag to turn a start into a stop.
        if (IsOneOffNamed(event))
            m_oneOffPlaying = event.type == 23;
        return true;
    case 25:
    {
        RowNameTable& names = RowNameTable::Instance();
        const int32_t pointClass = names.FindRow(event.text);
        const int32_t stop = names.FindRow(event.secondText);
        // A stop point from a run clip counts only while the Run node weighs at least as much as
        // Walk, and one from a walk clip only in the reverse case and not when backward dominates.
        // Other classes are accepted in any state; a refused point keeps the earlier choice.
        bool accepted = true;
        if (IsRunStopClass(pointClass))
            accepted = m_state == StateMoving && NodeWeight(RunNode()) >= NodeWeight(WalkNode());
        else if (IsWalkStopClass(pointClass))
            accepted = m_state == StateMoving && NodeWeight(WalkNode()) >= NodeWeight(RunNode()) &&
                       NodeWeight(WalkForwardNode()) >= NodeWeight(WalkBackwardNode());
        if (accepted)
            m_chosenStopId = stop;
        return true;
    }
    case 26:
        // A text of "15" gives an offset of 0.5, which the next StartClips that really starts the
        // clips adds to its own and then clears.
        m_startOffset = static_cast<float>(event.secondText.ToInt()) / 30.0f;
        return true;
    default:
        return false;
    }
}

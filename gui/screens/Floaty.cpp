/*
 * Turns the state of a world object into entries for a movie, frame by frame. Most kinds run
 * BaseUpdate first, which counts the lifetime down, finds the target by id, projects its point and
 * records a show or hide; only then do they compare their own values with those last sent and
 * append what differs. The off-screen arrow and the debugging text replace that path with their
 * own. Init must come before use, since it sets the values the comparisons start from. Resend
 * repeats or forgets what was sent, so that a freshly loaded movie catches up.
 */
#include "gui/screens/Floaty.h"

#include <cmath>
#include <limits>

namespace
{
// One bad coordinate rejects the whole point, so no distance, projection or fixed position is
// built on it.
bool IsFinitePoint(const Math::Vector3f& point)
{
    return std::isfinite(point.x) && std::isfinite(point.y) && std::isfinite(point.z);
}

// Health values go to the movie as whole numbers; a value that is not a number (or too large)
// must not become an undefined conversion.
int32_t FloatyHealthAsInt(float value)
{
    // Infinities end here too: an infinite health gives 0, not the limit below.
    if (!std::isfinite(value))
        return 0;
    // The largest float below 2^31. The integer maximum 2147483647 would round up to 2147483648 as
    // a float, and converting that back would overflow.
    constexpr float Limit = 2147483520.0f;
    // The cast drops the fraction: 57.9 becomes 57, and 3000000000 is first held to 2147483520.
    return static_cast<int32_t>(std::fmax(-Limit, std::fmin(Limit, value)));
}

// A script may hand any duration; the movie is never sent one that is not a number.
float FloatyFiniteOrZero(float value)
{
    return std::isfinite(value) ? value : 0.0f;
}
}

bool FloatyBatches::IsEmpty() const
{
    // The id lists are enough, because each parallel list grows only together with its id list.
    return createIds.empty() && destroyIds.empty() && showIds.empty() && hideIds.empty() && messageIds.empty() &&
           statsIds.empty() && iconIds.empty() && offscreenIds.empty();
}

void FloatyBatches::Clear()
{
    // All lists of a group must be emptied together. A value left behind in one would shift its
    // later entries onto the wrong ids.
    createIds.clear();
    createSymbols.clear();
    destroyIds.clear();
    showIds.clear();
    hideIds.clear();
    messageIds.clear();
    messageStrings.clear();
    messageStyles.clear();
    messageColours.clear();
    messageDurations.clear();
    statsIds.clear();
    statsFlags.clear();
    statsNames.clear();
    statsCurrentHealths.clear();
    statsTotalHealths.clear();
    statsRanks.clear();
    iconIds.clear();
    iconNames.clear();
    offscreenIds.clear();
    offscreenTypes.clear();
    offscreenXs.clear();
    offscreenYs.clear();
}

bool IsFloatyGameMode(int32_t mode)
{
    // A mode of -1 (none) is refused like any other, which hides the floaties that go through
    // BaseUpdate.
    return mode == 0 || mode == 1 || mode == 12;
}

// --- Floaty ---

void Floaty::Init(bool create, ObjectId target, uint32_t id, FloatyContext& context)
{
    m_target = target;
    m_id = id;
    // Zero or less means no time limit, so a floaty lives until its target goes unless its kind
    // sets a lifetime after this call.
    m_lifetime = -1.0f;
    m_shown = false;
    m_expired = false;
    m_moved = false;
    m_fixed = false;
    m_offsetIndex = 0;
    m_fixedPosition = Math::Vector3f(0.0f, 0.0f, 0.0f);
    m_screen[0] = m_screen[1] = m_screen[2] = 0.0f;
    if (create)
    {
        context.batches.createIds.push_back(static_cast<int32_t>(id));
        // For example, Stats (1) asks for symbol 0 and DebugWorldSpaceText (6) for symbol 5.
        context.batches.createSymbols.push_back(static_cast<int32_t>(GetKind()) - 1);
    }
}

void Floaty::Resend(FloatyBatches& batches)
{
    // A hidden floaty adds only its creation; no hide entry is written for it.
    batches.createIds.push_back(static_cast<int32_t>(m_id));
    batches.createSymbols.push_back(static_cast<int32_t>(GetKind()) - 1);
    if (m_shown)
        batches.showIds.push_back(static_cast<int32_t>(m_id));
}

void Floaty::Show(FloatyBatches& batches)
{
    // Appends on every call, even when already shown, so callers that want one entry per change
    // must test IsShown first.
    batches.showIds.push_back(static_cast<int32_t>(m_id));
    m_shown = true;
}

void Floaty::Hide(FloatyBatches& batches)
{
    batches.hideIds.push_back(static_cast<int32_t>(m_id));
    m_shown = false;
}

void Floaty::SetFixedPosition(const Math::Vector3f& position)
{
    // From here on the point no longer follows the target; only Init releases it.
    m_fixedPosition = position;
    m_fixed = true;
}

bool Floaty::CountDown(float seconds)
{
    // True is returned just once, in the call where the time runs out: 0.05 left and a frame of
    // 0.1 gives -0.05. Later calls stop here and return false, while the expired mark stays set.
    if (m_lifetime <= 0.0f)
        return false;
    // A negative or non-finite frame time leaves the lifetime as it was; subtracting a NaN would
    // make every later comparison false and the floaty would never expire.
    if (std::isfinite(seconds) && seconds > 0.0f)
        m_lifetime -= seconds;
    // A lifetime that lands on 0 exactly has run out too: left at 0 it would mean "never expires".
    if (m_lifetime <= 0.0f)
    {
        m_expired = true;
        return true;
    }
    return false;
}

bool Floaty::GetWorldPoint(const FloatyTarget* target, Math::Vector3f& out) const
{
    // The fixed point wins over a living target. Otherwise a target at height 5 with a head height
    // of 1.8 gives 5 + 1.8 + 0.1 = 6.9.
    if (m_fixed)
        out = m_fixedPosition;
    else if (target)
        out = target->position + Math::Vector3f(0.0f, 0.0f, target->headHeight + HeadClearance);
    else
        return false;
    return IsFinitePoint(out);
}

bool Floaty::BaseUpdate(float seconds, FloatyContext& context)
{
    // Cleared before any early return, so an expired or hidden floaty does not report an old
    // movement.
    m_moved = false;
    if (CountDown(seconds))
        return false;

    FloatyTarget target;
    const bool hasTarget = m_target != InvalidObjectId;
    // A floaty with a fixed point still expires when its target is gone. One without a target
    // skips the lookup, and without a fixed point as well it merely stays hidden.
    if (hasTarget && !context.world.FindTarget(m_target, target))
    {
        m_expired = true;
        return false;
    }

    Math::Vector3f point;
    Math::Vector3f camera;
    // Starting from the last position keeps x and y defined when the chain below stops before
    // projecting.
    float x = m_screen[0];
    float y = m_screen[1];
    // The order matters: the camera is read before the projection, and a true result means that
    // both camera and point are valid for the distance and the ray.
    bool onScreen = GetWorldPoint(hasTarget ? &target : nullptr, point) &&
                    context.world.GetCameraPosition(camera) && context.world.ProjectToStage(point, x, y) &&
                    std::isfinite(x) && std::isfinite(y);
    float depth = 0.0f;
    if (onScreen)
    {
        depth = Math::Vector3f::Distance(camera, point);
        onScreen = std::isfinite(depth);
    }

    // The ray test comes last, so it runs only for a point on the stage whose kind can be hidden
    // by the world and whose target is ready.
    const bool visible = onScreen && (ShowsThroughWorld() || (target.locationReady &&
                                                              context.world.IsLineClear(camera, point, RayGroups)));
    const bool allowedMode = IsFloatyGameMode(context.world.GetGameMode());
    if (visible && allowedMode)
    {
        if (!m_shown)
            Show(context.batches);
    }
    else if (m_shown)
        Hide(context.batches);

    // Tested after Show, so a floaty that has just appeared records its position in the same
    // frame. While hidden it keeps the last shown position.
    if (m_shown && (x != m_screen[0] || y != m_screen[1] || depth != m_screen[2]))
    {
        m_screen[0] = x;
        m_screen[1] = y;
        m_screen[2] = depth;
        m_moved = true;
    }
    // True also for a hidden floaty: its kind goes on tracking values, and the movie has them when
    // it appears.
    return true;
}

// --- StatsFloaty ---

void StatsFloaty::Init(bool create, ObjectId target, uint32_t id, FloatyContext& context)
{
    Floaty::Init(create, target, id, context);
    // No plate sends flags of 0, so the first update always finds a difference.
    m_lastFlags = 0;
    m_lastCurrentHealth = 0;
    m_lastTotalHealth = 0;
    m_lastRank = 0;
}

void StatsFloaty::Update(float seconds, FloatyContext& context)
{
    if (!BaseUpdate(seconds, context))
        return;

    int32_t flags = FlagPlate;
    int32_t current = 0;
    int32_t total = 0;
    int32_t rank = 0;
    FloatyCreature creature;
    // For a target that is not a creature the plate goes out with FlagPlate alone and zero health
    // and rank.
    if (context.world.ReadCreature(GetTarget(), creature))
    {
        current = FloatyHealthAsInt(creature.currentHealth);
        total = FloatyHealthAsInt(creature.totalHealth);
        rank = creature.rank;
        // Each flag is a separate bit added at most once, so the sum works as a bitwise or: a dead
        // hostile creature gives 1 + 2 + 16 + 32 = 51.
        if (creature.hostile || creature.inParty || creature.stateRecordActive)
            flags += FlagHostilePartyOrState;
        if (creature.statsFlag)
            flags += FlagStats;
        if (creature.dead)
            flags += FlagDead;
        if (creature.hostile)
            flags += FlagHostile;
        if (creature.inParty)
            flags += FlagInParty;
    }
    // Health is compared after conversion to whole numbers, so a change from 57.2 to 57.9 sends
    // nothing.
    if (flags == m_lastFlags && current == m_lastCurrentHealth && total == m_lastTotalHealth && rank == m_lastRank)
        return;
    m_lastFlags = flags;
    m_lastCurrentHealth = current;
    m_lastTotalHealth = total;
    m_lastRank = rank;

    FloatyBatches& batches = context.batches;
    batches.statsIds.push_back(static_cast<int32_t>(GetId()));
    batches.statsFlags.push_back(flags);
    batches.statsNames.push_back(context.world.GetDisplayName(GetTarget()));
    batches.statsCurrentHealths.push_back(current);
    batches.statsTotalHealths.push_back(total);
    batches.statsRanks.push_back(rank);
}

void StatsFloaty::Resend(FloatyBatches& batches)
{
    Floaty::Resend(batches);
    // A plate always carries FlagPlate, so the next update finds a change.
    m_lastFlags = 0;
}

// --- MessageFloaty ---

void MessageFloaty::Init(bool create, ObjectId target, uint32_t id, FloatyContext& context)
{
    Floaty::Init(create, target, id, context);
    m_style = 0;
    m_hasMessage = false;
    m_text.clear();
    m_colour = 0;
    m_duration = 0.0f;
    // Must follow the base Init, which would set the lifetime back to unlimited. A floaty that
    // gets no message goes after this time.
    SetLifetime(InitialLifetime);
}

void MessageFloaty::Resend(FloatyBatches& batches)
{
    Floaty::Resend(batches);
    if (!m_hasMessage)
        return;
    batches.messageIds.push_back(static_cast<int32_t>(GetId()));
    batches.messageStrings.push_back(m_text);
    batches.messageStyles.push_back(static_cast<int32_t>(m_style));
    batches.messageColours.push_back(m_colour);
    // The full duration is sent again, not the remainder; the lifetime counted here is not
    // restarted.
    batches.messageDurations.push_back(m_duration);
}

void MessageFloaty::SetMessage(const YDBase::YDString& text, uint32_t style, int32_t colour, float duration,
                               FloatyContext& context)
{
    m_style = style;
    // Done before the lifetime is derived from it: a NaN becomes 0, and an ordinary text then
    // lives for FadeSeconds alone.
    duration = FloatyFiniteOrZero(duration);
    if (style == 1 || style == 2)
    {
        // The caller's duration does not affect this lifetime, but is still passed on to the
        // movie.
        SetLifetime(StrikeSeconds);
        // A hit's number stays where it was struck while the creature moves on.
        FloatyTarget target;
        // If the target cannot be found, the point stays unfixed and the next update decides
        // whether the floaty expires.
        if (GetTarget() != InvalidObjectId && context.world.FindTarget(GetTarget(), target))
        {
            const Math::Vector3f point =
                target.position + Math::Vector3f(0.0f, 0.0f, target.headHeight + HeadClearance);
            if (IsFinitePoint(point))
                SetFixedPosition(point);
        }
    }
    else if (style == LastingStyle)
    {
        // Zero switches the countdown off, while the movie, which needs a number, gets a very long
        // duration.
        SetLifetime(0.0f);
        duration = LastingDuration;
    }
    else
        SetLifetime(duration + FadeSeconds);

    // Kept for Resend, with the duration as adjusted above. An ordinary text of 3 seconds is sent
    // as 3 but lives for 5, leaving room for the fade.
    m_hasMessage = true;
    m_text = text;
    m_colour = colour;
    m_duration = duration;
    FloatyBatches& batches = context.batches;
    batches.messageIds.push_back(static_cast<int32_t>(GetId()));
    batches.messageStrings.push_back(text);
    batches.messageStyles.push_back(static_cast<int32_t>(style));
    batches.messageColours.push_back(colour);
    batches.messageDurations.push_back(duration);
}

// --- IconFloaty ---

void IconFloaty::Init(bool create, ObjectId target, uint32_t id, FloatyContext& context)
{
    Floaty::Init(create, target, id, context);
    m_icon.clear();
}

void IconFloaty::SetIcon(const YDBase::YDString& name, FloatyContext& context)
{
    // Nothing is compared here: setting the same name again sends it again.
    m_icon = name;
    context.batches.iconIds.push_back(static_cast<int32_t>(GetId()));
    context.batches.iconNames.push_back(name);
}

void IconFloaty::Resend(FloatyBatches& batches)
{
    Floaty::Resend(batches);
    if (m_icon.empty())
        return;
    batches.iconIds.push_back(static_cast<int32_t>(GetId()));
    batches.iconNames.push_back(m_icon);
}

// --- ActionBarFloaty ---

void ActionBarFloaty::Init(bool create, ObjectId target, uint32_t id, FloatyContext& context)
{
    Floaty::Init(create, target, id, context);
    // Progress runs from 0 to 1, so -1 makes the first reading count as a change, even a reading
    // of 0.
    m_lastProgress = -1.0f;
    m_lastFlag = false;
}

void ActionBarFloaty::Update(float seconds, FloatyContext& context)
{
    if (!BaseUpdate(seconds, context))
        return;
    FloatyCreature creature;
    // Leaving before the last values are stored means a change seen while the layer is absent is
    // still sent once it is loaded.
    if (!context.world.ReadCreature(GetTarget(), creature) || !context.world.IsFloatyLayerLoaded())
        return;
    // A NaN never equals itself and would otherwise be sent every frame.
    const float progress = FloatyFiniteOrZero(creature.actionProgress);
    if (progress == m_lastProgress && creature.actionFlag == m_lastFlag)
        return;
    // Goes straight to the movie and not through the pending lists.
    context.world.UpdateActionBar(static_cast<int32_t>(GetId()), progress, creature.actionFlag);
    m_lastProgress = progress;
    m_lastFlag = creature.actionFlag;
}

void ActionBarFloaty::Resend(FloatyBatches& batches)
{
    Floaty::Resend(batches);
    m_lastProgress = -1.0f;
}

// --- OffscreenIndicatorFloaty ---

void OffscreenIndicatorFloaty::Init(bool create, ObjectId target, uint32_t id, FloatyContext& context)
{
    Floaty::Init(create, target, id, context);
    m_lastX = 0;
    m_lastY = 0;
}

void OffscreenIndicatorFloaty::Update(float seconds, FloatyContext& context)
{
    // BaseUpdate is not used: it would hide the floaty whenever its target is off the stage, which
    // is when the arrow is needed.
    if (CountDown(seconds))
        return;
    FloatyCreature creature;
    if (!context.world.ReadCreature(GetTarget(), creature))
    {
        FloatyTarget target;
        // A target that exists but is not a creature keeps the floaty alive without output; only a
        // vanished one expires it.
        if (!context.world.FindTarget(GetTarget(), target))
            SetExpired();
        return;
    }

    int32_t x = 0;
    int32_t y = 0;
    const bool hasPosition = context.world.GetIndicatorPosition(GetTarget(), x, y);
    // Narrower than IsFloatyGameMode: the arrows appear in mode 1 alone.
    const bool combat = context.world.GetGameMode() == 1;
    int32_t type = OtherType;
    bool wanted = combat;
    if (creature.inParty)
    {
        type = PartyType;
        wanted = combat && context.world.ShowsPartyOffscreenIndicators();
    }
    // Without a position there is nothing to point at.
    if (!wanted || !hasPosition)
    {
        if (IsShown())
            Hide(context.batches);
        return;
    }
    if (!IsShown())
        Show(context.batches);
    if (x == m_lastX && y == m_lastY)
        return;
    m_lastX = x;
    m_lastY = y;
    FloatyBatches& batches = context.batches;
    batches.offscreenIds.push_back(static_cast<int32_t>(GetId()));
    batches.offscreenTypes.push_back(type);
    batches.offscreenXs.push_back(x);
    batches.offscreenYs.push_back(y);
}

void OffscreenIndicatorFloaty::TargetHint(ObjectId object, FloatyContext& context)
{
    FloatyCreature creature;
    // The hostility tested is that of the object passed in. Each such hint starts the time again,
    // and without one the lifetime stays unlimited.
    if (context.world.ReadCreature(object, creature) && creature.hostile)
        SetLifetime(HintSeconds);
}

void OffscreenIndicatorFloaty::Resend(FloatyBatches& batches)
{
    Floaty::Resend(batches);
    // No stage point is this far out, so the next update sends the position.
    m_lastX = m_lastY = std::numeric_limits<int32_t>::min();
}

// --- DebugWorldSpaceTextFloaty ---

void DebugWorldSpaceTextFloaty::Init(bool create, ObjectId target, uint32_t id, FloatyContext& context)
{
    Floaty::Init(create, target, id, context);
    m_position = Math::Vector3f(0.0f, 0.0f, 0.0f);
    m_text.clear();
}

void DebugWorldSpaceTextFloaty::Update(float, FloatyContext& context)
{
    // The text stands at its own point and never reads its target.
    Math::Vector3f camera;
    // Without a camera the shown state is left as it was and nothing is recorded.
    if (!context.world.GetCameraPosition(camera))
        return;
    float x = 0.0f;
    float y = 0.0f;
    // A failure here hides the text but never expires it, as this update does not count a lifetime
    // down.
    const bool onScreen = IsFinitePoint(m_position) && context.world.ProjectToStage(m_position, x, y) &&
                          std::isfinite(x) && std::isfinite(y);
    // Shown or hidden again every frame: the movie may have missed an earlier one.
    if (onScreen)
        Show(context.batches);
    else
        Hide(context.batches);
    if (!onScreen || !context.world.IsFloatyLayerLoaded())
        return;
    const float depth = Math::Vector3f::Distance(camera, m_position);
    // Sent directly because the screen position and moved mark of the base class are not updated
    // on this path. A depth that is not finite is sent as 0.
    context.world.SetFloatyPosition(static_cast<int32_t>(GetId()), x, y, std::isfinite(depth) ? depth : 0.0f);
    context.world.UpdateDebugText(static_cast<int32_t>(GetId()), m_text);
}

/*
 * Carries a projectile from its launcher's hand to its impact and on until it has faded away.
 * Activate puts it in an area and hangs it on the launcher; once the flight state is FlightFlying,
 * the first update launches it and later ones move it, until OnImpact posts the script events and
 * starts the linger, which ends in the fade. The flight state picks the step to run, while the
 * life state tells when the object is finished. Position, aim and attack result are shared by all
 * steps, so the order in which they change decides what the events report.
 */
#include "world/items/CProjectile.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/ISoundObjects.h"
#include "base/app/services/ISystems.h"
#include "base/math/Angles.h"
#include "base/math/CrtRandom.h"
#include "client/CClientExoApp.h"
#include "client/GameLayerServices.h"
#include "script/data/CScriptEvent.h"
#include "world/actions/VisualEffectManager.h"
#include "world/areas/CCArea.h"
#include "world/areas/IPlacementArea.h"
#include "world/core/ObjectRegistry.h"
#include "world/items/CProjectileManager.h"
#include "world/items/ItemRules.h"
#include "world/objects/AnimatedModelFactory.h"
#include "world/objects/CCCreature.h"
#include "world/objects/IAnimatedModel.h"
#include "world/objects/creature/CreatureServices.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float ProjectileGravity = -9.81f;
constexpr float ProjectileDegreesPerRadian = 57.295826f;
// A non-ballistic projectile this much past its launcher's radius stops ignoring what it meets.
constexpr float LauncherClearance = 1.2f;
// The nearness test is strictly below this value. A ballistic flight leaves its remaining way at
// exactly this value and so does not end by coming near.
constexpr float ImpactDistance = 0.01f;
// Both the shortest fade of a row that fades out and the length of the closing stretch in which
// the opacity drops.
constexpr float FadeOutSeconds = 0.75f;
// A projectile made without a manager (tools) draws from a state of its own.
uint32_t g_projectileFallbackRandom = 1;

// A quarter turn seen from above: (0, 1, 0) gives (-1, 0, 0). The height of the direction is
// dropped, so the result lies level.
Math::Vector3f HorizontalPerpendicular(const Math::Vector3f& direction)
{
    return Math::Vector3f::Normalize(Math::Vector3f(-direction.y, direction.x, 0.0f));
}

Math::Quaternion OrientationAlong(const Math::Vector3f& direction, float pitch)
{
    return Math::QuaternionFromEulerDegrees(Math::HeadingDegrees(direction), pitch, 0.0f);
}
}

CProjectile::CProjectile(ObjectId requestedId) : CCObject(GameObjectType::Projectile, requestedId)
{
    // The factory may return nothing; the projectile then flies without a model, which is why the
    // methods below test GetAnimatedModel for null.
    if (std::unique_ptr<IAnimatedModel> model = MakeAnimatedModel())
        CreateAnimatedModel(std::move(model));
}

CProjectile* CProjectile::Find(ObjectId id)
{
    CGameObject* object = nullptr;
    return ObjectRegistry::Lookup(id, object) == 0 ? object->AsProjectile() : nullptr;
}

CProjectile::~CProjectile()
{
    // Deleted behind its manager's back (a test, an area torn down): the manager must not step it.
    if (m_manager && m_manager == CProjectileManager::GetInstance())
        m_manager->OnProjectileDeleted(*this);
    // A set m_row stands for one pin on m_kind, taken in Launch, and it must be given back exactly
    // once.
    if (m_row)
        ProjectileCache::Get().Unpin(m_kind);
    StopFlightSound();
    // The sound instance was created on the emitter, so it goes first.
    m_flightSound.reset();
    m_soundEmitter.reset();
    m_customImpactEvent.reset();
    m_hitEvents.clear();
    ReleaseModel();
}

void CProjectile::ReleaseModel()
{
    // A stuck model hangs on a node of another object's model and must leave it before its own
    // resources are released.
    IAnimatedModel* model = GetAnimatedModel();
    if (model && m_stuck)
        model->DetachFromNode();
    m_stuck = false;
    VisualEffectManager::GetInstance().RemoveEffectsOfObject(GetId(), false);
    if (model)
        model->ReleaseResources();
}

void CProjectile::SetCustomImpactEvent(std::unique_ptr<CScriptEvent> event)
{
    m_customImpactEvent = std::move(event);
}

void CProjectile::QueueHitEvent(std::unique_ptr<CScriptEvent> event)
{
    // Queued events wait for a weapon impact that counts as a hit; until then the projectile owns
    // them. A null event is dropped, so the queue needs no test when it is sent.
    if (event)
        m_hitEvents.push_back(std::move(event));
}

const ProjectileCache::ProjectileEntry* CProjectile::RowOfKind() const
{
    return ProjectileCache::Get().GetEntry(m_kind);
}

void CProjectile::SetKind(int32_t kind)
{
    // The pin belongs to the old kind, so it is returned while m_kind still names that kind.
    // Setting the same kind again keeps the pin.
    if (m_row && kind != m_kind)
    {
        ProjectileCache::Get().Unpin(m_kind);
        m_row = nullptr;
    }
    m_kind = kind;
}

const Math::Quaternion& CProjectile::GetAim() const
{
    // TurnTo only marks the aim as stale, so a flight that nobody asks for its aim is spared the
    // angle work on every tick. The roll is always 0 in an aim rebuilt here.
    if (m_aimStale)
    {
        const Math::Vector4f& facing = GetFacing();
        const Math::Vector3f direction(facing.x, facing.y, facing.z);
        m_aim = OrientationAlong(direction, Math::ElevationAngle(direction));
        m_aimStale = false;
    }
    return m_aim;
}

float CProjectile::RowFloat(uint32_t column) const
{
    return ItemRules::Get().FloatOr(ProjectileCache::Table, m_kind, column, 0.0f);
}

int32_t CProjectile::NextRandom()
{
    return m_manager ? m_manager->NextRandom() : YDBase::CrtRandom::Step(g_projectileFallbackRandom);
}

// --- loading and activation -----------------------------------------------------------------------

bool CProjectile::LoadModel(const ProjectileCache::ProjectileEntry* row)
{
    // Kind 0 fails without ending the projectile's life, whereas a missing row, a missing model or
    // a failed load below marks it as finished.
    if (m_kind == 0)
        return false;
    if (!row)
        row = Row();
    IAnimatedModel* model = GetAnimatedModel();
    if (!row || !model)
    {
        m_lifeState = LifeFinished;
        return false;
    }
    // A model loaded earlier is released first, so the method can be called again for another row.
    if (!model->GetLoadedName().empty())
        model->ReleaseResources();
    if (!model->LoadByName(static_cast<uint32_t>(GetId()), row->modelName, GetPositionValue(), GetOrientation()))
    {
        m_lifeState = LifeFinished;
        return false;
    }
    // The animation set shares the model's name: "arrow" loads "arrow.anb".
    model->LoadAnimationSet(row->modelName + YDBase::YDString(u".anb"));
    Math::Vector3f low;
    Math::Vector3f high;
    // The Y extent is the length along the flight, used to choose how deep the projectile sticks;
    // the X extent is the width, used to widen the pass-through sweep. Without bounds both keep
    // their earlier values.
    if (model->GetBounds(low, high))
    {
        m_modelLength = std::fabs(high.y - low.y);
        m_modelWidth = std::fabs(high.x - low.x);
    }
    return true;
}

void CProjectile::Activate(IPlacementArea* area)
{
    // Without an area the player's current one is used. If that cannot be found either, the
    // projectile still becomes active but its model joins no scene.
    if (!area)
    {
        const CClientExoApp* app = CClientExoApp::GetInstance();
        CGameObject* object = nullptr;
        if (app && ObjectRegistry::Lookup(app->GetPlayerAreaId(), object) == 0)
            area = object->AsArea();
    }
    if (area)
    {
        SetAreaId(area->GetAreaObjectId());
        AttachModelToScene(area->GetScene());
    }
    m_lifeState = LifeActive;
    bool hidden = false;
    // Hiding also switches physics off; Launch undoes both.
    if (ItemRules::Get().GetBool(ProjectileCache::Table, m_kind, ProjectileColumn::HiddenUntilLaunch, hidden) && hidden)
    {
        if (IAnimatedModel* model = GetAnimatedModel())
        {
            model->SetHidden(true);
            model->SetPhysicsEnabled(false);
        }
    }
    // This must come before AttachToLauncher: once a flight effect exists, SetEmittersEnabled
    // returns without doing anything.
    SetEmittersEnabled(false);
    AttachToLauncher();
}

IModelNode* CProjectile::GetLaunchHook(IAnimatedModel& launcherModel) const
{
    // Hook 0 means that no hook was chosen, and the one named "Prop01" serves instead.
    // AttachToLauncher and Launch both ask here, so the projectile leaves from the place where it
    // was held.
    return m_launchHook == 0 ? launcherModel.GetHookByName(YDBase::YDString(u"Prop01"))
                             : launcherModel.GetHook(m_launchHook);
}

void CProjectile::AttachToLauncher()
{
    CCObject* launcher = LookupObject(m_launcher);
    IAnimatedModel* launcherModel = launcher ? launcher->GetAnimatedModel() : nullptr;
    IModelNode* hook = launcherModel ? GetLaunchHook(*launcherModel) : nullptr;
    IAnimatedModel* model = GetAnimatedModel();
    // A missing launcher, hook or model, or a failed attachment, leaves the projectile standing at
    // its start point.
    if (!(hook && model && model->AttachToNode(*hook, Math::Vector3f(0.0f, 0.0f, m_attachOffset), {})))
        SetPosition(m_startPoint, true);
    if (m_flightEffectKind != 0)
        m_flightEffectId = VisualEffectManager::GetInstance().CreateEffect(m_flightEffectKind, GetId(), 1.0f);
    // Only a freshly created projectile becomes held; one that has already been sent flying keeps
    // its state.
    if (m_flightState == FlightCreated)
        m_flightState = FlightHeld;
}

// --- flight -----------------------------------------------------------------------------------------

void CProjectile::UpdateOtherStates(float seconds)
{
    // Past the longest flight it fades out, once.
    if (m_distance > MaxFlightDistance && m_flightState < FlightFading)
        StartFade();
    // The state is read after the distance test above, so a fade begun there gets its first step
    // in the same update. A held projectile falls to the default and waits.
    switch (m_flightState)
    {
    case FlightFlying:
        UpdateFlight(seconds);
        break;
    case FlightImpacted:
        UpdateLinger(seconds);
        break;
    case FlightFading:
        UpdateFade(seconds);
        break;
    default:
        break;
    }
}

Math::Vector3f CProjectile::GetLaunchPosition()
{
    if (const CCObject* launcher = LookupObject(m_launcher))
        return launcher->GetPositionValue();
    return m_startPoint;
}

Math::Vector3f CProjectile::GetTargetObjectPoint()
{
    // The point is looked up anew at each call, so a flight follows a moving target and its impact
    // hook. When the object no longer exists, the last fixed target point takes over.
    CCObject* target = LookupObject(m_target);
    if (!target)
        return m_targetPoint;
    if (IAnimatedModel* model = target->GetAnimatedModel())
    {
        if (IModelNode* hook = model->GetHook(m_impactHook))
            return hook->GetWorldPosition();
    }
    return target->GetPositionValue();
}

float CProjectile::GetBallisticPitch()
{
    const Math::Vector3f position = GetPositionValue();
    const Math::Vector3f target = GetTargetPoint();
    const float dz = target.z - position.z;
    const float d = std::sqrt(Math::DistanceSquared2D(target, position));
    // Straight above or below the target there is no level distance to divide by, and the pitch is
    // 0.
    if (d <= 1e-6f)
        return 0.0f;
    // The mass scales gravity here just as it does in UpdateFlight; the two must stay alike or the
    // computed arc misses.
    const float g = m_mass * ProjectileGravity;
    // Without gravity the straight line is the arc.
    if (g == 0.0f)
        return Math::ElevationAngle(target - position);
    const float v = m_initialSpeed;
    const float v2 = v * v;
    // This is the projectile equation solved for the tangent of the launch angle, with g below
    // zero. With mass 1, speed 20 and a target 20 away at the same height, the root is about 348.6
    // and the two angles are about 75.3 and 14.7 degrees; m_highArc picks the first. A
    // discriminant of zero or less means that the speed is too low.
    const float discriminant = v2 * v2 - g * (g * d * d - 2.0f * dz * v2);
    if (discriminant <= 0.0f)
    {
        m_lifeState = LifeFinished;  // no arc reaches the target
        return 0.0f;
    }
    const float root = std::sqrt(discriminant);
    const float a = std::fabs(std::atan((v2 + root) / (g * d)));
    const float b = std::fabs(std::atan((v2 - root) / (g * d)));
    return (m_highArc ? std::max(a, b) : std::min(a, b)) * ProjectileDegreesPerRadian;
}

Math::Quaternion CProjectile::GetAimOrientation()
{
    // The heading always points at the target; only the pitch differs between an arc and a
    // straight flight.
    const Math::Vector3f direction = Math::Vector3f::Normalize(GetTargetPoint() - GetPositionValue());
    const ProjectileCache::ProjectileEntry* row = Row();
    const float pitch = row && row->ballistic ? GetBallisticPitch() : Math::ElevationAngle(direction);
    return OrientationAlong(direction, pitch);
}

void CProjectile::TurnTo(const Math::Vector3f& direction)
{
    // The Y axis of the orientation along a unit direction is that direction (to a few units in
    // the last place), so the facing takes the direction itself, and the aim is made from the
    // facing when it is asked for.
    m_aimStale = true;
    SetOrientation(direction);
}

void CProjectile::Launch()
{
    // The row is pinned for the flight; SetKind or the destructor returns the pin.
    if (!m_row && m_kind != 0)
        m_row = ProjectileCache::Get().Pin(m_kind);
    m_initialSpeed = RowFloat(ProjectileColumn::InitialSpeed);
    m_mass = RowFloat(ProjectileColumn::Mass);
    CCObject* launcher = LookupObject(m_launcher);
    IAnimatedModel* launcherModel = launcher ? launcher->GetAnimatedModel() : nullptr;
    IModelNode* hook = launcherModel ? GetLaunchHook(*launcherModel) : nullptr;
    IAnimatedModel* model = GetAnimatedModel();
    if (hook)
    {
        // The hook's place and rotation are read before the model is detached. The projectile
        // starts along the hook's own direction, not along the line to the target.
        const Math::Vector3f at = hook->GetWorldPosition();
        const Math::Quaternion rotation = hook->GetWorldRotation();
        if (model)
            model->DetachFromNode();
        SetPosition(at, true);
        m_aim = rotation;
        m_aimStale = false;
    }
    else
    {
        // The position comes first because the aim is computed from where the projectile stands.
        SetPosition(GetLaunchPosition(), true);
        m_aim = GetAimOrientation();
        m_aimStale = false;
    }
    SetOrientation(m_aim.GetYAxis());
    // A miss replaces the target and turns the projectile, so it must come after the starting
    // position is set and before the velocity is taken from the aim.
    if (m_weaponAttack.result == AttackMissed)
        Miss();
    if (model)
    {
        model->SetHidden(false);
        model->SetPhysicsEnabled(true);
    }
    SetEmittersEnabled(true);
    if (model)
        model->StartAnimation(LaunchAnimation, 1.0f, -1.0f, 0.0f, {}, {}, true);
    // A ballistic flight lives on this velocity, bent by gravity. A guided one keeps just its
    // speed, since UpdateFlight rebuilds the direction on each tick.
    m_velocity = GetAim().GetYAxis() * m_initialSpeed;
    m_speed = m_velocity.Length();
    YDBase::YDString sound;
    if (ItemRules::Get().GetString(ProjectileCache::Table, m_kind, ProjectileColumn::FlightSound, sound) &&
        !sound.empty())
        StartFlightSound(sound);
    m_launched = true;
}

void CProjectile::Miss()
{
    const Math::Vector3f position = GetPositionValue();
    const Math::Vector3f target = m_targetPoint;
    const Math::Vector3f direction = Math::Vector3f::Normalize(target - position);
    // An angle of 0 to 179 whole degrees, in radians, turns the sideways vector around the flight
    // direction.
    const float angle = static_cast<float>(NextRandom() % 180) / ProjectileDegreesPerRadian;
    const Math::Vector3f side = Math::QuaternionRotate(Math::Quaternion::FromAxisAngle(direction, angle),
                                                       HorizontalPerpendicular(direction));
    // The aim point lies k beside the target, and k grows with the distance. At distance 5 the
    // reach is 0.5, and a middling draw gives about 0.25; at distance 1 the reach is 0.1, and the
    // floor of 0.2 applies. From 10 on, k runs from 0.2 to 1.
    const float reach = std::min(Math::Vector3f::Distance(target, position) / 10.0f, 1.0f);
    const float k = std::max(reach * (static_cast<float>(NextRandom()) / 32767.0f), 0.2f);
    const Math::Vector3f aimPoint = target + side * k;
    const Math::Vector3f away = Math::Vector3f::Normalize(aimPoint - position);
    // The new target point lies a full flight away, so the projectile passes the target instead of
    // stopping beside it.
    m_targetPoint = position + away * MaxFlightDistance;
    TurnTo(away);
    // With the object forgotten, UpdateFlight uses the fixed point and no longer homes in.
    m_target = InvalidObjectId;
}

void CProjectile::UpdateFlight(float seconds)
{
    // The hints keep the path of a flight in mid-air straight in the code.
    if (!m_launched) [[unlikely]]
    {
        // The launching tick is spent on the launch alone; the movement begins with the next
        // update.
        Launch();
        return;
    }
    const ProjectileCache::ProjectileEntry* row = Row();
    const bool ballistic = row && row->ballistic;
    const Math::Vector3f target = m_target == InvalidObjectId ? m_targetPoint : GetTargetObjectPoint();
    const Math::Vector3f from = GetPositionValue();
    // The way to the target and its length serve the steering, the overshoot test and the
    // nearness test alike: its square root is taken once.
    const Math::Vector3f way = target - from;
    const float wayLengthSquared = way.LengthSquared();
    const float wayLength = std::sqrt(wayLengthSquared);
    Math::Vector3f to;
    Math::Vector3f facing;
    float moved;
    // What is left of the way after the move; only a guided flight ends by coming near.
    float left = ImpactDistance;
    // Three cases meet here: a guided row steers at the target, a ballistic row falls under
    // gravity, and a projectile without a row goes straight on at its launch velocity.
    if (row && !ballistic)
    {
        // A guided flight goes along the way at its speed, so the distance moved and what is left
        // of the way follow from the speed and the way's length with no further root. A row whose
        // minimum exceeds its top speed flies at the top speed.
        const float speed = std::min(std::max(m_speed + seconds * row->acceleration, row->minSpeed), row->topSpeed);
        // Dividing by a length of almost zero would spoil the facing, so a fixed direction stands
        // in.
        if (wayLengthSquared > Math::SmallLengthSquared) [[likely]]
            facing = way / wayLength;
        else
            facing = Math::Vector3f(1.0f, 0.0f, 0.0f);
        m_velocity = facing * speed;
        m_speed = std::fabs(speed);
        const float step = m_speed * seconds;
        // At speed 11 and 0.05 seconds the step is 0.55. A way of 3 leaves 2.45; a way of 0.5
        // would be overshot, so the flight stops on the target, and the 0 left over brings the
        // impact.
        if (step > wayLength) [[unlikely]]
        {
            to = target;
            moved = wayLength;
            left = 0.0f;
        }
        else
        {
            to = from + m_velocity * seconds;
            // A step too short to change the position in floating point moves nothing.
            moved = to == from ? 0.0f : step;
            // A speed below zero (a row's negative minimum) flies away from the target.
            left = speed >= 0.0f ? wayLength - step : wayLength + step;
        }
    }
    else
    {
        // A ballistic flight faces the way gravity bent it.
        if (ballistic)
            m_velocity += Math::Vector3f(0.0f, 0.0f, ProjectileGravity) * (seconds * m_mass);
        to = from + m_velocity * seconds;
        // Lengths are compared squared; the square root feeds only the distance flown.
        const float movedSquared = (to - from).LengthSquared();
        // An overshooting move is cut to end on the target. A ballistic flight does not impact at
        // once: if the target rests, the next tick finds a way of length 0, moves nothing and ends
        // through the test on the distance moved.
        if (movedSquared > wayLengthSquared)
        {
            to = target;
            moved = wayLength;
        }
        else
            moved = std::sqrt(movedSquared);
        if (!ballistic)
            left = Math::Vector3f::Distance(target, to);
        facing = Math::Vector3f::Normalize(m_velocity);
    }

    // A kind that tests neither the world nor what it passes spares its flight the call.
    bool blocked = false;
    if (row && (row->worldCollision || row->passThrough))
    {
        Math::Vector3f hitPoint;
        ObjectId hitObject = InvalidObjectId;
        blocked = CheckCollision(from, to, hitPoint, hitObject);
        if (blocked)
        {
            // From here on the target is whatever was hit, or no object for plain geometry, so
            // OnImpact sticks the projectile into that. A planned miss stays a miss; any other
            // result becomes blocked.
            to = GetStickPoint(hitPoint);
            m_target = hitObject;
            if (m_weaponAttack.result != AttackMissed)
                m_weaponAttack.result = AttackBlocked;
            moved = Math::Vector3f::Distance(to, from);
        }
    }
    // Decided before the move, so that nothing the flight needs afterwards waits in memory across
    // the calls the move makes.
    const bool impact = moved < 1e-6f || blocked || left < ImpactDistance;
    // The position is set before OnImpact, because the impact events report it.
    SetPosition(to, false);
    m_distance += moved;
    if (m_soundEmitter)
        m_soundEmitter->MoveTo(to);
    // An impact leaves the aim of the last tick in place; the events and the sticking rotation are
    // taken from it.
    if (impact) [[unlikely]]
        OnImpact(to);
    else
        TurnTo(facing);
}

bool CProjectile::IsNearLauncher()
{
    const ProjectileCache::ProjectileEntry* row = Row();
    if (row && row->ballistic)
        return false;
    CCObject* launcher = LookupObject(m_launcher);
    // With a launcher of radius 0.5 the world test starts after 1.7 of flight. Ballistic kinds and
    // launchers that are not creatures get no such grace.
    return launcher && launcher->AsCreature() && m_distance < launcher->GetRadius() + LauncherClearance;
}

bool CProjectile::CheckCollision(const Math::Vector3f& from, const Math::Vector3f& to, Math::Vector3f& hitPoint,
                                 ObjectId& hitObject)
{
    const ProjectileCache::ProjectileEntry* row = Row();
    Client::IWorldQuery* query = m_manager ? m_manager->GetWorldQuery() : nullptr;
    // The outputs are written only when the result is true. A blocking hit returns before the
    // pass-through sweep, so a move that ends in a wall reports nothing it passed on that tick.
    if (!row || !query)
        return false;
    if (row->worldCollision && !IsNearLauncher())
    {
        Client::RayHit hit;
        if (query->RayCast(from, to, RayMask, hit))
        {
            // A hit without an object is the world itself, and the impact sound is played here for
            // that case alone.
            if (hit.object == InvalidObjectId)
            {
                PlayImpactSound(hit);
                hitPoint = hit.point;
                hitObject = InvalidObjectId;
                return true;
            }
            // The target is met by homing in on it; the launcher is never hit.
            if (hit.object != m_target && hit.object != m_launcher)
            {
                hitPoint = hit.point;
                hitObject = hit.object;
                return true;
            }
        }
    }
    if (row->passThrough)
        SweepPassThrough(from, to);
    return false;
}

void CProjectile::SweepPassThrough(const Math::Vector3f& from, const Math::Vector3f& to)
{
    Client::IWorldQuery* query = m_manager ? m_manager->GetWorldQuery() : nullptr;
    std::vector<ObjectId> found;
    // CheckCollision has already made sure that there is a query, so it is used here without a
    // test.
    query->SweepObjects(from, to, SweepMask, found);
    // A wider model adds two parallel sweeps, each a full model width to the side: a width of 0.5
    // covers lines at -0.5, 0 and 0.5.
    if (m_modelWidth > 0.1f)
    {
        const Math::Vector3f side = HorizontalPerpendicular(Math::Vector3f::Normalize(to - from)) * m_modelWidth;
        query->SweepObjects(from + side, to + side, SweepMask, found);
        query->SweepObjects(from - side, to - side, SweepMask, found);
    }
    std::vector<ObjectId> hits;
    for (const ObjectId id : found)
    {
        // The three sweeps may find one object several times, and later ticks may find it again.
        // Both lists are searched so that an object is reported once in a flight, and the target
        // is left for the impact itself.
        if (id == m_target || id == m_launcher || id == InvalidObjectId ||
            std::find(m_alreadyHit.begin(), m_alreadyHit.end(), id) != m_alreadyHit.end() ||
            std::find(hits.begin(), hits.end(), id) != hits.end())
            continue;
        hits.push_back(id);
    }
    if (hits.empty())
        return;
    SendImpactEvents(&hits);
    m_alreadyHit.insert(m_alreadyHit.end(), hits.begin(), hits.end());
}

Math::Vector3f CProjectile::GetStickPoint(const Math::Vector3f& hit)
{
    // The projectile goes on past the hit point by 0.5025 to 0.75 of its length, so that shots do
    // not all sit equally deep. A length of 0.8 gives 0.6 for a draw of 0 and 0.5 for a draw of
    // 50.
    const float r = static_cast<float>(NextRandom() % 100);
    return hit + GetAim().GetYAxis() * (m_modelLength * (0.75f - 0.25f * r / 100.0f));
}

// --- impact, linger and fade ----------------------------------------------------------------------

void CProjectile::OnImpact(const Math::Vector3f& point)
{
    // The events go out first, while the position and aim are still those of the flight and the
    // model is not yet attached to the target.
    SendImpactEvents(nullptr);
    SetEmittersEnabled(false);
    // The id goes back to -1 so that the effect is destroyed once and the model's own emitters can
    // be switched again.
    if (m_flightEffectId != -1)
    {
        VisualEffectManager::GetInstance().DestroyEffect(m_flightEffectId, 0);
        m_flightEffectId = -1;
    }
    if (CCObject* target = LookupObject(m_target))
    {
        const ProjectileCache::ProjectileEntry* row = Row();
        // A projectile that does not linger fades at once, so attaching it would be wasted.
        if (row && row->lingerTime > 0.0f)
            StickIntoTarget();
        int32_t impactType = 0;
        if (ItemRules::Get().GetInt(ProjectileCache::Table, m_kind, ProjectileColumn::ImpactType, impactType))
            target->OnProjectileImpact(impactType, point);
    }
    StopFlightSound();
    m_flightState = FlightImpacted;
}

void CProjectile::StickIntoTarget()
{
    CCObject* target = LookupObject(m_target);
    IAnimatedModel* targetModel = target ? target->GetAnimatedModel() : nullptr;
    IAnimatedModel* model = GetAnimatedModel();
    if (!targetModel || !model)
        return;
    IModelNode* hook = targetModel->GetHook(m_impactHook);
    if (!hook)
    {
        // Hook 1 is the fallback and is remembered, so later lookups of the impact hook use it
        // too.
        m_impactHook = 1;
        hook = targetModel->GetHook(m_impactHook);
    }
    if (!hook)
        return;
    Math::Vector3f offset;
    Math::Quaternion rotation;
    IModelNode* spawn = model->FindNode(YDBase::YDString(u"spawnhook"));
    IModelNode* impact = model->FindNode(YDBase::YDString(u"impacthook"));
    if (spawn && impact)
    {
        // The projectile keeps its world orientation under the hook.
        const Math::Quaternion inverse = hook->GetWorldRotation().Conjugate();
        rotation = Math::QuaternionMultiply(inverse, GetAim());
        const bool offTarget = m_weaponAttack.result == AttackMissed || m_weaponAttack.result == AttackBlocked;
        // A hit shifts the model by the way from its impact node to its spawn node; an attack that
        // missed or was blocked uses the distance from the target point. Both are world vectors
        // and are turned into the hook's frame below.
        const Math::Vector3f local = offTarget ? GetPositionValue() - m_targetPoint
                                               : spawn->GetWorldPosition() - impact->GetWorldPosition();
        offset = Math::QuaternionRotate(inverse, local);
    }
    // ReleaseModel detaches only when this is true, so it records whether the attachment worked.
    m_stuck = model->AttachToNode(*hook, offset, rotation);
}

void CProjectile::UpdateLinger(float seconds)
{
    m_lingerTimer += seconds;
    const ProjectileCache::ProjectileEntry* row = Row();
    // Without a row, or with a linger time of 0, the fade starts in the first update after the
    // impact.
    if (!row || row->lingerTime <= m_lingerTimer)
        StartFade();
}

void CProjectile::StartFade()
{
    IAnimatedModel* model = GetAnimatedModel();
    if (model && model->CanPlay(FadeAnimation))
    {
        // The animation length is in milliseconds: 500 becomes 0.5 seconds, which a row that fades
        // out raises to 0.75 below.
        m_fadeDuration = static_cast<float>(model->GetAnimationLength(FadeAnimation)) * 0.001f;
        model->StartAnimation(FadeAnimation, 1.0f, -1.0f, 0.0f, {}, {}, true);
    }
    const ProjectileCache::ProjectileEntry* row = Row();
    if (row && row->fadeOut)
        m_fadeDuration = std::max(m_fadeDuration, FadeOutSeconds);
    m_flightState = FlightFading;
}

void CProjectile::UpdateFade(float seconds)
{
    m_fadeTimer += seconds;
    const ProjectileCache::ProjectileEntry* row = Row();
    IAnimatedModel* model = GetAnimatedModel();
    // The opacity changes only in the closing stretch. With a duration of 0.75, a timer of 0.25
    // gives about 0.67. The inner minimum keeps a late tick from going below 0, and the duration
    // test avoids dividing by zero.
    if (row && row->fadeOut && model && m_fadeDuration > 0.0f && m_fadeDuration - m_fadeTimer <= FadeOutSeconds)
        model->SetOpacity((m_fadeDuration - std::min(m_fadeTimer, m_fadeDuration)) / m_fadeDuration);
    if (m_fadeDuration <= m_fadeTimer)
        m_lifeState = LifeFinished;
}

// --- impact events ----------------------------------------------------------------------------------

void CProjectile::PostToCreator(CScriptEvent* event, ObjectId creator)
{
    // The event is handed over unless the call returns 0, in which case it is deleted here. Either
    // way the caller must not touch it afterwards.
    if (CreatureServices::Get().AddEventDelayed(0, 0, creator, creator, Client::IAIMaster::ScriptEventId, event) ==
        0)
        delete event;
}

void CProjectile::SendImpactEvents(const std::vector<ObjectId>* hits)
{
    // The creator receives the events, with the launcher in its place when none was set. If that
    // object no longer exists, nothing is sent and any queued events stay with the projectile.
    const ObjectId creator = m_creator == InvalidObjectId ? m_launcher : m_creator;
    if (!LookupObject(creator))
        return;
    // A custom event replaces the standard ones and is released when sent, so it goes out once.
    // Since pass-through hits also come here, an object met on the way can use it up before the
    // final impact.
    if (m_customImpactEvent && m_customImpactEvent->GetEventType() != 0)
    {
        m_customImpactEvent->SetCreator(GetId());
        PostToCreator(m_customImpactEvent.release(), creator);
        return;
    }
    if (m_fromAbility)
        SendAbilityImpactEvent(creator, hits);
    else
        SendWeaponImpactEvents(creator, hits);
}

void CProjectile::SendAbilityImpactEvent(ObjectId creator, const std::vector<ObjectId>* hits)
{
    auto* event = new CScriptEvent();
    event->SetEventType(AbilityImpactEvent);
    event->SetCreator(GetId());
    event->SetObjectId(0, creator);
    // Slot 1 is filled with no object, and the targets start at slot 2: three pass-through hits
    // take slots 2, 3 and 4. Weapon events start theirs at slot 1, so scripts cannot read both
    // alike.
    event->SetObjectId(1, InvalidObjectId);
    if (hits)
    {
        for (size_t i = 0; i < hits->size(); ++i)
            event->SetObjectId(static_cast<uint32_t>(2 + i), (*hits)[i]);
    }
    else
        event->SetObjectId(2, m_abilityAttack.targetId);
    event->SetInt(0, m_abilityAttack.abilityId);
    event->SetInt(1, m_abilityAttack.result);
    event->SetVector(0, GetPositionValue());
    event->SetVector(1, GetAim().GetYAxis());
    event->SetScriptName(YDBase::YDString(u"ability_core"));
    // A creator that is not a creature sends the event without the extra ability data.
    if (CCCreature* creature = CCCreature::Find(creator))
        creature->AddAbilityDataToEvent(*event, m_abilityAttack.abilityId);
    PostToCreator(event, creator);
}

void CProjectile::SendWeaponImpactEvents(ObjectId creator, const std::vector<ObjectId>* hits)
{
    auto* event = new CScriptEvent();
    event->SetEventType(WeaponImpactEvent);
    event->SetCreator(GetId());
    event->SetObjectId(0, creator);
    if (hits)
    {
        for (size_t i = 0; i < hits->size(); ++i)
            event->SetObjectId(static_cast<uint32_t>(1 + i), (*hits)[i]);
    }
    else
        event->SetObjectId(1, m_weaponAttack.targetId);
    // The result may have changed to blocked during the flight, so it is read at the time of the
    // impact.
    event->SetInt(0, m_weaponAttack.result);
    event->SetInt(1, m_weaponAttack.impactEffectId);
    event->SetInt(2, m_baseItem);
    event->SetVector(0, GetPositionValue());
    event->SetVector(1, GetAim().GetYAxis());
    PostToCreator(event, creator);
    const int32_t result = m_weaponAttack.result;
    // The queued events belong to a successful hit; a zero, missed or blocked result leaves them
    // unsent.
    if (result == 0 || result == AttackMissed || result == AttackBlocked)
        return;
    for (std::unique_ptr<CScriptEvent>& hitEvent : m_hitEvents)
        PostToCreator(hitEvent.release(), creator);
    // Releasing left null entries behind. Clearing them means that the first successful hit, even
    // one passed through, is the only one to send these events.
    m_hitEvents.clear();
}

// --- sounds and emitters ----------------------------------------------------------------------------

void CProjectile::PlayImpactSound(const Client::RayHit& hit)
{
    int32_t impactType = 0;
    // Without an impact type in the row there is no sound to choose; a surface can also opt out
    // through its flag.
    if (!ItemRules::Get().GetInt(ProjectileCache::Table, m_kind, ProjectileColumn::ImpactType, impactType))
        return;
    if ((hit.surfaceFlags & NoImpactSoundSurface) != 0)
        return;
    Ydrin::GetAudio().PlayImpactSound(impactType, hit.material, hit.point);
}

void CProjectile::StartFlightSound(const YDBase::YDString& name)
{
    Ydrin::IAudioDirector& audio = Ydrin::GetAudio();
    // The emitter and the instance are made on first use and kept, so a later start reuses them.
    // The instance needs the emitter, hence the order; if either cannot be made, the flight is
    // silent.
    if (!m_soundEmitter)
        m_soundEmitter = audio.CreateEmitter();
    if (m_soundEmitter && !m_flightSound)
        m_flightSound = audio.CreateInstance(*m_soundEmitter);
    if (!m_flightSound)
        return;
    m_flightSound->Stop();
    // The emitter is moved before the sound starts, so that it is heard from the projectile at
    // once; UpdateFlight then carries it along.
    m_soundEmitter->MoveTo(GetPositionValue());
    if (m_flightSound->Bind(name))
        m_flightSound->Start();
}

void CProjectile::StopFlightSound()
{
    // The instance is kept, so stopping twice, as on impact and again in the destructor, goes
    // through the same path.
    if (m_flightSound)
        m_flightSound->Stop();
}

// The effect id is set in AttachToLauncher and cleared in OnImpact, so between those two this call
// changes nothing for a projectile with a flight effect.
void CProjectile::SetEmittersEnabled(bool enabled)
{
    // A flight effect carries the particles instead.
    if (m_flightEffectId != -1)
        return;
    if (IAnimatedModel* model = GetAnimatedModel())
        model->SetEmittersEnabled(enabled);
}

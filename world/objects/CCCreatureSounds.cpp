// The creature's sounds: the values its appearance and weapons give, the parameter records of its
// animations' sound events and their playing, surface, foley and footstep sounds, voice-over, and
// the per-frame step of its emitters, reverb environment and gait.

#include "world/objects/CCCreature.h"
#include "world/objects/creature/Appearance.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/ISystems.h"
#include "base/math/CrtRandom.h"
#include "world/areas/AreaSoundServices.h"
#include "world/items/ItemCombatServices.h"
#include "world/items/ItemRules.h"
#include "world/objects/WorldObjectServices.h"
#include "world/objects/creature/CreatureStanceServices.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace
{
// Rules tables and their columns (CRC-32 of the lower-cased names).
constexpr int32_t MaterialTable = 89;
constexpr int32_t SurfaceLabelTable = 153;
constexpr int32_t SurfaceSoundTable = 154;
constexpr int32_t FoleySoundTable = 155;
// A column is addressed by the hash of its name, so a renamed table column needs a new constant
// here, or the lookups fall back to their defaults.
constexpr uint32_t SoundTypeColumn = 0xc7cb6561u;
constexpr uint32_t VoiceTypeColumn = 0xda48e219u;
constexpr uint32_t IgnoresWeaponSoundsColumn = 0x05b8d212u;
constexpr uint32_t DefaultWeaponSoundColumn = 0x7d86f95au;
constexpr uint32_t SurfaceLabelColumn = 0x8ea8dc24u;
constexpr uint32_t FixedSurfaceColumn = 0x429ca38fu;
constexpr uint32_t WeaponSoundColumn = 0x7e0505a1u;
constexpr uint32_t MaterialSurfaceColumn = 0xbb8ad13bu;

// Switches that weapon sound events set in the audio director.
constexpr int32_t DrawSwitch = static_cast<int32_t>(0xf8eb75abu);
// The hashes are written as unsigned and cast because sound parameters are signed. The bits stay
// the same, though values with the top bit set become negative.
constexpr int32_t SheatheSwitch = static_cast<int32_t>(0x8dfc4c37u);
constexpr int32_t SwingSwitch = static_cast<int32_t>(0x5ff7e447u);
constexpr int32_t WhooshSwitch = static_cast<int32_t>(0x85e1df32u);
constexpr int32_t HandlingSwitch = static_cast<int32_t>(0xa3347e2bu);

// Impact classes of a kind-4 record.
constexpr int32_t CreatureImpact = 154;
constexpr int32_t PlaceableImpact = 93;

// Parameters of the director's own numbering.
constexpr int32_t ImmediateParameter = 4;
constexpr int32_t PlayerParameter = 12;
// An appearance type whose running player character plays no footsteps of its own.
constexpr int32_t SilentRunnerAppearance = 12;

// BuildSoundParameters replaces a label missing from this list by the default one, so a new
// surface in the tables has to be added here as well.
constexpr int32_t ValidSurfaceLabels[] = {10, 11, 12, 13, 16, 17, 18, 23, 24, 25};

// Labels are hashed as the tables spell their column names: trimmed and lower-cased.
uint32_t LabelHash(const YDBase::YDString& text)
{
    return text.Trim(u" \t").ToLower().GetHash();
}

// An empty table cell is hashed as the word Unknown, so callers always get the hash of a real
// name. The text is taken by value because it may be replaced.
uint32_t LabelHashOrUnknown(YDBase::YDString text)
{
    if (text.IsEmpty())
        text = YDBase::YDString(u"Unknown");
    return LabelHash(text);
}

bool Contains(const YDBase::YDString& text, const char16_t* part)
{
    return text.Find(part) >= 0;
}

// A weapon switch record is kind 3, followed by the switch, the weapon's sound row and an unused
// zero. The row can be -1 when no weapon sound was found.
Ydrin::SoundParameters Switch(int32_t hash, int32_t row)
{
    return {3, hash, row, 0};
}

// A step on an instance of its own on the main emitter; the director keeps it while it plays.
bool PlayOnFreshInstance(CCCreature& creature, Ydrin::IAudioDirector& audio, const YDBase::YDString& name)
{
    // Without an emitter the instance stays null, and PlaySoundOnInstance turns that down, so no
    // test is needed here.
    Ydrin::ISoundEmitter* emitter = creature.GetSoundEmitter(0);
    std::unique_ptr<Ydrin::ISoundInstance> instance = emitter ? audio.CreateInstance(*emitter) : nullptr;
    YDBase::YDString resource;
    if (!creature.PlaySoundOnInstance(instance.get(), name, resource))
        return false;
    // Ownership passes to the director only after a successful start. On the failed path above,
    // the unique pointer destroys the instance on return.
    audio.ReleaseWhenDone(std::move(instance));
    return true;
}
}

// --- sound values ------------------------------------------------------------------------------

void CCCreature::BuildSoundParameters(bool keepVoice)
{
    // Works out the sound values that later events only read, so it has to run again when the
    // appearance or the weapons change. With keepVoice the voice and sound type hashes stay, while
    // weapon rows and surface label are still renewed.
    const ItemRules& rules = ItemRules::Get();
    const int32_t type = m_appearance ? m_appearance->GetAppearanceType() : -1;
    if (!keepVoice)
    {
        m_voiceTypeHash = LabelHashOrUnknown(rules.StringOr(ItemRules::AppearanceTable, type, VoiceTypeColumn));
        m_soundTypeHash = LabelHashOrUnknown(rules.StringOr(ItemRules::AppearanceTable, type, SoundTypeColumn));
    }

    bool ignoresWeapons = false;
    rules.GetBool(ItemRules::AppearanceTable, type, IgnoresWeaponSoundsColumn, ignoresWeapons);
    for (int32_t hand = 0; hand < 2; ++hand)
    {
        m_weaponSoundRows[hand] = -1;
        const AppearancePart* part =
            m_appearance ? m_appearance->GetPart(hand == 0 ? CAppearance::MainHandPart : CAppearance::OffHandPart)
                         : nullptr;
        // An empty hand, or an appearance that ignores weapons, uses the appearance's default row.
        // Otherwise the row comes from the item's base type. Index 0 is the main hand and 1 the
        // off hand, as the event code expects.
        if (ignoresWeapons || !part || !part->hasItem)
            m_weaponSoundRows[hand] = rules.IntOr(ItemRules::AppearanceTable, type, DefaultWeaponSoundColumn, -1);
        else
            m_weaponSoundRows[hand] = rules.IntOr(ItemRules::BaseItemTable, part->baseItem, WeaponSoundColumn, -1);
    }

    // The label is settled in rising priority: the appearance's column, then its material unless
    // the surface is fixed, then an override, which wins even over a fixed surface. With 10 in the
    // column, 12 from the material and no override, the result is 12, or 10 if fixed. An override
    // of 17 gives 17 in both cases.
    int32_t label = rules.IntOr(ItemRules::AppearanceTable, type, SurfaceLabelColumn, 0);
    bool fixed = false;
    rules.GetBool(ItemRules::AppearanceTable, type, FixedSurfaceColumn, fixed);
    if (m_appearance)
    {
        if (!fixed && m_appearance->GetMaterialRow() > 0)
            label = rules.IntOr(MaterialTable, m_appearance->GetMaterialRow(), MaterialSurfaceColumn, label);
        if (m_appearance->GetSurfaceOverride() > 0)
            label = m_appearance->GetSurfaceOverride();
    }
    if (std::find(std::begin(ValidSurfaceLabels), std::end(ValidSurfaceLabels), label) == std::end(ValidSurfaceLabels))
        label = DefaultSurfaceLabel;
    m_surfaceLabel = static_cast<uint32_t>(label);
}

bool CCCreature::MayPlaySounds() const
{
    return CreatureStanceServices::Get().MayPlaySounds(GetId(), m_soundTypeByte, GetCurrentModelMode());
}

// Turns an animation event into the record by which the director picks sounds. An empty record
// doesn't silence the event: HandleSoundEvent still passes it on along with the event's text.
Ydrin::SoundParameters CCCreature::BuildSoundEventParameters(const AnimationEvent& event)
{
    const bool offHand = Contains(event.text, u"Left");
    const int32_t weaponRow = m_weaponSoundRows[offHand ? 1 : 0];
    switch (event.type)
    {
    case 1:
    {
        // The hand named in the text selects the attack record. A creature target puts its surface
        // second and the weapon row last, whereas a placeable puts the weapon row second and its
        // material last, so the two layouts must not be merged.
        const AttackRecord& record = offHand ? m_hands.offHand : m_hands.mainHand;
        if (record.kind == 0 || record.kind == 3 || record.kind == 8)
            return {};
        if (const CCCreature* target = Find(record.targetId))
            return {4, static_cast<int32_t>(target->GetSurfaceLabel()), CreatureImpact, weaponRow};
        int32_t material = 0;
        if (ItemCombatServices::Get().GetPlaceableMaterial(record.targetId, material))
            return {4, weaponRow, PlaceableImpact, material};
        return {};
    }
    case 3:
    case 4:
        // Here the event type chooses the hand, 3 for the main hand and 4 for the off hand, and
        // the text is ignored. Types 5 and 6 follow the same pattern.
        return Switch(DrawSwitch, m_weaponSoundRows[event.type == 3 ? 0 : 1]);
    case 5:
    case 6:
        return Switch(SheatheSwitch, m_weaponSoundRows[event.type == 5 ? 0 : 1]);
    case 7:
    {
        // Only an event whose text asks for the hit and whose target is someone else gets a
        // record. If no creature is found for the target, the surface is 0 instead of the record
        // being dropped.
        const ObjectId targetId = m_hands.target.targetId;
        if (!Contains(event.text, u"|PlayHit") || targetId == GetId())
            return {};
        const CCCreature* target = Find(targetId);
        return {4, target ? static_cast<int32_t>(target->GetSurfaceLabel()) : 0, CreatureImpact, weaponRow};
    }
    case 9:
        return Switch(SwingSwitch, weaponRow);
    case 10:
        return Switch(WhooshSwitch, weaponRow);
    case 17:
        if (!MayPlaySounds())
            return {};
        return {2, static_cast<int32_t>(m_surfaceLabel), static_cast<int32_t>(LabelHash(event.text)), 0};
    case 18:
        // The low four bits of the sound type byte go into the record, and PlayFoleySound uses the
        // high four. A byte of 0x2A gives 10 here and foley row 2.
        return {1, static_cast<int32_t>(m_soundTypeHash), m_soundTypeByte & 0x0F, static_cast<int32_t>(m_surfaceLabel)};
    case 19:
        return Switch(HandlingSwitch, weaponRow);
    default:
        return {};
    }
}

// --- playing the sounds of an animation event -----------------------------------------------------

bool CCCreature::EnsureSoundObjects()
{
    // The first emitter doubles as the sign that everything is set up. Both emitters are stored
    // only after both were created, so either both exist or neither does, and a failed attempt can
    // be repeated on a later call.
    if (m_emitters[0])
        return true;
    Ydrin::IAudioDirector& audio = Ydrin::GetAudio();
    std::unique_ptr<Ydrin::ISoundEmitter> main = audio.CreateEmitter();
    std::unique_ptr<Ydrin::ISoundEmitter> second = audio.CreateEmitter();
    if (!main || !second)
        return false;
    for (auto& instance : m_instances)
        instance = audio.CreateInstance(*main);
    m_emitters[0] = std::move(main);
    m_emitters[1] = std::move(second);
    return true;
}

void CCCreature::HandleSoundEvent(const AnimationEvent& event)
{
    switch (event.type)
    {
    case 1:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 9:
    case 10:
    case 17:
    case 18:
    case 19:
        PlayEventSounds(event.type, event, BuildSoundEventParameters(event));
        return;
    case 14:
    {
        // Footsteps have a record of their own, kind 5, and FillFootstepQuery may refuse the step
        // altogether, in which case nothing is asked of the director.
        FootstepQuery query;
        if (FillFootstepQuery(event, query))
            PlayEventSounds(event.type, event,
                            {query.kind, query.soundIndex, static_cast<int32_t>(query.surface), query.scuff ? 1 : 0});
        return;
    }
    case 20:
    case 28:
        // For these two types the event text itself is the sound's name, so the lookup through
        // GetEventSounds is skipped.
        if (EnsureSoundObjects())
            Ydrin::GetAudio().PlayOnEmitter(*m_emitters[0], event.text, ImmediateParameter);
        return;
    default:
        return;
    }
}

void CCCreature::PlayEventSounds(int32_t type, const AnimationEvent& event, const Ydrin::SoundParameters& parameters)
{
    Ydrin::IAudioDirector& audio = Ydrin::GetAudio();
    std::vector<YDBase::YDString> names;
    audio.GetEventSounds(type, parameters, event.text, names);
    // The emitters are created only once there is a sound to play, so a silent event costs no
    // audio objects.
    if (names.empty() || !EnsureSoundObjects())
        return;
    const bool player = WorldObjectServices::Get().GetPlayerCreatureId() == GetId();
    const int32_t parameter = player ? PlayerParameter : 0;
    const uint32_t now = CreatureStanceServices::Get().GetTickCount();
    IAnimatedModel* model = GetAnimatedModel();
    for (const YDBase::YDString& name : names)
    {
        bool played = true;
        if (type == 14)
        {
            const int32_t foot = Contains(event.text, u"Left") ? 0 : 1;
            // A tick of 0 means this foot has not sounded yet. The unsigned subtraction stays
            // right when the counter wraps: from 0xFFFFFFF0 to 0x10 gives 32. As the tick is set
            // to the same now after a step plays, further names of one event normally fall within
            // the spacing and are skipped.
            if (m_footstepTicks[foot] != 0 && now - m_footstepTicks[foot] < FootstepSpacingMs)
                continue;
            // This sound type takes a new instance for each step, because reusing the foot's own
            // instance would stop the step before it.
            if (m_soundTypeHash == OverlappingStepsSoundType)
            {
                played = PlayOnFreshInstance(*this, audio, name);
            }
            else
            {
                YDBase::YDString resource;
                played = PlaySoundOnInstance(m_instances[foot].get(), name, resource);
            }
            if (played)
                m_footstepTicks[foot] = now;
        }
        else if (type == 17)
        {
            if (m_bodySoundTick != 0 && now - m_bodySoundTick < BodySoundSpacingMs)
                continue;
            YDBase::YDString resource;
            // Instances 2 and 3 take turns, so a body sound doesn't cut off the one before it, as
            // PlaySoundOnInstance stops its instance first. The toggle and the tick move only
            // after a sound really started.
            played = PlaySoundOnInstance(m_instances[m_bodySoundToggle ? 3 : 2].get(), name, resource);
            if (played)
            {
                m_bodySoundTick = now;
                m_bodySoundToggle = !m_bodySoundToggle;
            }
        }
        else
        {
            // Type 18 plays from the main emitter at the body, the others from the second, which
            // UpdateMovementSounds keeps at the hand attachment.
            audio.PlayOnEmitter(*m_emitters[type == 18 ? 0 : 1], name, parameter);
        }
        if (played && model)
            model->OnEventSound(name, event.text);
    }
}

bool CCCreature::FillFootstepQuery(const AnimationEvent& event, FootstepQuery& out)
{
    if (!MayPlaySounds())
        return false;
    // The test needs m_walkRun above zero, so the same character still has footsteps when its gait
    // value is zero.
    if (WorldObjectServices::Get().GetPlayerCreatureId() == GetId() && m_appearance &&
        m_appearance->GetAppearanceType() == SilentRunnerAppearance && m_walkRun > 0.0f)
        return false;
    m_lastLocomotionMode = static_cast<uint8_t>(m_movement.GetLocomotionMode());
    out.kind = 5;
    out.soundIndex = m_soundTypeByte & 0x0F;
    out.surface = m_surfaceLabel;
    out.scuff = Contains(event.text, u"|Scuff");
    return true;
}

bool CCCreature::PlaySoundOnInstance(Ydrin::ISoundInstance* instance, const YDBase::YDString& eventName,
                                     YDBase::YDString& resource)
{
    if (!instance)
        return false;
    // The player's own steps are heard at the listener, everyone else's where they walk.
    instance->Set3D(WorldObjectServices::Get().GetPlayerCreatureId() != GetId());
    instance->Stop();
    // Binding is skipped when the instance already holds this event, which is the usual case for
    // repeated steps. The gait parameter is set before Start, so the sound begins with the right
    // value.
    if (instance->GetEventName() != eventName && !instance->Bind(eventName))
        return false;
    instance->SetParameter(YDBase::YDString(u"walk/run"), m_walkRun);
    if (!instance->Start())
        return false;
    resource = instance->GetPlayingResource();
    return true;
}

// --- surface, foley and voice --------------------------------------------------------------------

void CCCreature::PlaySurfaceSound(int32_t row, const Math::Vector3f& position)
{
    // The material row gives a label row, the label row a text, and the hash of that text names
    // the column to read in the given row of the surface table. An INVALID label is emptied, so it
    // ends at the Unknown column like a missing one.
    const ItemRules& rules = ItemRules::Get();
    const int32_t material = m_appearance ? m_appearance->GetMaterialRow() : 0;
    YDBase::YDString label;
    int32_t labelRow = 0;
    if (rules.GetInt(MaterialTable, material, MaterialSurfaceColumn, labelRow))
        label = rules.StringOr(SurfaceLabelTable, labelRow, LabelHash(YDBase::YDString(u"label")));
    if (label == YDBase::YDString(u"INVALID"))
        label.clear();
    const YDBase::YDString sound = rules.StringOr(SurfaceSoundTable, row, LabelHashOrUnknown(label));
    if (!sound.IsEmpty())
        Ydrin::GetAudio().PlaySound(sound, position, 0, GetId());
}

void CCCreature::PlayFoleySound(const Math::Vector3f* position)
{
    if (!MayPlaySounds())
        return;
    const Math::Vector3f point = position ? *position : GetPositionValue();
    const float dx = point.x - m_lastFoley.x;
    const float dy = point.y - m_lastFoley.y;
    const float dz = point.z - m_lastFoley.z;
    const int32_t row = m_soundTypeByte >> 4;
    // The squared distance is compared directly with m_foleyDistance, so that member holds a
    // squared length. Its range of 0.8 to 1.196 stands for about 0.89 to 1.09 units of movement.
    if (dx * dx + dy * dy + dz * dz <= m_foleyDistance || row < 1)
        return;
    const YDBase::YDString sound = ItemRules::Get().StringOr(FoleySoundTable, row, m_soundTypeHash);
    if (!sound.IsEmpty())
        Ydrin::GetAudio().PlaySound(sound, point, 0, GetId());
    // The point and the next threshold are renewed even if the table had no sound, so the lookup
    // isn't repeated on every frame. The random part keeps the sounds from falling into a steady
    // beat.
    m_lastFoley = point;
    m_foleyDistance = 0.8f + static_cast<float>(YDBase::CrtRandom::Next() % 100) * 0.004f;
}

void CCCreature::PlayVoiceOver(IConversationVoiceOver* conversation, bool stopCurrent)
{
    if (m_voiceOverName.IsEmpty() || !conversation)
        return;
    YDBase::YDString path;
    YDBase::YDString facial;
    if (!conversation->GetVoiceOverPath(m_voiceOverName, path, facial))
        return;
    IAnimatedModel* model = GetAnimatedModel();
    if (!model)
        return;
    if (stopCurrent && model->IsFacialAnimationPlaying())
        model->StopFacialAnimation();
    EnsureSoundObjects();
    // The facial animation comes before the sound path here, the reverse of GetVoiceOverPath. Both
    // are strings, so swapping them would still compile.
    model->PlayFacialAnimation(facial, path, m_emitters[0].get(),
                               CreatureStanceServices::Get().GetVoiceOverSetting() == 0.0f, 1);
}

void CCCreature::StopAllSounds()
{
    for (auto& emitter : m_emitters)
    {
        if (emitter)
        {
            emitter->StopAll();
            emitter->ClearChanged();
        }
    }
}

// --- the per-frame step ----------------------------------------------------------------------------

void CCCreature::UpdateMovementSounds(float seconds)
{
    Math::Vector3f point = GetPositionValue();
    const int32_t mode = WorldObjectServices::Get().GetGameMode();
    IAnimatedModel* model = GetAnimatedModel();
    if ((mode == 4 || mode == 5) && model)
    {
        point = model->GetOrigin();
        // The area is given the sound type byte to update before the foley call, because
        // PlayFoleySound takes its table row from that byte.
        if (GetAreaId() != InvalidObjectId)
            AreaSoundServices::Get().GetSoundType(GetAreaId(), point, m_soundTypeByte);
        PlayFoleySound(&point);
    }

    const float height = m_appearance ? GetHeadHeight() * 0.5f : DefaultBodyHeight;
    const Math::Vector3f raised(point.x, point.y, point.z + height);
    if (EnsureSoundObjects())
    {
        m_emitters[0]->MoveTo(raised);
        // The hand position starts out as the raised body point, so without a model both emitters
        // stay together.
        Math::Vector3f held = raised;
        if (model)
            model->GetAttachmentPosition(IAnimatedModel::HandAttachmentSlot, held);
        m_emitters[1]->MoveTo(held);
    }

    m_environmentTimer -= seconds;
    if (m_environmentTimer < 0.0f)
    {
        // The next check comes after 0.3 to 0.498 seconds. The random part keeps creatures from
        // all asking for their environment in the same frame.
        m_environmentTimer = static_cast<float>(YDBase::CrtRandom::Next() % 100) * 0.002f + 0.3f;
        if (GetAreaId() != InvalidObjectId && WorldObjectServices::Get().GetPlayerCreatureId() != GetId() &&
            m_emitters[0])
        {
            const YDBase::YDString environment = AreaSoundServices::Get().GetSoundEnvironment(GetAreaId(), raised);
            m_emitters[0]->SetEnvironment(environment);
            m_emitters[1]->SetEnvironment(environment);
        }
    }

    const int32_t locomotion = m_movement.GetLocomotionMode();
    m_lastLocomotionMode = static_cast<uint8_t>(locomotion);
    // The gait value moves by one per second between 0 and 1: running in mode 2 from 0.5 for 0.1
    // seconds gives 0.6, and modes 1 and 4 lower it at the same rate. Modes 0 and 3 reset it at
    // once, and other modes keep it. PlaySoundOnInstance passes it to each sound it starts.
    switch (locomotion)
    {
    case 0:
    case 3:
        m_walkRun = 0.0f;
        break;
    case 2:
        m_walkRun = std::min(1.0f, m_walkRun + seconds);
        break;
    case 1:
    case 4:
        m_walkRun = std::max(0.0f, m_walkRun - seconds);
        break;
    default:
        break;
    }
}

/*
 * Binds a world object to a table row, loads a model scaled to the wanted size and steps it
 * through its phases. Apply comes first, as it stores the row number that the sound getters look
 * up and loads the model whose animations SetPhase checks. Advance then offers SetPhase the later
 * phases in turn until one can be played, and SetPhase starts its sound and its animation.
 * Position and facing are kept aside until the first phase begins. The object owns the looping
 * sound and the loaded model resources, and gives up the old ones when it is bound anew or
 * destroyed.
 */
#include "world/items/CCVisualEffect.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/ISoundObjects.h"
#include "base/app/services/ISystems.h"
#include "world/objects/AnimatedModelFactory.h"
#include "world/objects/IAnimatedModel.h"
#include "world/objects/WorldObjectServices.h"

#include <cmath>

namespace
{
// Indexed by Phase. The 0 at either end means no animation, so SetPhase refuses PhaseNone and
// PhaseFinished. The numbers do not rise with the phase: impact (2) plays 502 and duration (3)
// plays 501. Keep the three constants below in step.
constexpr std::array<uint32_t, 6> PhaseAnimations{0, 500, 502, 501, 503, 0};
constexpr uint32_t StartAnimation = 500;
constexpr uint32_t ImpactAnimation = 502;
constexpr uint32_t DurationAnimation = 501;
// The sound getters return references, so they need an object that outlives the call when there is
// no row.
const VisualEffectSound NoVisualEffectSound;
// The model factory's kind for a visual effect's model.
constexpr int32_t VisualEffectModelKind = 16;
}

CCVisualEffect::CCVisualEffect(ObjectId requestedId) : CCObject(GameObjectType::VisualEffect, requestedId)
{
    m_ownerId = requestedId;
    // The factory may return nothing, so the methods below test GetAnimatedModel before using it.
    if (std::unique_ptr<IAnimatedModel> model = MakeAnimatedModel(VisualEffectModelKind))
        CreateAnimatedModel(std::move(model));
}

CCVisualEffect::~CCVisualEffect()
{
    ReleaseModel();
    ReleaseLoopingSound();
}

uint32_t CCVisualEffect::GetPhaseAnimation(int32_t phase)
{
    return phase >= 0 && phase < static_cast<int32_t>(PhaseAnimations.size()) ? PhaseAnimations[static_cast<size_t>(phase)]
                                                                               : 0;
}

const VisualEffectCache::VisualEffectEntry* CCVisualEffect::Row() const
{
    // Row 0 means not bound. Callers must also expect null for a bound row that the cache cannot
    // supply.
    return m_row != 0 ? VisualEffectCache::Get().GetEntry(m_row) : nullptr;
}

bool CCVisualEffect::ParseTint(const YDBase::YDString& text, Math::Vector4f& colour)
{
    const uint32_t value = text.ToUnsigned();
    if (value == 0)
        return false;
    // The bytes are alpha, red, green, blue from the top. 0x80FF4000 gives red 1.0, green 64/255
    // (about 0.25), blue 0 and alpha 128/255 (about 0.5). A text with six digits therefore has
    // alpha 0.
    colour = Math::Vector4f(static_cast<float>((value >> 16) & 255u) / 255.0f,
                            static_cast<float>((value >> 8) & 255u) / 255.0f, static_cast<float>(value & 255u) / 255.0f,
                            static_cast<float>(value >> 24) / 255.0f);
    return true;
}

// Expects the sizes in rising order. With sizes 1, 2 and 4, a size of 1.4 picks index 0, 3 lies
// midway and picks index 1, and 5 is beyond the largest and picks index 2. An unknown size (0 or
// less), or a row without sizes, picks the first model.
int32_t CCVisualEffect::ChooseModel(const VisualEffectCache::VisualEffectEntry& row, float size)
{
    const int32_t count = std::max(row.GetModelCount(), 1);
    int32_t chosen = 0;
    if (!(size > 0.0f && row.sizes[0] > 0.0f && count > 1))
        return chosen;
    for (int32_t i = 1; i < count; ++i)
    {
        const float below = row.sizes[static_cast<size_t>(i - 1)];
        const float above = row.sizes[static_cast<size_t>(i)];
        if (size <= below)
            break;
        if (size <= above)
        {
            // The nearer size wins; a tie keeps the smaller model.
            chosen = std::fabs(size - below) <= std::fabs(above - size) ? i - 1 : i;
            break;
        }
        if (i == count - 1)
            chosen = i;
    }
    return chosen;
}

bool CCVisualEffect::Apply(const VisualEffectParams& params, IAnimatedModel* target, float size,
                           const VisualEffectCache::VisualEffectEntry* row)
{
    // Set before Row() is called, which reads it. The number stays even if the rest of Apply
    // fails.
    m_row = params.row;
    m_word = params.word;
    if (!row)
        row = Row();
    if (!row)
        return false;
    Math::Vector4f parsedTint;
    // A tint in the parameters wins over the row's, which is parsed only when they have none.
    const bool hasParsedTint = !params.GetTint() && ParseTint(row->tint, parsedTint);

    const int32_t chosen = ChooseModel(*row, size);
    const YDBase::YDString name = row->models[static_cast<size_t>(chosen)].Trim(u" \t");
    // A crust needs a model to lie on. This check comes before LoadModel, so the model loaded
    // earlier is not released.
    if (row->crust && !target)
        return false;
    if (!LoadModel(name, target, row->crust))
        return false;

    IAnimatedModel* model = GetAnimatedModel();
    if (row->modelFlag)
        model->SetModelFlag(ModelFlag);
    // PlayPhaseSound binds a sound name only when it creates the instance. One left from the
    // former row would go on playing that row's sound.
    ReleaseLoopingSound();
    const float chosenSize = row->sizes[static_cast<size_t>(chosen)];
    // Makes up the gap between the wanted size and the model's own: size 3 with a model of size 2
    // gives 1.5, and a parameter scale of 2 then makes 3.0.
    m_scaleFactor = size > 0.0f && chosenSize > 0.0f ? size / chosenSize : 1.0f;
    model->SetScale(params.scale * m_scaleFactor);
    if (const Math::Vector4f* tint = params.GetTint())
        model->SetTint(*tint);
    else if (hasParsedTint)
        model->SetTint(parsedTint);
    SetDebugLabel(YDBase::YDString::Formatted(u"(%u)%ls", static_cast<uint32_t>(GetId()), name.c_str()));
    OnEffectLoaded();
    return true;
}

bool CCVisualEffect::LoadModel(const YDBase::YDString& name, IAnimatedModel* target, bool crust)
{
    // The old resources go before the new load, so after a failure no model is loaded, though
    // m_modelName still names the last one that was.
    ReleaseModel();
    IAnimatedModel* model = GetAnimatedModel();
    if (!model || !model->LoadEffectModel(static_cast<uint32_t>(GetId()), name, target, crust))
        return false;
    m_modelLoaded = true;
    m_modelName = name;
    return true;
}

void CCVisualEffect::ReleaseModel()
{
    if (!m_modelLoaded)
        return;
    if (IAnimatedModel* model = GetAnimatedModel())
        model->ReleaseResources();
    m_modelLoaded = false;
}

bool CCVisualEffect::SetPhase(int32_t phase)
{
    IAnimatedModel* model = GetAnimatedModel();
    const uint32_t animation = GetPhaseAnimation(phase);
    // A phase that cannot be played leaves m_phase as it was, which lets Advance try the next one.
    if (!model || animation == 0 || !model->CanPlay(animation))
    {
        OnEffectLoaded();
        return false;
    }
    const bool first = m_phase == PhaseNone;
    // The sound must come before m_phase changes: PlayPhaseSound does nothing when the phase it is
    // given equals m_phase.
    PlayPhaseSound(phase);
    m_phase = phase;
    if (first)
    {
        // Position and facing kept so far reach the object now.
        SetPosition(m_storedPosition, true);
        SetOrientation(m_storedFacing);
    }
    PlayPhaseAnimation(animation);
    OnEffectLoaded();
    return true;
}

// Phases the model cannot play are skipped. From PhaseNone, a model with only animation 501 fails
// start and impact and lands in PhaseDuration; the next call tries PhaseEnd, fails, and gives
// PhaseFinished. `current` is a copy because SetPhase changes m_phase.
int32_t CCVisualEffect::Advance()
{
    const int32_t current = m_phase;
    if (current == PhaseNone && SetPhase(PhaseStart))
        return PhaseStart;
    if (current <= PhaseStart && SetPhase(PhaseImpact))
    {
        StopAnimation(StartAnimation);
        return PhaseImpact;
    }
    if (current <= PhaseImpact && SetPhase(PhaseDuration))
    {
        StopAnimation(StartAnimation);
        StopAnimation(ImpactAnimation);
        return PhaseDuration;
    }
    if (current <= PhaseDuration && SetPhase(PhaseEnd))
    {
        StopAnimation(StartAnimation);
        StopAnimation(ImpactAnimation);
        EndAnimation(DurationAnimation);
        return PhaseEnd;
    }
    m_phase = PhaseFinished;
    return PhaseFinished;
}

int32_t CCVisualEffect::GetEndMode() const
{
    // An impact of 800 ms with no duration animation gives 1. With both, or with neither, the
    // result is 2.
    return GetAnimationLengthMs(ImpactAnimation) > 0 && GetAnimationLengthMs(DurationAnimation) <= 0 ? 1 : 2;
}

void CCVisualEffect::PlayPhaseAnimation(uint32_t animation)
{
    if (IAnimatedModel* model = GetAnimatedModel())
        model->StartAnimation(animation, 1.0f, -1.0f, 0.0f, {}, {}, true);
}

void CCVisualEffect::StopAnimation(uint32_t animation)
{
    if (IAnimatedModel* model = GetAnimatedModel())
        model->StopAnimation(animation);
}

void CCVisualEffect::EndAnimation(uint32_t animation)
{
    if (IAnimatedModel* model = GetAnimatedModel())
        model->EndAnimation(animation);
}

void CCVisualEffect::SetEffectPosition(const Math::Vector3f& position)
{
    m_storedPosition = position;
    if (m_phase >= PhaseStart)
        SetPosition(position, false);
}

void CCVisualEffect::SetFacing(const Math::Vector3f& direction)
{
    m_storedFacing = direction;
    if (m_phase >= PhaseStart)
        SetOrientation(direction);
}

void CCVisualEffect::AttachModelToScene(void* scene)
{
    if (IAnimatedModel* model = GetAnimatedModel(); model && scene)
        model->AttachToScene(scene);
}

void CCVisualEffect::DetachModelFromScene()
{
    ReleaseLoopingSound();
    CCObject::DetachModelFromScene();
}

void CCVisualEffect::AIUpdate(float)
{
    // The emitter follows the effect for the looping sound; the impact and cessation sounds get
    // their position once, when they start.
    if (m_loopingSound && m_soundEmitter)
        m_soundEmitter->MoveTo(SoundPosition());
}

const VisualEffectSound& CCVisualEffect::GetImpactSound() const
{
    const auto* row = Row();
    return row ? row->impact : NoVisualEffectSound;
}

const VisualEffectSound& CCVisualEffect::GetDurationSound() const
{
    const auto* row = Row();
    return row ? row->duration : NoVisualEffectSound;
}

const VisualEffectSound& CCVisualEffect::GetCessationSound() const
{
    const auto* row = Row();
    return row ? row->cessation : NoVisualEffectSound;
}

Math::Vector3f CCVisualEffect::SoundPosition() const
{
    const Math::Vector3f& position = GetPositionValue();
    // x and y both 0 count as not placed, whatever z is: (0, 0, 5) yields the model's origin.
    // Without a model the position itself is returned.
    if (position.x == 0.0f && position.y == 0.0f)
    {
        if (const IAnimatedModel* model = GetAnimatedModel())
            return model->GetOrigin();
    }
    return position;
}

void CCVisualEffect::PlayPhaseSound(int32_t phase)
{
    if (phase == m_phase || WorldObjectServices::Get().GetGameMode() == LoadingGameMode)
        return;
    // A change of phase silences the loop but keeps the instance, so a later duration phase can
    // start it again without binding.
    if (m_loopingSound)
        m_loopingSound->Stop();
    Ydrin::IAudioDirector& audio = Ydrin::GetAudio();
    const Math::Vector3f at = SoundPosition();
    switch (phase)
    {
    case PhaseImpact:
        if (const VisualEffectSound& sound = GetImpactSound(); !sound.name.empty())
            audio.PlaySound(sound.name, at, 0, GetId());
        break;
    case PhaseDuration:
    {
        const VisualEffectSound& sound = GetDurationSound();
        if (!m_loopingSound)
        {
            if (!m_soundEmitter)
                m_soundEmitter = audio.CreateEmitter();
            if (m_soundEmitter)
                m_loopingSound = audio.CreateInstance(*m_soundEmitter);
            // A sound that cannot be bound is dropped: the effect stays silent.
            if (m_loopingSound && !m_loopingSound->Bind(sound.name))
                m_loopingSound.reset();
        }
        if (!m_loopingSound)
            break;
        m_loopingSound->SetLevel(sound.volume);
        m_loopingSound->SetParameter(YDBase::YDString(u"pitch"), sound.pitch);
        // The emitter exists here, since an instance is created only from one and
        // ReleaseLoopingSound leaves the emitter in place.
        m_soundEmitter->MoveTo(at);
        m_loopingSound->Start();
        break;
    }
    case PhaseEnd:
        if (const VisualEffectSound& sound = GetCessationSound(); !sound.name.empty())
            audio.PlaySound(sound.name, at, 0, GetId());
        break;
    default:
        break;
    }
}

void CCVisualEffect::ReleaseLoopingSound()
{
    if (m_loopingSound)
        m_loopingSound->Stop();
    m_loopingSound.reset();
}

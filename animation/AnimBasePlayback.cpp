// Playing animations on a model: per animation through the tree of the bank that holds it, and the
// current animation's changes with transition curves, weight fades and bank cross-fades; the
// transition table, the sounds started for an animation, root motion and the locomotion block.

#include "animation/AnimBankRecord.h"

#include "animation/RootMotion.h"
#include "animation/TransitionTable.h"
#include "base/app/services/AppServices.h"
#include "base/app/services/IBaseObject.h"
#include "base/app/services/ISystems.h"
#include "base/hash/Crc32.h"
#include "base/log/Log.h"
#include "base/threads/ScopedLock.h"
#include "graphics/scene/ObjectServices.h"
#include "graphics/scene/ObjectViews.h"
#include "world/items/ItemRules.h"
#include "world/movement/RowNameTable.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int32_t PlaybackAnimationTable = 0;
constexpr uint32_t PlaybackBaseAnimationColumn = 0xFFC372E7u;
// Stands for a length that is not known. Being below zero, it is clamped to 0 by
// GetAnimationLength and makes FindAnimationMotion fail.
constexpr int32_t PlaybackUnknownLengthMs = -1000;

// Turns an animation's id into the name that the trees use. Id 0 means no animation and leaves the
// output alone; an id without a name, or with an empty one, also fails.
bool PlaybackName(uint32_t animation, YDBase::YDString& out)
{
    if (animation == 0)
        return false;
    bool found = false;
    out = RowNameTable::Instance().GetName(static_cast<int32_t>(animation), &found);
    return found && !out.IsEmpty();
}

std::u16string PlaybackKey(const YDBase::YDString& text)
{
    return std::u16string(text.c_str(), text.Length());
}

int32_t PlaybackRulesInt(uint32_t animation, uint32_t column)
{
    // Starts at 0 so that a lookup which writes nothing reads as 0.
    int32_t value = 0;
    ItemRules::Get().GetInt(PlaybackAnimationTable, static_cast<int32_t>(animation), column, value);
    return value;
}

// The root motion of a bank's record as the alignment reads it. It keeps its own copy of the
// record, whose handle holds the bytes, so that the bank may unload while the model follows it.
class AnimBaseAlignedMotion final : public IAlignedAnimation
{
public:
    explicit AnimBaseAlignedMotion(const Animation::RootMotionRecord& record) : m_record(record) {}
    bool IsLoaded() const override { return Animation::IsAnimationData(m_record.bytes); }
    int32_t GetLengthMs() const override { return Animation::GetLengthMs(m_record.bytes); }
    Math::Vector4f GetRootTranslation(int32_t milliseconds) const override
    {
        // Starts at zero so that a read which writes nothing means no shift.
        Math::Vector3f at(0.0f, 0.0f, 0.0f);
        Animation::GetRootTranslation(m_record.bytes, milliseconds, at);
        // The w of 0 makes this an offset, whereas AnchorToMotion passes the model's own place
        // with a w of 1.
        return Math::Vector4f(at, 0.0f);
    }
    Math::Quaternion GetRootRotation(int32_t milliseconds) const override
    {
        Math::Quaternion turn;
        Animation::GetRootRotation(m_record.bytes, milliseconds, turn);
        return turn;
    }

private:
    Animation::RootMotionRecord m_record;
};
}

bool AnimBase::ResolveBank(const YDBase::YDString& animation, const YDBase::YDString& bank, YDBase::YDString& out) const
{
    // PlayAnimationByName and SetAnimationTime hold this lock already when they call, so it has to
    // be one that the same thread may take again.
    Multithreading::ScopedLock lock(m_lock);
    // A bank that is listed wins without a check that it holds the animation. An empty or unlisted
    // bank falls back to a search by the animation's name.
    if (!bank.IsEmpty() && std::find(m_bankOrder.begin(), m_bankOrder.end(), bank) != m_bankOrder.end())
    {
        out = bank;
        return true;
    }
    return FindBankOfAnimation(animation, out);
}

void AnimBase::AnchorToMotion(uint32_t animation)
{
    // An animation without root motion leaves an earlier anchor as it is.
    const Animation::RootMotionRecord* record = FindMotionData(animation);
    if (!record || !Animation::HasRootMotion(record->bytes))
        return;
    // The alignment is handed a bare pointer, so this member has to keep the motion alive for as
    // long as the alignment follows it.
    m_alignedMotion = std::make_unique<AnimBaseAlignedMotion>(*record);
    m_anchoredAnimation = animation;
    Math::Vector3f at = GetPosition();
    GetAlignment().Start(m_alignedMotion.get(), Math::Vector4f(at, 1.0f), GetOrientation(), m_speed);
}

// ---- per animation

bool AnimBase::PlayAnimationByName(const YDBase::YDString& animation, const YDBase::YDString& bank, float speed,
                                   float start, float weight, float rate)
{
    Graphics::IAnimatable* animatable = GetAnimatableModel();
    if (!animatable)
        return false;
    // Held from the search for the bank up to the weight, so another thread that takes this lock
    // cannot step in between.
    Multithreading::ScopedLock lock(m_lock);
    YDBase::YDString key;
    if (!ResolveBank(animation, bank, key))
        return false;
    // Layers that add to the pose leave the bank's own weight alone.
    if (!animatable->GetAnimationFlagA(animation, key))
        FadeInIfStopped(key, rate);
    if (!animatable->PlayAnimation(key, animation, speed, start))
        return false;
    // Play first, then weight: an animation that the tree refuses gets no weight.
    animatable->SetAnimationWeight(key, animation, weight, rate);
    return true;
}

bool AnimBase::PlayAnimationById(uint32_t animation, float speed, float start, float weight, float rate,
                                 const YDBase::YDString& bank, bool anchor)
{
    YDBase::YDString name;
    if (!PlaybackName(animation, name))
        return false;
    const bool played = PlayAnimationByName(name, bank, speed, start, weight, rate);
    // The model is anchored only to an animation that did start.
    if (played && anchor)
        AnchorToMotion(animation);
    return played;
}

bool AnimBase::StopAnimation(const YDBase::YDString& animation, const YDBase::YDString& bank)
{
    YDBase::YDString anchored;
    // The alignment is ended before the model is looked for, so the anchor goes even when there is
    // no model to stop anything on. Names are compared because the caller gives a name while the
    // anchor is kept as an id.
    if (m_anchoredAnimation != 0 && PlaybackName(m_anchoredAnimation, anchored) && anchored == animation)
    {
        GetAlignment().Clear();
        m_anchoredAnimation = 0;
    }
    Graphics::IAnimatable* animatable = GetAnimatableModel();
    if (!animatable)
        return false;
    // A bank given here is used as it stands, without the fallback to a search that ResolveBank
    // makes for an unlisted one.
    YDBase::YDString key = bank;
    if (key.IsEmpty() && !FindBankOfAnimation(animation, key))
        return false;
    const bool stopped = animatable->StopAnimation(key, animation);
    // The sounds end even if the tree reports that it stopped nothing.
    StopAnimationSounds(animation);
    return stopped;
}

bool AnimBase::StopAnimationById(uint32_t animation)
{
    YDBase::YDString name;
    return PlaybackName(animation, name) && StopAnimation(name, {});
}

void AnimBase::ResetPlayback()
{
    // Both stops need the ids, so they come before the ids are cleared. The one-off and the blend
    // animations are not touched by the reset.
    StopAnimationById(m_previousAnimation);
    StopAnimationById(m_currentAnimation);
    m_speed = 0.0f;
    m_weightRate = 0.0f;
    m_currentAnimation = 0;
    m_previousAnimation = 0;
    // The base goes back to animation 1, not to 0, which would mean none.
    m_baseAnimation = 1;
    m_currentName.clear();
    m_currentBank.clear();
    m_previousBank.clear();
}

// A set plays in the bank of its first animation.
bool AnimBase::FindSetBank(const std::vector<YDBase::YDString>& animations, YDBase::YDString& bank,
                           Graphics::IBaseObject::StringArray& names) const
{
    // Only the first name is looked up; the others are passed on unchecked.
    if (animations.empty() || !FindBankOfAnimation(animations.front(), bank))
        return false;
    for (const YDBase::YDString& name : animations)
        names.Add(name);
    return true;
}

bool AnimBase::PlayAnimationSet(const std::vector<YDBase::YDString>& animations, float speed, float start)
{
    Graphics::IAnimatable* animatable = GetAnimatableModel();
    YDBase::YDString key;
    Graphics::IBaseObject::StringArray names;
    return animatable && FindSetBank(animations, key, names) && animatable->PlayAnimations(key, names, speed, start);
}

bool AnimBase::StopAnimationSet(const std::vector<YDBase::YDString>& animations)
{
    Graphics::IAnimatable* animatable = GetAnimatableModel();
    YDBase::YDString key;
    Graphics::IBaseObject::StringArray names;
    if (!animatable || !FindSetBank(animations, key, names))
        return false;
    const bool stopped = animatable->StopAnimations(key, names);
    // Sounds are filed per animation, so each name of the set is cleared by itself, whatever the
    // tree answered.
    for (const YDBase::YDString& name : animations)
        StopAnimationSounds(name);
    return stopped;
}

bool AnimBase::SetAnimationSpeed(const YDBase::YDString& animation, float speed, const YDBase::YDString& bank)
{
    Graphics::IAnimatable* animatable = GetAnimatableModel();
    YDBase::YDString key;
    if (!animatable || !ResolveBank(animation, bank, key))
        return false;
    // True from here on means that a bank was found, not that the animation is playing.
    animatable->SetAnimationRate(key, animation, speed);
    return true;
}

bool AnimBase::SetAnimationTime(const YDBase::YDString& animation, float seconds, const YDBase::YDString& bank,
                                bool fireEvents)
{
    Graphics::IAnimatable* animatable = GetAnimatableModel();
    Multithreading::ScopedLock lock(m_lock);
    YDBase::YDString key;
    if (!animatable || !ResolveBank(animation, bank, key))
        return false;
    if (fireEvents)
        animatable->SetAnimationTimeBlended(key, animation, seconds, 1);
    else
        animatable->SetAnimationTime(key, animation, seconds);
    return true;
}

bool AnimBase::SetAnimationWeightCurve(const YDBase::YDString& animation, const Animation::TransitionCurve& curve,
                                       int32_t direction, const YDBase::YDString& bank)
{
    Graphics::IAnimatable* animatable = GetAnimatableModel();
    YDBase::YDString key;
    if (!animatable || !ResolveBank(animation, bank, key))
        return false;
    // The curve belongs to one animation inside the bank's tree. PlayAnimation passes direction 0
    // for the animation it leaves and 1 for the one it enters.
    GraphicsStructures::ObjectAnimationTree* tree = animatable->FindAnimationTree(key);
    return tree && tree->SetWeightCurve(animation.c_str(), curve.values, direction);
}

bool AnimBase::FadeAnimation(const YDBase::YDString& animation, float weight, float rate, const YDBase::YDString& bank)
{
    Graphics::IAnimatable* animatable = GetAnimatableModel();
    YDBase::YDString key;
    if (!animatable || !ResolveBank(animation, bank, key))
        return false;
    // Read before the change, to tell a fade-out from a weight that was 0 already. Going from 0.5
    // to 0 stops the sounds as the fade begins, not when it ends; going from 0 to 0 leaves them
    // alone.
    const float before = animatable->GetAnimationWeight(key, animation);
    animatable->SetAnimationWeight(key, animation, weight, rate);
    if (before != 0.0f && weight == 0.0f)
        StopAnimationSounds(animation);
    return true;
}

// ---- the current animation

bool AnimBase::PlayAnimation(uint32_t animation, float speed, float rate, float start, const YDBase::YDString& name,
                             const YDBase::YDString& bank, bool anchor)
{
    // A looping animation becomes the base that later one-shot animations turn back to.
    if (IsAnimationLooping(animation))
        m_baseAnimation = animation;
    // The current pair moves to the previous one before it is overwritten, since the transition
    // and the fade-out below need both the animation and the bank that are being left.
    m_previousAnimation = m_currentAnimation;
    m_previousBank = m_currentBank;
    m_currentAnimation = animation;
    m_currentName = name;
    // A name given by the caller wins over the one that the id stands for.
    if (m_currentName.IsEmpty() && animation != 0)
        PlaybackName(animation, m_currentName);
    m_currentBank = bank;
    if (m_currentBank.IsEmpty() && !FindBankOfAnimation(m_currentName, m_currentBank))
        m_currentBank.clear();
    // Set before anything is played, because AnchorToMotion hands this speed to the alignment.
    m_speed = speed;
    m_weightRate = rate;
    const bool looping = IsAnimationLooping(m_currentAnimation);
    // A one-shot may name its own base in the low 16 bits of its rule. A value of 0x20005 gives
    // base 5, while 0x20000 gives 0 and keeps the base held so far.
    if (!looping)
        if (const int32_t base = PlaybackRulesInt(animation, PlaybackBaseAnimationColumn) & 0xFFFF; base != 0)
            m_baseAnimation = static_cast<uint32_t>(base);
    const bool changed = m_currentAnimation != m_previousAnimation;
    // Bank names that differ only in case count as the same bank, so they start no cross-fade.
    const bool bankChanged = !m_currentBank.EqualsNoCase(m_previousBank);
    // A loop that is current already runs on undisturbed, and the answer is false although nothing
    // failed. A one-shot asked for again gets past this and is played anew.
    if (looping && !changed && !bankChanged)
        return false;

    bool played = false;
    if (!m_currentName.IsEmpty())
    {
        played = PlayAnimationByName(m_currentName, m_currentBank, speed, start, 1.0f, rate);
        if (played && anchor)
            AnchorToMotion(m_currentAnimation);
    }
    else
    {
        // Reached without a name, as for id 0, where nothing starts and the result is false. The
        // steps below still run and fade out the animation being left.
        played = PlayAnimationById(m_currentAnimation, speed, start, 1.0f, rate, m_currentBank, anchor);
    }

    // The weights are crossed after the play call, since that call itself sets the new animation's
    // weight to 1.
    if (changed || bankChanged)
    {
        if (const Animation::TransitionCurve* transition =
                FindTransition(m_previousAnimation, m_currentAnimation, m_previousBank, m_currentBank))
        {
            // A copy, so that the steps below do not lean on the table's own entry.
            const Animation::TransitionCurve curve = *transition;
            YDBase::YDString from;
            YDBase::YDString to;
            if (PlaybackName(m_previousAnimation, from) && PlaybackName(m_currentAnimation, to))
                QM_LOG(Animation, u"Animation: \"%ls\" follows \"%ls\" by their transition of %.2f s", to.c_str(),
                       from.c_str(), static_cast<double>(curve.GetDuration()));
            // Both sides follow the same curve, the old animation with direction 0 and the new one
            // with direction 1.
            SetAnimationWeightCurveById(m_previousAnimation, curve, 0, m_previousBank);
            SetAnimationWeightCurveById(m_currentAnimation, curve, 1, m_currentBank);
            if (bankChanged)
            {
                // A bank has a weight of its own, under its key used as an animation name. It is
                // crossed over only when the bank changes; within one bank it would fade out the
                // bank that goes on playing.
                SetAnimationWeightCurve(m_previousBank, curve, 0, {});
                SetAnimationWeightCurve(m_currentBank, curve, 1, {});
            }
        }
        else
        {
            // The old bank must still be loaded. If the same animation moves from bank A to bank B
            // and A is gone, ResolveBank would fall back to a search, could find B, and the fade
            // would hit the animation just started.
            if (GetAnimationBankIndex(m_previousBank) >= 0 && !m_previousBank.IsEmpty())
                FadeAnimationById(m_previousAnimation, 0.0f, rate, m_previousBank);
            if (bankChanged)
            {
                // Without a curve the two banks are crossed with the plain rate, the new one
                // towards 1 and the old one towards 0.
                FadeAnimation(m_currentBank, 1.0f, rate, {});
                FadeAnimation(m_previousBank, 0.0f, rate, {});
            }
        }
    }

    if (!looping)
    {
        // The marker tells the owner when to start the way back to the base animation.
        const Animation::TransitionCurve* back = FindTransition(m_currentAnimation, m_baseAnimation, {}, {});
        YDBase::YDString current;
        YDBase::YDString key;
        if (back && PlaybackName(m_currentAnimation, current) && FindBankOfAnimation(current, key))
            if (Graphics::IAnimatable* animatable = GetAnimatableModel())
                if (GraphicsStructures::ObjectAnimationTree* tree = animatable->FindAnimationTree(key))
                {
                    const float length = static_cast<float>(GetAnimationLengthMs(m_currentAnimation)) * 0.001f;
                    // The marker lies one transition before the end: for a length of 2000 ms and a
                    // curve of 0.25 s it is set at 1.75 s.
                    tree->SetMarker(current.c_str(), length - back->GetDuration());
                    YDBase::YDString base;
                    if (PlaybackName(m_baseAnimation, base))
                        QM_LOG(Animation, u"Animation: \"%ls\" turns back to \"%ls\" %.2f s before its end",
                               current.c_str(), base.c_str(), static_cast<double>(back->GetDuration()));
                }
    }
    return played;
}

void AnimBase::RestartAnimation()
{
    // Kept aside because the next call sets the current animation to 0.
    const uint32_t kept = m_currentAnimation;
    // Playing 0 fades out the running animation and makes the next call a change. Otherwise a
    // looping animation would be taken as current already and would not restart.
    PlayAnimation(0, 1.0f, 2.5f, 0.0f, {}, {}, true);
    PlayAnimation(kept, 1.0f, -1.0f, 0.0f, {}, {}, true);
}

bool AnimBase::FindBankOfAnimationId(uint32_t animation, YDBase::YDString& bank) const
{
    YDBase::YDString name;
    return PlaybackName(animation, name) && FindBankOfAnimation(name, bank);
}

bool AnimBase::HasAnimationById(uint32_t animation, const YDBase::YDString& bank) const
{
    Graphics::IAnimatable* animatable = GetAnimatableModel();
    YDBase::YDString name;
    return animatable && PlaybackName(animation, name) && animatable->HasAnimation(name, bank);
}

// With a model, the flag in the animation's tree decides, and an animation whose bank is not found
// counts as not looping. Without a model, the lowest bit of its type in the rules decides.
bool AnimBase::IsAnimationLooping(uint32_t animation) const
{
    if (animation == 0)
        return false;
    Graphics::IAnimatable* animatable = GetAnimatableModel();
    if (!animatable)
        return (PlaybackRulesInt(animation, Crc32Wide(u"type")) & 1) != 0;
    YDBase::YDString name;
    YDBase::YDString key;
    return PlaybackName(animation, name) && FindBankOfAnimation(name, key) && animatable->GetAnimationFlagC(name, key);
}

int32_t AnimBase::GetAnimationBlendKind(uint32_t animation) const
{
    Graphics::IAnimatable* animatable = GetAnimatableModel();
    YDBase::YDString name;
    YDBase::YDString key;
    if (!animatable || !PlaybackName(animation, name) || !FindBankOfAnimation(name, key))
        return 0;
    // Flag A is asked first, so an animation with both flags gives 1. Flag B alone gives 2, and 0
    // stands for neither flag as well as for an animation that is not found.
    if (animatable->GetAnimationFlagA(name, key))
        return 1;
    return animatable->GetAnimationFlagB(name, key) ? 2 : 0;
}

float AnimBase::GetAnimationWeight(const YDBase::YDString& animation, const YDBase::YDString& bank) const
{
    Graphics::IAnimatable* animatable = GetAnimatableModel();
    // No model gives 0, while an animation without a bank gives -1. A caller that needs a real
    // weight has to clamp, as GetNodeWeight does.
    if (!animatable)
        return 0.0f;
    YDBase::YDString key;
    if (!ResolveBank(animation, bank, key))
        return -1.0f;
    return animatable->GetAnimationWeight(key, animation);
}

float AnimBase::GetAnimationWeightById(uint32_t animation, const YDBase::YDString& bank) const
{
    YDBase::YDString name;
    // Asked before the name, so that without a model the answer is 0 even for an id that has no
    // name.
    if (!GetAnimatableModel())
        return 0.0f;
    return PlaybackName(animation, name) ? GetAnimationWeight(name, bank) : -1.0f;
}

bool AnimBase::GetAnimationName(uint32_t animation, YDBase::YDString& name) const
{
    return PlaybackName(animation, name);
}

int32_t AnimBase::GetAnimationTimeMs(const YDBase::YDString& animation) const
{
    Graphics::IAnimatable* animatable = GetAnimatableModel();
    YDBase::YDString key;
    if (!animatable || !FindBankOfAnimation(animation, key))
        return 0;
    // The fraction is cut off, not rounded: 1.2349 s gives 1234 ms.
    return static_cast<int32_t>(animatable->GetAnimationTime(key, animation) * 1000.0f);
}

int32_t AnimBase::GetAnimationTimeMsById(uint32_t animation) const
{
    YDBase::YDString name;
    return PlaybackName(animation, name) ? GetAnimationTimeMs(name) : 0;
}

int32_t AnimBase::GetAnimationLengthMs(uint32_t animation) const
{
    if (animation == 0)
        return 0;
    YDBase::YDString name;
    if (!PlaybackName(animation, name))
        return PlaybackUnknownLengthMs;
    // The motion record comes before the tree, so a length can be told without a model.
    if (const Animation::RootMotionRecord* record = FindMotionData(animation))
        return Animation::GetLengthMs(record->bytes);
    Graphics::IAnimatable* animatable = GetAnimatableModel();
    if (!animatable)
        return PlaybackUnknownLengthMs;
    YDBase::YDString key;
    FindBankOfAnimation(name, key);
    const float seconds = animatable->GetAnimationLength(name, key);
    // Any negative answer of the tree becomes the one value for an unknown length.
    if (seconds < 0.0f)
        return PlaybackUnknownLengthMs;
    return static_cast<int32_t>(seconds * 1000.0f);
}

bool AnimBase::FadeAnimationById(uint32_t animation, float weight, float rate, const YDBase::YDString& bank)
{
    YDBase::YDString name;
    return PlaybackName(animation, name) && FadeAnimation(name, weight, rate, bank);
}

bool AnimBase::SetAnimationWeightCurveById(uint32_t animation, const Animation::TransitionCurve& curve,
                                           int32_t direction, const YDBase::YDString& bank)
{
    YDBase::YDString name;
    return PlaybackName(animation, name) && SetAnimationWeightCurve(name, curve, direction, bank);
}

// Wakes an animation that has no weight, or a bank when its key is given as the name. One that is
// partly faded, say at 0.2, is left alone. A weight of -1 for one not found passes the test too,
// but the fade then finds no bank and does nothing.
void AnimBase::FadeInIfStopped(const YDBase::YDString& animation, float rate)
{
    if (GetAnimationWeight(animation, {}) <= 0.0f)
        FadeAnimation(animation, 1.0f, rate, {});
}

bool AnimBase::FadeAnimationBankById(uint32_t animation, float weight, float rate)
{
    YDBase::YDString key;
    // The fade goes to the bank that holds the animation, by its key, so it acts on the bank as a
    // whole and leaves the animation's own weight alone.
    return FindBankOfAnimationId(animation, key) && FadeAnimation(key, weight, rate, {});
}

bool AnimBase::SetBankWeightCurveById(uint32_t animation, const Animation::TransitionCurve& curve, int32_t direction)
{
    YDBase::YDString key;
    // As with the fade of a bank, the curve is laid on the bank's key and not on the animation.
    return FindBankOfAnimationId(animation, key) && SetAnimationWeightCurve(key, curve, direction, {});
}

bool AnimBase::SetAnimationTimeById(uint32_t animation, float seconds)
{
    YDBase::YDString name;
    // The time is set without firing the events.
    return PlaybackName(animation, name) && SetAnimationTime(name, seconds, {}, false);
}

// ---- the transition table

void AnimBase::SetTransitionTable(const YDBase::YDString& name)
{
    // The new one is taken first: setting the name held already only counts a user more and less.
    Animation::TransitionTable* next = Animation::TransitionTable::Acquire(name);
    // Told once, by the model that loads the table.
    if (next && next->GetUserCount() == 1 && next != m_transitionTable)
        QM_LOG(Animation, u"Animation: the transition table \"%ls\" holds %u transitions", name.c_str(),
               static_cast<uint32_t>(next->GetTransitionCount()));
    Animation::TransitionTable::Release(m_transitionTable);
    // May be null when no table could be taken; FindTransition then finds nothing and
    // PlayAnimation uses plain fades.
    m_transitionTable = next;
}

void AnimBase::ReleaseTransitionTable()
{
    Animation::TransitionTable::Release(m_transitionTable);
    // Cleared so that a second call does not give back the same use twice.
    m_transitionTable = nullptr;
}

// The table is keyed by resource names, so each id goes through its name and its bank to the
// resource that the tree plays. A side that cannot be resolved gives null, which is why a first
// animation, coming from id 0, has no transition. The curve is the table's own and should not be
// kept after the table is released.
const Animation::TransitionCurve* AnimBase::FindTransition(uint32_t from, uint32_t to, const YDBase::YDString& fromBank,
                                                           const YDBase::YDString& toBank) const
{
    Graphics::IAnimatable* animatable = GetAnimatableModel();
    if (!animatable || !m_transitionTable)
        return nullptr;
    YDBase::YDString fromName;
    YDBase::YDString toName;
    if (!PlaybackName(from, fromName) || !PlaybackName(to, toName))
        return nullptr;
    YDBase::YDString fromKey = fromBank;
    YDBase::YDString toKey = toBank;
    // An empty bank is searched for by name, while a given one is used as it is. PlayAnimation
    // relies on this to name the bank being left when the same animation lies in two banks.
    if ((fromKey.IsEmpty() && !FindBankOfAnimation(fromName, fromKey)) ||
        (toKey.IsEmpty() && !FindBankOfAnimation(toName, toKey)))
        return nullptr;
    const char16_t* fromResource = animatable->GetAnimationResourceName(fromKey, fromName);
    const char16_t* toResource = animatable->GetAnimationResourceName(toKey, toName);
    if (!fromResource || !toResource)
        return nullptr;
    return m_transitionTable->Find(YDBase::YDString(fromResource), YDBase::YDString(toResource));
}

// ---- sounds of animations

void AnimBase::AddAnimationSound(const YDBase::YDString& animation, const YDBase::YDString& event)
{
    if (event.IsEmpty())
        return;
    // One animation may have several events, but each is listed once: an event that fires on every
    // loop still takes a single entry and is stopped once.
    const auto range = m_animationSounds.equal_range(PlaybackKey(animation));
    for (auto it = range.first; it != range.second; ++it)
        if (it->second == event)
            return;
    m_animationSounds.emplace(PlaybackKey(animation), event);
}

void AnimBase::StopAnimationSounds(const YDBase::YDString& animation)
{
    // Every listed sound is stopped before it is forgotten, whatever the animation's length:
    // forgetting a looping event without stopping it would leave it playing for good.
    const auto range = m_animationSounds.equal_range(PlaybackKey(animation));
    if (range.first == range.second)
        return;
    Ydrin::IAudioDirector& audio = Ydrin::GetAudio();
    for (auto it = range.first; it != range.second; ++it)
        audio.StopEventFromAudioThread(it->second);
    m_animationSounds.erase(range.first, range.second);
}

size_t AnimBase::GetAnimationSoundCount(const YDBase::YDString& animation) const
{
    return m_animationSounds.count(PlaybackKey(animation));
}

void AnimBase::OnEventSound(const YDBase::YDString& sound, const YDBase::YDString&)
{
    // The sound is filed under the current animation, so it ends when that one is stopped or faded
    // to 0.
    AddAnimationSound(m_currentName, sound);
}

// ---- the world's playback calls

void AnimBase::StartAnimation(uint32_t animation, float speed, float blend, float start, const YDBase::YDString& first,
                              const YDBase::YDString& second, bool startNow)
{
    // The blend is passed on as the rate of the weight change, the two strings as the animation's
    // name and bank, and the last flag decides whether the model is anchored to the root motion.
    PlayAnimation(animation, speed, blend, start, first, second, startNow);
}

bool AnimBase::CanPlay(uint32_t animation) const
{
    return HasAnimationById(animation, {});
}

bool AnimBase::IsPlaying() const
{
    Graphics::IAnimatable* animatable = GetAnimatableModel();
    return animatable && animatable->CountPlayingAnimations() > 0;
}

int32_t AnimBase::GetLayerState(uint32_t animation) const
{
    // A weight of -1 for an animation that is not found counts as off, like 0.
    return GetAnimationWeightById(animation, {}) > 0.0f ? 1 : 0;
}

bool AnimBase::StartLayer(uint32_t animation, float speed, float start, float /*blend*/, float weight,
                          float /*value*/, float fade)
{
    // The fade goes in as the rate of the weight change. A layer is not anchored, so its root
    // motion does not move the model, and the current animation stays as it was.
    return PlayAnimationById(animation, speed, start, weight, fade, {}, false);
}

int32_t AnimBase::GetAnimationLength(uint32_t animation) const
{
    // A length listed here wins over the one measured from the motion record or the tree.
    if (const auto told = m_lengths.find(animation); told != m_lengths.end())
        return told->second;
    // An unknown length of -1000 becomes 0, so the caller cannot tell it from an empty animation.
    return std::max(GetAnimationLengthMs(animation), 0);
}

// ---- locomotion

void AnimBase::SetNodeWeight(const YDBase::YDString& node, float weight, float blendTime)
{
    // The rate of -1 is what is passed when there is no blend time.
    float rate = -1.0f;
    if (blendTime > 0.0f)
    {
        // A node that is not found reads as -1 and is counted from 0 instead.
        const float current = std::max(GetAnimationWeight(node, {}), 0.0f);
        // Turns a time into weight per second: from 0.2 to 1.0 in 0.4 s gives a rate of 2. The
        // lower bound keeps the rate above zero when the weight is there already.
        rate = std::max(std::fabs(weight - current) / blendTime, 1e-3f);
    }
    FadeAnimation(node, weight, rate, {});
}

float AnimBase::GetNodeWeight(const YDBase::YDString& node) const
{
    return std::max(GetAnimationWeight(node, {}), 0.0f);
}

void AnimBase::StartClips(const std::vector<YDBase::YDString>& clips, float weight, float offset)
{
    // Each clip finds its own bank, and one that fails does not keep the others from starting. The
    // offset is the time at which they begin.
    for (const YDBase::YDString& clip : clips)
        PlayAnimationByName(clip, {}, 1.0f, offset, weight, -1.0f);
}

void AnimBase::StopClips(const std::vector<YDBase::YDString>& clips)
{
    for (const YDBase::YDString& clip : clips)
        StopAnimation(clip, {});
}

void AnimBase::SetClipRate(const YDBase::YDString& clip, float rate)
{
    // The rate here is the playing speed, not the speed of a weight change.
    SetAnimationSpeed(clip, rate, {});
}

void AnimBase::PlayOneOff(uint32_t animation, float rate)
{
    // One slot holds the one-off, so the old one is stopped before its id is replaced. If the new
    // one fails to start, the slot stays at 0.
    StopOneOff();
    if (PlayAnimationById(animation, rate, 0.0f, 1.0f, -1.0f, {}, false))
        m_oneOff = animation;
}

void AnimBase::StopOneOff()
{
    if (m_oneOff != 0)
        StopAnimationById(m_oneOff);
    m_oneOff = 0;
}

int32_t AnimBase::GetOneOffRemainingMs() const
{
    if (m_oneOff == 0)
        return 0;
    const int32_t length = GetAnimationLengthMs(m_oneOff);
    // Counted in the animation's own time: 2000 ms long and at 1500 ms leaves 500 ms, whatever
    // speed it plays at. An unknown length gives 0.
    return std::max(length - GetAnimationTimeMsById(m_oneOff), 0);
}

bool AnimBase::FindAnimationMotion(uint32_t animation, AnimationMotion& out) const
{
    const int32_t length = GetAnimationLengthMs(animation);
    // An unknown length or id 0 fails before the output is touched.
    if (length < 0 || animation == 0)
        return false;
    out = AnimationMotion{};
    out.durationSeconds = static_cast<float>(length) * 0.001f;
    // Without a motion record the call still succeeds, and the translation and rotation keep their
    // defaults.
    if (const Animation::RootMotionRecord* record = FindMotionData(animation))
    {
        // The whole way from start to end: from (1, 0, 0) to (3, 0, 1) gives (2, 0, 1).
        out.rootTranslation = Math::Vector3f(record->end.x - record->start.x, record->end.y - record->start.y,
                                             record->end.z - record->start.z);
        // Read at the full length, which GetAnimationLengthMs took from this same record, so it is
        // the rotation at the end.
        Animation::GetRootRotation(record->bytes, length, out.rootRotation);
    }
    return true;
}

// ---- the weighted (look-at) animations: scrubbed by time, blended by weight

bool AnimBase::PrepareBlendAnimation(uint32_t animation)
{
    // A listed length is enough to prepare an animation, even while no model can play it.
    if (m_lengths.count(animation) == 0 && !HasAnimationById(animation, {}))
        return false;
    // Preparing twice keeps the entry there is, with its weight, time and started mark.
    m_blendAnimations.try_emplace(animation);
    return true;
}

void AnimBase::StartBlendAnimation(uint32_t animation, float weight)
{
    // Only a prepared animation can be started; any other id is ignored.
    const auto found = m_blendAnimations.find(animation);
    if (found == m_blendAnimations.end())
        return;
    // Set whether or not the play call below succeeds. It opens the way for the weight and time
    // setters, which do nothing before it.
    found->second.started = true;
    found->second.weight = weight;
    // Scrubbed, not run: the animation stands still where its time is set.
    PlayAnimationById(animation, 0.0f, 0.0f, weight, -1.0f, {}, false);
}

void AnimBase::SetBlendAnimationWeight(uint32_t animation, float weight, float blendTime)
{
    const auto found = m_blendAnimations.find(animation);
    if (found == m_blendAnimations.end() || !found->second.started)
        return;
    // The wanted weight is remembered first, then blended towards through SetNodeWeight, which
    // works out the rate from the weight at that moment.
    found->second.weight = weight;
    YDBase::YDString name;
    if (PlaybackName(animation, name))
        SetNodeWeight(name, weight, blendTime);
}

void AnimBase::SetBlendAnimationTime(uint32_t animation, float seconds)
{
    const auto found = m_blendAnimations.find(animation);
    if (found == m_blendAnimations.end() || !found->second.started)
        return;
    found->second.seconds = seconds;
    // Since the animation was started with speed 0, this call is what moves its pose.
    SetAnimationTimeById(animation, seconds);
}

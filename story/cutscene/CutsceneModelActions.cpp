// The kinds that show or hide an actor, set its gore level and play a movie.

#include "story/cutscene/CutsceneAction.h"

#include "base/log/Log.h"

#include <algorithm>

namespace YD
{
// --- visibility ---

Cutscene::Actor::ActionChangeVisibility::ActionChangeVisibility(const GFF4StructView& record, Actor* owner_)
    : Action(record, owner_), visible(record.GetUInt8ByLabel(5680, 0) != 0)
{
}

// Destruction undoes the action through the same Reset, so an actor does not keep a cutscene's
// visibility after the action is gone.
Cutscene::Actor::ActionChangeVisibility::~ActionChangeVisibility()
{
    Reset();
}

// Applied again on every run, so a visibility set from elsewhere lasts only until the next one.
// The owner must exist here; only Reset allows for a missing one.
void Cutscene::Actor::ActionChangeVisibility::Run(float, float)
{
    owner->SetVisible(visible);
}

void Cutscene::Actor::ActionChangeVisibility::Reset()
{
    // The destructor comes through here too, and an action can be built without an owner.
    if (!owner)
        return;
    // Goes back to what the object itself reports, not to what the actor showed before the first
    // run.
    owner->SetVisible(owner->GetObjectOwnVisibility());
}

// --- gore ---

Cutscene::Actor::ActionSetGore::ActionSetGore(const GFF4StructView& record, Actor* owner_)
    : Action(record, owner_), goreLevel(record.GetFloatByLabel(5750, 0.0f))
{
}

void Cutscene::Actor::ActionSetGore::Run(float, float)
{
    Apply(goreLevel);
}

// Returns to zero gore; the level the creature had before the action is not remembered.
void Cutscene::Actor::ActionSetGore::Reset()
{
    Apply(0.0f);
}

// Holds the level in 0 to 1: 1.7 becomes 1 and -0.2 becomes 0.
void Cutscene::Actor::ActionSetGore::Apply(float level)
{
    // NaN from a damaged record counts as no gore.
    const float clamped = level > 0.0f ? std::min(level, 1.0f) : 0.0f;
    const ObjectId bound = owner->GetBoundObject();
    // An actor with no bound object has no creature to mark, so nothing is sent.
    if (bound != InvalidObjectId)
        owner->GetCutscene()->GetEnvironment().SetCreatureGore(bound, clamped);
}
}

namespace YD
{
// --- movies ---

bool Cutscene::Actor::ActionPlayMovie::IsPlainMovieName(const YDBase::YDString& name)
{
    // Accepts "intro" or "intro.bik" but not "films/intro", "c:intro" or any name containing "..".
    return !name.IsEmpty() && name.FindFirstOf(u":/\\") < 0 && name.Find(u"..") < 0;
}

// A movieName left empty marks an action with nothing to play; Run, Stop and Reset all return at
// once on it.
Cutscene::Actor::ActionPlayMovie::ActionPlayMovie(const GFF4StructView& record, Actor* owner_)
    : Action(record, owner_)
{
    const YDBase::YDString name = record.GetStringByLabel(5740, {});
    if (name.IsEmpty())
        return;
    if (!IsPlainMovieName(name))
    {
        QM_LOG(Error, u"Cutscene movie %ls is not a plain movie name; it is not played", name.c_str());
        return;
    }
    movieName = name;
    // "intro" becomes "intro.bik", while a name that already has a dot is kept as it is.
    if (movieName.Find(u'.') < 0)
        movieName = movieName + YDBase::YDString(u".bik");
    if (owner)
        owner->GetCutscene()->GetEnvironment().PreloadMovie(movieName);
}

void Cutscene::Actor::ActionPlayMovie::Run(float frameTime, float t)
{
    if (movieName.IsEmpty())
        return;
    Environment& env = owner->GetCutscene()->GetEnvironment();
    // t counts from the action's start: a window from 12 to 15 s closes at t = 3.
    if (playing && t >= end - start)
    {
        Stop();
        return;
    }
    // Only the step that opens the window starts it: a skip into the window leaves it silent.
    if (!playing && IsFirstStep(frameTime, t))
    {
        env.PlayMovie(movieName);
        env.PlaySoundEvent(YDBase::YDString(DuckingEvent));
        playing = true;
    }
    env.SetMovieTime(t);
}

// Does not ask whether the movie is playing, so the environment gets both stop calls even if Run
// never started it.
void Cutscene::Actor::ActionPlayMovie::Stop()
{
    if (movieName.IsEmpty())
        return;
    Environment& env = owner->GetCutscene()->GetEnvironment();
    env.StopMovie();
    env.StopSoundEvent(YDBase::YDString(DuckingEvent));
    playing = false;
}

void Cutscene::Actor::ActionPlayMovie::Reset()
{
    if (movieName.IsEmpty())
        return;
    // Stop only halts playback and the sound event; closing the movies is done here alone.
    Stop();
    owner->GetCutscene()->GetEnvironment().CloseMovies();
}
}

namespace YD
{
// --- fog ---

Cutscene::Actor::ActionSetFog::ActionSetFog(const GFF4StructView& record, Actor* owner_) : Action(record, owner_)
{
    enabled = record.GetUInt8ByLabel(3168, 0) != 0;
    // The member is its own fallback, so a record without a colour keeps the initial one.
    fogColor = record.GetVector3ByLabel(22529, fogColor);
    for (uint32_t i = 0; i < 3; ++i)
        fogParameters[i] = record.GetFloatByLabel(22530 + i, 0.0f);
}

void Cutscene::Actor::ActionSetFog::Run(float, float)
{
    Environment& env = owner->GetCutscene()->GetEnvironment();
    // A disabled record is an action of its own: it ends an override that an earlier fog action
    // set.
    if (enabled)
        env.SetFogOverride(fogColor, fogParameters);
    else
        env.ClearFogOverride();
}

void Cutscene::Actor::ActionSetFog::Reset()
{
    owner->GetCutscene()->GetEnvironment().ClearFogOverride();
}
}

// The sound kit's projects, groups, categories, events, parameters, channels and sounds, and the
// simulated time that moves them (SoundKit.h).

#include "platform/fmod/KitState.h"
#include "platform/fmod/ProjectFile.h"

#include "platform/win32/Trace.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace FmodKit
{
namespace
{
// A fetch past this many live instances of one event reuses its longest idle one.
constexpr size_t kEventsMaxInstances = 256;

// Takes the pointer out of the list and keeps the order of the rest. An item that isn't there
// changes nothing, which lets half-built records go through the same release path. The item itself
// isn't read or freed.
template <class T>
void EventsErase(Vector<T*>& list, const T* item) noexcept
{
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

// Handles are keys: the lookup turns one into its record, and callers answer kErrInvalidHandle on
// null. The cast is unchecked, so kit.events must be given InstanceRec pointers alone; the lookups
// below rest on the same rule for their own tables.
InstanceRec* EventsInstance(Kit& kit, const FMOD::Event* handle)
{
    return static_cast<InstanceRec*>(kit.events.Find(handle));
}

ProjectRec* EventsProject(Kit& kit, const FMOD::EventProject* handle)
{
    return static_cast<ProjectRec*>(kit.projects.Find(handle));
}

GroupRec* EventsGroup(Kit& kit, const FMOD::EventGroup* handle)
{
    return static_cast<GroupRec*>(kit.groups.Find(handle));
}

CategoryRec* EventsCategory(Kit& kit, const FMOD::EventCategory* handle)
{
    return static_cast<CategoryRec*>(kit.categories.Find(handle));
}

ParameterRec* EventsParameter(Kit& kit, const FMOD::EventParameter* handle)
{
    return static_cast<ParameterRec*>(kit.parameters.Find(handle));
}

// Cuts a path at its first slash: "music/ambient/wind" returns "music" and leaves "ambient/wind"
// in rest. Without a slash the whole path is the part and rest is empty, which ends the callers'
// loops. A trailing slash also leaves rest empty, so "music/" finds the same as "music".
std::string_view EventsFirstPart(std::string_view path, std::string_view& rest)
{
    const size_t slash = path.find('/');
    if (slash == std::string_view::npos)
    {
        rest = {};
        return path;
    }
    rest = path.substr(slash + 1);
    return path.substr(0, slash);
}

// Descends one level of children per path part and gives up at the first part with no match. The
// scan of a level doesn't stop at a match, so the last of several siblings with one name wins. An
// empty path gives null.
CategoryRec* EventsCategoryByPath(const Vector<CategoryRec*>& top, std::string_view path)
{
    const Vector<CategoryRec*>* level = &top;
    CategoryRec* found = nullptr;
    while (!path.empty())
    {
        std::string_view rest;
        const std::string_view part = EventsFirstPart(path, rest);
        found = nullptr;
        for (CategoryRec* category : *level)
            if (std::string_view(category->name) == part)
                found = category;
        if (!found)
            return nullptr;
        level = &found->children;
        path = rest;
    }
    return found;
}

// Depth-first search that tests a category before its children, so the first match in that order
// wins when names repeat.
CategoryRec* EventsCategoryByName(CategoryRec* category, std::string_view name)
{
    if (std::string_view(category->name) == name)
        return category;
    for (CategoryRec* child : category->children)
        if (CategoryRec* found = EventsCategoryByName(child, name))
            return found;
    return nullptr;
}

// A path from the top level (the master), else from the master's children, else a name anywhere.
CategoryRec* EventsFindCategory(SystemRec& system, std::string_view name)
{
    if (name.empty() || !system.masterCategory)
        return nullptr;
    // Wrapping the master in a list of its own lets a path begin with the master's name. With a
    // master named "master", both "master/music" and "music" reach the same category, the second
    // through the lookup that follows.
    Vector<CategoryRec*> top;
    top.push_back(system.masterCategory);
    if (CategoryRec* found = EventsCategoryByPath(top, name))
        return found;
    if (CategoryRec* found = EventsCategoryByPath(system.masterCategory->children, name))
        return found;
    if (name.find('/') == std::string_view::npos)
        return EventsCategoryByName(system.masterCategory, name);
    return nullptr;
}

// The same walk as EventsCategoryByPath, over groups: the last of equal siblings wins and an empty
// path gives null.
GroupRec* EventsGroupByPath(const Vector<GroupRec*>& top, std::string_view path)
{
    const Vector<GroupRec*>* level = &top;
    GroupRec* found = nullptr;
    while (!path.empty())
    {
        std::string_view rest;
        const std::string_view part = EventsFirstPart(path, rest);
        found = nullptr;
        for (GroupRec* group : *level)
            if (std::string_view(group->name) == part)
                found = group;
        if (!found)
            return nullptr;
        level = &found->children;
        path = rest;
    }
    return found;
}

// Splits at the last slash: "weapons/rifle/fire" looks for event "fire" in group "weapons/rifle".
// Events live in groups, so a path without a slash finds nothing. Among equal names the first
// event wins, unlike groups.
EventDef* EventsEventByPath(const ProjectRec& project, std::string_view path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return nullptr;
    GroupRec* group = EventsGroupByPath(project.topGroups, path.substr(0, slash));
    if (!group)
        return nullptr;
    const std::string_view name = path.substr(slash + 1);
    for (EventDef* event : group->events)
        if (std::string_view(event->name) == name)
            return event;
    return nullptr;
}

ProjectRec* EventsProjectByName(SystemRec& system, std::string_view name)
{
    for (ProjectRec* project : system.projects)
        if (std::string_view(project->name) == name)
            return project;
    return nullptr;
}

const EntryDef& EventsEntry(const InstanceRec& instance)
{
    return CurrentEntry(instance);
}
}

// Gives the entry the last start chose. An index outside the list falls back to entry 0, negative
// ones included because the cast makes them huge. The definition must have at least one entry.
const EntryDef& CurrentEntry(const InstanceRec& instance)
{
    const auto& entries = instance.def->entries;
    return entries[size_t(instance.entry) < entries.size() ? size_t(instance.entry) : 0];
}

namespace
{

// Picks the property table a call works on. Information-only handles and calls with thisInstance
// false reach the definition's table, which later instances copy when they are made; existing
// instances keep their own copies.
PropertySlot* EventsProperties(InstanceRec& instance, bool thisInstance)
{
    return instance.infoOnly || !thisInstance ? instance.def->properties : instance.properties;
}

bool EventsPausedChain(const Kit& kit, const InstanceRec& instance)
{
    return PausedChain(kit, instance);
}
}

// An instance stands still when it, its channel group, the master channel group or a category from
// its own up to the root is paused. Pausing a parent leaves the flags below it as they were, so
// resuming the parent doesn't resume what was paused on its own.
bool PausedChain(const Kit& kit, const InstanceRec& instance)
{
    if (instance.paused || (instance.group && instance.group->paused))
        return true;
    if (kit.system->master && kit.system->master->paused)
        return true;
    for (const CategoryRec* category = instance.def->category; category; category = category->parent)
        if (category->paused)
            return true;
    return false;
}

// Gain from 0 to 1 for the distance to the listener; events without the 3D mode bit aren't
// attenuated. Head-relative positions already are offsets from the listener, so its position isn't
// subtracted for them.
float DistanceGain(const Kit& kit, const InstanceRec& instance)
{
    if (!(instance.properties[FMOD::kPropMode].integer & FMOD::kMode3D))
        return 1.0f;
    FMOD::Vector offset = instance.position;
    if (instance.properties[FMOD::kPropPositionMode].integer != FMOD::kPositionHeadRelative)
    {
        offset.x -= kit.system->listenerPosition.x;
        offset.y -= kit.system->listenerPosition.y;
        offset.z -= kit.system->listenerPosition.z;
    }
    const double distance =
        std::sqrt(double(offset.x) * offset.x + double(offset.y) * offset.y + double(offset.z) * offset.z);
    const int32_t rolloff = instance.properties[FMOD::kPropRolloff].integer;
    const double minimum = std::max(0.0f, instance.properties[FMOD::kPropMinDistance].number);
    const double maximum = std::max(0.0f, instance.properties[FMOD::kPropMaxDistance].number);
    // With minimum 2, maximum 10 and distance 4, custom rolloff gives 1 - 4/10 = 0.6, linear (10 -
    // 4) / 8 = 0.75 and the last form 2/4 = 0.5. The last form stops falling at the maximum: from
    // 10 on it stays at 0.2. The custom bit is tested first and wins if linear is set too. In the
    // linear form the two comparisons keep an equal minimum and maximum from dividing by zero.
    double gain;
    if (rolloff & FMOD::kRolloffCustom)
        gain = maximum > 0.0 ? 1.0 - distance / maximum : 0.0;
    else if (rolloff & FMOD::kRolloffLinear)
        gain = distance <= minimum ? 1.0 : distance >= maximum ? 0.0 : (maximum - distance) / (maximum - minimum);
    else
        gain = distance <= minimum ? 1.0 : minimum / std::min(distance, std::max(maximum, minimum));
    return float(std::clamp(gain, 0.0, 1.0));
}

namespace
{
// Brings the channel and sound handles in line with the instance: it should have both while it
// plays, or with kInitVolume0Virtual while it plays and can be heard. Pausing isn't looked at, so
// a paused event keeps its channel. The two handles are issued and retired together, which is why
// a failed sound handle also gives back the channel. A later refresh tries again.
void EventsRefreshChannel(Kit& kit, InstanceRec& instance)
{
    const bool virtualWhenSilent = kit.system->initFlags & FMOD::kInitVolume0Virtual;
    const bool active = instance.playing && (!virtualWhenSilent || Audibility(kit, instance) > 0.0f);
    if (active && !instance.channel)
    {
        // Both handles are issued for the instance record itself, so the Channel and Sound methods
        // find the InstanceRec directly.
        FMOD::Channel* channel = kit.channels.Issue(&instance);
        FMOD::Sound* sound = channel ? kit.sounds.Issue(&instance) : nullptr;
        if (!sound)
        {
            // Out of handles: the event plays without a channel.
            if (channel)
                kit.channels.Retire(channel);
            return;
        }
        instance.channel = channel;
        instance.sound = sound;
    }
    else if (!active && instance.channel)
    {
        kit.channels.Retire(instance.channel);
        kit.sounds.Retire(instance.sound);
        instance.channel = nullptr;
        instance.sound = nullptr;
    }
}

// Finished fades, finished entries, stops and releases come together here. The early return makes
// a second call do nothing and keeps streamsInUse from falling twice for one start. playing must
// be false before EventsRefreshChannel, since that flag is what makes it retire the handles.
void EventsEnd(Kit& kit, InstanceRec& instance)
{
    if (!instance.playing)
        return;
    instance.playing = false;
    instance.fading = false;
    if (instance.def->bank && instance.def->bank->stream && instance.def->bank->streamsInUse > 0)
        --instance.def->bank->streamsInUse;
    EventsRefreshChannel(kit, instance);
    Win32::TraceEvent("sound event stopped", std::string_view(instance.def->path));
    OutputCue(kit, "stopped " + std::string(instance.def->path));
}

// Starts an instance or restarts one that is fading out; one that plays without a fade is left as
// it is. A restart skips the playback limit and the stream count because the instance already
// holds its place in both.
FMOD::Result EventsBegin(Kit& kit, InstanceRec& instance)
{
    if (instance.playing && !instance.fading)
        return FMOD::kOk;
    if (!instance.playing && RefusesMaxPlaybacks())
    {
        // The limit and the count are per definition, so a maximum set on one instance doesn't
        // matter here. With a maximum of 2 and two instances playing, a third start is refused.
        int32_t playing = 0;
        for (const InstanceRec* other : instance.def->instances)
            playing += other->playing ? 1 : 0;
        if (playing >= instance.def->properties[FMOD::kPropMaxPlaybacks].integer)
            return FMOD::kErrMaxPlaybacks;
    }
    const int32_t entries = int32_t(instance.def->entries.size());
    int32_t chosen = 0;
    instance.entryRefused = false;
    if (instance.callback)
    {
        // The callback gets the number of entries and may write its choice; if it writes nothing,
        // entry 0 plays. An index out of range is noted in entryRefused, and entry 0 is used in
        // its place.
        int32_t count = entries;
        instance.callback(instance.handle, FMOD::kCallbackSoundDefSelectIndex, &count, &chosen, instance.callbackData);
        if (chosen < 0 || chosen >= entries)
        {
            instance.entryRefused = true;
            chosen = 0;
        }
    }
    // The callback may have released the event.
    if (!kit.events.Find(instance.handle))
        return FMOD::kErrInvalidHandle;
    instance.entry = chosen;
    if (!instance.playing && instance.def->bank && instance.def->bank->stream)
    {
        // Matched by the decrement in EventsEnd, so it is raised just for an instance that wasn't
        // playing yet.
        ++instance.def->bank->streamsInUse;
        // Builds the bank's file path: prefix "sound/" and bank "music" make "sound/music.fsb".
        // The reader is woken here when the output isn't active.
        String name = instance.def->group->project->bankPrefix;
        name += instance.def->bank->name;
        name += ".fsb";
        if (!OutputActive(kit))
            WakeStreamReader(name);
    }
    // A new serial marks a new run, even when a restart from a fade leaves playing and the channel
    // handle as they were.
    ++instance.playSerial;
    instance.playing = true;
    instance.fading = false;
    instance.positionMs = 0.0;
    instance.playedMs = 0.0;
    instance.fadeElapsedMs = 0.0;
    EventsRefreshChannel(kit, instance);
    Win32::TraceEvent("sound event started", std::string_view(instance.def->path));
    OutputCue(kit, "started " + std::string(instance.def->path));
    return FMOD::kOk;
}

// Moves one instance by ms. Parameters move first and don't wait for playback, so they go on while
// the event is stopped or paused; position, played time and fade stand still then.
void EventsAdvanceInstance(Kit& kit, InstanceRec& instance, double ms)
{
    for (ParameterRec* parameter : instance.parameters)
    {
        const ParameterDef& def = *parameter->def;
        // Velocity is in units per second and pushes the target until a limit of the range stops
        // it. std::clamp needs the minimum not above the maximum.
        if (parameter->velocity != 0.0f)
            parameter->target = std::clamp(float(parameter->target + parameter->velocity * ms / 1000.0), def.minimum,
                                           def.maximum);
        if (parameter->seekSpeed <= 0.0f)
            parameter->value = parameter->target;
        else
        {
            // The value follows the target at seekSpeed units per second: from 0 towards 1 at
            // speed 2, 250 ms bring it to 0.5. When the gap fits in the step it takes the target
            // exactly, so it can't swing past it.
            const double step = parameter->seekSpeed * ms / 1000.0;
            const double gap = double(parameter->target) - parameter->value;
            parameter->value = std::abs(gap) <= step ? parameter->target : float(parameter->value + (gap > 0 ? step : -step));
        }
    }
    if (!instance.playing || EventsPausedChain(kit, instance))
        return;
    instance.positionMs += ms;
    instance.playedMs += ms;
    const EntryDef& entry = EventsEntry(instance);
    // A completed fade stops the instance wherever the entry stands, which is how a looping entry
    // comes to a soft end. An entry that runs out during the fade is stopped by the test below.
    if (instance.fading)
    {
        instance.fadeElapsedMs += ms;
        if (instance.fadeElapsedMs >= instance.fadeLengthMs)
        {
            EventsEnd(kit, instance);
            return;
        }
    }
    // A one-shot stops at its exact length, so positionMs doesn't stay past the end. A loop keeps
    // the remainder: at length 1000, 950 plus 100 becomes 50. playedMs isn't wrapped and holds the
    // whole time played. A loop of length 0 stays at 0, because fmod by zero gives NaN.
    if (!entry.loop && instance.positionMs >= entry.lengthMs)
    {
        instance.positionMs = entry.lengthMs;
        EventsEnd(kit, instance);
    }
    else if (entry.loop)
        instance.positionMs = entry.lengthMs > 0 ? std::fmod(instance.positionMs, double(entry.lengthMs)) : 0.0;
}

// Adds a live parameter to the instance, starting at the definition's value. It keeps a pointer to
// the definition, so the definition's parameter list must not be resized while instances exist.
ParameterRec* EventsNewParameter(Kit& kit, InstanceRec& instance, const ParameterDef& def, int32_t index)
{
    auto* parameter = New<ParameterRec>();
    parameter->def = &def;
    parameter->owner = &instance;
    parameter->index = index;
    parameter->value = parameter->target = def.value;
    parameter->seekSpeed = def.seekSpeed;
    parameter->velocity = def.velocity;
    // Until the push succeeds nothing else owns the record, so it is freed here. From then on
    // ReleaseInstance frees it, also when no handle can be issued.
    try
    {
        instance.parameters.push_back(parameter);
    }
    catch (...)
    {
        Delete(parameter);
        throw;
    }
    parameter->handle = kit.parameters.Issue(parameter);
    if (!parameter->handle)
        throw std::bad_alloc();
    return parameter;
}

// A new instance of the event (information only: the authored event's own record).
InstanceRec* EventsNewInstance(Kit& kit, EventDef& def, bool infoOnly)
{
    auto* instance = New<InstanceRec>();
    // def and infoOnly are set before the steps that are undone on failure, since ReleaseInstance
    // needs both to take back a half-built instance.
    instance->def = &def;
    instance->infoOnly = infoOnly;
    // The instance starts from a copy of the definition's properties; later changes to the
    // definition don't reach it.
    std::memcpy(instance->properties, def.properties, sizeof instance->properties);
    try
    {
        // An information-only record stays out of the list, so it counts neither towards the
        // instance and playback limits nor in getInfo's totals.
        if (!infoOnly)
            def.instances.push_back(instance);
        for (size_t i = 0; i < def.parameters.size(); ++i)
            EventsNewParameter(kit, *instance, def.parameters[i], int32_t(i));
        if (!infoOnly)
        {
            auto* group = New<ChannelGroupRec>();
            group->owner = instance;
            // Attached before the calls that may throw, so the cleanup finds the group and can
            // destroy it.
            instance->group = group;
            group->name = def.name;
            group->parent = kit.system->master;
            kit.system->channelGroups.push_back(group);
            kit.system->master->children.push_back(group);
            group->handle = kit.channelGroups.Issue(group);
            if (!group->handle)
                throw std::bad_alloc();
        }
        instance->handle = kit.events.Issue(instance);
        if (!instance->handle)
            throw std::bad_alloc();
    }
    catch (...)
    {
        ReleaseInstance(kit, instance);
        throw;
    }
    // A growing counter takes the place of a clock; FetchEvent compares it to find the instance
    // unused for longest.
    instance->lastUse = ++kit.system->useCounter;
    return instance;
}

// The mode is compared as a whole value, so a combination of modes is refused.
FMOD::Result EventsCheckMode(uint32_t mode)
{
    return mode == FMOD::kModeBlocking || mode == FMOD::kModeNonBlocking || mode == FMOD::kModeInfoOnly
               ? FMOD::kOk
               : FMOD::kErrInvalidParam;
}

void EventsCollect(GroupRec* group, Vector<EventDef*>& events)
{
    events.insert(events.end(), group->events.begin(), group->events.end());
    for (GroupRec* child : group->children)
        EventsCollect(child, events);
}

// Climbs from the event's group to the root, so events in subgroups count as inside, just as
// EventsCollect gathers them.
bool EventsInGroup(const GroupRec* group, const EventDef* event)
{
    for (const GroupRec* at = event->group; at; at = at->parent)
        if (at == group)
            return true;
    return false;
}

// Type 2 marks text; for other types the text is null. The text pointer refers to the stored
// property and goes stale when the project is released.
void EventsWriteUser(const UserProperty& property, FMOD::PropertyValue* value)
{
    value->type = property.type;
    value->integer = property.integer;
    value->number = property.number;
    value->text = property.type == 2 ? property.text.c_str() : nullptr;
}

FMOD::Result EventsFindUser(const Vector<UserProperty>& properties, const char* name, FMOD::PropertyValue* value)
{
    if (!name || !value)
        return FMOD::kErrInvalidParam;
    for (const UserProperty& property : properties)
        if (property.name == name)
        {
            EventsWriteUser(property, value);
            return FMOD::kOk;
        }
    return FMOD::kErrNotFound;
}

// Registers a parsed project: its handles, its categories under the master, its events' info
// records. On any failure the caller releases it whole.
void EventsRegister(Kit& kit, ProjectRec& project)
{
    SystemRec& system = *kit.system;
    // The project joins the list before its handles are issued; ReleaseProject takes it out again
    // if a later step throws.
    system.projects.push_back(&project);
    project.handle = kit.projects.Issue(&project);
    if (!project.handle)
        throw std::bad_alloc();
    for (CategoryRec* category : project.categories)
    {
        // The owner is noted so that ReleaseProject can find events of other projects filed under
        // these categories.
        category->project = &project;
        category->handle = kit.categories.Issue(category);
        if (!category->handle)
            throw std::bad_alloc();
    }
    for (CategoryRec* category : project.topCategories)
    {
        // Hanging the top categories under the master lets its volume and pause reach them through
        // the parent chain, and lets other projects find them by name.
        category->parent = system.masterCategory;
        system.masterCategory->children.push_back(category);
    }
    for (GroupRec* group : project.groups)
    {
        group->handle = kit.groups.Issue(group);
        if (!group->handle)
            throw std::bad_alloc();
    }
    for (EventDef* event : project.events)
    {
        // The project's own categories are tried first, so a like-named category of another
        // project can't take the event. Next comes a search from the master, and an event that
        // still has no match is filed under the master itself.
        if (!event->categoryPath.empty())
            event->category = EventsCategoryByPath(project.topCategories, event->categoryPath);
        if (!event->category && !event->categoryPath.empty())
            event->category = EventsFindCategory(system, event->categoryPath);
        if (!event->category)
            event->category = system.masterCategory;
        event->info = EventsNewInstance(kit, *event, true);
    }
}
}

// ---- Shared operations.
float Audibility(const Kit& kit, const InstanceRec& instance)
{
    // The level is already held to 1 before distance is applied, so a volume above 1 doesn't make
    // up for distance.
    return float(std::clamp(double(LevelGain(kit, instance)) * DistanceGain(kit, instance), 0.0, 1.0));
}

// Multiplies the volume, the volumes up the category chain, what direct occlusion lets through and
// the rest of a fade. Volume 0.8 in a category at 0.5, with direct occlusion 0.25 and half the
// fade gone, gives 0.8 * 0.5 * 0.75 * 0.5 = 0.15. Negative volumes count as 0. Reverb occlusion
// and pausing play no part.
float LevelGain(const Kit&, const InstanceRec& instance)
{
    double gain = std::max(0.0f, instance.properties[FMOD::kPropVolume].number);
    for (const CategoryRec* category = instance.def->category; category; category = category->parent)
        gain *= category->volume;
    gain *= 1.0 - std::clamp(instance.directOcclusion, 0.0f, 1.0f);
    if (instance.fading && instance.fadeLengthMs > 0.0)
        gain *= std::clamp(1.0 - instance.fadeElapsedMs / instance.fadeLengthMs, 0.0, 1.0);
    return float(std::clamp(gain, 0.0, 1.0));
}

// Builds a bit set: loading or ready, plus what applies now. Playing and channels active are
// separate because a playing event may have no channel, when it is silent under
// kInitVolume0Virtual or when handles ran out. Starving comes from the test flag or from the
// voice's stream.
uint32_t InstanceState(const Kit&, const InstanceRec& instance)
{
    uint32_t state = instance.loading ? FMOD::kStateLoading : FMOD::kStateReady;
    if (instance.playing)
        state |= FMOD::kStatePlaying;
    if (instance.channel)
        state |= FMOD::kStateChannelsActive;
    if (instance.testError)
        state |= FMOD::kStateError;
    if (instance.testStarving || (instance.voice && instance.voice->stream && StreamStarving(instance.voice->stream)))
        state |= FMOD::kStateStarving;
    return state;
}

// Undoes EventsNewInstance from whatever point it reached, hence the null checks, and accepts null
// itself. A playing instance is ended first, so the stream count and the stop notice are dealt
// with while its definition and bank are still linked. Callers must not touch the record
// afterwards.
void ReleaseInstance(Kit& kit, InstanceRec* instance) noexcept
{
    if (!instance)
        return;
    if (instance->playing)
        EventsEnd(kit, *instance);
    DropVoice(kit, *instance);
    if (instance->channel)
        kit.channels.Retire(instance->channel);
    if (instance->sound)
        kit.sounds.Retire(instance->sound);
    for (ParameterRec* parameter : instance->parameters)
    {
        if (parameter->handle)
            kit.parameters.Retire(parameter->handle);
        Delete(parameter);
    }
    if (instance->group)
    {
        instance->group->owner = nullptr;
        DestroyChannelGroup(kit, instance->group);
    }
    if (instance->handle)
        kit.events.Retire(instance->handle);
    // An information record that failed while being built was not yet stored in def->info, so the
    // pointer is compared before it is cleared.
    if (!instance->infoOnly)
        EventsErase(instance->def->instances, instance);
    else if (instance->def->info == instance)
        instance->def->info = nullptr;
    Delete(instance);
}

// Takes a project out of the system, whether wholly or partly registered. Instances go first since
// they point into the definitions; links from the rest of the system are cut next, then handles
// are retired, and DestroyProject frees the records at the end.
void ReleaseProject(Kit& kit, ProjectRec* project) noexcept
{
    SystemRec& system = *kit.system;
    for (EventDef* event : project->events)
    {
        // ReleaseInstance removes the instance from this list, which is what ends the loop.
        while (!event->instances.empty())
            ReleaseInstance(kit, event->instances.back());
        ReleaseInstance(kit, event->info);
    }
    // Events of other projects filed under this project's categories go to the master.
    for (ProjectRec* other : system.projects)
        if (other != project)
            for (EventDef* event : other->events)
                if (event->category && event->category->project == project)
                    event->category = system.masterCategory;
    for (CategoryRec* category : project->topCategories)
        if (system.masterCategory)
            EventsErase(system.masterCategory->children, category);
    for (CategoryRec* category : project->categories)
        if (category->handle)
            kit.categories.Retire(category->handle);
    for (GroupRec* group : project->groups)
        if (group->handle)
            kit.groups.Retire(group->handle);
    if (project->handle)
        kit.projects.Retire(project->handle);
    for (BankRec* bank : project->banks)
        DropBankBuffers(kit, *bank);
    EventsErase(system.projects, project);
    // Set by load once registration succeeded, so a load that failed halfway reports no release.
    if (project->announced)
    {
        Win32::TraceEvent("sound project released", std::string_view(project->name));
        // This function is noexcept: an exception that left it would end the program, so a failed
        // record is dropped and the release goes on.
        try
        {
            RecordProjectLoad(std::string(project->name), true);
        }
        catch (...)
        {
        }
    }
    DestroyProject(project);
}

// Gives the caller a handle in the asked mode. def must be registered, since kModeInfoOnly returns
// its shared information record; the other modes make a new instance each time. On failure *event
// stays null.
FMOD::Result FetchEvent(Kit& kit, EventDef* def, uint32_t mode, FMOD::Event** event)
{
    *event = nullptr;
    if (mode == FMOD::kModeInfoOnly)
    {
        *event = def->info->handle;
        return FMOD::kOk;
    }
    // At the limit the idle instance with the smallest lastUse is released, and its handle is
    // retired with it. Playing, loading or waiting to start rules an instance out; if none is idle
    // the fetch fails. lastUse is renewed when an instance is made or started, not by calls such
    // as setVolume.
    if (def->instances.size() >= kEventsMaxInstances)
    {
        InstanceRec* idle = nullptr;
        for (InstanceRec* instance : def->instances)
            if (!instance->playing && !instance->loading && !instance->startPending &&
                (!idle || instance->lastUse < idle->lastUse))
                idle = instance;
        if (!idle)
            return FMOD::kErrMaxPlaybacks;
        ReleaseInstance(kit, idle);
    }
    // A blocking fetch loads the bank before the instance is made, so a failed load leaves no new
    // instance behind. Streamed banks aren't loaded here, and kModeNonBlocking leaves the load to
    // AdvanceTime.
    if (mode == FMOD::kModeBlocking && def->bank && !def->bank->stream)
        if (const FMOD::Result loaded = LoadBank(kit, *def->group->project, *def->bank); loaded != FMOD::kOk)
            return loaded;
    InstanceRec* instance = EventsNewInstance(kit, *def, false);
    instance->loading = mode == FMOD::kModeNonBlocking;
    *event = instance->handle;
    return FMOD::kOk;
}

// One update of simulated time, in a fixed order: output, instances, finished loads, channels.
// Setters such as setVolume and set3DAttributes just store values, so their effect on channels is
// settled here.
void AdvanceTime(Kit& kit, double ms)
{
    // What was set since the last update is heard over the time that passes now.
    OutputStep(kit, ms);
    SystemRec& system = *kit.system;
    system.timeMs += ms;
    Vector<InstanceRec*> loading;
    for (ProjectRec* project : system.projects)
        for (EventDef* event : project->events)
            for (InstanceRec* instance : event->instances)
            {
                // Instances still loading are set aside and don't move, parameters included.
                // testHoldLoading keeps one loading for as long as it is set.
                if (instance->loading)
                {
                    if (!instance->testHoldLoading)
                        loading.push_back(instance);
                }
                else
                    EventsAdvanceInstance(kit, *instance, ms);
            }
    // Loads finish after the others moved, so an event started while loading begins at 0.
    for (InstanceRec* instance : loading)
    {
        if (!kit.events.Find(instance->handle))
            continue;
        instance->loading = false;
        EventDef& def = *instance->def;
        // A failed load puts the instance in the error state and drops its waiting start.
        // Otherwise a start made while loading happens now: with 16 ms updates it begins at 0 here
        // and reaches 16 in the next one.
        if (def.bank && !def.bank->stream && LoadBank(kit, *def.group->project, *def.bank) != FMOD::kOk)
            instance->testError = true;
        if (instance->startPending)
        {
            instance->startPending = false;
            if (!instance->testError)
                EventsBegin(kit, *instance);
        }
    }
    // A last pass over the instances, because volumes, positions, occlusion or the listener may
    // have changed which ones can be heard, also for those that did not move.
    for (ProjectRec* project : system.projects)
        for (EventDef* event : project->events)
            for (InstanceRec* instance : event->instances)
                EventsRefreshChannel(kit, *instance);
}
}

using namespace FmodKit;

namespace FMOD
{
// Says which member of a PropertySlot holds the property. setPropertyByIndex and
// getPropertyByIndex both ask it, and callers must pass a buffer of the matching type. An integer
// property left out here would be copied as a float and refused when its bits don't form a finite
// one.
bool IsIntegerProperty(int32_t index)
{
    switch (index)
    {
    case kPropPriority:
    case kPropMaxPlaybacks:
    case kPropMaxPlaybacksBehavior:
    case kPropMode:
    case kPropIgnoreGeometry:
    case kPropRolloff:
    case kPropPositionMode:
    case kPropFadeIn:
    case kPropFadeOut:
    case kPropSpawnIntensity:
        return true;
    default:
        return false;
    }
}

// ---- EventSystem: projects, events, categories, presets.
Result EventSystem::load(const char* name, void* loadInfo, EventProject** project)
{
    return Run("EventSystem::load", [&](Kit& kit) {
        // The object pointer serves as a key to look up and isn't read through, so one the table
        // doesn't know is answered with kErrInvalidHandle. The methods below begin the same way
        // with their own tables.
        SystemRec* system = static_cast<SystemRec*>(kit.eventSystems.Find(this));
        if (!system)
            return kErrInvalidHandle;
        if (!name || !project)
            return kErrInvalidParam;
        *project = nullptr;
        (void)loadInfo;
        if (!system->initialised)
            return kErrUninitialized;
        FmodKit::Vector<char> bytes;
        uint32_t size = 0;
        Result result = ReadWholeFile(system->files, name, kMaxProjectBytes, &bytes, &size);
        if (result != kOk)
            return result;
        ProjectRec* parsed = nullptr;
        std::string reason;
        result = ParseProject(std::string_view(bytes.data(), size), &parsed, &reason);
        // The reason goes into the file record because the caller gets just the result code.
        if (result != kOk)
        {
            RecordFile("refused", std::string(name) + ": " + reason, result);
            return result;
        }
        // Event paths start with the project's name, so a second project of that name is refused.
        // The parsed one isn't registered yet, so DestroyProject is enough here.
        if (EventsProjectByName(*system, parsed->name))
        {
            DestroyProject(parsed);
            return kErrInUse;
        }
        try
        {
            const std::string_view file(name);
            // Bank paths are built from the project file's folder: "audio/main.fev" gives the
            // prefix "audio/". The colon covers a name such as "c:main.fev". Without a separator
            // the prefix stays as it was parsed.
            const size_t cut = file.find_last_of("/\\:");
            if (cut != std::string_view::npos)
                parsed->bankPrefix.assign(file.data(), cut + 1);
            parsed->fileName = name;
            EventsRegister(kit, *parsed);
        }
        catch (...)
        {
            // Registration may have stopped at any step; this takes back what it did before the
            // exception goes on.
            ReleaseProject(kit, parsed);
            throw;
        }
        *project = parsed->handle;
        parsed->announced = true;
        Win32::TraceEvent("sound project loaded", std::string_view(parsed->name));
        RecordProjectLoad(std::string(parsed->name), false);
        return kOk;
    });
}

Result EventSystem::getProject(const char* name, EventProject** project)
{
    return Run("EventSystem::getProject", [&](Kit& kit) {
        SystemRec* system = static_cast<SystemRec*>(kit.eventSystems.Find(this));
        if (!system)
            return kErrInvalidHandle;
        if (!name || !project)
            return kErrInvalidParam;
        ProjectRec* found = EventsProjectByName(*system, name);
        *project = found ? found->handle : nullptr;
        return found ? kOk : kErrNotFound;
    });
}

Result EventSystem::getEvent(const char* path, uint32_t mode, Event** event)
{
    return Run("EventSystem::getEvent", [&](Kit& kit) {
        SystemRec* system = static_cast<SystemRec*>(kit.eventSystems.Find(this));
        if (!system)
            return kErrInvalidHandle;
        if (!path || !event || EventsCheckMode(mode) != kOk)
            return kErrInvalidParam;
        *event = nullptr;
        if (!system->initialised)
            return kErrUninitialized;
        // The first part names the project: "game/weapons/fire" looks for "weapons/fire" in
        // project "game". A path that is just a project name, or that names no group, finds
        // nothing.
        std::string_view rest;
        const std::string_view projectName = EventsFirstPart(path, rest);
        ProjectRec* project = EventsProjectByName(*system, projectName);
        EventDef* def = project ? EventsEventByPath(*project, rest) : nullptr;
        if (!def)
            return kErrNotFound;
        return FetchEvent(kit, def, mode, event);
    });
}

// The top level holds the master category alone; the projects' categories hang below it and are
// reached through EventCategory.
Result EventSystem::getNumCategories(int32_t* count)
{
    return Run("EventSystem::getNumCategories", [&](Kit& kit) {
        SystemRec* system = static_cast<SystemRec*>(kit.eventSystems.Find(this));
        if (!system)
            return kErrInvalidHandle;
        if (!count)
            return kErrInvalidParam;
        *count = system->masterCategory ? 1 : 0;
        return kOk;
    });
}

Result EventSystem::getCategoryByIndex(int32_t index, EventCategory** category)
{
    return Run("EventSystem::getCategoryByIndex", [&](Kit& kit) {
        SystemRec* system = static_cast<SystemRec*>(kit.eventSystems.Find(this));
        if (!system)
            return kErrInvalidHandle;
        if (!category)
            return kErrInvalidParam;
        *category = nullptr;
        if (index != 0 || !system->masterCategory)
            return kErrInvalidParam;
        *category = system->masterCategory->handle;
        return kOk;
    });
}

Result EventSystem::getCategory(const char* name, EventCategory** category)
{
    return Run("EventSystem::getCategory", [&](Kit& kit) {
        SystemRec* system = static_cast<SystemRec*>(kit.eventSystems.Find(this));
        if (!system)
            return kErrInvalidHandle;
        if (!name || !category)
            return kErrInvalidParam;
        CategoryRec* found = EventsFindCategory(*system, name);
        *category = found ? found->handle : nullptr;
        return found ? kOk : kErrNotFound;
    });
}

// Presets are numbered through the loaded projects in load order, and the three preset methods
// share that numbering. Releasing a project moves the numbers of the ones loaded after it.
Result EventSystem::getNumReverbPresets(int32_t* count)
{
    return Run("EventSystem::getNumReverbPresets", [&](Kit& kit) {
        SystemRec* system = static_cast<SystemRec*>(kit.eventSystems.Find(this));
        if (!system)
            return kErrInvalidHandle;
        if (!count)
            return kErrInvalidParam;
        *count = 0;
        for (const ProjectRec* project : system->projects)
            *count += int32_t(project->reverbs.size());
        return kOk;
    });
}

Result EventSystem::getReverbPreset(const char* name, ReverbProperties* properties, int32_t* index)
{
    return Run("EventSystem::getReverbPreset", [&](Kit& kit) {
        SystemRec* system = static_cast<SystemRec*>(kit.eventSystems.Find(this));
        if (!system)
            return kErrInvalidHandle;
        if (!name)
            return kErrInvalidParam;
        // The first preset with the name wins; at counts those passed over, in earlier projects
        // too. Either output may be null.
        int32_t at = 0;
        for (const ProjectRec* project : system->projects)
            for (const ReverbPreset& preset : project->reverbs)
            {
                if (preset.name == name)
                {
                    if (properties)
                        *properties = preset.properties;
                    if (index)
                        *index = at;
                    return kOk;
                }
                ++at;
            }
        return kErrNotFound;
    });
}

Result EventSystem::getReverbPresetByIndex(int32_t index, ReverbProperties* properties, const char** name)
{
    return Run("EventSystem::getReverbPresetByIndex", [&](Kit& kit) {
        SystemRec* system = static_cast<SystemRec*>(kit.eventSystems.Find(this));
        if (!system)
            return kErrInvalidHandle;
        // at becomes the index within the project at hand. With 3 presets in the first project and
        // 2 in the second, index 4 turns into 1 for the second. A negative index matches in no
        // project and ends in kErrInvalidParam.
        int32_t at = index;
        for (const ProjectRec* project : system->projects)
        {
            if (at >= 0 && size_t(at) < project->reverbs.size())
            {
                if (properties)
                    *properties = project->reverbs[size_t(at)].properties;
                if (name)
                    *name = project->reverbs[size_t(at)].name.c_str();
                return kOk;
            }
            at -= int32_t(project->reverbs.size());
        }
        return kErrInvalidParam;
    });
}

// ---- EventProject.
Result EventProject::release()
{
    // The project's events go with it, playing instances included, so event, group and category
    // handles taken from it stop working.
    return Run("EventProject::release", [&](Kit& kit) {
        ProjectRec* project = EventsProject(kit, this);
        if (!project)
            return kErrInvalidHandle;
        ReleaseProject(kit, project);
        return kOk;
    });
}

Result EventProject::getInfo(int32_t* index, const char** name)
{
    return Run("EventProject::getInfo", [&](Kit& kit) {
        ProjectRec* project = EventsProject(kit, this);
        if (!project)
            return kErrInvalidHandle;
        if (index)
        {
            // The index is the place in the loaded list and drops when an earlier project is
            // released.
            const auto& projects = kit.system->projects;
            *index = int32_t(std::find(projects.begin(), projects.end(), project) - projects.begin());
        }
        if (name)
            *name = project->name.c_str();
        return kOk;
    });
}

Result EventProject::getNumGroups(int32_t* count)
{
    return Run("EventProject::getNumGroups", [&](Kit& kit) {
        ProjectRec* project = EventsProject(kit, this);
        if (!project)
            return kErrInvalidHandle;
        if (!count)
            return kErrInvalidParam;
        *count = int32_t(project->topGroups.size());
        return kOk;
    });
}

Result EventProject::getGroupByIndex(int32_t index, bool, EventGroup** group)
{
    return Run("EventProject::getGroupByIndex", [&](Kit& kit) {
        ProjectRec* project = EventsProject(kit, this);
        if (!project)
            return kErrInvalidHandle;
        if (!group || index < 0 || size_t(index) >= project->topGroups.size())
            return kErrInvalidParam;
        *group = project->topGroups[size_t(index)]->handle;
        return kOk;
    });
}

// Takes a path through subgroups, such as "weapons/rifle", not just a top-level name.
Result EventProject::getGroup(const char* path, bool, EventGroup** group)
{
    return Run("EventProject::getGroup", [&](Kit& kit) {
        ProjectRec* project = EventsProject(kit, this);
        if (!project)
            return kErrInvalidHandle;
        if (!path || !group)
            return kErrInvalidParam;
        GroupRec* found = EventsGroupByPath(project->topGroups, path);
        *group = found ? found->handle : nullptr;
        return found ? kOk : kErrNotFound;
    });
}

// The path starts at a top-level group, without the project's name that EventSystem::getEvent
// expects.
Result EventProject::getEvent(const char* path, uint32_t mode, Event** event)
{
    return Run("EventProject::getEvent", [&](Kit& kit) {
        ProjectRec* project = EventsProject(kit, this);
        if (!project)
            return kErrInvalidHandle;
        if (!path || !event || EventsCheckMode(mode) != kOk)
            return kErrInvalidParam;
        *event = nullptr;
        EventDef* def = EventsEventByPath(*project, path);
        return def ? FetchEvent(kit, def, mode, event) : kErrNotFound;
    });
}

Result EventProject::getMemoryUsed(uint32_t* bytes)
{
    return Run("EventProject::getMemoryUsed", [&](Kit& kit) {
        ProjectRec* project = EventsProject(kit, this);
        if (!project)
            return kErrInvalidHandle;
        if (!bytes)
            return kErrInvalidParam;
        // Counts the project file and the banks loaded now, so the figure moves with loadEventData
        // and freeEventData. The sum is kept in 64 bits and capped at UINT32_MAX instead of
        // wrapping.
        uint64_t total = project->fileBytes;
        for (const BankRec* bank : project->banks)
            total += bank->loaded ? bank->bytes : 0;
        *bytes = uint32_t(std::min<uint64_t>(total, UINT32_MAX));
        return kOk;
    });
}

// ---- EventGroup.
Result EventGroup::getInfo(int32_t* index, const char** name)
{
    return Run("EventGroup::getInfo", [&](Kit& kit) {
        GroupRec* group = EventsGroup(kit, this);
        if (!group)
            return kErrInvalidHandle;
        if (index)
            *index = group->index;
        if (name)
            *name = group->name.c_str();
        return kOk;
    });
}

// A top-level group has no parent: the result is null with kErrNotFound.
Result EventGroup::getParentGroup(EventGroup** parent)
{
    return Run("EventGroup::getParentGroup", [&](Kit& kit) {
        GroupRec* group = EventsGroup(kit, this);
        if (!group)
            return kErrInvalidHandle;
        if (!parent)
            return kErrInvalidParam;
        *parent = group->parent ? group->parent->handle : nullptr;
        return group->parent ? kOk : kErrNotFound;
    });
}

Result EventGroup::getParentProject(EventProject** project)
{
    return Run("EventGroup::getParentProject", [&](Kit& kit) {
        GroupRec* group = EventsGroup(kit, this);
        if (!group)
            return kErrInvalidHandle;
        if (!project)
            return kErrInvalidParam;
        *project = group->project->handle;
        return kOk;
    });
}

Result EventGroup::getNumGroups(int32_t* count)
{
    return Run("EventGroup::getNumGroups", [&](Kit& kit) {
        GroupRec* group = EventsGroup(kit, this);
        if (!group)
            return kErrInvalidHandle;
        if (!count)
            return kErrInvalidParam;
        *count = int32_t(group->children.size());
        return kOk;
    });
}

Result EventGroup::getGroupByIndex(int32_t index, bool, EventGroup** child)
{
    return Run("EventGroup::getGroupByIndex", [&](Kit& kit) {
        GroupRec* group = EventsGroup(kit, this);
        if (!group)
            return kErrInvalidHandle;
        if (!child || index < 0 || size_t(index) >= group->children.size())
            return kErrInvalidParam;
        *child = group->children[size_t(index)]->handle;
        return kOk;
    });
}

Result EventGroup::getGroup(const char* name, bool, EventGroup** child)
{
    return Run("EventGroup::getGroup", [&](Kit& kit) {
        GroupRec* group = EventsGroup(kit, this);
        if (!group)
            return kErrInvalidHandle;
        if (!name || !child)
            return kErrInvalidParam;
        GroupRec* found = EventsGroupByPath(group->children, name);
        *child = found ? found->handle : nullptr;
        return found ? kOk : kErrNotFound;
    });
}

// Counts this group's own events, not those in subgroups; getEventByIndex takes indices from the
// same list.
Result EventGroup::getNumEvents(int32_t* count)
{
    return Run("EventGroup::getNumEvents", [&](Kit& kit) {
        GroupRec* group = EventsGroup(kit, this);
        if (!group)
            return kErrInvalidHandle;
        if (!count)
            return kErrInvalidParam;
        *count = int32_t(group->events.size());
        return kOk;
    });
}

Result EventGroup::getEventByIndex(int32_t index, uint32_t mode, Event** event)
{
    return Run("EventGroup::getEventByIndex", [&](Kit& kit) {
        GroupRec* group = EventsGroup(kit, this);
        if (!group)
            return kErrInvalidHandle;
        if (!event || EventsCheckMode(mode) != kOk || index < 0 || size_t(index) >= group->events.size())
            return kErrInvalidParam;
        return FetchEvent(kit, group->events[size_t(index)], mode, event);
    });
}

// Takes a bare name and looks in this group alone; a path with slashes isn't split.
Result EventGroup::getEvent(const char* name, uint32_t mode, Event** event)
{
    return Run("EventGroup::getEvent", [&](Kit& kit) {
        GroupRec* group = EventsGroup(kit, this);
        if (!group)
            return kErrInvalidHandle;
        if (!name || !event || EventsCheckMode(mode) != kOk)
            return kErrInvalidParam;
        *event = nullptr;
        for (EventDef* def : group->events)
            if (def->name == name)
                return FetchEvent(kit, def, mode, event);
        return kErrNotFound;
    });
}

Result EventGroup::getProperty(const char* name, PropertyValue* value)
{
    return Run("EventGroup::getProperty", [&](Kit& kit) {
        GroupRec* group = EventsGroup(kit, this);
        if (!group)
            return kErrInvalidHandle;
        return EventsFindUser(group->properties, name, value);
    });
}

Result EventGroup::loadEventData(int32_t resource, uint32_t)
{
    return Run("EventGroup::loadEventData", [&](Kit& kit) {
        GroupRec* group = EventsGroup(kit, this);
        if (!group)
            return kErrInvalidHandle;
        if (resource != kResourceStreamsAndSamples && resource != kResourceSamples)
            return kErrInvalidParam;
        // Loads the banks of the events here and in subgroups. Streamed banks are included for
        // kResourceStreamsAndSamples alone. The first failure ends the call, and banks loaded
        // before it stay loaded.
        FmodKit::Vector<EventDef*> events;
        EventsCollect(group, events);
        for (EventDef* event : events)
            if (event->bank && (!event->bank->stream || resource == kResourceStreamsAndSamples))
                if (const Result result = LoadBank(kit, *group->project, *event->bank); result != kOk)
                    return result;
        return kOk;
    });
}

Result EventGroup::freeEventData(Event* event, bool)
{
    return Run("EventGroup::freeEventData", [&](Kit& kit) {
        GroupRec* group = EventsGroup(kit, this);
        if (!group)
            return kErrInvalidHandle;
        // With an event given, just that instance goes and its bank stays loaded. Information
        // records can't be freed this way, since they belong to the definition, and the event must
        // lie in this group or below it.
        if (event)
        {
            InstanceRec* instance = EventsInstance(kit, event);
            if (!instance)
                return kErrInvalidHandle;
            if (instance->infoOnly || !EventsInGroup(group, instance->def))
                return kErrInvalidParam;
            ReleaseInstance(kit, instance);
            return kOk;
        }
        // Without an event, the instances in the group and its subgroups go first, so none of them
        // still uses a bank that is unloaded next. The definitions and their information records
        // stay, so the events can be fetched again.
        FmodKit::Vector<EventDef*> events;
        EventsCollect(group, events);
        for (EventDef* def : events)
            while (!def->instances.empty())
                ReleaseInstance(kit, def->instances.back());
        // Banks that no event outside the group needs are unloaded.
        for (BankRec* bank : group->project->banks)
        {
            // usedInside leaves alone banks that have nothing to do with this group; usedOutside
            // spares a bank shared with another one. The check goes by definitions, so an outside
            // event keeps its bank even when it has no instance.
            bool usedInside = false;
            bool usedOutside = false;
            for (const EventDef* def : group->project->events)
                if (def->bank == bank)
                    (EventsInGroup(group, def) ? usedInside : usedOutside) = true;
            if (usedInside && !usedOutside)
            {
                DropBankBuffers(kit, *bank);
                bank->loaded = false;
                bank->bytes = 0;
                bank->waves.clear();
            }
        }
        return kOk;
    });
}

// ---- EventCategory.
Result EventCategory::getInfo(int32_t* index, const char** name)
{
    return Run("EventCategory::getInfo", [&](Kit& kit) {
        CategoryRec* category = EventsCategory(kit, this);
        if (!category)
            return kErrInvalidHandle;
        if (index)
        {
            *index = 0;
            // The index is the place among the parent's children; the master has no parent and
            // reports 0.
            if (category->parent)
            {
                const auto& siblings = category->parent->children;
                *index = int32_t(std::find(siblings.begin(), siblings.end(), category) - siblings.begin());
            }
        }
        if (name)
            *name = category->name.c_str();
        return kOk;
    });
}

// The master answers null and kErrNotFound; a project's top categories answer the master.
Result EventCategory::getParentCategory(EventCategory** parent)
{
    return Run("EventCategory::getParentCategory", [&](Kit& kit) {
        CategoryRec* category = EventsCategory(kit, this);
        if (!category)
            return kErrInvalidHandle;
        if (!parent)
            return kErrInvalidParam;
        *parent = category->parent ? category->parent->handle : nullptr;
        return category->parent ? kOk : kErrNotFound;
    });
}

Result EventCategory::getNumCategories(int32_t* count)
{
    return Run("EventCategory::getNumCategories", [&](Kit& kit) {
        CategoryRec* category = EventsCategory(kit, this);
        if (!category)
            return kErrInvalidHandle;
        if (!count)
            return kErrInvalidParam;
        *count = int32_t(category->children.size());
        return kOk;
    });
}

Result EventCategory::getCategoryByIndex(int32_t index, EventCategory** child)
{
    return Run("EventCategory::getCategoryByIndex", [&](Kit& kit) {
        CategoryRec* category = EventsCategory(kit, this);
        if (!category)
            return kErrInvalidHandle;
        if (!child || index < 0 || size_t(index) >= category->children.size())
            return kErrInvalidParam;
        *child = category->children[size_t(index)]->handle;
        return kOk;
    });
}

// A path from this category's children; unlike EventSystem::getCategory it doesn't search deeper
// for a plain name.
Result EventCategory::getCategory(const char* name, EventCategory** child)
{
    return Run("EventCategory::getCategory", [&](Kit& kit) {
        CategoryRec* category = EventsCategory(kit, this);
        if (!category)
            return kErrInvalidHandle;
        if (!name || !child)
            return kErrInvalidParam;
        CategoryRec* found = EventsCategoryByPath(category->children, name);
        *child = found ? found->handle : nullptr;
        return found ? kOk : kErrNotFound;
    });
}

Result EventCategory::setVolume(float volume)
{
    return Run("EventCategory::setVolume", [&](Kit& kit) {
        CategoryRec* category = EventsCategory(kit, this);
        if (!category)
            return kErrInvalidHandle;
        // The first test is a negated comparison so that NaN is refused as well.
        if (!(volume >= 0.0f) || volume > 1.0f)
            return kErrInvalidParam;
        // Stored here and multiplied in by LevelGain for events in this category and below it.
        category->volume = volume;
        return kOk;
    });
}

Result EventCategory::getVolume(float* volume)
{
    return Run("EventCategory::getVolume", [&](Kit& kit) {
        CategoryRec* category = EventsCategory(kit, this);
        if (!category)
            return kErrInvalidHandle;
        if (!volume)
            return kErrInvalidParam;
        *volume = category->volume;
        return kOk;
    });
}

// Sets this category's own flag; PausedChain climbs the parents, so events below stand still
// without being touched.
Result EventCategory::setPaused(bool paused)
{
    return Run("EventCategory::setPaused", [&](Kit& kit) {
        CategoryRec* category = EventsCategory(kit, this);
        if (!category)
            return kErrInvalidHandle;
        category->paused = paused;
        return kOk;
    });
}

// Tells the category's own flag, so it may be false while a paused parent holds the events still.
Result EventCategory::getPaused(bool* paused)
{
    return Run("EventCategory::getPaused", [&](Kit& kit) {
        CategoryRec* category = EventsCategory(kit, this);
        if (!category)
            return kErrInvalidHandle;
        if (!paused)
            return kErrInvalidParam;
        *paused = category->paused;
        return kOk;
    });
}

// ---- Event.
Result Event::start()
{
    return Run("Event::start", [&](Kit& kit) {
        InstanceRec* instance = EventsInstance(kit, this);
        if (!instance)
            return kErrInvalidHandle;
        // The information record is shared by those who fetch it and isn't moved by AdvanceTime,
        // so it can't play.
        if (instance->infoOnly)
            return kErrInfoOnly;
        // Use and starts are noted before the outcome is known, so a refused start counts as well.
        instance->lastUse = ++kit.system->useCounter;
        ++instance->starts;
        // The start waits until AdvanceTime finishes the load. kOk here means it was noted, not
        // that the event plays; several starts while loading become one.
        if (instance->loading)
        {
            instance->startPending = true;
            return kOk;
        }
        return EventsBegin(kit, *instance);
    });
}

Result Event::stop(bool immediate)
{
    return Run("Event::stop", [&](Kit& kit) {
        InstanceRec* instance = EventsInstance(kit, this);
        if (!instance)
            return kErrInvalidHandle;
        if (instance->infoOnly)
            return kErrInfoOnly;
        ++instance->stops;
        // Cancels a start still waiting for a load, which the playing test below would miss.
        instance->startPending = false;
        if (!instance->playing)
            return kOk;
        // The fade time is read when the stop is called. With 500 ms the event stays playing, and
        // AdvanceTime ends it after 500 ms of unpaused time. A further fading stop doesn't restart
        // the fade, while an immediate one cuts it short.
        const int32_t fadeOut = instance->properties[kPropFadeOut].integer;
        if (immediate || fadeOut <= 0)
            EventsEnd(kit, *instance);
        else if (!instance->fading)
        {
            instance->fading = true;
            instance->fadeElapsedMs = 0.0;
            instance->fadeLengthMs = fadeOut;
        }
        return kOk;
    });
}

// Just sets the flag, playing or not; an event started while paused holds at position 0 until
// resumed.
Result Event::setPaused(bool paused)
{
    return Run("Event::setPaused", [&](Kit& kit) {
        InstanceRec* instance = EventsInstance(kit, this);
        if (!instance)
            return kErrInvalidHandle;
        instance->paused = paused;
        return kOk;
    });
}

Result Event::getPaused(bool* paused)
{
    return Run("Event::getPaused", [&](Kit& kit) {
        InstanceRec* instance = EventsInstance(kit, this);
        if (!instance)
            return kErrInvalidHandle;
        if (!paused)
            return kErrInvalidParam;
        *paused = instance->paused;
        return kOk;
    });
}

Result Event::getState(uint32_t* state)
{
    return Run("Event::getState", [&](Kit& kit) {
        InstanceRec* instance = EventsInstance(kit, this);
        if (!instance)
            return kErrInvalidHandle;
        if (!state)
            return kErrInvalidParam;
        *state = InstanceState(kit, *instance);
        return kOk;
    });
}

// A null argument leaves that attribute as it is. A new position can change whether the event has
// a channel at the next AdvanceTime.
Result Event::set3DAttributes(const Vector* position, const Vector* velocity, const Vector* orientation)
{
    return Run("Event::set3DAttributes", [&](Kit& kit) {
        InstanceRec* instance = EventsInstance(kit, this);
        if (!instance)
            return kErrInvalidHandle;
        if (position)
            instance->position = *position;
        if (velocity)
            instance->velocity = *velocity;
        if (orientation)
            instance->orientation = *orientation;
        return kOk;
    });
}

Result Event::get3DAttributes(Vector* position, Vector* velocity, Vector* orientation)
{
    return Run("Event::get3DAttributes", [&](Kit& kit) {
        InstanceRec* instance = EventsInstance(kit, this);
        if (!instance)
            return kErrInvalidHandle;
        if (position)
            *position = instance->position;
        if (velocity)
            *velocity = instance->velocity;
        if (orientation)
            *orientation = instance->orientation;
        return kOk;
    });
}

Result Event::set3DOcclusion(float direct, float reverb)
{
    return Run("Event::set3DOcclusion", [&](Kit& kit) {
        InstanceRec* instance = EventsInstance(kit, this);
        if (!instance)
            return kErrInvalidHandle;
        // Both values are checked before either is stored, so a refused call changes nothing; the
        // form of the tests also refuses NaN. Of the two, direct is the one LevelGain uses.
        if (!(direct >= 0.0f && direct <= 1.0f) || !(reverb >= 0.0f && reverb <= 1.0f))
            return kErrInvalidParam;
        instance->directOcclusion = direct;
        instance->reverbOcclusion = reverb;
        return kOk;
    });
}

Result Event::get3DOcclusion(float* direct, float* reverb)
{
    return Run("Event::get3DOcclusion", [&](Kit& kit) {
        InstanceRec* instance = EventsInstance(kit, this);
        if (!instance)
            return kErrInvalidHandle;
        if (direct)
            *direct = instance->directOcclusion;
        if (reverb)
            *reverb = instance->reverbOcclusion;
        return kOk;
    });
}

// This and the three methods after it go through the property table, so the handle lookup and the
// checks happen there. On an information-only handle they reach the definition's value.
Result Event::setVolume(float volume)
{
    return setPropertyByIndex(kPropVolume, &volume, true);
}

Result Event::getVolume(float* volume)
{
    return getPropertyByIndex(kPropVolume, volume, true);
}

Result Event::setPitch(float pitch)
{
    return setPropertyByIndex(kPropPitch, &pitch, true);
}

Result Event::getPitch(float* pitch)
{
    return getPropertyByIndex(kPropPitch, pitch, true);
}

Result Event::getNumParameters(int32_t* count)
{
    return Run("Event::getNumParameters", [&](Kit& kit) {
        InstanceRec* instance = EventsInstance(kit, this);
        if (!instance)
            return kErrInvalidHandle;
        if (!count)
            return kErrInvalidParam;
        *count = int32_t(instance->parameters.size());
        return kOk;
    });
}

// Parameter handles belong to the instance and end with it. The first parameter with the exact
// name is returned.
Result Event::getParameter(const char* name, EventParameter** parameter)
{
    return Run("Event::getParameter", [&](Kit& kit) {
        InstanceRec* instance = EventsInstance(kit, this);
        if (!instance)
            return kErrInvalidHandle;
        if (!name || !parameter)
            return kErrInvalidParam;
        *parameter = nullptr;
        for (ParameterRec* record : instance->parameters)
            if (record->def->name == name)
            {
                *parameter = record->handle;
                return kOk;
            }
        return kErrNotFound;
    });
}

// Parameters are made in the order of the definition's list, so one index fits the event's
// instances alike.
Result Event::getParameterByIndex(int32_t index, EventParameter** parameter)
{
    return Run("Event::getParameterByIndex", [&](Kit& kit) {
        InstanceRec* instance = EventsInstance(kit, this);
        if (!instance)
            return kErrInvalidHandle;
        if (!parameter || index < 0 || size_t(index) >= instance->parameters.size())
            return kErrInvalidParam;
        *parameter = instance->parameters[size_t(index)]->handle;
        return kOk;
    });
}

Result Event::getNumProperties(int32_t* count)
{
    return Run("Event::getNumProperties", [&](Kit& kit) {
        if (!EventsInstance(kit, this))
            return kErrInvalidHandle;
        if (!count)
            return kErrInvalidParam;
        *count = kPropertyCount;
        return kOk;
    });
}

Result Event::setPropertyByIndex(int32_t index, const void* value, bool thisInstance)
{
    return Run("Event::setPropertyByIndex", [&](Kit& kit) {
        InstanceRec* instance = EventsInstance(kit, this);
        if (!instance)
            return kErrInvalidHandle;
        // The name (index 0) is the event's own.
        if (!value || index <= kPropName || index >= kPropertyCount)
            return kErrInvalidParam;
        // With thisInstance false the change goes to the definition and shapes instances made
        // later, not those that exist, this one included.
        PropertySlot& slot = EventsProperties(*instance, thisInstance)[index];
        if (IsIntegerProperty(index))
            std::memcpy(&slot.integer, value, sizeof slot.integer);
        else
        {
            // The type behind value is known from the index alone, hence the byte copies. Infinity
            // and NaN are refused before the slot is written, since gains are computed from it.
            float number;
            std::memcpy(&number, value, sizeof number);
            if (!std::isfinite(number))
                return kErrInvalidParam;
            slot.number = number;
        }
        if (thisInstance && !instance->infoOnly)
            ++instance->propertySets;
        return kOk;
    });
}

Result Event::getPropertyByIndex(int32_t index, void* value, bool thisInstance)
{
    return Run("Event::getPropertyByIndex", [&](Kit& kit) {
        InstanceRec* instance = EventsInstance(kit, this);
        if (!instance)
            return kErrInvalidHandle;
        if (!value || index < 0 || index >= kPropertyCount)
            return kErrInvalidParam;
        // For the name, value must have room for a pointer; what is copied is the address of the
        // definition's text, not the characters.
        if (index == kPropName)
        {
            const char* name = instance->def->name.c_str();
            std::memcpy(value, &name, sizeof name);
            return kOk;
        }
        const PropertySlot& slot = EventsProperties(*instance, thisInstance)[index];
        if (IsIntegerProperty(index))
            std::memcpy(value, &slot.integer, sizeof slot.integer);
        else
            std::memcpy(value, &slot.number, sizeof slot.number);
        return kOk;
    });
}

Result Event::getProperty(const char* name, PropertyValue* value, bool)
{
    return Run("Event::getProperty", [&](Kit& kit) {
        InstanceRec* instance = EventsInstance(kit, this);
        if (!instance)
            return kErrInvalidHandle;
        return EventsFindUser(instance->def->userProperties, name, value);
    });
}

Result Event::getInfo(int32_t* index, const char** name, EventInfo* info)
{
    return Run("Event::getInfo", [&](Kit& kit) {
        InstanceRec* instance = EventsInstance(kit, this);
        if (!instance)
            return kErrInvalidHandle;
        const EventDef& def = *instance->def;
        if (index)
            *index = def.index;
        if (name)
            *name = def.name.c_str();
        // The counts cover the whole event, while position, length and channel are this handle's.
        // A looping entry has no end and reports -1. The information record reports audibility 0.
        if (info)
        {
            *info = EventInfo();
            info->audibility = instance->infoOnly ? 0.0f : Audibility(kit, *instance);
            info->instances = int32_t(def.instances.size());
            for (const InstanceRec* other : def.instances)
                info->instancesActive += other->playing ? 1 : 0;
            info->positionMs = uint32_t(instance->positionMs);
            const EntryDef& entry = EventsEntry(*instance);
            info->lengthMs = entry.loop ? -1 : int32_t(entry.lengthMs);
            info->channelsPlaying = instance->channel ? 1 : 0;
        }
        return kOk;
    });
}

// Registration files events without a matching category under the master, so that is the answer
// for them.
Result Event::getCategory(EventCategory** category)
{
    return Run("Event::getCategory", [&](Kit& kit) {
        InstanceRec* instance = EventsInstance(kit, this);
        if (!instance)
            return kErrInvalidHandle;
        if (!category)
            return kErrInvalidParam;
        *category = instance->def->category ? instance->def->category->handle : nullptr;
        return *category ? kOk : kErrNotFound;
    });
}

// An information record is made without a channel group, so it gives null and kErrInfoOnly.
Result Event::getChannelGroup(ChannelGroup** group)
{
    return Run("Event::getChannelGroup", [&](Kit& kit) {
        InstanceRec* instance = EventsInstance(kit, this);
        if (!instance)
            return kErrInvalidHandle;
        if (!group)
            return kErrInvalidParam;
        *group = instance->group ? instance->group->handle : nullptr;
        return instance->group ? kOk : kErrInfoOnly;
    });
}

Result Event::getParentGroup(EventGroup** group)
{
    return Run("Event::getParentGroup", [&](Kit& kit) {
        InstanceRec* instance = EventsInstance(kit, this);
        if (!instance)
            return kErrInvalidHandle;
        if (!group)
            return kErrInvalidParam;
        *group = instance->def->group->handle;
        return kOk;
    });
}

// The callback is asked when the event begins, so it must be set before start to choose the entry
// or, for an event still loading, before the load finishes. Passing null removes it along with its
// data.
Result Event::setCallback(EventCallback callback, void* userData)
{
    return Run("Event::setCallback", [&](Kit& kit) {
        InstanceRec* instance = EventsInstance(kit, this);
        if (!instance)
            return kErrInvalidHandle;
        instance->callback = callback;
        instance->callbackData = callback ? userData : nullptr;
        return kOk;
    });
}

Result Event::setReverbProperties(const ChannelReverbProperties* properties)
{
    return Run("Event::setReverbProperties", [&](Kit& kit) {
        InstanceRec* instance = EventsInstance(kit, this);
        if (!instance)
            return kErrInvalidHandle;
        if (!properties)
            return kErrInvalidParam;
        instance->reverb = *properties;
        return kOk;
    });
}

Result Event::getReverbProperties(ChannelReverbProperties* properties)
{
    return Run("Event::getReverbProperties", [&](Kit& kit) {
        InstanceRec* instance = EventsInstance(kit, this);
        if (!instance)
            return kErrInvalidHandle;
        if (!properties)
            return kErrInvalidParam;
        *properties = instance->reverb;
        return kOk;
    });
}

// ---- EventParameter.
Result EventParameter::getInfo(int32_t* index, const char** name)
{
    return Run("EventParameter::getInfo", [&](Kit& kit) {
        ParameterRec* parameter = EventsParameter(kit, this);
        if (!parameter)
            return kErrInvalidHandle;
        if (index)
            *index = parameter->index;
        if (name)
            *name = parameter->def->name.c_str();
        return kOk;
    });
}

Result EventParameter::getRange(float* minimum, float* maximum)
{
    return Run("EventParameter::getRange", [&](Kit& kit) {
        ParameterRec* parameter = EventsParameter(kit, this);
        if (!parameter)
            return kErrInvalidHandle;
        if (minimum)
            *minimum = parameter->def->minimum;
        if (maximum)
            *maximum = parameter->def->maximum;
        return kOk;
    });
}

Result EventParameter::setValue(float value)
{
    return Run("EventParameter::setValue", [&](Kit& kit) {
        ParameterRec* parameter = EventsParameter(kit, this);
        if (!parameter)
            return kErrInvalidHandle;
        if (!std::isfinite(value))
            return kErrInvalidParam;
        // A value out of range is clamped, not refused: 7 in a range of 0 to 5 becomes 5. With a
        // seek speed just the target changes and AdvanceTime moves the value there, so getValue
        // may still give the old one.
        parameter->target = std::clamp(value, parameter->def->minimum, parameter->def->maximum);
        if (parameter->seekSpeed <= 0.0f)
            parameter->value = parameter->target;
        return kOk;
    });
}

Result EventParameter::getValue(float* value)
{
    return Run("EventParameter::getValue", [&](Kit& kit) {
        ParameterRec* parameter = EventsParameter(kit, this);
        if (!parameter)
            return kErrInvalidHandle;
        if (!value)
            return kErrInvalidParam;
        *value = parameter->value;
        return kOk;
    });
}

// Takes effect at the next AdvanceTime and goes on moving the target until it is set to 0; at a
// limit of the range the target stays there.
Result EventParameter::setVelocity(float velocity)
{
    return Run("EventParameter::setVelocity", [&](Kit& kit) {
        ParameterRec* parameter = EventsParameter(kit, this);
        if (!parameter)
            return kErrInvalidHandle;
        if (!std::isfinite(velocity))
            return kErrInvalidParam;
        parameter->velocity = velocity;
        return kOk;
    });
}

Result EventParameter::getVelocity(float* velocity)
{
    return Run("EventParameter::getVelocity", [&](Kit& kit) {
        ParameterRec* parameter = EventsParameter(kit, this);
        if (!parameter)
            return kErrInvalidHandle;
        if (!velocity)
            return kErrInvalidParam;
        *velocity = parameter->velocity;
        return kOk;
    });
}

// 0 turns seeking off: the value then jumps to the target at the next setValue or AdvanceTime. The
// velocity still moves the target.
Result EventParameter::setSeekSpeed(float speed)
{
    return Run("EventParameter::setSeekSpeed", [&](Kit& kit) {
        ParameterRec* parameter = EventsParameter(kit, this);
        if (!parameter)
            return kErrInvalidHandle;
        if (!(speed >= 0.0f) || !std::isfinite(speed))
            return kErrInvalidParam;
        parameter->seekSpeed = speed;
        return kOk;
    });
}

Result EventParameter::getSeekSpeed(float* speed)
{
    return Run("EventParameter::getSeekSpeed", [&](Kit& kit) {
        ParameterRec* parameter = EventsParameter(kit, this);
        if (!parameter)
            return kErrInvalidHandle;
        if (!speed)
            return kErrInvalidParam;
        *speed = parameter->seekSpeed;
        return kOk;
    });
}

// ---- Channel and Sound: the channel of a playing, audible event and its entry's sound.
Result Channel::getPosition(uint32_t* position, uint32_t timeUnit)
{
    return Run("Channel::getPosition", [&](Kit& kit) {
        // The channel stands for the instance and lasts while EventsRefreshChannel keeps it, so
        // callers must expect kErrInvalidHandle once the event stops or falls silent under
        // kInitVolume0Virtual.
        auto* instance = static_cast<InstanceRec*>(kit.channels.Find(this));
        if (!instance)
            return kErrInvalidHandle;
        if (!position || timeUnit != kTimeUnitMs)
            return kErrInvalidParam;
        *position = uint32_t(instance->positionMs);
        return kOk;
    });
}

Result Channel::setPosition(uint32_t position, uint32_t timeUnit)
{
    return Run("Channel::setPosition", [&](Kit& kit) {
        auto* instance = static_cast<InstanceRec*>(kit.channels.Find(this));
        if (!instance)
            return kErrInvalidHandle;
        // The entry's exact length is allowed; an entry that doesn't loop then stops at the next
        // update that moves it.
        if (timeUnit != kTimeUnitMs || position > EventsEntry(*instance).lengthMs)
            return kErrInvalidParam;
        instance->positionMs = position;
        // Marks a jump, which the position alone can't tell from normal progress.
        ++instance->seekSerial;
        return kOk;
    });
}

Result Channel::getCurrentSound(Sound** sound)
{
    return Run("Channel::getCurrentSound", [&](Kit& kit) {
        auto* instance = static_cast<InstanceRec*>(kit.channels.Find(this));
        if (!instance)
            return kErrInvalidHandle;
        if (!sound)
            return kErrInvalidParam;
        *sound = instance->sound;
        return kOk;
    });
}

// EventsEnd retires the channel, so a stopped event answers kErrInvalidHandle here and not false.
Result Channel::isPlaying(bool* playing)
{
    return Run("Channel::isPlaying", [&](Kit& kit) {
        auto* instance = static_cast<InstanceRec*>(kit.channels.Find(this));
        if (!instance)
            return kErrInvalidHandle;
        if (!playing)
            return kErrInvalidParam;
        *playing = instance->playing;
        return kOk;
    });
}

// The length is that of the entry now chosen, so it can change under the same handle when a fading
// event restarts with another entry.
Result Sound::getLength(uint32_t* length, uint32_t timeUnit)
{
    return Run("Sound::getLength", [&](Kit& kit) {
        auto* instance = static_cast<InstanceRec*>(kit.sounds.Find(this));
        if (!instance)
            return kErrInvalidHandle;
        if (!length || timeUnit != kTimeUnitMs)
            return kErrInvalidParam;
        *length = EventsEntry(*instance).lengthMs;
        return kOk;
    });
}

// Sync points belong to the entry in use, so a count taken before such a restart may not fit the
// offsets read after it.
Result Sound::getNumSyncPoints(int32_t* count)
{
    return Run("Sound::getNumSyncPoints", [&](Kit& kit) {
        auto* instance = static_cast<InstanceRec*>(kit.sounds.Find(this));
        if (!instance)
            return kErrInvalidHandle;
        if (!count)
            return kErrInvalidParam;
        *count = int32_t(EventsEntry(*instance).syncPoints.size());
        return kOk;
    });
}

Result Sound::getSyncPointOffset(int32_t index, uint32_t* offset, uint32_t timeUnit)
{
    return Run("Sound::getSyncPointOffset", [&](Kit& kit) {
        auto* instance = static_cast<InstanceRec*>(kit.sounds.Find(this));
        if (!instance)
            return kErrInvalidHandle;
        const auto& points = EventsEntry(*instance).syncPoints;
        if (!offset || timeUnit != kTimeUnitMs || index < 0 || size_t(index) >= points.size())
            return kErrInvalidParam;
        *offset = points[size_t(index)];
        return kOk;
    });
}
}

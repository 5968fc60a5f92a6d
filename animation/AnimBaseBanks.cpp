// The animation banks of a model: their records and order, the trees they add to the object, and
// the root-motion records and event lists that every model loading a bank shares.

#include "animation/AnimBankRecord.h"

#include "animation/AnimationManager.h"
#include "animation/AnimationResourceData.h"
#include "animation/AnimationTree.h"
#include "animation/RootMotion.h"
#include "animation/TransitionTable.h"
#include "base/app/services/IBaseObject.h"
#include "base/log/Log.h"
#include "base/threads/ScopedLock.h"
#include "graphics/scene/ObjectViews.h"
#include "resources/gff4/AnimEventTable.h"
#include "resources/manager/ResourceHandle.h"
#include "world/movement/RowNameTable.h"

#include <algorithm>
#include <unordered_map>

namespace
{
// Keeps a model's animation banks as records in m_banks and their search order in m_bankOrder,
// both by name without suffix and guarded by m_lock. Loading a bank adds its tree to the model's
// animatable, or leaves it for AddWaitingBankTrees, and points the record at motion and event maps
// in a cache shared by models. Lookups walk the order, and the first bank that has the animation
// answers, so moving a bank changes what plays. Public methods call one another with m_lock held,
// so the lock must allow the same thread to take it again.
constexpr uint32_t BankDataPriority = 3;
// Passed as a position, it asks MoveAnimationBank for the last place, however many banks there
// are.
constexpr int32_t BankOrderEnd = 0x7FFFFFFF;
// AnimBankOrderKey uses the first entry as ".anb", and the length tests count on four characters
// per suffix. A new entry has to respect both.
constexpr const char16_t* BankSuffixes[] = {u".anb", u".cub", u".dlb"};

// One bank's shared data; a record that refers to either map counts as one user.
struct AnimBankData
{
    // Bank records hold plain pointers to these two maps, so an entry must stay alive and in place
    // while a record refers to it.
    Animation::BankMotionMap motion;
    Animation::BankEventMap events;
    // Every node was tried once for that kind: a later load finds what it can already.
    bool motionTried = false;
    bool eventsTried = false;
    // Counts records, not kinds: one that uses both motion and events adds 1. At zero the entry is
    // erased.
    int32_t users = 0;
};

// Keyed by the bank's name without suffix, so "walk.anb" and "walk.cub" share one entry. The
// static local is created at the first use.
std::unordered_map<std::u16string, std::unique_ptr<AnimBankData>>& AnimBankDataCache()
{
    static std::unordered_map<std::u16string, std::unique_ptr<AnimBankData>> cache;
    return cache;
}

std::u16string AnimBankText(const YDBase::YDString& text)
{
    return std::u16string(text.c_str(), text.Length());
}

// The length must exceed four, so a bank called just ".anb" is a name and not a suffix with
// nothing before it.
bool AnimBankHasSuffix(const YDBase::YDString& name, const char16_t* suffix)
{
    return name.Length() > 4 && name.TailEqualsNoCase(suffix, 4);
}

// Load, unload and the data cache strip any of the three suffixes.
YDBase::YDString AnimBankKey(const YDBase::YDString& name)
{
    for (const char16_t* suffix : BankSuffixes)
        if (AnimBankHasSuffix(name, suffix))
            return name.Left(name.Length() - 4);
    return name;
}

// The ordering operations strip only ".anb".
YDBase::YDString AnimBankOrderKey(const YDBase::YDString& name)
{
    // "walk.cub" stays "walk.cub" here, though its bank is stored as "walk". Callers with such a
    // name pass it through AnimBankKey first.
    return AnimBankHasSuffix(name, BankSuffixes[0]) ? name.Left(name.Length() - 4) : name;
}

// The bank's tree resource: the name as given when it has a suffix, else with ".anb".
YDBase::YDString AnimBankResourceName(const YDBase::YDString& name)
{
    for (const char16_t* suffix : BankSuffixes)
        if (AnimBankHasSuffix(name, suffix))
            return name;
    return name + u".anb";
}

// An animation's data is named like its resource without the extension. A name of four
// characters or fewer has no extension to lose and is taken whole.
YDBase::YDString AnimBankResourceBase(const YDBase::YDString& animation)
{
    // Cuts four characters whatever they are: "walk_f.ani" gives "walk_f", from which the names
    // "walk_f.gad" and "walk_f.evt" are made.
    return animation.Length() > 4 ? animation.Left(animation.Length() - 4) : animation;
}

// Adds one animation's root motion to the shared map. True means the map holds the id afterwards;
// id 0 stands for no animation and is refused.
bool LoadBankMotion(Animation::BankMotionMap& map, const YDBase::YDString& base, uint32_t id)
{
    if (id == 0)
        return false;
    // The first record for an id stays, so pointers already handed out by FindMotionData remain
    // good.
    if (map.count(id) != 0)
        return true;
    YDResMan::ResourceHandle resource = YDResMan::RequestResourceAndWait(base + u".gad", BankDataPriority);
    if (!resource.GetData())
    {
        QM_LOG(Animation, u"Animation bank: the root motion \"%ls.gad\" is missing", base.c_str());
        return false;
    }
    auto record = std::make_unique<Animation::RootMotionRecord>(resource, static_cast<int32_t>(id));
    // The bytes are tested before the record enters the map, so lookups meet no data of another
    // format.
    if (!Animation::IsAnimationData(record->bytes))
    {
        QM_LOG(Animation, u"Animation bank: the root motion \"%ls.gad\" is no animation", base.c_str());
        return false;
    }
    return map.emplace(id, std::move(record)).second;
}

// The counterpart of LoadBankMotion for event lists, with the same handling of id 0 and of ids
// already present.
bool LoadBankEvents(Animation::BankEventMap& map, const YDBase::YDString& base, uint32_t id)
{
    if (id == 0)
        return false;
    if (map.count(id) != 0)
        return true;
    auto events = std::make_unique<AnimEventTable>(base, id);
    if (!events->HasResource())
    {
        QM_LOG(Animation, u"Animation bank: the events \"%ls.evt\" are missing", base.c_str());
        return false;
    }
    return map.emplace(id, std::move(events)).second;
}

// Fills the kinds the entry lacks from the bank's nodes; false when a node's data failed.
bool LoadBankData(AnimBankData& entry, const YDBase::YDString& treeName, bool motion, bool events)
{
    // From here the flags mean "wanted and not tried yet". A kind that was tried before counts as
    // done, even if some of its files were missing then.
    motion = motion && !entry.motionTried;
    events = events && !entry.eventsTried;
    if (!motion && !events)
        return true;
    std::vector<YDBase::YDString> nodes;
    std::vector<YDBase::YDString> animations;
    if (!Animation::GetAnimationManager().GetAnimationTreeNodeNames(treeName, nodes, animations))
    {
        // Returns without marking the kinds as tried, so a later load can try again once the tree
        // is there.
        QM_LOG(Animation, u"Animation bank \"%ls\" has no tree to read its data from", treeName.c_str());
        return false;
    }
    bool result = true;
    // The two lists run in parallel, node name beside animation resource; the shorter one sets the
    // end.
    for (size_t i = 0; i < nodes.size() && i < animations.size(); ++i)
    {
        const auto id = static_cast<uint32_t>(RowNameTable::Instance().FindRow(nodes[i]));
        // Logged here and then refused by the loaders below, so one unknown name makes the result
        // false while the remaining nodes still load.
        if (id == 0)
            QM_LOG(Animation, u"Animation bank \"%ls\": \"%ls\" is no animation of the rules", treeName.c_str(),
                   nodes[i].c_str());
        const YDBase::YDString base = AnimBankResourceBase(animations[i]);
        if (motion)
            result = LoadBankMotion(entry.motion, base, id) && result;
        // The loader stands left of && so that one failure does not stop the nodes after it.
        if (events)
            result = LoadBankEvents(entry.events, base, id) && result;
    }
    // Set after the loop and whatever the result, so missing files are not requested again by each
    // model that loads the bank.
    entry.motionTried = entry.motionTried || motion;
    entry.eventsTried = entry.eventsTried || events;
    return result;
}

// The first bank in the order whose chosen map holds the animation answers.
template <class Banks, class MapOf>
auto FindBankData(const std::vector<YDBase::YDString>& order, const Banks& banks, uint32_t animation, MapOf mapOf)
    -> decltype(mapOf(*banks.begin()->second)->begin()->second.get())
{
    if (animation == 0)
        return nullptr;
    // The order list decides, not the map of banks, whose own order says nothing about priority.
    // The excluded mark is not consulted here; only FindBankOfAnimation heeds it.
    for (const YDBase::YDString& key : order)
    {
        const auto found = banks.find(AnimBankText(key));
        const auto* map = found == banks.end() ? nullptr : mapOf(*found->second);
        // A null map means that the record was loaded without this kind of data; the search goes
        // on with the next bank.
        if (!map)
            continue;
        if (const auto data = map->find(animation); data != map->end())
            return data->second.get();
    }
    return nullptr;
}

// The caller has to clear its record's motion and events pointers first, since the last user's
// release destroys the maps they point to.
void ReleaseBankDataUser(const YDBase::YDString& key)
{
    auto& cache = AnimBankDataCache();
    const auto found = cache.find(AnimBankText(key));
    if (found != cache.end() && --found->second->users <= 0)
        cache.erase(found);
}
}

size_t AnimBase::GetSharedBankDataCount()
{
    return AnimBankDataCache().size();
}

Graphics::IAnimatable* AnimBase::GetAnimatableModel() const
{
    Graphics::IBaseObject* model = GetModel();
    return model ? model->GetAnimatable() : nullptr;
}

// Creates the bank's record or extends it with the kinds it lacks. Loading a bank again keeps its
// place in the order, and a new bank goes last.
bool AnimBase::LoadAnimationBank(const YDBase::YDString& name, uint32_t flags)
{
    if (name.IsEmpty())
        return true;
    const YDBase::YDString key = AnimBankKey(name);
    Multithreading::ScopedLock lock(m_lock);
    std::unique_ptr<BankRecord>& slot = m_banks[AnimBankText(key)];
    if (!slot)
    {
        slot = std::make_unique<BankRecord>();
        m_bankOrder.push_back(key);
    }
    BankRecord& record = *slot;
    record.loadedName = name;
    // Set anew by each load: loading the bank again without ExcludeFlag makes it searchable once
    // more.
    record.excluded = (flags & BankRecord::ExcludeFlag) != 0 ? 1 : 0;
    // The needs are worked out before the kinds are merged below; afterwards the new bits would
    // look as if they had been loaded already.
    const bool treeNeeded = (flags & BankRecord::TreeKind) != 0 && (record.kinds & BankRecord::TreeKind) == 0;
    const bool motionNeeded = (flags & BankRecord::MotionKinds) != 0 && (record.kinds & BankRecord::MotionKinds) == 0;
    const bool eventsNeeded = (flags & BankRecord::EventKind) != 0 && (record.kinds & BankRecord::EventKind) == 0;
    record.kinds |= flags & BankRecord::DataKinds;

    bool result = true;
    if (treeNeeded)
    {
        // Remembered even when there is no model yet or the tree is missing. AddWaitingBankTrees
        // looks for this mark without the TreeKind bit and tries again.
        record.treeWanted = true;
        if (Graphics::IAnimatable* animatable = GetAnimatableModel())
        {
            const Animation::AnimationManager::TreePointer tree = Animation::GetAnimationManager().GetAnimationTree(name);
            if (tree.Get())
            {
                result = animatable->AddAnimationTree(tree.Get());
                // Set once the tree was found and handed over, whatever AddAnimationTree returned;
                // its answer goes into the result.
                record.kinds |= BankRecord::TreeKind;
            }
            else
            {
                QM_LOG(Animation, u"Animation bank \"%ls\" is missing", name.c_str());
            }
        }
    }
    if (motionNeeded || eventsNeeded)
    {
        std::unique_ptr<AnimBankData>& entry = AnimBankDataCache()[AnimBankText(key)];
        if (!entry)
            entry = std::make_unique<AnimBankData>();
        result = LoadBankData(*entry, AnimBankResourceName(name), motionNeeded, eventsNeeded) && result;
        // Read before the pointers are set, so a record that gains events after motion is not
        // counted as a second user.
        const bool wasUser = record.motion || record.events;
        // The pointer is set even when some data failed, so what did load can be found.
        if (motionNeeded)
            record.motion = &entry->motion;
        if (eventsNeeded)
            record.events = &entry->events;
        if (!wasUser)
            ++entry->users;
    }
    return result;
}

// Stops the animations of the bank's nodes before its tree goes. It looks at cached trees only, so
// unloading does not load a tree just to read its node names.
void AnimBase::StopBankAnimations(const YDBase::YDString& name)
{
    const YDBase::YDString treeName = AnimBankResourceName(name);
    const Animation::AnimationManager::TreePointer tree =
        Animation::GetAnimationManager().FindCachedAnimationTree(treeName);
    const Animation::AnimationTree* blueprint = tree.Get();
    if (!blueprint)
        return;
    for (const Animation::AnimationTreeRecord& node : blueprint->GetRecords())
        if (!node.animation.IsEmpty())
            StopAnimation(node.name, name);
}

// Takes the given kinds from the bank and removes the record once no kind is left. An empty name
// or an unknown bank counts as done.
bool AnimBase::UnloadAnimationBank(const YDBase::YDString& name, uint32_t flags)
{
    if (name.IsEmpty())
        return true;
    Multithreading::ScopedLock lock(m_lock);
    const YDBase::YDString key = AnimBankKey(name);
    const auto found = m_banks.find(AnimBankText(key));
    if (found == m_banks.end())
        return true;
    BankRecord& record = *found->second;
    record.kinds &= ~flags;
    // Judged after the bits were cleared: motion, which may cover several bits, goes when none of
    // them is left.
    const bool treeGoes = (flags & BankRecord::TreeKind) != 0 && (record.kinds & BankRecord::TreeKind) == 0;
    const bool motionGoes = (flags & BankRecord::MotionKinds) != 0 && (record.kinds & BankRecord::MotionKinds) == 0;
    const bool eventsGo = (flags & BankRecord::EventKind) != 0 && (record.kinds & BankRecord::EventKind) == 0;
    bool result = true;
    if (treeGoes)
    {
        record.treeWanted = false;
        if (Graphics::IAnimatable* animatable = GetAnimatableModel())
        {
            // The animations stop while the tree is still on the object; afterwards their nodes
            // would be gone.
            StopBankAnimations(name);
            // Trees are removed by the name without suffix, as the order list has it.
            result = animatable->RemoveAnimationTree(key);
        }
    }
    const bool wasUser = record.motion || record.events;
    if (motionGoes)
        record.motion = nullptr;
    if (eventsGo)
        record.events = nullptr;
    // Both pointers are null by now, so the shared entry may be destroyed. A record that keeps one
    // of the kinds stays a user.
    if (wasUser && !record.motion && !record.events)
        ReleaseBankDataUser(key);
    if (record.kinds == 0)
    {
        // Ends the record, so neither record nor found may be used after this line. The key is a
        // local copy and still serves to clean the order.
        m_banks.erase(found);
        m_bankOrder.erase(std::remove(m_bankOrder.begin(), m_bankOrder.end(), key), m_bankOrder.end());
    }
    return result;
}

// Takes a tree built by the caller under the tree's own name, with no suffix stripped. Returns
// false for a null tree or when there is no model to add it to.
bool AnimBase::AddAnimationBank(const std::shared_ptr<const Animation::AnimationTree>& tree)
{
    if (!tree)
        return false;
    Multithreading::ScopedLock lock(m_lock);
    const YDBase::YDString& key = tree->GetName();
    std::unique_ptr<BankRecord>& slot = m_banks[AnimBankText(key)];
    if (!slot)
    {
        slot = std::make_unique<BankRecord>();
        m_bankOrder.push_back(key);
    }
    slot->kinds |= BankRecord::TreeKind;
    Graphics::IAnimatable* animatable = GetAnimatableModel();
    return animatable && animatable->AddAnimationTree(tree.get());
}

bool AnimBase::UnloadAllAnimationBanks()
{
    Multithreading::ScopedLock lock(m_lock);
    bool result = true;
    // A copy, because unloading removes names from m_bankOrder while the loop runs.
    const std::vector<YDBase::YDString> keys = m_bankOrder;
    // The last bank in the order goes first. A record that holds kinds other than those given here
    // stays, and keeps its place.
    for (auto key = keys.rbegin(); key != keys.rend(); ++key)
        result = UnloadAnimationBank(*key, BankRecord::TreeKind | 4) && result;
    ReleaseTransitionTable();
    return result;
}

// Unlike UnloadAllAnimationBanks, takes the tree and all data kinds, so records holding no other
// bits disappear and their shared data loses a user.
void AnimBase::UnloadEveryBank()
{
    Multithreading::ScopedLock lock(m_lock);
    const std::vector<YDBase::YDString> keys = m_bankOrder;
    for (const YDBase::YDString& key : keys)
        UnloadAnimationBank(key, BankRecord::TreeKind | BankRecord::DataKinds);
    ReleaseTransitionTable();
}

// Gives the position in the search order, or -1. The number holds until the order next changes.
int32_t AnimBase::GetAnimationBankIndex(const YDBase::YDString& name) const
{
    const YDBase::YDString key = AnimBankOrderKey(name);
    Multithreading::ScopedLock lock(m_lock);
    const auto found = std::find(m_bankOrder.begin(), m_bankOrder.end(), key);
    return found == m_bankOrder.end() ? -1 : static_cast<int32_t>(found - m_bankOrder.begin());
}

void AnimBase::MoveAnimationBank(const YDBase::YDString& name, int32_t position)
{
    if (name.IsEmpty())
        return;
    Multithreading::ScopedLock lock(m_lock);
    const int32_t current = GetAnimationBankIndex(name);
    if (current < 0)
        return;
    const auto at = m_bankOrder.begin() + current;
    // Copied before the erase, which would leave a reference to the element invalid.
    const YDBase::YDString key = *at;
    const int32_t last = static_cast<int32_t>(m_bankOrder.size()) - 1;
    if (position == 0)
    {
        if (current == 0)
            return;
        m_bankOrder.erase(at);
        m_bankOrder.insert(m_bankOrder.begin(), key);
    }
    else if (position == BankOrderEnd)
    {
        if (current == last)
            return;
        m_bankOrder.erase(at);
        m_bankOrder.push_back(key);
    }
    else if (position != current)
    {
        m_bankOrder.erase(at);
        // The position is the final index, counted after the bank was taken out. Moving A to 2 in
        // A, B, C, D leaves B, C, D and gives B, C, A, D. A position past the end becomes the end,
        // a negative one the front.
        const auto to = std::clamp<int64_t>(position, 0, static_cast<int64_t>(m_bankOrder.size()));
        m_bankOrder.insert(m_bankOrder.begin() + to, key);
    }
}

void AnimBase::MoveAnimationBankBefore(const YDBase::YDString& name, const YDBase::YDString& other)
{
    Multithreading::ScopedLock lock(m_lock);
    const int32_t from = GetAnimationBankIndex(name);
    const int32_t before = GetAnimationBankIndex(other);
    // Works in one direction: a bank that is already in front of the other stays where it is.
    if (from < 0 || before < 0 || from <= before)
        return;
    const YDBase::YDString key = m_bankOrder[static_cast<size_t>(from)];
    m_bankOrder.erase(m_bankOrder.begin() + from);
    // The bank taken out stood behind this index, so the erase did not shift it. Moving D before B
    // in A, B, C, D gives A, D, B, C.
    m_bankOrder.insert(m_bankOrder.begin() + before, key);
}

// Exchanges the two places only when second now stands before first. In A, B, C with first C and
// second A the result is C, B, A, and B keeps its place. The names must come without suffix.
void AnimBase::SwapAnimationBankOrder(const YDBase::YDString& first, const YDBase::YDString& second)
{
    Multithreading::ScopedLock lock(m_lock);
    const auto a = std::find(m_bankOrder.begin(), m_bankOrder.end(), first);
    const auto b = std::find(m_bankOrder.begin(), m_bankOrder.end(), second);
    if (a != m_bankOrder.end() && b != m_bankOrder.end() && b < a)
        std::iter_swap(a, b);
}

// Names the first bank in the order that can play the animation. Without a model or a match it
// returns false and leaves bank untouched.
bool AnimBase::FindBankOfAnimation(const YDBase::YDString& animation, YDBase::YDString& bank) const
{
    Graphics::IAnimatable* animatable = GetAnimatableModel();
    if (!animatable)
        return false;
    Multithreading::ScopedLock lock(m_lock);
    for (const YDBase::YDString& key : m_bankOrder)
    {
        const auto found = m_banks.find(AnimBankText(key));
        // An excluded bank is passed over here, yet its motion and event data can still be found
        // by number.
        if (found != m_banks.end() && found->second->excluded != 0)
            continue;
        if (animatable->HasAnimation(animation, key))
        {
            bank = key;
            return true;
        }
    }
    return false;
}

// The record belongs to the shared bank data. The pointer ends with that entry, at the latest when
// the last model using it unloads the bank.
const Animation::RootMotionRecord* AnimBase::FindMotionData(uint32_t animation) const
{
    Multithreading::ScopedLock lock(m_lock);
    return FindBankData(m_bankOrder, m_banks, animation, [](const auto& record) { return record.motion; });
}

const AnimEventTable* AnimBase::FindEventData(uint32_t animation) const
{
    Multithreading::ScopedLock lock(m_lock);
    return FindBankData(m_bankOrder, m_banks, animation, [](const auto& record) { return record.events; });
}

std::vector<YDBase::YDString> AnimBase::GetBankOrder() const
{
    Multithreading::ScopedLock lock(m_lock);
    return m_bankOrder;
}

// Accepts the name with or without suffix and gives 0 for a bank that is not loaded.
uint32_t AnimBase::GetBankKinds(const YDBase::YDString& name) const
{
    Multithreading::ScopedLock lock(m_lock);
    const auto found = m_banks.find(AnimBankText(AnimBankKey(name)));
    return found == m_banks.end() ? 0 : found->second->kinds;
}

// ---- the world's bank calls

int32_t AnimBase::AddAnimationBank(const YDBase::YDString& name, uint32_t flags)
{
    if (name.IsEmpty())
        return -1;
    LoadAnimationBank(name, flags);
    // The handle is the bank's present position, and it is given even if some data failed, since
    // the record exists by then. Stripping the name first makes ".cub" and ".dlb" names findable.
    return GetAnimationBankIndex(AnimBankKey(name));
}

// Puts the bank directly before the one at the handle, provided it now stands behind it. A handle
// outside the present order is ignored.
void AnimBase::MoveAnimationBankNextTo(const YDBase::YDString& name, int32_t handle)
{
    Multithreading::ScopedLock lock(m_lock);
    if (handle < 0 || handle >= static_cast<int32_t>(m_bankOrder.size()))
        return;
    const YDBase::YDString other = m_bankOrder[static_cast<size_t>(handle)];
    MoveAnimationBankBefore(AnimBankKey(name), other);
}

// Strips the names and swaps the two banks if behind now comes first; a pair already in the wanted
// order is not changed.
void AnimBase::PutAnimationBankAhead(const YDBase::YDString& ahead, const YDBase::YDString& behind)
{
    SwapAnimationBankOrder(AnimBankKey(ahead), AnimBankKey(behind));
}

void AnimBase::ReplaceAnimationBank(const YDBase::YDString& old, const YDBase::YDString& replacement)
{
    if (old.IsEmpty() || replacement.IsEmpty())
        return;
    Multithreading::ScopedLock lock(m_lock);
    const int32_t place = GetAnimationBankIndex(AnimBankKey(old));
    if (place < 0)
        return;
    // Read before anything is unloaded, because the old record disappears with its last kind.
    const uint32_t kinds = GetBankKinds(old);
    // The replacement is loaded with what the old bank held and takes its place in the order.
    LoadAnimationBank(replacement, kinds | BankRecord::TreeKind);
    // Replacing B by D in A, B, C: loading gives A, B, C, D, the move to place 1 gives A, D, B, C,
    // and unloading B leaves A, D, C.
    MoveAnimationBank(AnimBankKey(replacement), place);
    UnloadAnimationBank(old, BankRecord::TreeKind | BankRecord::DataKinds);
}

bool AnimBase::HasAnimationSet() const
{
    Multithreading::ScopedLock lock(m_lock);
    return !m_bankOrder.empty();
}

// Loads the tree and all data kinds in one call, without the exclude flag.
bool AnimBase::LoadAnimationSet(const YDBase::YDString& fileName)
{
    return LoadAnimationBank(fileName, BankRecord::TreeKind | BankRecord::DataKinds);
}

void AnimBase::AddAnimationSet(const YDBase::YDString& name, uint32_t flags, bool asBase)
{
    LoadAnimationBank(name, flags);
    // The base set is searched first.
    if (asBase)
        MoveAnimationBank(AnimBankKey(name), 0);
}

void AnimBase::RemoveAnimationSet(const YDBase::YDString& name, uint32_t flags)
{
    UnloadAnimationBank(name, flags);
}

// Adds the trees of banks that were loaded before the model existed or whose tree was missing
// then. Harmless to repeat, since a bank that has TreeKind is skipped.
void AnimBase::AddWaitingBankTrees()
{
    Graphics::IAnimatable* animatable = GetAnimatableModel();
    if (!animatable)
        return;
    Multithreading::ScopedLock lock(m_lock);
    // Follows the search order, so waiting trees reach the object in that order.
    for (const YDBase::YDString& key : m_bankOrder)
    {
        const auto found = m_banks.find(AnimBankText(key));
        if (found == m_banks.end())
            continue;
        BankRecord& record = *found->second;
        if (!record.treeWanted || (record.kinds & BankRecord::TreeKind) != 0)
            continue;
        // Uses the name as it was given at loading, suffix included; the key would have lost which
        // of the three resources was meant.
        const Animation::AnimationManager::TreePointer tree =
            Animation::GetAnimationManager().GetAnimationTree(record.loadedName);
        // A tree still missing leaves the record as it is, so the next call tries again.
        if (tree.Get())
        {
            animatable->AddAnimationTree(tree.Get());
            record.kinds |= BankRecord::TreeKind;
        }
    }
}

/*
 * Keeps the live floaties in a table ordered by id and turns what happens to them into lists of
 * changes for a Flash movie. Adding takes a record from the pool of its kind and enters it under a
 * fresh number; destroying removes the entry, queues the id and gives the record back. Floaties
 * are handed the shared batches to write their changes into, and these pile up between flushes. A
 * flush updates the older floaties, works out how messages stack, fits the show and hide lists to
 * the hide-all switch, sends the groups that hold something and empties the lists.
 */
#include "gui/screens/FloatyManager.h"

#include "base/log/Log.h"
#include "base/threads/Mutex.h"
#include "client/CClientExoApp.h"
#include "gui/framework/ScaleformManager.h"
#include "gui/framework/ScaleformMovie.h"
#include "gui/screens/ProgramFloatyWorld.h"
#include "platform/flash/GFx.h"

#include <algorithm>
#include <new>

// One kind's records: blocks allocated whole, handed out from the front of the record array and
// taken back by swapping the last handed-out record into the freed place, so nothing is allocated
// or freed one floaty at a time.
class FloatyPool
{
public:
    // The result of Grow is ignored: a pool whose first block cannot be had starts empty and tries
    // again at the first Take.
    FloatyPool(FloatyKind kind, uint32_t initial) : m_kind(kind) { Grow(initial); }

    // False, changing nothing, when the block cannot be had.
    bool Grow(uint32_t count)
    {
        // Take asks for as many records as there already are, so 12 become 24 and then 48. An
        // empty pool asks for 0, which is raised to 1 so that it can still grow.
        count = std::max<uint32_t>(count, 1);
        if (m_failNextGrowth)
        {
            // One refusal uses the flag up; the growth after it goes ahead.
            m_failNextGrowth = false;
            return false;
        }
        std::unique_ptr<Block> block = MakeBlock(count);
        if (!block)
            return false;
        // New records join at the end, behind the handed-out part, and so count as free. Their
        // addresses hold while the vectors reallocate, because the block itself stays put until
        // the pool is destroyed.
        for (uint32_t i = 0; i < count; ++i)
            m_records.push_back(block->Record(i));
        m_blocks.push_back(std::move(block));
        return true;
    }

    // Null when the lock is not gained, or when no record is free and no block can be added. A
    // reused record is not reset here; AddFloaty runs Init on it before it enters the table.
    Floaty* Take()
    {
        if (!m_lock.Lock(0) && !m_lock.Lock())
            return nullptr;
        Floaty* record = nullptr;
        if (m_used < m_records.size() || Grow(static_cast<uint32_t>(m_records.size())))
            record = m_records[m_used++];
        m_lock.Unlock();
        return record;
    }

    // The caller's pointer is cleared once the record is back; one that is not out stays as it was.
    void Release(Floaty*& record)
    {
        if (!m_lock.Lock())
            return;
        // Only the first m_used entries are searched, so a record that is already back, or that
        // belongs to another pool, is not found and nothing changes.
        const auto found = std::find(m_records.begin(), m_records.begin() + m_used, record);
        if (found != m_records.begin() + m_used)
        {
            // With A, B and C out and A coming back, m_used drops to 2, C moves into slot 0 and A
            // goes to slot 2, now the first free one. When the last one out comes back, the same
            // steps write it onto itself.
            --m_used;
            *found = m_records[m_used];
            m_records[m_used] = record;
            record = nullptr;
        }
        m_lock.Unlock();
    }

    void FailNextGrowth() { m_failNextGrowth = true; }
    size_t GetFreeRecords() const { return m_records.size() - m_used; }

private:
    // Hides the concrete kind so that one vector can own the blocks; the virtual destructor lets
    // the array be destroyed as the type it was made with.
    struct Block
    {
        virtual ~Block() = default;
        virtual Floaty* Record(uint32_t index) = 0;
    };
    template <class Kind>
    struct KindBlock final : Block
    {
        explicit KindBlock(std::unique_ptr<Kind[]> r) : records(std::move(r)) {}
        // The index is applied to the concrete type because kinds can differ in size; stepping
        // through a Floaty pointer would use the wrong stride.
        Floaty* Record(uint32_t index) override { return &records[index]; }
        std::unique_ptr<Kind[]> records;
    };
    template <class Kind>
    static std::unique_ptr<Block> MakeKindBlock(uint32_t count)
    {
        // Both allocations report a full heap as null instead of throwing, and either null makes
        // Grow return false with its lists untouched. If only the second fails, the array is freed
        // again.
        std::unique_ptr<Kind[]> records(new (std::nothrow) Kind[count]);
        if (!records)
            return nullptr;
        return std::unique_ptr<Block>(new (std::nothrow) KindBlock<Kind>(std::move(records)));
    }
    std::unique_ptr<Block> MakeBlock(uint32_t count) const
    {
        switch (m_kind)
        {
        case FloatyKind::Stats:
            return MakeKindBlock<StatsFloaty>(count);
        case FloatyKind::Message:
            return MakeKindBlock<MessageFloaty>(count);
        case FloatyKind::Icon:
            return MakeKindBlock<IconFloaty>(count);
        case FloatyKind::ActionBar:
            return MakeKindBlock<ActionBarFloaty>(count);
        case FloatyKind::OffscreenIndicator:
            return MakeKindBlock<OffscreenIndicatorFloaty>(count);
        case FloatyKind::DebugWorldSpaceText:
            return MakeKindBlock<DebugWorldSpaceTextFloaty>(count);
        case FloatyKind::None:
            break;
        }
        return nullptr;
    }

    FloatyKind m_kind;
    std::vector<std::unique_ptr<Block>> m_blocks;
    // Entries below m_used are handed out and the rest are free; each record of each block appears
    // here exactly once.
    std::vector<Floaty*> m_records;
    size_t m_used = 0;
    Multithreading::Mutex m_lock;
    bool m_failNextGrowth = false;
};

namespace
{
float FloatyClamp01(float t)
{
    return t <= 0.0f ? 0.0f : (t >= 1.0f ? 1.0f : t);
}

// The view is given a bare pointer and a count, so Element has to match the layout that type
// names: int32_t for KitArray_Int, float for KitArray_Float.
template <class Element>
void FloatySendArray(GFxMovieView& view, KitArrayType type, const char* path, const std::vector<Element>& list)
{
    view.SetVariableArray(type, path, 0, list.data(), static_cast<int32_t>(list.size()), KitSetVar_Sticky);
}

void FloatySendTexts(GFxMovieView& view, const char* path, const std::vector<YDBase::YDString>& list)
{
    // Holds pointers into the list's own strings, so the list must stay alive and unchanged until
    // the call returns.
    std::vector<const char16_t*> texts;
    texts.reserve(list.size());
    for (const YDBase::YDString& text : list)
        texts.push_back(text.c_str());
    FloatySendArray(view, KitArray_WideString, path, texts);
}
}

FloatyManager& FloatyManager::GetInstance()
{
    static FloatyManager instance;
    return instance;
}

// m_world is set from m_programWorld, which works because the header declares m_programWorld first
// and members are initialised in declaration order.
FloatyManager::FloatyManager() : m_programWorld(std::make_unique<ProgramFloatyWorld>()), m_world(m_programWorld.get())
{
    // The order has to follow the numeric values of the kinds, since PoolOf finds a pool by
    // position.
    const std::pair<FloatyKind, uint32_t> sizes[] = {
        {FloatyKind::Stats, 12}, {FloatyKind::Message, 12}, {FloatyKind::Icon, 5},
        {FloatyKind::ActionBar, 5}, {FloatyKind::OffscreenIndicator, 5}, {FloatyKind::DebugWorldSpaceText, 2},
    };
    for (const auto& [kind, size] : sizes)
        m_pools.push_back(std::make_unique<FloatyPool>(kind, size));
}

FloatyManager::~FloatyManager() = default;

void FloatyManager::SetWorld(FloatyWorld* world)
{
    m_world = world ? world : m_programWorld.get();
}

void FloatyManager::FailNextGrowth(FloatyKind kind)
{
    if (FloatyPool* pool = PoolOf(kind))
        pool->FailNextGrowth();
}

size_t FloatyManager::GetFreeRecords(FloatyKind kind) const
{
    const FloatyPool* pool = PoolOf(kind);
    return pool ? pool->GetFreeRecords() : 0;
}

FloatyPool* FloatyManager::PoolOf(FloatyKind kind) const
{
    // Kind 1 is pool 0. CreateObjectFloaty casts whatever integer it is given, so values of 0 or
    // less and those past the last pool are turned away here.
    const int32_t index = static_cast<int32_t>(kind) - 1;
    return index >= 0 && index < static_cast<int32_t>(m_pools.size()) ? m_pools[static_cast<size_t>(index)].get()
                                                                       : nullptr;
}

FloatyContext FloatyManager::Context()
{
    // Made afresh for each use, so that a world put in by SetWorld is picked up by the next
    // caller.
    return FloatyContext{*m_world, m_batches};
}

Floaty* FloatyManager::FindFloaty(uint32_t id) const
{
    const auto found = m_table.find(id);
    return found == m_table.end() ? nullptr : found->second;
}

uint32_t FloatyManager::AddFloaty(ObjectId target, FloatyKind kind)
{
    FloatyPool* pool = PoolOf(kind);
    // Tested before Take, so a refused target never leaves a record handed out with nobody to
    // return it.
    if (target == InvalidObjectId || !pool)
        return 0;
    Floaty* floaty = pool->Take();
    if (!floaty)
    {
        QM_LOG(Error, u"Floaties: no room for another floaty of kind %d", static_cast<int32_t>(kind));
        return 0;
    }
    // A number is spent only once a record is in hand. As ids rise, a walk over the table goes
    // from the oldest floaty to the newest, which the stacking in Flush relies on.
    const uint32_t id = ++m_lastId;
    FloatyContext context = Context();
    floaty->Init(true, target, id, context);
    m_table[id] = floaty;
    return id;
}

int32_t FloatyManager::CreateObjectFloaty(ObjectId object, int32_t kind)
{
    const uint32_t id = AddFloaty(object, static_cast<FloatyKind>(kind));
    return id == 0 ? -1 : static_cast<int32_t>(id);
}

int32_t FloatyManager::CreateFloaty(ObjectId object, const YDBase::YDString& text, int32_t kind, uint32_t colour,
                                    float value)
{
    const uint32_t style = static_cast<uint32_t>(kind);
    int32_t messages = 0;
    for (const auto& [id, floaty] : m_table)
    {
        if (floaty->GetTarget() != object || !floaty->IsType(FloatyKind::Message))
            continue;
        // A message of this style is refused only if the target already shows one of the same
        // style; beside messages of other styles it just counts towards the limit.
        if (style == SingleMessageStyle && floaty->IsStyle(SingleMessageStyle))
            return -1;
        ++messages;
    }
    // With five messages on the target a sixth is made; with six the call ends here and no id is
    // used up.
    if (messages >= MaxMessagesPerTarget)
        return -1;
    const uint32_t id = AddFloaty(object, FloatyKind::Message);
    if (id == 0)
        return -1;
    FloatyContext context = Context();
    m_table[id]->SetMessage(text, style, static_cast<int32_t>(colour), value, context);
    return static_cast<int32_t>(id);
}

void FloatyManager::ReturnFloaty(Floaty* floaty)
{
    // The id has to be read before Init sets it to 0, or the movie would be told to destroy the
    // wrong number.
    m_batches.destroyIds.push_back(static_cast<int32_t>(floaty->GetId()));
    FloatyPool* pool = PoolOf(floaty->GetKind());
    FloatyContext context = Context();
    floaty->Init(false, InvalidObjectId, 0, context);
    floaty->SetExpired();
    // Release clears only this function's copy of the pointer. The caller's copy still points at
    // the pooled record, which may be handed out again, so it must not be used afterwards.
    if (pool)
        pool->Release(floaty);
}

void FloatyManager::DestroyFloaty(int32_t id)
{
    const auto found = m_table.find(static_cast<uint32_t>(id));
    if (found == m_table.end())
        return;
    Floaty* floaty = found->second;
    // Erasing from a map invalidates only iterators to this entry, which is what lets Flush call
    // this in the middle of its walk.
    m_table.erase(found);
    // Comes before ReturnFloaty, while the floaty still has its id and target.
    floaty->Hide(m_batches);
    ReturnFloaty(floaty);
}

void FloatyManager::DestroyObjectFloaties(ObjectId object)
{
    // The ids are gathered first because DestroyFloaty erases from the table, which would break a
    // loop running over it.
    std::vector<uint32_t> ids;
    for (const auto& [id, floaty] : m_table)
        if (floaty->GetTarget() == object)
            ids.push_back(id);
    for (const uint32_t id : ids)
        DestroyFloaty(static_cast<int32_t>(id));
}

void FloatyManager::SetIconFloaty(ObjectId target, const YDBase::YDString& icon)
{
    for (const auto& [id, floaty] : m_table)
    {
        if (floaty->GetTarget() == target && floaty->IsType(FloatyKind::Icon))
        {
            // This erases the entry the loop stands on, so the loop must be left at once.
            DestroyFloaty(static_cast<int32_t>(id));
            break;
        }
    }
    if (icon.empty())
        return;
    // The old icon is gone by now and stays gone if no new floaty can be made.
    const uint32_t id = AddFloaty(target, FloatyKind::Icon);
    if (id == 0)
        return;
    FloatyContext context = Context();
    m_table[id]->SetIcon(icon, context);
}

void FloatyManager::SignalOffscreenFloaty(ObjectId target)
{
    Floaty* indicator = nullptr;
    for (const auto& [id, floaty] : m_table)
    {
        if (floaty->GetTarget() == target && floaty->IsType(FloatyKind::OffscreenIndicator))
        {
            indicator = floaty;
            break;
        }
    }
    // A failed add gives 0, which no floaty carries, so FindFloaty turns the failure into null.
    if (!indicator)
        indicator = FindFloaty(AddFloaty(target, FloatyKind::OffscreenIndicator));
    if (!indicator)
        return;
    FloatyContext context = Context();
    indicator->TargetHint(target, context);
}

int32_t FloatyManager::CountFloaties(ObjectId target, FloatyKind kind) const
{
    int32_t count = 0;
    for (const auto& [id, floaty] : m_table)
        count += floaty->GetTarget() == target && floaty->IsType(kind) ? 1 : 0;
    return count;
}

float FloatyManager::ScaleForDepth(float depth)
{
    // At depth 17.5 t is 12.5 / 25 = 0.5 and the scale 1 - 0.5 * 0.3333 = 0.8333. The clamp keeps
    // nearer and farther floaties within the two end sizes.
    const float t = FloatyClamp01((depth - 5.0f) / (30.0f - 5.0f));
    return 1.0f + t * (0.6666667f - 1.0f);
}

float FloatyManager::AlphaForDepth(float)
{
    return 1.0f;
}

void FloatyManager::Flush()
{
    const CClientExoApp* app = CClientExoApp::GetInstance();
    // Without the app the step is 0 seconds, yet the flush runs in full and pending changes still
    // go out.
    Flush(app ? app->GetWorldFrameTime() : 0.0f);
}

void FloatyManager::Flush(float seconds)
{
    // Without the movie nothing moves and the lists wait for it.
    if (!m_world->IsFloatyLayerLoaded())
        return;
    GUI::ScaleformManager* movies = GUI::ScaleformManager::GetInstance();
    GUI::ScaleformMovie* movie = movies ? movies->FindMovie(YDBase::YDString(u"FloatyLayer")) : nullptr;
    GFxMovieView* view = movie ? movie->GetMovieView() : nullptr;

    m_world->BeginFrame();
    m_updateIds.reserve(m_table.size());
    // Each updated floaty takes five floats: x, y, depth, scale and alpha.
    m_updatePositions.reserve(m_table.size() * 5);
    m_updateOffsets.reserve(m_table.size());

    // Messages per target, counted in full before the main loop, which counts them down again as
    // it passes each one.
    std::map<ObjectId, int32_t> messages;
    for (const auto& [id, floaty] : m_table)
        if (floaty->IsType(FloatyKind::Message))
            ++messages[floaty->GetTarget()];

    // Floaties made since the last flush wait for the next to update, also when resent.
    const std::vector<int32_t> created = m_batches.createIds;
    // Also the first movie: a frame whose movie was not found dropped what was pending.
    if (view && movie->GetSerial() != m_movieSerial)
        ResendAll();
    FloatyContext context = Context();
    for (auto next = m_table.begin(); next != m_table.end();)
    {
        const uint32_t id = next->first;
        Floaty* floaty = next->second;
        // Moved on before the floaty is handled, because DestroyFloaty may erase the entry just
        // read.
        ++next;
        // The list tested is a copy taken before ResendAll, which refills createIds with the live
        // floaties; testing that list would hold all of them back. A new message is skipped
        // without being counted down, so older ones on its target already make room for it.
        if (std::find(created.begin(), created.end(), static_cast<int32_t>(id)) != created.end())
            continue;
        const bool message = floaty->IsType(FloatyKind::Message);
        if (!floaty->IsExpired())
            floaty->Update(seconds, context);
        if (floaty->IsExpired())
        {
            // The target must be read before DestroyFloaty, which resets it.
            if (message)
                --messages[floaty->GetTarget()];
            DestroyFloaty(static_cast<int32_t>(id));
            continue;
        }
        // Older messages get the higher offsets: ids 4, 7 and 9 on one target get 3, 2 and 1. If 7
        // expires in this pass, 4 has already been given 3 and drops to 2 at the next flush, while
        // 9 still gets 1.
        const int32_t offset = message ? messages[floaty->GetTarget()] : 0;
        if (floaty->HasMoved() || offset != floaty->GetOffsetIndex())
        {
            m_updateIds.push_back(static_cast<int32_t>(id));
            const float depth = floaty->GetDepth();
            m_updatePositions.insert(m_updatePositions.end(), {floaty->GetScreenX(), floaty->GetScreenY(), depth,
                                                               ScaleForDepth(depth), AlphaForDepth(depth)});
            m_updateOffsets.push_back(offset);
        }
        floaty->SetOffsetIndex(offset);
        if (message)
            --messages[floaty->GetTarget()];
    }

    if (view)
    {
        m_movieSerial = movie->GetSerial();
        // Runs after the update loop, so that shows and hides queued during this flush are covered
        // too.
        ApplyHidden();
        bool sent = false;
        const FloatyBatches& b = m_batches;
        const auto group = [&](bool any, auto&& send) {
            if (any)
            {
                send();
                sent = true;
            }
        };
        // Within a group, entries at the same index belong to the same floaty, so its arrays must
        // stay equally long. Creations are set first, ahead of the groups that refer to their ids.
        group(!b.createIds.empty(), [&] {
            FloatySendArray(*view, KitArray_Int, "FloatyLayer.BatchCreateIDs", b.createIds);
            FloatySendArray(*view, KitArray_Int, "FloatyLayer.BatchCreateSymbolIDs", b.createSymbols);
        });
        group(!b.destroyIds.empty(),
              [&] { FloatySendArray(*view, KitArray_Int, "FloatyLayer.BatchDestroyIDs", b.destroyIds); });
        group(!b.showIds.empty(), [&] { FloatySendArray(*view, KitArray_Int, "FloatyLayer.BatchShowIDs", b.showIds); });
        group(!b.hideIds.empty(), [&] { FloatySendArray(*view, KitArray_Int, "FloatyLayer.BatchHideIDs", b.hideIds); });
        group(!m_updateIds.empty(), [&] {
            FloatySendArray(*view, KitArray_Int, "FloatyLayer.BatchUpdateIDs", m_updateIds);
            FloatySendArray(*view, KitArray_Float, "FloatyLayer.BatchUpdatePositionsScalesAlphas", m_updatePositions);
            FloatySendArray(*view, KitArray_Int, "FloatyLayer.BatchUpdateOffsets", m_updateOffsets);
        });
        group(!b.messageIds.empty(), [&] {
            FloatySendArray(*view, KitArray_Int, "FloatyLayer.BatchUpdateMessageIDs", b.messageIds);
            FloatySendTexts(*view, "FloatyLayer.BatchUpdateMessageStrings", b.messageStrings);
            FloatySendArray(*view, KitArray_Int, "FloatyLayer.BatchUpdateMessageStyles", b.messageStyles);
            FloatySendArray(*view, KitArray_Int, "FloatyLayer.BatchUpdateMessageColours", b.messageColours);
            FloatySendArray(*view, KitArray_Float, "FloatyLayer.BatchUpdateMessageDurations", b.messageDurations);
        });
        group(!b.statsIds.empty(), [&] {
            FloatySendArray(*view, KitArray_Int, "FloatyLayer.BatchUpdateStatsIDs", b.statsIds);
            FloatySendArray(*view, KitArray_Int, "FloatyLayer.BatchUpdateStatsFlags", b.statsFlags);
            FloatySendTexts(*view, "FloatyLayer.BatchUpdateStatsNames", b.statsNames);
            FloatySendArray(*view, KitArray_Int, "FloatyLayer.BatchUpdateStatsCurrentHealths", b.statsCurrentHealths);
            FloatySendArray(*view, KitArray_Int, "FloatyLayer.BatchUpdateStatsTotalHealths", b.statsTotalHealths);
            FloatySendArray(*view, KitArray_Int, "FloatyLayer.BatchUpdateStatsRanks", b.statsRanks);
        });
        group(!b.iconIds.empty(), [&] {
            FloatySendArray(*view, KitArray_Int, "FloatyLayer.BatchUpdateIconIDs", b.iconIds);
            FloatySendTexts(*view, "FloatyLayer.BatchUpdateIconNames", b.iconNames);
        });
        group(!b.offscreenIds.empty(), [&] {
            FloatySendArray(*view, KitArray_Int, "FloatyLayer.BatchUpdateOffscreenIDs", b.offscreenIds);
            FloatySendArray(*view, KitArray_Int, "FloatyLayer.BatchUpdateOffscreenTypes", b.offscreenTypes);
            FloatySendArray(*view, KitArray_Int, "FloatyLayer.BatchUpdateOffscreenXs", b.offscreenXs);
            FloatySendArray(*view, KitArray_Int, "FloatyLayer.BatchUpdateOffscreenYs", b.offscreenYs);
        });
        view->Release();
        // A frame in which no group had anything makes no call into the movie.
        if (sent)
            movie->Invoke("FloatyLayer.ProcessBatchUpdates", nullptr, nullptr, 0);
    }
    // Emptied whether or not a view was found. Clearing the three update vectors keeps their
    // memory for the next frame.
    m_batches.Clear();
    m_updateIds.clear();
    m_updatePositions.clear();
    m_updateOffsets.clear();
}

// Leaves the batches holding only the full state of the live floaties. Pending destroys can be
// dropped, since the new movie never had those ids.
void FloatyManager::ResendAll()
{
    m_batches.Clear();
    for (const auto& [id, floaty] : m_table)
    {
        floaty->Resend(m_batches);
        // No stack offset is negative, so the position group carries every floaty this frame.
        floaty->SetOffsetIndex(-1);
    }
    // A new movie has shown nothing yet.
    if (m_hidden)
        m_hiddenSent = true;
}

// Switching to hidden adds a hide for each shown floaty; while hidden, new shows are dropped and
// hides pass; switching back adds a show for each shown floaty; otherwise the lists stay as they
// are. Ids already listed are not added twice.
void FloatyManager::ApplyHidden()
{
    std::vector<int32_t>& shows = m_batches.showIds;
    std::vector<int32_t>& hides = m_batches.hideIds;
    const auto listed = [](const std::vector<int32_t>& list, uint32_t id) {
        return std::find(list.begin(), list.end(), static_cast<int32_t>(id)) != list.end();
    };
    if (m_hidden)
    {
        if (!m_hiddenSent)
            for (const auto& [id, floaty] : m_table)
                if (floaty->IsShown() && !listed(hides, id))
                    hides.push_back(static_cast<int32_t>(id));
        shows.clear();
    }
    else if (m_hiddenSent)
    {
        for (const auto& [id, floaty] : m_table)
            if (floaty->IsShown() && !listed(shows, id))
                shows.push_back(static_cast<int32_t>(id));
    }
    // Reached only with a view at hand, so a switch made while there is none is still carried out
    // later.
    m_hiddenSent = m_hidden;
}

// Goes to the movie at once, outside the batches, so neither the next flush nor the hide-all
// switch affects it.
void FloatyManager::DisplayStatusMessage(const YDBase::YDString& text, uint32_t colour)
{
    GUI::ScaleformManager* movies = GUI::ScaleformManager::GetInstance();
    GUI::ScaleformMovie* movie = movies ? movies->FindMovie(YDBase::YDString(u"FloatyLayer")) : nullptr;
    if (!movie)
        return;
    // A double holds any 32-bit colour exactly. The text is passed as a pointer into the caller's
    // string.
    const KitValue args[2] = {KitValue::Wide(text.c_str()), KitValue::Number(static_cast<double>(colour))};
    movie->Invoke("FloatyLayer.DisplayStatusMessage", nullptr, args, 2);
}

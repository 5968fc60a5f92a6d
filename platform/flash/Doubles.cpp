// The default doubles: what the movies' script would do for the calls the host relies on.
#include "platform/flash/KitInternal.h"

#include <algorithm>

namespace
{
// An array variable read where it is stored, element by element as the host's array reads
// convert them; past the end (or without an array) numbers read 0 and texts empty.
class DoubleArray
{
public:
    // Only a pointer and a count are kept, borrowed from the view's storage, so an instance must
    // not be read after its array variable is resized or written. A path that is not set, or that
    // holds a plain value, leaves the size at 0 and every read takes its default.
    DoubleArray(const GFxMovieView& view, const char* path)
    {
        const KitVariable* v = KitFindVariable(view.Data(), path);
        if (v && v->isArray)
        {
            m_elements = v->Elements();
            m_size = v->Size();
        }
    }
    size_t size() const { return m_size; }
    // The range check is what lets parallel arrays of unequal length share one index: a value
    // array shorter than its id array yields defaults for the missing tail.
    int32_t Int(size_t i) const { return i < m_size ? KitToInt(m_elements[i].AsNumber()) : 0; }
    float Float(size_t i) const { return i < m_size ? float(m_elements[i].AsNumber()) : 0.0f; }
    const char16_t* Text(size_t i) const { return i < m_size ? m_elements[i].AsWide() : u""; }

private:
    const KitStoredValue* m_elements = nullptr;
    size_t m_size = 0;
};

bool DoubleTokenBatch(FlashStandIn::DoubleCall& call)
{
    GFxMovieView& view = call.view;
    // Read where they are stored: the batch is the interface's busiest array pair every frame.
    const DoubleArray ids(view, "TokenManager.BatchTokenReplacementCallbackIDs");
    const DoubleArray texts(view, "TokenManager.BatchTokenReplacementValues");
    KitViewData& d = view.Data();
    // Only complete pairs are applied: with 3 ids and 2 texts the third token keeps whatever text
    // it had, instead of being blanked by the empty default.
    const size_t count = std::min(ids.size(), texts.size());
    // An id listed twice ends with its later text. The two arrays are left filled here, unlike
    // those of the floaty batch.
    for (size_t i = 0; i < count; ++i)
        d.tokens[ids.Int(i)].assign(texts.Text(i));
    return true;
}

// The order of the steps decides conflicts inside one batch. An id both created and destroyed ends
// up gone, one both shown and hidden ends up hidden, and the updates that follow skip ids that do
// not exist by then.
bool DoubleFloatyBatch(FlashStandIn::DoubleCall& call)
{
    GFxMovieView& view = call.view;
    KitViewData& d = view.Data();
    // Looks up without inserting, so an update for an unknown or just destroyed id is dropped;
    // indexing the map directly would bring the floaty back with default fields.
    auto find = [&d](int32_t id) -> KitFloatyData* {
        auto it = d.floaties.find(id);
        return it == d.floaties.end() ? nullptr : &it->second;
    };
    const DoubleArray createIds(view, "FloatyLayer.BatchCreateIDs");
    const DoubleArray symbols(view, "FloatyLayer.BatchCreateSymbolIDs");
    for (size_t i = 0; i < createIds.size(); ++i)
    {
        // Starting from a fresh record means that creating an id already present resets it: its
        // message, stats, visibility and update count do not carry over.
        KitFloatyData floaty;
        floaty.symbol = symbols.Int(i);
        d.floaties[createIds.Int(i)] = std::move(floaty);
    }
    const DoubleArray destroyIds(view, "FloatyLayer.BatchDestroyIDs");
    for (size_t i = 0; i < destroyIds.size(); ++i)
        d.floaties.erase(destroyIds.Int(i));
    const DoubleArray showIds(view, "FloatyLayer.BatchShowIDs");
    for (size_t i = 0; i < showIds.size(); ++i)
        if (KitFloatyData* f = find(showIds.Int(i)))
            f->visible = true;
    const DoubleArray hideIds(view, "FloatyLayer.BatchHideIDs");
    for (size_t i = 0; i < hideIds.size(); ++i)
        if (KitFloatyData* f = find(hideIds.Int(i)))
            f->visible = false;

    const DoubleArray updateIds(view, "FloatyLayer.BatchUpdateIDs");
    const DoubleArray positions(view, "FloatyLayer.BatchUpdatePositionsScalesAlphas");
    const DoubleArray offsets(view, "FloatyLayer.BatchUpdateOffsets");
    for (size_t i = 0; i < updateIds.size(); ++i)
        if (KitFloatyData* f = find(updateIds.Int(i)))
        {
            // Positions come as one flat run of five floats per id: the id at index 2 takes
            // elements 10 to 14. Elements past the end of a short array are stored as 0.
            for (size_t k = 0; k < 5; ++k)
                f->position[k] = positions.Float(i * 5 + k);
            f->offset = offsets.Int(i);
            // Counts entries applied, not batches, so an id listed twice in one batch adds 2.
            ++f->updates;
        }

    const DoubleArray messageIds(view, "FloatyLayer.BatchUpdateMessageIDs");
    const DoubleArray messages(view, "FloatyLayer.BatchUpdateMessageStrings");
    const DoubleArray styles(view, "FloatyLayer.BatchUpdateMessageStyles");
    const DoubleArray colours(view, "FloatyLayer.BatchUpdateMessageColours");
    const DoubleArray durations(view, "FloatyLayer.BatchUpdateMessageDurations");
    for (size_t i = 0; i < messageIds.size(); ++i)
        if (KitFloatyData* f = find(messageIds.Int(i)))
        {
            // Each listed id has all four message fields overwritten; where a parallel array is
            // too short the field becomes empty or 0 rather than keeping its old value.
            f->message = messages.Text(i);
            f->messageStyle = styles.Int(i);
            f->messageColour = colours.Int(i);
            f->messageDuration = durations.Float(i);
        }

    const DoubleArray statsIds(view, "FloatyLayer.BatchUpdateStatsIDs");
    const DoubleArray flags(view, "FloatyLayer.BatchUpdateStatsFlags");
    const DoubleArray names(view, "FloatyLayer.BatchUpdateStatsNames");
    const DoubleArray current(view, "FloatyLayer.BatchUpdateStatsCurrentHealths");
    const DoubleArray total(view, "FloatyLayer.BatchUpdateStatsTotalHealths");
    const DoubleArray ranks(view, "FloatyLayer.BatchUpdateStatsRanks");
    for (size_t i = 0; i < statsIds.size(); ++i)
        if (KitFloatyData* f = find(statsIds.Int(i)))
        {
            // The flags are only stored. They do not select which of the other stats fields get
            // written.
            f->statsFlags = flags.Int(i);
            f->statsName = names.Text(i);
            f->currentHealth = current.Int(i);
            f->totalHealth = total.Int(i);
            f->rank = ranks.Int(i);
        }

    const DoubleArray iconIds(view, "FloatyLayer.BatchUpdateIconIDs");
    const DoubleArray icons(view, "FloatyLayer.BatchUpdateIconNames");
    for (size_t i = 0; i < iconIds.size(); ++i)
        if (KitFloatyData* f = find(iconIds.Int(i)))
            f->iconName = icons.Text(i);

    const DoubleArray offscreenIds(view, "FloatyLayer.BatchUpdateOffscreenIDs");
    const DoubleArray types(view, "FloatyLayer.BatchUpdateOffscreenTypes");
    const DoubleArray xs(view, "FloatyLayer.BatchUpdateOffscreenXs");
    const DoubleArray ys(view, "FloatyLayer.BatchUpdateOffscreenYs");
    for (size_t i = 0; i < offscreenIds.size(); ++i)
        if (KitFloatyData* f = find(offscreenIds.Int(i)))
        {
            f->offscreenType = types.Int(i);
            f->offscreenX = xs.Int(i);
            f->offscreenY = ys.Int(i);
        }

    // The movie empties what it has read, as the real layer does.
    static const char* const kFloatyArrays[] = {
        "FloatyLayer.BatchCreateIDs", "FloatyLayer.BatchCreateSymbolIDs", "FloatyLayer.BatchDestroyIDs",
        "FloatyLayer.BatchShowIDs", "FloatyLayer.BatchHideIDs", "FloatyLayer.BatchUpdateIDs",
        "FloatyLayer.BatchUpdatePositionsScalesAlphas", "FloatyLayer.BatchUpdateOffsets",
        "FloatyLayer.BatchUpdateMessageIDs", "FloatyLayer.BatchUpdateMessageStrings",
        "FloatyLayer.BatchUpdateMessageStyles", "FloatyLayer.BatchUpdateMessageColours",
        "FloatyLayer.BatchUpdateMessageDurations", "FloatyLayer.BatchUpdateStatsIDs",
        "FloatyLayer.BatchUpdateStatsFlags", "FloatyLayer.BatchUpdateStatsNames",
        "FloatyLayer.BatchUpdateStatsCurrentHealths", "FloatyLayer.BatchUpdateStatsTotalHealths",
        "FloatyLayer.BatchUpdateStatsRanks", "FloatyLayer.BatchUpdateIconIDs", "FloatyLayer.BatchUpdateIconNames",
        "FloatyLayer.BatchUpdateOffscreenIDs", "FloatyLayer.BatchUpdateOffscreenTypes",
        "FloatyLayer.BatchUpdateOffscreenXs", "FloatyLayer.BatchUpdateOffscreenYs"};
    // This has to come last, because the arrays above are read in place and resizing invalidates
    // their pointers. Without it the next invoke would apply the same batch again. An array read
    // by this function needs its path in the list too. The size test leaves paths that hold no
    // array untouched.
    for (const char* path : kFloatyArrays)
        if (view.GetVariableArraySize(path) > 0)
            view.SetVariableArraySize(path, 0, KitSetVar_Sticky);
    return true;
}

bool DoublePlayScene(FlashStandIn::DoubleCall& call)
{
    if (call.count < 1)
        return true;
    const KitStoredValue scene = KitStoredValue::From(call.args[0]);
    // The comparison is by content, exact and case-sensitive; any other scene is accepted without
    // starting a countdown.
    if (std::string_view(scene.AsText()) != "Outro")
        return true;
    KitViewData& d = call.view.Data();
    // Playing the scene again restarts the count from the view's setting. A setting of 0 finishes
    // within this invoke, while 1 leaves the finish pending when the call returns.
    d.outroCountdown = int32_t(d.outroAdvances);
    if (d.outroCountdown == 0)
        KitFinishOutro(call.view);
    return true;
}

bool DoubleOnStage(FlashStandIn::DoubleCall& call)
{
    *call.resultStorage = KitStoredValue::From(KitValue::Bool(call.view.Data().onStage));
    // The return value says that the path was answered, not what the answer is: a view that is off
    // stage still returns true here, with false in the result storage, which the caller must
    // supply.
    return true;
}

// Leaves the result storage as it was; returning true is what separates these paths from ones
// nothing answers.
bool DoubleRecordOnly(FlashStandIn::DoubleCall&) { return true; }

struct DefaultDouble
{
    std::string_view path;
    bool (*run)(FlashStandIn::DoubleCall&);
};

// Paths are matched whole and stand here without the "_root." prefix, so the lookup expects it
// already removed: "PlayScene" matches, "_root.PlayScene" does not.
const DefaultDouble kDefaultDoubles[] = {
    {"TokenManager.PerformBatchTokenReplacements", &DoubleTokenBatch},
    {"FloatyLayer.ProcessBatchUpdates", &DoubleFloatyBatch},
    {"PlayScene", &DoublePlayScene},
    {"MovieUtils.IsMovieOnStage", &DoubleOnStage},
    {"StartSceneFromGame", &DoubleRecordOnly},
    {"FinishSceneFromGame", &DoubleRecordOnly},
    {"Rewind", &DoubleRecordOnly},
    {"MovieUtils.UpdateAllLayouts", &DoubleRecordOnly},
    {"MovieUtils.CallFunctionOnMovie", &DoubleRecordOnly},
    {"MovieUtils.PrintHierarchy", &DoubleRecordOnly},
    {"PopupLayer.ShowDialogBoxFromGame", &DoubleRecordOnly},
    {"PopupLayer.ShowItemSplitDialogFromGame", &DoubleRecordOnly},
    {"PopupLayer.RefreshTrainingTutorial", &DoubleRecordOnly},
    {"MiniMap.Instance.UpdateMinimap", &DoubleRecordOnly},
    {"Tooltips.StartDragging", &DoubleRecordOnly},
    {"Behaviour.DragAndDropable.StopExternalDrag", &DoubleRecordOnly},
    {"FloatyLayer.DisplayStatusMessage", &DoubleRecordOnly},
    {"FloatyLayer.SetFloatyPosition", &DoubleRecordOnly},
    {"FloatyLayer.UpdateActionBarFloatyData", &DoubleRecordOnly},
    {"FloatyLayer.UpdateDebugWorldSpaceTextFloatyData", &DoubleRecordOnly},
};
}

// `found` tells a path without a default from a double that ran and returned false, since the
// return value is false in both cases. It is set on both ways out, so the caller need not
// initialise it.
bool KitRunDefaultDouble(FlashStandIn::DoubleCall& call, std::string_view path, bool& found)
{
    for (const DefaultDouble& d : kDefaultDoubles)
        if (d.path == path)
        {
            found = true;
            return d.run(call);
        }
    found = false;
    return false;
}

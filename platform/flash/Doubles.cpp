// The default doubles: what the movies' script would do for the calls the host relies on.
#include "platform/flash/KitInternal.h"

#include <algorithm>

namespace
{
KitVector<int32_t> DoubleInts(GFxMovieView& view, const char* path)
{
    KitVector<int32_t> out(size_t(view.GetVariableArraySize(path)));
    if (!out.empty())
        view.GetVariableArray(KitArray_Int, path, 0, out.data(), int32_t(out.size()));
    return out;
}

KitVector<float> DoubleFloats(GFxMovieView& view, const char* path)
{
    KitVector<float> out(size_t(view.GetVariableArraySize(path)));
    if (!out.empty())
        view.GetVariableArray(KitArray_Float, path, 0, out.data(), int32_t(out.size()));
    return out;
}

KitVector<KitWideString> DoubleTexts(GFxMovieView& view, const char* path)
{
    KitVector<const char16_t*> pointers(size_t(view.GetVariableArraySize(path)));
    if (!pointers.empty())
        view.GetVariableArray(KitArray_WideString, path, 0, pointers.data(), int32_t(pointers.size()));
    KitVector<KitWideString> out;
    for (const char16_t* p : pointers)
        out.emplace_back(p);
    return out;
}

template <class T>
T DoubleAt(const KitVector<T>& v, size_t i)
{
    return i < v.size() ? v[i] : T{};
}

// The stored elements of an array variable; null when the path holds no array.
const KitVector<KitStoredValue>* DoubleElements(const GFxMovieView& view, const char* path)
{
    const KitVariable* v = KitFindVariable(view.Data(), path);
    return v && v->isArray ? &v->elements : nullptr;
}

bool DoubleTokenBatch(FlashStandIn::DoubleCall& call)
{
    GFxMovieView& view = call.view;
    // Read where they are stored: the batch is the interface's busiest array pair every frame.
    const KitVector<KitStoredValue>* ids = DoubleElements(view, "TokenManager.BatchTokenReplacementCallbackIDs");
    const KitVector<KitStoredValue>* texts = DoubleElements(view, "TokenManager.BatchTokenReplacementValues");
    if (!ids || !texts)
        return true;
    KitViewData& d = view.Data();
    const size_t count = std::min(ids->size(), texts->size());
    for (size_t i = 0; i < count; ++i)
        d.tokens[KitToInt((*ids)[i].AsNumber())].assign((*texts)[i].AsWide());
    return true;
}

bool DoubleFloatyBatch(FlashStandIn::DoubleCall& call)
{
    GFxMovieView& view = call.view;
    KitViewData& d = view.Data();
    auto find = [&d](int32_t id) -> KitFloatyData* {
        auto it = d.floaties.find(id);
        return it == d.floaties.end() ? nullptr : &it->second;
    };
    const KitVector<int32_t> createIds = DoubleInts(view, "FloatyLayer.BatchCreateIDs");
    const KitVector<int32_t> symbols = DoubleInts(view, "FloatyLayer.BatchCreateSymbolIDs");
    for (size_t i = 0; i < createIds.size(); ++i)
    {
        KitFloatyData floaty;
        floaty.symbol = DoubleAt(symbols, i);
        d.floaties[createIds[i]] = std::move(floaty);
    }
    for (int32_t id : DoubleInts(view, "FloatyLayer.BatchDestroyIDs"))
        d.floaties.erase(id);
    for (int32_t id : DoubleInts(view, "FloatyLayer.BatchShowIDs"))
        if (KitFloatyData* f = find(id))
            f->visible = true;
    for (int32_t id : DoubleInts(view, "FloatyLayer.BatchHideIDs"))
        if (KitFloatyData* f = find(id))
            f->visible = false;

    const KitVector<int32_t> updateIds = DoubleInts(view, "FloatyLayer.BatchUpdateIDs");
    const KitVector<float> positions = DoubleFloats(view, "FloatyLayer.BatchUpdatePositionsScalesAlphas");
    const KitVector<int32_t> offsets = DoubleInts(view, "FloatyLayer.BatchUpdateOffsets");
    for (size_t i = 0; i < updateIds.size(); ++i)
        if (KitFloatyData* f = find(updateIds[i]))
        {
            for (size_t k = 0; k < 5; ++k)
                f->position[k] = DoubleAt(positions, i * 5 + k);
            f->offset = DoubleAt(offsets, i);
            ++f->updates;
        }

    const KitVector<int32_t> messageIds = DoubleInts(view, "FloatyLayer.BatchUpdateMessageIDs");
    const KitVector<KitWideString> messages = DoubleTexts(view, "FloatyLayer.BatchUpdateMessageStrings");
    const KitVector<int32_t> styles = DoubleInts(view, "FloatyLayer.BatchUpdateMessageStyles");
    const KitVector<int32_t> colours = DoubleInts(view, "FloatyLayer.BatchUpdateMessageColours");
    const KitVector<float> durations = DoubleFloats(view, "FloatyLayer.BatchUpdateMessageDurations");
    for (size_t i = 0; i < messageIds.size(); ++i)
        if (KitFloatyData* f = find(messageIds[i]))
        {
            f->message = DoubleAt(messages, i);
            f->messageStyle = DoubleAt(styles, i);
            f->messageColour = DoubleAt(colours, i);
            f->messageDuration = DoubleAt(durations, i);
        }

    const KitVector<int32_t> statsIds = DoubleInts(view, "FloatyLayer.BatchUpdateStatsIDs");
    const KitVector<int32_t> flags = DoubleInts(view, "FloatyLayer.BatchUpdateStatsFlags");
    const KitVector<KitWideString> names = DoubleTexts(view, "FloatyLayer.BatchUpdateStatsNames");
    const KitVector<int32_t> current = DoubleInts(view, "FloatyLayer.BatchUpdateStatsCurrentHealths");
    const KitVector<int32_t> total = DoubleInts(view, "FloatyLayer.BatchUpdateStatsTotalHealths");
    const KitVector<int32_t> ranks = DoubleInts(view, "FloatyLayer.BatchUpdateStatsRanks");
    for (size_t i = 0; i < statsIds.size(); ++i)
        if (KitFloatyData* f = find(statsIds[i]))
        {
            f->statsFlags = DoubleAt(flags, i);
            f->statsName = DoubleAt(names, i);
            f->currentHealth = DoubleAt(current, i);
            f->totalHealth = DoubleAt(total, i);
            f->rank = DoubleAt(ranks, i);
        }

    const KitVector<int32_t> iconIds = DoubleInts(view, "FloatyLayer.BatchUpdateIconIDs");
    const KitVector<KitWideString> icons = DoubleTexts(view, "FloatyLayer.BatchUpdateIconNames");
    for (size_t i = 0; i < iconIds.size(); ++i)
        if (KitFloatyData* f = find(iconIds[i]))
            f->iconName = DoubleAt(icons, i);

    const KitVector<int32_t> offscreenIds = DoubleInts(view, "FloatyLayer.BatchUpdateOffscreenIDs");
    const KitVector<int32_t> types = DoubleInts(view, "FloatyLayer.BatchUpdateOffscreenTypes");
    const KitVector<int32_t> xs = DoubleInts(view, "FloatyLayer.BatchUpdateOffscreenXs");
    const KitVector<int32_t> ys = DoubleInts(view, "FloatyLayer.BatchUpdateOffscreenYs");
    for (size_t i = 0; i < offscreenIds.size(); ++i)
        if (KitFloatyData* f = find(offscreenIds[i]))
        {
            f->offscreenType = DoubleAt(types, i);
            f->offscreenX = DoubleAt(xs, i);
            f->offscreenY = DoubleAt(ys, i);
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
    if (std::string_view(scene.AsText()) != "Outro")
        return true;
    KitViewData& d = call.view.Data();
    d.outroCountdown = int32_t(d.outroAdvances);
    if (d.outroCountdown == 0)
        KitFinishOutro(call.view);
    return true;
}

bool DoubleOnStage(FlashStandIn::DoubleCall& call)
{
    *call.resultStorage = KitStoredValue::From(KitValue::Bool(call.view.Data().onStage));
    return true;
}

bool DoubleRecordOnly(FlashStandIn::DoubleCall&) { return true; }

struct DefaultDouble
{
    std::string_view path;
    bool (*run)(FlashStandIn::DoubleCall&);
};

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

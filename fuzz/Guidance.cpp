// Loads outside data into the running guidance models. The first byte chooses:
// - even: the rest is a GFF V4.0 document whose root is the army control's "PTAA" (or holds it in
//   field 16000), loaded into an army control of eight actions in two sets. It must save into a
//   fresh document and read back with the same states, counts and shown set, and stand the
//   scripts' changes, cooldowns and presses afterwards.
// - odd: the rest is a minimap: four floats (left, top, right, bottom) and the explored bytes of
//   any length, taken in as saved and as a linked area's bytes (and once more cut or padded to
//   the grid's size), then marked, tested for notes, revealed and redrawn.
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/rules/G2DA.h"
#include "script/data/CScriptEvent.h"
#include "story/guidance/ArmyControl.h"
#include "story/guidance/Minimap.h"
#include "tests/resources/rules/GdaTestFiles.h"
#include "tools/fixtures/SaveStructSlot.h"

#include "base/app/services/ISystems.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
constexpr uint32_t ArmiesLabel = 16843;

struct QuietArmyWorld final : ArmyControl::Environment
{
    std::vector<uint8_t> bytes;
    std::unique_ptr<G2DA> table;
    int32_t events = 0;

    QuietArmyWorld()
    {
        using namespace GdaTest;
        Table rows;
        rows.columns = {{H(u"ID"), Kind::Int}, {H(u"actionset"), Kind::Int}};
        for (int32_t id = 1; id <= 8; ++id)
            rows.rows.push_back({I(id), I(id <= 6 ? 1 : 2)});
        bytes = Write(rows);
        table = std::make_unique<G2DA>(YDBase::YDString(u"armies"));
        if (!table->LoadFromBuffer(bytes.data(), bytes.size()))
            std::abort();
    }
    const C2DASource* GetRulesTable(int32_t) override { return table.get(); }
    bool IsGamePaused() override { return false; }
    ObjectId GetPlayerCreatureId() override { return 7; }
    ObjectId GetPlayerAreaId() override { return 8; }
    void QueueScriptEvent(std::unique_ptr<CScriptEvent> event, ObjectId, ObjectId) override
    {
        if (!event)
            std::abort();
        ++events;
    }
};

void SameArmies(const ArmyControl& a, const ArmyControl& b)
{
    if (a.GetActionSet() != b.GetActionSet() || a.IsEnabled() != b.IsEnabled() ||
        a.GetArmies().Size() != b.GetArmies().Size())
        std::abort();
    for (int32_t id = 1; id <= 8; ++id)
        if (a.GetArmyState(id) != b.GetArmyState(id) || a.GetArmyCount(id) != b.GetArmyCount(id) ||
            a.FindArmy(id)->updated.Value() != b.FindArmy(id)->updated.Value())
            std::abort();
}

void LoadArmies(const uint8_t* data, size_t size)
{
    GFF4Document input;
    if (!input.Load(data, size))
        return;
    const GFF4Struct root = input.GetRootStruct();
    const GFF4Struct ptaa = root.HasField(ArmiesLabel) ? root : root.GetStruct(Fixtures::SaveSlotField);

    QuietArmyWorld world;
    ArmyControl army(&world);
    army.LoadArmies();
    army.LoadState(ptaa);
    if (army.GetActionSet() != 0 && army.GetArmies().Size() < ArmyControl::PlaceCount)
        std::abort();

    GFF4Document saved;
    GFF4Struct slot = Fixtures::NewSaveSlot(saved, &ArmyControl::DeclareSaveStructs);
    if (slot.IsEmpty())
        std::abort();
    army.SaveState(slot);
    GFF4Document reread;
    const GFF4Struct loaded = Fixtures::RereadSaveSlot(saved, reread);
    if (loaded.IsEmpty())
        std::abort();
    ArmyControl copy(&world);
    copy.LoadArmies();
    copy.LoadState(loaded);
    // States and counts above 16 bits are cut by the save itself; what came in from 16 bits
    // comes back the same.
    SameArmies(army, copy);

    // The loaded model goes on as a game would use it.
    for (int32_t id = 0; id <= 9; ++id)
    {
        army.SetArmyState(id, id % 3);
        army.SetArmyCooldown(id, static_cast<float>(id) * 0.5f, 3000 + id, 1, 2, YDBase::YDString());
    }
    army.SetActionSet(2);
    for (int32_t i = 0; i < 20; ++i)
        army.UpdateCooldowns(0.25f);
    for (const int32_t index : {-1, 0, 4, 5})
        army.OnUsePlotAction(index);
}

struct QuietMapWorld final : Minimap::Environment, IAreaMapFog
{
    std::vector<IGameRenderOperation*> operations;
    uint32_t stamps = 0;

    void AddRenderOperation(IGameRenderOperation* operation) override { operations.push_back(operation); }
    void RemoveRenderOperation(IGameRenderOperation* operation) override
    {
        for (auto& entry : operations)
            if (entry == operation)
                entry = nullptr;
    }
    IAreaMapFog* GetMapScreen() override { return this; }
    CCObject* FindPlacedObject(ObjectId) override { return nullptr; }
    std::vector<ObjectId> GetMapNotes() override { return {1, 2}; }
    std::vector<ObjectId> GetPlotGivers() override { return {3}; }
    std::vector<ObjectId> GetPlotDestinations() override { return {4}; }
    int32_t GetPlotAssist() override { return 2; }

    void SetStampSize(float) override {}
    void BeginFogUpdate(bool) override {}
    void StampFog(float x, float y) override
    {
        if (!(x >= -1.0f && x <= 1.0f && y >= -1.0f && y <= 1.0f))
            std::abort();
        ++stamps;
    }
    void EndFogUpdate() override {}
};

void LoadMinimap(const uint8_t* data, size_t size)
{
    float rect[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    const size_t head = std::min(size, sizeof(rect));
    std::memcpy(rect, data, head);
    data += head;
    size -= head;

    QuietMapWorld world;
    auto map = std::make_unique<Minimap>(&world);
    map->Init(rect[0], rect[1], rect[2], rect[3]);
    if (map->GetWidth() < 0 || map->GetHeight() < 0 || map->GetWidth() > Minimap::MaxCellsPerSide ||
        map->GetHeight() > Minimap::MaxCellsPerSide)
        std::abort();
    const size_t grid = map->GetExploredByteCount();
    const bool taken = map->SetExploredBits(data, size);
    if (taken != (size == grid && data != nullptr))
        std::abort();
    map->MergeExploredBits(data, size);
    std::vector<uint8_t> fitted(data, data + size);
    fitted.resize(grid, 0x5A);
    if (!map->MergeExploredBits(fitted.data(), fitted.size()))
        std::abort();

    for (const float x : {rect[0], rect[2], rect[0] + 7.0f, (rect[0] + rect[2]) * 0.5f})
        for (const float y : {rect[1], rect[3], rect[3] + 7.0f})
        {
            const Math::Vector3f at{x, y, 0.0f};
            map->MarkExplored(at);
            map->IsHiddenAround(at);
            const Minimap::Cell cell = map->GetLastMarkedCell();
            if (cell.column < -1 || cell.column > map->GetWidth() || cell.row < -1 || cell.row > map->GetHeight())
                std::abort();
        }
    map->UpdateAllNoteVisibility();
    map->SetCurrent();
    // The redraw walks every cell: only grids of a size an area map has are drawn here.
    const bool drawable = static_cast<int64_t>(map->GetWidth()) * map->GetHeight() <= 512 * 512;
    for (int pass = 0; pass < 2 && drawable; ++pass)
    {
        for (IGameRenderOperation* operation : world.operations)
            if (operation && operation->IsPending())
                operation->Render();
        map->RevealAll(pass == 0);
    }
    map.reset();
    for (IGameRenderOperation* operation : world.operations)
        if (operation)
            std::abort();
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    if ((data[0] & 1) == 0)
        LoadArmies(data + 1, size - 1);
    else
        LoadMinimap(data + 1, size - 1);
    return 0;
}

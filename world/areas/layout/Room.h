#pragma once
// CRoom: an indoor room of an interior layout. Its description comes from its ".rml" when the
// layout is attached; its models live in the room archive "<layout>_<id>.rim" and are built while
// the stream focus is near. Until rooms stream, a room reads its description and keeps it, and its
// stream operations do nothing.
//
// Update thread only.

#include "world/areas/layout/RoomLayout.h"

#include <vector>

class CRoom final : public IRoomLayout
{
public:
    CRoom(IAreaLayout* layout, int32_t tableIndex, int32_t id);
    ~CRoom() override;

    bool IsLoaded() const override { return true; }
    // Reads the description once: position, orientation, bounds from the layout's row, main
    // light, model entries, the visible-rooms, second id and zone lists and the environment.
    // False for an empty name or a file that cannot be had.
    bool LoadDescription(const YDBase::YDString& file, IAreaLayout* layout) override;
    void StartLoad(int32_t, IAreaLayout*, bool) override {}
    void ApplyStreamRequest(int32_t, IAreaLayout*) override {}
    // Takes the room's models out of the scene and deletes them, drops its archive and its level-1
    // pools: the room ends unloaded, last request 3.
    void Unload(IAreaLayout* layout, bool keep) override;
    int32_t GetTableIndex() const override { return m_tableIndex; }
    const ModelDescription* GetDescriptions() const override { return m_descriptions.data(); }
    int32_t GetDescriptionCount() const override { return static_cast<int32_t>(m_descriptions.size()); }
    bool IsVisibleFrom(int32_t id) const override;
    float GetOpacity() const override { return m_opacity; }
    void SetShown(bool shown) override { m_shown = shown; }
    // Builds every described model once to count its memory under its name.
    void CountModelUse(ModelUseTable& table) override;

    // "<layout name>_<id>.rim".
    const YDBase::YDString& GetArchiveName() const { return m_archiveName; }
    float GetFadeCurrent() const { return m_fadeCurrent; }
    bool IsShown() const { return m_shown; }

private:
    int32_t m_tableIndex;
    YDBase::YDString m_archiveName;
    std::vector<ModelDescription> m_descriptions;
    float m_fadeCurrent = 1.0f;
    float m_opacity = 0.0f;
    bool m_shown = true;
};

// Adds the models the descriptions name to the table, each built once and deleted again.
void CountDescribedModels(const ModelDescription* descriptions, int32_t count, ModelUseTable& table);

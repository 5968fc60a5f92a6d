#pragma once
// FloatyManager: the floating texts over objects on the heads-up display. The game layer flushes it
// once a frame outside the loading mode; the texts themselves come with the heads-up display.

#include "client/GameLayerServices.h"

#include <map>

class FloatyManager final : public Client::IFloatyManager
{
public:
    // The one manager of the process; update thread only.
    static FloatyManager& GetInstance();

    void Flush() override {}
    // Object floaties are numbered and kept until destroyed; the heads-up display shows them once
    // it exists.
    int32_t CreateObjectFloaty(ObjectId object, int32_t kind) override;
    // Floating texts share the numbering; the heads-up display shows them once it exists.
    int32_t CreateFloaty(ObjectId object, const YDBase::YDString& text, int32_t kind, uint32_t colour,
                         float value) override;
    void DestroyFloaty(int32_t id) override
    {
        m_objectFloaties.erase(id);
        m_textFloaties.erase(id);
    }
    // An object that leaves the world takes its floaties with it.
    void DestroyObjectFloaties(ObjectId object)
    {
        std::erase_if(m_objectFloaties, [&](const auto& f) { return f.second.object == object; });
        std::erase_if(m_textFloaties, [&](const auto& f) { return f.second.object == object; });
    }
    size_t GetObjectFloatyCount() const { return m_objectFloaties.size(); }
    struct TextFloaty
    {
        ObjectId object;
        YDBase::YDString text;
        int32_t kind;
        uint32_t colour;
        float value;
    };
    // Null for an id that shows no text.
    const TextFloaty* FindTextFloaty(int32_t id) const
    {
        const auto found = m_textFloaties.find(id);
        return found == m_textFloaties.end() ? nullptr : &found->second;
    }
    size_t GetTextFloatyCount() const { return m_textFloaties.size(); }

    // The floaty layer tells its stage size once its movie knows it; floaties are placed in its
    // units from then on.
    void SetStageSize(int32_t width, int32_t height) override
    {
        m_stageWidth = width;
        m_stageHeight = height;
    }
    int32_t GetStageWidth() const { return m_stageWidth; }
    int32_t GetStageHeight() const { return m_stageHeight; }

private:
    FloatyManager() = default;

    struct ObjectFloaty
    {
        ObjectId object;
        int32_t kind;
    };
    std::map<int32_t, ObjectFloaty> m_objectFloaties;
    std::map<int32_t, TextFloaty> m_textFloaties;
    int32_t m_nextId = 1;
    int32_t m_stageWidth = 0;
    int32_t m_stageHeight = 0;
};

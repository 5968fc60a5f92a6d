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
    void DestroyFloaty(int32_t id) override { m_objectFloaties.erase(id); }
    // An object that leaves the world takes its floaties with it.
    void DestroyObjectFloaties(ObjectId object) { std::erase_if(m_objectFloaties, [&](const auto& f) { return f.second.object == object; }); }
    size_t GetObjectFloatyCount() const { return m_objectFloaties.size(); }

private:
    FloatyManager() = default;

    struct ObjectFloaty
    {
        ObjectId object;
        int32_t kind;
    };
    std::map<int32_t, ObjectFloaty> m_objectFloaties;
    int32_t m_nextId = 1;
};

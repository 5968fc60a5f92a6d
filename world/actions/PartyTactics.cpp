#include "world/actions/PartyTactics.h"

#include <algorithm>

PartyTactics::PartyTactics()
{
    DeclareAttribute(u"Enabled", m_enabled);
}

PartyTactics::~PartyTactics() = default;

void PartyTactics::AddPresetId(int32_t id)
{
    const bool present = std::any_of(m_presets.begin(), m_presets.end(), [id](const Preset& p) { return p.id == id; });
    if (present)
        return;
    Preset preset;
    preset.id = id;
    preset.tactics.resize(m_tactics.size());
    m_presets.push_back(std::move(preset));
}

void PartyTactics::SetNumTactics(int32_t count)
{
    if (count < 0)
        return;
    const auto size = static_cast<size_t>(count);
    m_tactics.resize(size);
    for (Preset& preset : m_presets)
        preset.tactics.resize(size);
}

// Telemetry: the small usage events the game reports while the player is logged in, and the burst
// of them that describes the player's machine after a login (the hardware report). An event's text
// travels in the framework's 15-byte field; a longer one goes as numbered chunks, "1+" and the
// first 13 characters, "2+" and the next 13, from chunk 10 on 12 characters a chunk, every chunk
// after the first under the group's continuation code. Chunk 99 is the last: the rest of a text
// longer than 1197 characters is dropped.

#include "online/features/OnlineFeatures.h"

#include "base/app/YDWinApp.h"
#include "base/app/services/AppServices.h"
#include "base/app/services/IGameClient.h"
#include "base/app/services/IGraphicsInternal.h"
#include "base/core/CoreServices.h"
#include "base/log/Log.h"
#include "platform/win32/ProcessMemory.h"
#include "platform/win32/Registry.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{
// The registry's values are read into a buffer of this many bytes, and only a read of 1 to this
// many bytes counts.
constexpr uint32_t kTelemetryRegistryBuffer = 256;

// "GAME/LOGI", the codes as their letters.
YDBase::YDString TelemetryCodes(uint32_t group, uint32_t id)
{
    char16_t codes[10] = {};
    for (int i = 0; i < 4; ++i)
    {
        codes[i] = static_cast<char16_t>((group >> (24 - 8 * i)) & 0xFF);
        codes[5 + i] = static_cast<char16_t>((id >> (24 - 8 * i)) & 0xFF);
    }
    codes[4] = u'/';
    return YDBase::YDString(codes);
}
}

uint32_t OnlineFeatures::GetTelemetryContinuationCode(uint32_t group)
{
    switch (group)
    {
    case OnlineTelemetry::Character:
        return OnlineTelemetry::CharacterMore;
    case OnlineTelemetry::Tutorial:
        return OnlineTelemetry::TutorialMore;
    case OnlineTelemetry::Game:
        return OnlineTelemetry::GameMore;
    case OnlineTelemetry::Hardware:
        return OnlineTelemetry::HardwareMore;
    case OnlineTelemetry::OnlineGame:
        return OnlineTelemetry::OnlineMore;
    default:
        return OnlineTelemetry::OtherMore;
    }
}

void OnlineFeatures::SendTelemetry(uint32_t group, uint32_t id, const YDBase::YDString& text, int32_t depth)
{
    // A developer's run reports nothing, and neither does a player who switched telemetry off.
    const YDWinApp* app = YDWinApp::Get();
    if (app && app->IsDeveloperConsoleEnabled())
        return;
    if (!Ydrin::GetAppServices().options || !Ydrin::GetOptions().GetBool(u"EnableOnlineTelemetry"))
        return;
    if (depth == 0)
        QM_LOG(OnlineFeatures, u"Telemetry %ls: %ls", TelemetryCodes(group, id).c_str(), text.c_str());
    if (!m_servicesReady.load() || !m_connected || !m_framework || !m_framework->HasTelemetryManager())
        return;
    // The chunks are cut from the text in place: a long text is walked once.
    const YDBase::YDString::size_type total = text.Length();
    const char16_t* const chars = text.c_str();
    YDBase::YDString::size_type at = 0;
    uint32_t current = group;
    for (;;)
    {
        if (++depth > OnlineTelemetry::kMaxChunks)
            return;
        // The framework's field is 16 bytes with its terminator; a chunk never fills it.
        char field[OnlineTelemetry::kTextLimit + 2] = {};
        const YDBase::YDString::size_type remaining = total - at;
        YDBase::YDString::size_type take = remaining;
        int32_t length = 0;
        if (remaining > static_cast<YDBase::YDString::size_type>(OnlineTelemetry::kTextLimit) || depth > 1)
        {
            // "n+" while the number has one digit, "nn+" from chunk 10 on.
            const int32_t chunk = OnlineTelemetry::kTextLimit - (depth <= 9 ? 2 : 3);
            take = std::min(remaining, static_cast<YDBase::YDString::size_type>(chunk));
            length = std::snprintf(field, sizeof field, "%d+", depth);
        }
        // Each character goes by its low byte.
        for (YDBase::YDString::size_type i = 0; i < take; ++i)
            field[length + static_cast<int32_t>(i)] = static_cast<char>(chars[at + i] & 0xFF);
        at += take;
        m_framework->SendTelemetry(current, id, field);
        if (at >= total)
            return;
        // The continuation code is taken once, for the second chunk, and kept.
        if (depth == 1)
            current = GetTelemetryContinuationCode(group);
    }
}

void OnlineFeatures::SendHardwareReport()
{
    if (YDBase::GetCoreServices())
        SendTelemetry(OnlineTelemetry::Game, OnlineTelemetry::GameVersion,
                      YDBase::YDString::Formatted(u"%u", YDBase::GetBuildNumber()), 0);

    uint8_t value[kTelemetryRegistryBuffer] = {};
    uint32_t bytes = sizeof value;
    if (Win32::RegistryGetDword(Win32::RegistryRoot::LocalMachine, u"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0",
                                u"~MHz", value, &bytes) == Win32::kRegistrySuccess &&
        bytes >= 1 && bytes <= kTelemetryRegistryBuffer)
    {
        uint32_t mhz = 0;
        std::memcpy(&mhz, value, sizeof mhz);
        SendTelemetry(OnlineTelemetry::Hardware, OnlineTelemetry::ProcessorSpeed,
                      YDBase::YDString::Formatted(u"%u", mhz), 0);
    }

    // The text and its terminator as the registry counts them: a value that did not fit is left out.
    std::u16string version;
    if (Win32::RegistryGetString(Win32::RegistryRoot::LocalMachine, u"SOFTWARE\\Microsoft\\DirectX", u"Version",
                                 version, kTelemetryRegistryBuffer + sizeof(char16_t)) &&
        (version.size() + 1) * sizeof(char16_t) <= kTelemetryRegistryBuffer)
        SendTelemetry(OnlineTelemetry::Hardware, OnlineTelemetry::DirectXVersion, YDBase::YDString(version.c_str()),
                      0);

    if (const uint32_t megabytes = Ydrin::GetGraphics().GetVideoMemoryMegabytes())
        SendTelemetry(OnlineTelemetry::Hardware, OnlineTelemetry::VideoMemory,
                      YDBase::YDString::Formatted(u"%u", megabytes), 0);

    if (Ydrin::GetAppServices().options)
    {
        const Ydrin::IClientOptions& options = Ydrin::GetOptions();
        SendTelemetry(OnlineTelemetry::Hardware, OnlineTelemetry::Resolution,
                      YDBase::YDString::Formatted(u"%ix%i", options.GetInt(u"ResolutionWidth"),
                                                  options.GetInt(u"ResolutionHeight")),
                      0);
    }

    Win32::ProcessMemoryCounters memory;
    if (Win32::GetProcessMemoryInfo(memory, sizeof memory))
        SendTelemetry(OnlineTelemetry::Hardware, OnlineTelemetry::ProcessMemory,
                      YDBase::YDString::Formatted(u"%llu", static_cast<unsigned long long>(memory.workingSetSize +
                                                                                          memory.pagefileUsage)),
                      0);

    YDBase::YDString speakers;
    if (Ydrin::GetAudio().GetSpeakerModeName(speakers) && !speakers.IsEmpty())
        SendTelemetry(OnlineTelemetry::Game, OnlineTelemetry::SpeakerMode, speakers, 0);
}

// Loads a project through the sound kit's file callbacks and plays every event of it once, as
// the audio renderer and its content objects do: groups precached, events fetched blocking,
// non-blocking and for information, started, stopped, their properties, parameters and channels
// read, time advanced, event data freed, the project and the system released. The input is the
// project file; what follows a line "--bank--" is the bytes of the banks "fx_bank" and "stream",
// and the bank "cut" claims more bytes than it has.
#include "platform/fmod/SoundKit.h"
#include "platform/fmod/StandIn.h"
#include "tools/fixtures/SoundProjectWriter.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace
{
void PlayEvent(FMOD::Event* event)
{
    int32_t count = 0;
    event->getNumProperties(&count);
    for (int32_t i = 1; i < count; ++i)
    {
        float value[2] = {};
        event->getPropertyByIndex(i, value, true);
        event->getPropertyByIndex(i, value, false);
    }
    FMOD::PropertyValue user;
    event->getProperty("UseMaxPlaybacksFix", &user);
    event->getNumParameters(&count);
    for (int32_t i = 0; i < count; ++i)
    {
        FMOD::EventParameter* parameter = nullptr;
        if (event->getParameterByIndex(i, &parameter) == FMOD::kOk)
        {
            float minimum = 0.0f;
            float maximum = 0.0f;
            parameter->getRange(&minimum, &maximum);
            parameter->setValue(maximum);
        }
    }
    const FMOD::Vector at{3.0f, 0.0f, 4.0f};
    event->set3DAttributes(&at, nullptr, nullptr);
    event->start();
    FMOD::ChannelGroup* group = nullptr;
    FMOD::Channel* channel = nullptr;
    FMOD::Sound* sound = nullptr;
    if (event->getChannelGroup(&group) == FMOD::kOk && group->getChannel(0, &channel) == FMOD::kOk &&
        channel->getCurrentSound(&sound) == FMOD::kOk)
    {
        uint32_t value = 0;
        sound->getLength(&value, FMOD::kTimeUnitMs);
        sound->getNumSyncPoints(&count);
        for (int32_t i = 0; i < count; ++i)
            sound->getSyncPointOffset(i, &value, FMOD::kTimeUnitMs);
        channel->setPosition(value, FMOD::kTimeUnitMs);
    }
    FmodStandIn::Control::Advance(250);
    event->stop(false);
}

void PlayGroup(FMOD::EventGroup* group, int depth)
{
    group->loadEventData(FMOD::kResourceStreamsAndSamples, 0);
    int32_t count = 0;
    group->getNumEvents(&count);
    for (int32_t i = 0; i < count; ++i)
        for (uint32_t mode : {FMOD::kModeBlocking, FMOD::kModeNonBlocking, FMOD::kModeInfoOnly})
        {
            FMOD::Event* event = nullptr;
            if (group->getEventByIndex(i, mode, &event) == FMOD::kOk)
                PlayEvent(event);
        }
    group->getNumGroups(&count);
    for (int32_t i = 0; i < count && depth < 32; ++i)
    {
        FMOD::EventGroup* child = nullptr;
        if (group->getGroupByIndex(i, false, &child) == FMOD::kOk)
            PlayGroup(child, depth + 1);
    }
    group->freeEventData(nullptr, true);
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1u << 16)
        return 0;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    constexpr std::string_view kSeparator = "\n--bank--\n";
    const size_t cut = input.find(kSeparator);
    const std::string_view project = input.substr(0, cut == std::string_view::npos ? size : cut + 1);
    const std::string bank(cut == std::string_view::npos ? std::string_view() : input.substr(cut + kSeparator.size()));
    using Files = Fixtures::SoundMemoryFiles;
    Files::Clear();
    Files::Put("fuzz.fev", std::string(project));
    Files::Put("fx_bank.fsb", bank);
    Files::Put("stream.fsb", bank);
    Files::Put("cut.fsb", bank, 5);

    // The banks' waves are mixed too, through the loopback device the updates render.
    FmodStandIn::Control::UseOutput(FmodStandIn::Output::Loopback);
    FMOD::EventSystem* events = nullptr;
    FMOD::System* system = nullptr;
    if (FMOD_EventSystem_Create(&events) != FMOD::kOk)
        return 0;
    events->getSystemObject(&system);
    system->setFileSystem(Files::OnOpen, Files::OnClose, Files::OnRead, Files::OnSeek, -1);
    FMOD::EventProject* loaded = nullptr;
    if (events->init(64, FMOD::kInitSoftwareOcclusion | FMOD::kInitVolume0Virtual, nullptr, 0) == FMOD::kOk &&
        events->load("fuzz.fev", nullptr, &loaded) == FMOD::kOk)
    {
        int32_t count = 0;
        loaded->getNumGroups(&count);
        for (int32_t i = 0; i < count; ++i)
        {
            FMOD::EventGroup* group = nullptr;
            if (loaded->getGroupByIndex(i, false, &group) == FMOD::kOk)
                PlayGroup(group, 0);
        }
        FMOD::EventCategory* master = nullptr;
        if (events->getCategoryByIndex(0, &master) == FMOD::kOk)
            master->setVolume(0.5f);
        const char* name = nullptr;
        FMOD::ReverbProperties reverb;
        for (int32_t i = 0; events->getReverbPresetByIndex(i, &reverb, &name) == FMOD::kOk; ++i)
            system->setReverbProperties(&reverb);
        FmodStandIn::Control::Advance(1000);
        loaded->release();
    }
    events->release();
    Files::Clear();
    return 0;
}

/*
 * Serves options by name from the live options object, which CreateAndLoad and Delete bring into
 * being and remove. Writes of each type are turned into text and take one path, while reads
 * convert from the attribute found. The live object is fetched again on each call, so nothing here
 * dangles after Delete. Without it, reads by name give an empty or zero value and writes do
 * nothing.
 */
#include "client/options/ClientOptionsService.h"

#include "client/CClientOptions.h"
#include "client/options/DebugOptions.h"
#include "messages/core/MessageManager.h"
#include "messages/game/GameFlowMessages.h"
#include "resources/manager/FolderListing.h"

#include <string>
#include <vector>

namespace
{
// Client options come before debug options, so a name present in both reaches the client option.
// SetText keeps the same order, so a value is read back from where it was written.
SmartData::IAttribute* Find(const char16_t* name)
{
    CClientOptions* live = GetLiveClientOptions();
    if (!live || !name)
        return nullptr;
    const YDBase::YDString key(name);
    if (SmartData::IAttribute* option = live->FindOption(key))
        return option;
    return live->GetDebugOptions().Find(key);
}

void SetText(const char16_t* name, const YDBase::YDString& text)
{
    CClientOptions* live = GetLiveClientOptions();
    if (!live || !name)
        return;
    const YDBase::YDString key(name);
    // A client option is set through the options object, not on its attribute; a debug option is
    // set directly. An unknown name is ignored.
    if (live->FindOption(key))
        live->SetText(key, text);
    else if (SmartData::IAttribute* debug = live->GetDebugOptions().Find(key))
        debug->FromString(text);
}

YDBase::YDString Number(int32_t value)
{
    return YDBase::YDString(std::to_string(value).c_str());
}
}

ClientOptionsService::~ClientOptionsService() = default;

bool ClientOptionsService::CreateAndLoad()
{
    CreateClientOptions();
    return true;
}

bool ClientOptionsService::Exists() const
{
    return GetLiveClientOptions() != nullptr;
}

bool ClientOptionsService::Save()
{
    CClientOptions* live = GetLiveClientOptions();
    // Having no live options counts as a successful save.
    return !live || live->Save();
}

void ClientOptionsService::Delete()
{
    DeleteClientOptions();
}

YDBase::YDString ClientOptionsService::GetString(const char16_t* name) const
{
    SmartData::IAttribute* option = Find(name);
    return option ? option->ToString() : YDBase::YDString();
}

void ClientOptionsService::SetString(const char16_t* name, const YDBase::YDString& value)
{
    SetText(name, value);
}

int32_t ClientOptionsService::GetInt(const char16_t* name) const
{
    SmartData::IAttribute* option = Find(name);
    // Integers are read directly because a float holds them exactly only up to 16777216; 16777217
    // would come back changed. Other types go through float and lose their fraction, so 2.7 gives
    // 2.
    if (option && option->TypeId() == SmartData::IntAttribute::StaticTypeId())
        return static_cast<SmartData::IntAttribute*>(option)->Value();
    return option ? static_cast<int32_t>(option->AsFloat()) : 0;
}

void ClientOptionsService::SetInt(const char16_t* name, int32_t value)
{
    SetText(name, Number(value));
}

bool ClientOptionsService::GetBool(const char16_t* name) const
{
    SmartData::IAttribute* option = Find(name);
    // Any value other than zero is true, so 0.5 is too; an unknown name is false.
    return option && option->AsFloat() != 0.0f;
}

void ClientOptionsService::SetBool(const char16_t* name, bool value)
{
    SetText(name, Number(value ? 1 : 0));
}

float ClientOptionsService::GetFloat(const char16_t* name) const
{
    SmartData::IAttribute* option = Find(name);
    return option ? option->AsFloat() : 0.0f;
}

YDBase::YDString ClientOptionsService::GetSettingsFolder() const
{
    CClientOptions* live = GetLiveClientOptions();
    return live ? live->GetSettingsFolder() : YDBase::YDString();
}

void ClientOptionsService::CommitOptions()
{
    if (CClientOptions* live = GetLiveClientOptions())
        Messages::Send(CommitOptionsMessage(), live);
}

void ClientOptionsService::ApplyVolumes()
{
    if (CClientOptions* live = GetLiveClientOptions())
        live->ApplyAudioSettings();
}

float ClientOptionsService::GetGammaRampValue() const
{
    CClientOptions* live = GetLiveClientOptions();
    return live ? live->GetGammaRampValue() : Ydrin::IClientOptions::GetGammaRampValue();
}

void ClientOptionsService::SetVideoDefaults(uint32_t videoMemoryMegabytes)
{
    if (CClientOptions* defaults = GetDefaultClientOptions())
    {
        defaults->ApplyVideoDefaults(videoMemoryMegabytes);
        // Only the defaults get this level on top; the live options below take just what
        // ApplyVideoDefaults sets.
        defaults->SetText(YDBase::YDString(u"AntialiasingLevel"), YDBase::YDString(u"0"));
    }
    // A file with video keys keeps the player's choice.
    CClientOptions* live = GetLiveClientOptions();
    if (live && !live->WasVideoSectionRead())
        live->ApplyVideoDefaults(videoMemoryMegabytes);
}

bool ClientOptionsService::WasVideoSectionRead() const
{
    CClientOptions* live = GetLiveClientOptions();
    // Without live options the answer is true, as if there were no video defaults left to fill in.
    return !live || live->WasVideoSectionRead();
}

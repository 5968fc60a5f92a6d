#pragma once
// The options as the application frame asks for them (Ydrin::IClientOptions): creation and load
// of the three instances, the save, the deletion at shutdown, and single options by name, all on
// the live options. Options are found in the six sections, then among the debug switches; the
// login token is never answered by name.

#include "base/app/services/IGameClient.h"

class ClientOptionsService final : public Ydrin::IClientOptions
{
public:
    ~ClientOptionsService() override;

    bool CreateAndLoad() override;
    bool Exists() const override;
    bool Save() override;
    void Delete() override;

    YDBase::YDString GetString(const char16_t* name) const override;
    void SetString(const char16_t* name, const YDBase::YDString& value) override;
    int32_t GetInt(const char16_t* name) const override;
    void SetInt(const char16_t* name, int32_t value) override;
    bool GetBool(const char16_t* name) const override;
    void SetBool(const char16_t* name, bool value) override;
    float GetFloat(const char16_t* name) const override;
    YDBase::YDString GetSettingsFolder() const override;

    // Alt+Return: the window procedure cannot name the message, so the commit goes through here.
    void CommitOptions() override;
    void ApplyVolumes() override;
    float GetGammaRampValue() const override;
    void SetVideoDefaults(uint32_t videoMemoryMegabytes) override;
    bool WasVideoSectionRead() const override;
};

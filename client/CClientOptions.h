#pragma once
// CClientOptions: the game's options, as the application frame reads and changes them. Every
// option is a named value with its default; the options file "Quellmoor.ini", its upgrades and the
// SmartData scenes come with the game layer itself: until then the options live in memory, a
// save keeps them there, and the commit after Alt+Return requests the display change at once.

#include "base/app/services/IGameClient.h"
#include "base/text/YDString.h"

#include <map>
#include <mutex>

class CClientOptions final : public Ydrin::IClientOptions
{
public:
    CClientOptions();

    bool CreateAndLoad() override;
    bool Exists() const override { return m_exists; }
    bool Save() override;
    void Delete() override;

    YDBase::YDString GetString(const char16_t* name) const override;
    void SetString(const char16_t* name, const YDBase::YDString& value) override;
    int32_t GetInt(const char16_t* name) const override;
    void SetInt(const char16_t* name, int32_t value) override;
    bool GetBool(const char16_t* name) const override;
    void SetBool(const char16_t* name, bool value) override;
    float GetFloat(const char16_t* name) const override;

    void CommitOptions() override;
    void ApplyVolumes() override {}

    uint32_t GetSaveCount() const { return m_saves; }
    uint32_t GetCommitCount() const { return m_commits; }

private:
    void SetDefaults();

    mutable std::mutex m_lock;
    std::map<YDBase::YDString, YDBase::YDString> m_values;
    bool m_exists = false;
    uint32_t m_saves = 0;
    uint32_t m_commits = 0;
};

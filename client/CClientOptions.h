#pragma once
// CClientOptions: every user option of the game as a named, typed SmartData attribute, grouped in
// six sections that are the sections of the options file "Quellmoor.ini" in the user's settings
// folder. Three instances live for the whole run: the live options that the game and the interface
// read and change (token roots "ClientOptions" and "DebugOptions"), the saved options (what the
// file holds: the base for writing only changed keys and for telling what a commit changed), and
// the defaults (restoring a section).
//
// The file is read once at start-up; a load writes the keys it misses, and a save writes the keys
// whose text differs from the saved options. Each is one atomic replacement of the file, and a save
// that changes nothing leaves the file alone. Numbers are read and written without regard to the
// user's locale.
//
// The account login token is kept apart: it is no member of its section, so no token path or
// option message can read, list or write it; the file holds it sealed with the user's data
// protection (client/options/LoginToken.h), never in clear, and the log never shows it.
//
// Everything runs on the update thread; the options have no lock.

#include "base/ini/IniSection.h"
#include "base/app/services/IGameClient.h"
#include "messages/smartdata/AttributeTypes.h"

#include <functional>
#include <memory>
#include <vector>

class DebugOptions;
class SetClientOptionMessage;
class RestoreDefaultsMessage;
class CommitOptionsMessage;

class CClientOptions : public SmartData::SmartObject
{
    QM_DECLARE_RECEIVER_TYPE(CClientOptions)

public:
    enum Section : int32_t
    {
        GameOptions = 0,
        OnlineOptions,
        ControlOptions,
        AudioOptions,
        VideoOptions,
        Movies,
        SectionCount,
    };
    static constexpr int32_t kIniVersion = 1040;
    static constexpr int32_t kMovieCount = 10;
    static constexpr const char16_t* kTokenKey = u"CarvelOnlineLoginAuthenticationToken";

    CClientOptions();
    CClientOptions(const CClientOptions& other);
    ~CClientOptions() override;
    CClientOptions* Clone() const override;

    static const char16_t* SectionName(int32_t section);

    // --- The file ---
    void Load();
    bool LoadSection(int32_t section);
    bool UpgradeOldValues();
    // False when the file could not be written.
    bool Save();
    void SaveSection(int32_t section);
    void TakeSnapshot(bool rebuild);
    void CopySection(CClientOptions& source, int32_t section);
    void RestoreSectionDefaults(int32_t section);
    void RevertToSnapshot();

    // --- Messages and applying ---
    bool HandleMessage(const SetClientOptionMessage& message);
    bool HandleMessage(const RestoreDefaultsMessage& message);
    bool HandleMessage(const CommitOptionsMessage& message);
    void ApplyChanges();
    void ApplyAudioSettings();
    float GetGammaRampValue();
    void BuildDisplayLists();
    void BuildRefreshRateList();
    bool ApplyListSelections();
    void ReportOptionChange(int32_t section, const char16_t* name, uint32_t code);
    void OnNotify(const Messages::Message& message) override;

    // The start-up video defaults from the adapter's video memory in megabytes.
    void ApplyVideoDefaults(uint32_t videoMemoryMegabytes);

    // --- Values ---
    // An option of the six sections by key name (not the login token); null when there is none.
    SmartData::IAttribute* FindOption(const YDBase::YDString& name) const;
    // The option's text; empty when there is none.
    YDBase::YDString GetText(const YDBase::YDString& name) const;
    int32_t GetInt(const char16_t* name) const;
    bool GetBool(const char16_t* name) const;
    float GetFloat(const char16_t* name) const;
    YDBase::YDString GetString(const char16_t* name) const { return GetText(YDBase::YDString(name)); }
    // Sets an option from text; false (and nothing changed, with a log line) when the text is not
    // acceptable for the key.
    bool SetText(const YDBase::YDString& name, const YDBase::YDString& text);

    const YDBase::YDString& GetLoginToken() const;
    // False when the token could not be kept (a line break or NUL in it).
    bool SetLoginToken(const YDBase::YDString& token);

    DebugOptions& GetDebugOptions() { return *m_debug; }
    SmartData::IAttribute* GetSection(int32_t section);

    const YDBase::YDString& GetSettingsFolder() const { return m_settingsFolder; }
    YDBase::YDString GetIniPath() const;
    bool WasVideoSectionRead() const { return m_videoSectionRead; }

    // The display lists behind the members of the options screen.
    struct Resolution
    {
        int32_t width;
        int32_t height;
    };
    const std::vector<Resolution>& GetResolutions() const { return m_resolutions; }
    const std::vector<int32_t>& GetRefreshRates() const { return m_refreshRates; }
    const std::vector<int32_t>& GetAnisotropyLevels() const { return m_anisotropyLevels; }
    SmartData::StringArrayAttribute& GetScreenResList() { return m_screenResList; }
    SmartData::IntArrayAttribute& GetAntialiasList() { return m_antialiasList; }
    SmartData::IntAttribute& GetScreenResIndex() { return m_screenResIndex; }
    SmartData::IntAttribute& GetRefreshRateIndex() { return m_refreshRateIndex; }
    SmartData::IntAttribute& GetAntialiasIndex() { return m_antialiasIndex; }
    SmartData::IntAttribute& GetAnisotropicIndex() { return m_anisotropicIndex; }

    // The application object's display-mode change (width, height, windowed). Tests replace it;
    // an empty function restores the application object.
    using DisplayChange = std::function<bool(int32_t, int32_t, bool)>;
    static void SetDisplayChangeHandler(DisplayChange handler);

    struct Option;

private:
    void Build();
    Option* FindEntry(const YDBase::YDString& name) const;
    // Whether the text may be kept under the key (logged when not).
    static bool IsAcceptable(const Option& option, const YDBase::YDString& text, bool logText);
    YDBase::YDString FileText(Option& option);
    void QueueWrite(const Option& option, const YDBase::YDString& text);
    bool LoadSection(int32_t section, const IniSection::Reader& file);
    void BeginBatch() { ++m_batchDepth; }
    // False when the outermost batch's writes could not be written.
    bool EndBatch();
    bool Changed(const char16_t* name) const;
    void RequestDisplayChange(int32_t width, int32_t height, bool windowed);

    std::vector<std::unique_ptr<Option>> m_options;
    std::vector<Option*> m_keys[SectionCount];
    std::unique_ptr<SmartData::SmartObject> m_sections[SectionCount];
    SmartData::StringAttribute m_loginToken;

    SmartData::StringArrayAttribute m_screenResList;
    SmartData::IntAttribute m_screenResIndex{0};
    SmartData::IntAttribute m_refreshRateIndex{0};
    SmartData::IntArrayAttribute m_antialiasList;
    SmartData::IntAttribute m_antialiasIndex{0};
    SmartData::IntAttribute m_anisotropicIndex{0};
    std::vector<Resolution> m_resolutions;
    std::vector<int32_t> m_refreshRates;
    std::vector<int32_t> m_anisotropyLevels;

    std::unique_ptr<DebugOptions> m_debug;
    YDBase::YDString m_settingsFolder;
    bool m_videoSectionRead = false;
    // A token found in clear is sealed by the next save even though its value did not change.
    bool m_tokenNeedsSealing = false;
    // What the upgrade changed, with the file's text, so that the first save writes the new values.
    std::vector<std::pair<Option*, YDBase::YDString>> m_upgraded;

    int32_t m_batchDepth = 0;
    std::vector<std::pair<Option*, YDBase::YDString>> m_pendingWrites;

    friend void CreateClientOptions(const YDBase::YDString&, const YDBase::YDString&);
};

// Creates the three instances, registers the token roots, loads the file and takes the snapshot.
// Non-empty overrides replace `VOLanguage` and `Locale` for this run only.
void CreateClientOptions(const YDBase::YDString& voiceOverOverride = {}, const YDBase::YDString& localeOverride = {});
// Deletes the live, saved and default options, in that order.
void DeleteClientOptions();
CClientOptions* GetLiveClientOptions();
CClientOptions* GetSavedClientOptions();
CClientOptions* GetDefaultClientOptions();

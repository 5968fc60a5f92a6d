/*
 * Keeps the player's options as attributes built from one table, and moves them between an ini
 * file, the options screen and the engine. The live instance is edited and applied, the saved one
 * stands for the file's content so that a save writes only differences, and a third holds the
 * defaults. Loading fills the live options, queues keys the file lacks and upgrades old values. A
 * commit saves, applies and reports whatever differs from the saved options and takes the new
 * snapshot last, because the steps before it compare against the old one. File writes gather in
 * nested batches and go out when the outermost ends.
 */
#include "client/CClientOptions.h"

#include "base/app/YDWinApp.h"
#include "base/app/services/AppServices.h"
#include "base/app/services/IGameClient.h"
#include "base/app/services/IGraphicsInternal.h"
#include "base/app/services/ISystems.h"
#include "base/files/FileAccess.h"
#include "base/files/PathCategories.h"
#include "base/ini/IniSection.h"
#include "base/log/Log.h"
#include "client/options/DebugOptions.h"
#include "client/options/LoginToken.h"
#include "messages/core/MessageHandler.h"
#include "messages/game/GameFlowMessages.h"
#include "platform/win32/ShellFolders.h"
#include "resources/tlk/CTlkTable.h"

#include <algorithm>
#include <cmath>
#include <string>

QM_DEFINE_RECEIVER_TYPE(CClientOptions, SmartData::SmartObject)


namespace
{
// Selects the attribute class that Build creates. Only the String kind has its text checked and,
// if refused, put back by OnNotify.
enum class Kind
{
    Int,
    Bool,
    Float,
    String,
};

// The default is kept as text and goes through the same FromString as a value from the file, so it
// must be written as the file would write it.
struct OptionDef
{
    int32_t section;
    const char16_t* name;
    Kind kind;
    const char16_t* value;
};

// The keys in file order, section by section.
constexpr OptionDef kOptionTable[] = {
    {CClientOptions::GameOptions, u"IniVersion", Kind::Int, u"1040"},
    {CClientOptions::GameOptions, u"DifficultyLevel", Kind::Int, u"1"},
    {CClientOptions::GameOptions, u"SubtitlesLevel", Kind::Int, u"0"},
    {CClientOptions::GameOptions, u"ShowGore", Kind::Bool, u"1"},
    {CClientOptions::GameOptions, u"ShowTutorials", Kind::Bool, u"1"},
    {CClientOptions::GameOptions, u"PlotAssist", Kind::Int, u"1"},
    {CClientOptions::GameOptions, u"AutoPauseCombat", Kind::Bool, u"0"},
    {CClientOptions::GameOptions, u"AutoSave", Kind::Bool, u"1"},
    {CClientOptions::GameOptions, u"ShowPartyDamageNumbers", Kind::Bool, u"1"},
    {CClientOptions::GameOptions, u"ShowHostileDamageNumbers", Kind::Bool, u"1"},
    {CClientOptions::GameOptions, u"ShowSpecialMoveFloaties", Kind::Bool, u"1"},
    {CClientOptions::GameOptions, u"Locale", Kind::String, u""},
    {CClientOptions::GameOptions, u"VOLanguage", Kind::String, u""},
    {CClientOptions::GameOptions, u"LastCampaign", Kind::String, u"single player"},
    {CClientOptions::GameOptions, u"AchievementDisplayTime", Kind::Float, u"5"},
    {CClientOptions::GameOptions, u"LastPlayedGame", Kind::String, u""},
    {CClientOptions::GameOptions, u"CompletedTraining", Kind::Int, u"0"},
    {CClientOptions::GameOptions, u"LootShimmer", Kind::Bool, u"1"},
    {CClientOptions::GameOptions, u"SkipWelcomeMessage", Kind::Bool, u"0"},
    {CClientOptions::GameOptions, u"ScreenEdgePanning", Kind::Bool, u"1"},

    {CClientOptions::OnlineOptions, CClientOptions::kTokenKey, Kind::String, u""},
    {CClientOptions::OnlineOptions, u"EnableOnlineAutoLogin", Kind::Bool, u"1"},
    {CClientOptions::OnlineOptions, u"EnableOneTimeOnlineAutoLogin", Kind::Bool, u"0"},
    {CClientOptions::OnlineOptions, u"EnableOnlineFeatures", Kind::Bool, u"1"},
    {CClientOptions::OnlineOptions, u"EnableOnlineTelemetry", Kind::Bool, u"1"},
    {CClientOptions::OnlineOptions, u"EnableOnlineStats", Kind::Bool, u"1"},
    {CClientOptions::OnlineOptions, u"AutoDownloadOffers", Kind::Bool, u"1"},
    {CClientOptions::OnlineOptions, u"InstallPromptInGame", Kind::Bool, u"1"},
    {CClientOptions::OnlineOptions, u"AutoScreenshots", Kind::Bool, u"1"},
    {CClientOptions::OnlineOptions, u"AutoUploadScreenshot", Kind::Bool, u"0"},
    {CClientOptions::OnlineOptions, u"AutoUploadAchievements", Kind::Bool, u"0"},
    {CClientOptions::OnlineOptions, u"AutoUploadProfile", Kind::Bool, u"1"},
    {CClientOptions::OnlineOptions, u"AutoUploadStats", Kind::Bool, u"0"},
    {CClientOptions::OnlineOptions, u"AutoScreenshotsNotification", Kind::Bool, u"1"},
    {CClientOptions::OnlineOptions, u"ScreenshotFilterOption", Kind::Int, u"0"},
    {CClientOptions::OnlineOptions, u"ShownServerClosed", Kind::Bool, u"0"},

    {CClientOptions::ControlOptions, u"InvertXAxis", Kind::Bool, u"0"},
    {CClientOptions::ControlOptions, u"InvertYAxis", Kind::Bool, u"0"},
    {CClientOptions::ControlOptions, u"SwapMouseButtons", Kind::Bool, u"0"},
    {CClientOptions::ControlOptions, u"MouseSensitivity", Kind::Float, u"1"},
    {CClientOptions::ControlOptions, u"MouseZoomSensitivity", Kind::Float, u"2"},

    {CClientOptions::AudioOptions, u"SoundDisabled", Kind::Bool, u"0"},
    {CClientOptions::AudioOptions, u"SFXDisabled", Kind::Bool, u"0"},
    {CClientOptions::AudioOptions, u"DialogDisabled", Kind::Bool, u"0"},
    {CClientOptions::AudioOptions, u"MusicDisabled", Kind::Bool, u"0"},
    {CClientOptions::AudioOptions, u"MusicSystemDisabled", Kind::Bool, u"0"},
    {CClientOptions::AudioOptions, u"UseStereoSound", Kind::Bool, u"0"},
    {CClientOptions::AudioOptions, u"SoundFXVolume", Kind::Float, u"10"},
    {CClientOptions::AudioOptions, u"DialogVolume", Kind::Float, u"10"},
    {CClientOptions::AudioOptions, u"MusicVolume", Kind::Float, u"10"},

    {CClientOptions::VideoOptions, u"FullScreen", Kind::Bool, u"1"},
    {CClientOptions::VideoOptions, u"ResolutionWidth", Kind::Int, u"1024"},
    {CClientOptions::VideoOptions, u"ResolutionHeight", Kind::Int, u"768"},
    {CClientOptions::VideoOptions, u"RefreshRate", Kind::Int, u"60"},
    {CClientOptions::VideoOptions, u"UseVSync", Kind::Bool, u"0"},
    {CClientOptions::VideoOptions, u"UseTrilinearFiltering", Kind::Bool, u"0"},
    {CClientOptions::VideoOptions, u"UseTripleBuffering", Kind::Bool, u"0"},
    {CClientOptions::VideoOptions, u"UseDesktopGamma", Kind::Bool, u"0"},
    {CClientOptions::VideoOptions, u"Gamma", Kind::Float, u"0.5"},
    {CClientOptions::VideoOptions, u"TexturePack", Kind::Int, u"1"},
    {CClientOptions::VideoOptions, u"EnableShadows", Kind::Bool, u"1"},
    {CClientOptions::VideoOptions, u"EnableFrameBufferEffects", Kind::Bool, u"1"},
    {CClientOptions::VideoOptions, u"AntialiasingLevel", Kind::Int, u"0"},
    {CClientOptions::VideoOptions, u"AnisotropicFilteringLevel", Kind::Int, u"0"},
    {CClientOptions::VideoOptions, u"GraphicsDetailLevel", Kind::Int, u"3"},
    {CClientOptions::VideoOptions, u"ForceLowSettings", Kind::Bool, u"0"},
    {CClientOptions::VideoOptions, u"DisableMRT", Kind::Bool, u"0"},
    {CClientOptions::VideoOptions, u"DisableAspectRatioCorrection", Kind::Bool, u"0"},

    {CClientOptions::Movies, u"DisableIntroMovies", Kind::Bool, u"0"},
    {CClientOptions::Movies, u"FirstRun", Kind::Bool, u"1"},
    {CClientOptions::Movies, u"0", Kind::String, u"quellmoor_zarvo_logo.bik"},
    {CClientOptions::Movies, u"1", Kind::String, u"quellmoor_main.bik"},
    {CClientOptions::Movies, u"2", Kind::String, u""},
    {CClientOptions::Movies, u"3", Kind::String, u""},
    {CClientOptions::Movies, u"4", Kind::String, u""},
    {CClientOptions::Movies, u"5", Kind::String, u""},
    {CClientOptions::Movies, u"6", Kind::String, u""},
    {CClientOptions::Movies, u"7", Kind::String, u""},
    {CClientOptions::Movies, u"8", Kind::String, u""},
    {CClientOptions::Movies, u"9", Kind::String, u""},
};

// Indexed by the section constants, so the order here must follow theirs. The names serve twice:
// as headings in the file and as the member names under which Build declares the sections.
constexpr const char16_t* kSectionNames[CClientOptions::SectionCount] = {
    u"GameOptions", u"OnlineOptions", u"ControlOptions", u"AudioOptions", u"VideoOptions", u"Movies",
};

// Four-character codes, the first letter in the highest byte.
constexpr uint32_t FourCC(const char (&code)[5])
{
    // "GAME" gives 0x47414D45. The step through uint8_t keeps a char above 0x7F from spreading its
    // sign over the higher bytes, and the array of 5 admits exactly four letters and the closing
    // NUL.
    return (static_cast<uint32_t>(static_cast<uint8_t>(code[0])) << 24) |
           (static_cast<uint32_t>(static_cast<uint8_t>(code[1])) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(code[2])) << 8) | static_cast<uint32_t>(static_cast<uint8_t>(code[3]));
}
constexpr uint32_t kTelemetryGroup = FourCC("GAME");
constexpr uint32_t kOptionChangeEvent = FourCC("HOPN");

// One option whose change is reported; the code stands for the option's name in the text that is
// sent.
struct TelemetryRow
{
    int32_t section;
    const char16_t* name;
    uint32_t code;
};

// An option that is not listed here, such as ResolutionWidth, changes without a report. The
// section must be the one that holds the option, or ReportOptionChange drops the row.
constexpr TelemetryRow kTelemetryRows[] = {
    {CClientOptions::GameOptions, u"DifficultyLevel", 325576},
    {CClientOptions::GameOptions, u"PlotAssist", 325579},
    {CClientOptions::GameOptions, u"ShowGore", 325577},
    {CClientOptions::GameOptions, u"ShowTutorials", 325578},
    {CClientOptions::GameOptions, u"AutoPauseCombat", 325581},
    {CClientOptions::GameOptions, u"AutoSave", 325582},
    {CClientOptions::GameOptions, u"SubtitlesLevel", 325583},
    {CClientOptions::GameOptions, u"ShowPartyDamageNumbers", 325587},
    {CClientOptions::GameOptions, u"ShowHostileDamageNumbers", 325588},
    {CClientOptions::GameOptions, u"ShowSpecialMoveFloaties", 393717},
    {CClientOptions::OnlineOptions, u"EnableOnlineAutoLogin", 376833},
    {CClientOptions::OnlineOptions, u"EnableOnlineTelemetry", 376834},
    {CClientOptions::OnlineOptions, u"AutoDownloadOffers", 376835},
    {CClientOptions::OnlineOptions, u"InstallPromptInGame", 376836},
    {CClientOptions::OnlineOptions, u"AutoScreenshots", 377347},
    {CClientOptions::OnlineOptions, u"AutoScreenshotsNotification", 398680},
    {CClientOptions::OnlineOptions, u"AutoUploadScreenshot", 376838},
    {CClientOptions::OnlineOptions, u"AutoUploadAchievements", 376839},
    {CClientOptions::OnlineOptions, u"AutoUploadProfile", 376840},
    {CClientOptions::OnlineOptions, u"AutoUploadStats", 376841},
    {CClientOptions::ControlOptions, u"InvertXAxis", 325591},
    {CClientOptions::ControlOptions, u"InvertYAxis", 325592},
    {CClientOptions::ControlOptions, u"SwapMouseButtons", 393718},
    {CClientOptions::AudioOptions, u"SFXDisabled", 325593},
    {CClientOptions::AudioOptions, u"MusicDisabled", 325594},
    {CClientOptions::AudioOptions, u"DialogDisabled", 325595},
    {CClientOptions::AudioOptions, u"UseStereoSound", 400511},
    {CClientOptions::AudioOptions, u"SoundFXVolume", 325596},
    {CClientOptions::AudioOptions, u"DialogVolume", 325597},
    {CClientOptions::AudioOptions, u"MusicVolume", 325598},
    {CClientOptions::VideoOptions, u"FullScreen", 325599},
    {CClientOptions::VideoOptions, u"UseVSync", 325602},
    {CClientOptions::VideoOptions, u"Gamma", 325606},
    {CClientOptions::VideoOptions, u"TexturePack", 376831},
    {CClientOptions::VideoOptions, u"GraphicsDetailLevel", 371235},
    {CClientOptions::VideoOptions, u"ForceLowSettings", 376830},
    {CClientOptions::VideoOptions, u"EnableFrameBufferEffects", 325611},
    {CClientOptions::VideoOptions, u"AntialiasingLevel", 325616},
};

// The three instances belong to this file: CreateClientOptions makes them, DeleteClientOptions
// deletes them, and outside that span the pointers are null.
CClientOptions* g_live = nullptr;
// Stands for what the file holds, apart from overrides given for one run, which it takes as well.
CClientOptions* g_saved = nullptr;
CClientOptions* g_defaults = nullptr;
// When set, it receives the display changes in place of the application object.
CClientOptions::DisplayChange g_displayChange;

// Missing and TooLong must stay apart: a missing key is written with the current value, while an
// overlong one is left in the file.
enum class KeyRead
{
    Present,
    Missing,
    TooLong,
};

KeyRead ReadKey(const IniSection::Reader& file, const char16_t* section, const YDBase::YDString& key,
                YDBase::YDString& text)
{
    // A value too long to deliver leaves the text as it was, a missing one empties it: the marker
    // tells the two apart.
    text = u"\x1";
    if (file.ReadString(text, YDBase::YDString(section), key))
        return KeyRead::Present;
    // An untouched marker means the value is there but too long; an emptied text means there is no
    // such key.
    return text.IsEmpty() ? KeyRead::Missing : KeyRead::TooLong;
}

// A line break inside a value would end its line in the ini file, and the rest would be read as a
// line of its own. The loop runs over Length(), so it also finds a NUL in the middle, where a
// search through the C string would stop.
bool HoldsBreakOrNul(const YDBase::YDString& text)
{
    for (uint32_t i = 0; i < text.Length(); ++i)
    {
        const char16_t c = text.c_str()[i];
        if (c == u'\r' || c == u'\n' || c == 0)
            return true;
    }
    return false;
}

YDBase::YDString Number(int64_t value)
{
    const std::string s = std::to_string(value);
    return YDBase::YDString(s.c_str());
}
}

// One key of the file: its definition, the attribute that holds it and the last accepted text of
// a string option (what a refused text is put back to).
struct CClientOptions::Option
{
    // Points into kOptionTable, which lives as long as the program.
    const OptionDef* def = nullptr;
    // The position in m_options. All instances are built from the same table, so the same index
    // names the same option in the live, saved and default options.
    size_t index = 0;
    YDBase::YDString name;
    // Empty for the login token, whose attribute is the member m_loginToken.
    std::unique_ptr<SmartData::IAttribute> owned;
    // The attribute to use in either case: the owned one or the token's.
    SmartData::IAttribute* attribute = nullptr;
    YDBase::YDString lastAccepted;
    bool isToken = false;
};

CClientOptions::CClientOptions()
{
    Build();
}

// Build gives the copy its own attributes, watches and settings folder first; then only values are
// copied, pair by pair. The Option pointers of the other instance must not be shared, as they
// would go with it.
CClientOptions::CClientOptions(const CClientOptions& other) : SmartData::SmartObject(other)
{
    Build();
    for (size_t i = 0; i < m_options.size(); ++i)
        m_options[i]->attribute->CopyFrom(*other.m_options[i]->attribute);
    m_debug = std::make_unique<DebugOptions>(*other.m_debug);
    m_videoSectionRead = other.m_videoSectionRead;
}

CClientOptions::~CClientOptions()
{
    // Watching our own attributes: stop before they go.
    DetachAll();
}

// The caller owns the copy.
CClientOptions* CClientOptions::Clone() const
{
    return new CClientOptions(*this);
}

void CClientOptions::RegisterMessageHandlers()
{
    Messages::RegisterMemberHandler<CClientOptions, SetClientOptionMessage>(&CClientOptions::HandleMessage);
    Messages::RegisterMemberHandler<CClientOptions, RestoreDefaultsMessage>(&CClientOptions::HandleMessage);
    Messages::RegisterMemberHandler<CClientOptions, CommitOptionsMessage>(&CClientOptions::HandleMessage);
}

const char16_t* CClientOptions::SectionName(int32_t section)
{
    return section >= 0 && section < SectionCount ? kSectionNames[section] : u"";
}

// Called once by each constructor. The sections have to exist before the options, which are
// declared as members of them.
void CClientOptions::Build()
{
    InitClass();
    for (int32_t s = 0; s < SectionCount; ++s)
    {
        // A section is an object of its own inside this one, which makes dotted names such as
        // "AudioOptions.MusicVolume" work in SetClientOptionMessage.
        m_sections[s] = std::make_unique<SmartData::SmartObject>();
        DeclareAttribute(kSectionNames[s], *m_sections[s]);
    }
    for (const OptionDef& def : kOptionTable)
    {
        auto option = std::make_unique<Option>();
        option->def = &def;
        option->index = m_options.size();
        option->name = def.name;
        // Compares pointers, not letters. It holds because the table entry uses kTokenKey itself;
        // a literal with the same text there might not match.
        if (def.name == kTokenKey)
        {
            // The token is not declared as a member of its section, and FindOption denies it, so
            // code that sets options by name does not reach it.
            option->isToken = true;
            option->attribute = &m_loginToken;
        }
        else
        {
            switch (def.kind)
            {
            case Kind::Int:
                option->owned = std::make_unique<SmartData::IntAttribute>(0);
                break;
            case Kind::Bool:
                option->owned = std::make_unique<SmartData::BoolAttribute>(false);
                break;
            case Kind::Float:
                option->owned = std::make_unique<SmartData::FloatAttribute>(0.0f);
                break;
            case Kind::String:
                option->owned = std::make_unique<SmartData::StringAttribute>();
                break;
            }
            option->attribute = option->owned.get();
            // The default goes in before the attribute is watched, so that it raises no OnNotify
            // while the object is half built.
            option->attribute->FromString(YDBase::YDString(def.value));
            m_sections[def.section]->DeclareAttribute(option->name, *option->attribute);
            if (def.kind == Kind::String)
            {
                // The default is the first text to go back to when a later one is refused.
                option->lastAccepted = option->attribute->ToString();
                Watch(option->attribute->GetObservable());
            }
        }
        // The raw pointer is taken before the move below. It stays good while m_options grows,
        // since growing moves the unique_ptrs and not the options they own.
        m_keys[def.section].push_back(option.get());
        m_options.push_back(std::move(option));
    }

    // The lists and indices for the screen belong to the object, not to a section, so they are not
    // written to the file; ApplyListSelections turns the choices into options.
    DeclareAttribute(u"ScreenResList", m_screenResList);
    DeclareAttribute(u"ScreenResIndex", m_screenResIndex);
    DeclareAttribute(u"RefreshRateIndex", m_refreshRateIndex);
    DeclareAttribute(u"AntialiasList", m_antialiasList);
    DeclareAttribute(u"AntialiasIndex", m_antialiasIndex);
    DeclareAttribute(u"AnisotropicIndex", m_anisotropicIndex);

    m_debug = std::make_unique<DebugOptions>();

    // These act as soon as they change, without waiting for a commit: OnNotify sets the gamma
    // ramp, the refresh rates and the mouse bindings. The names must stay in the table, because
    // the results of FindOption are used here without a test.
    Watch(FindOption(YDBase::YDString(u"Gamma"))->GetObservable());
    Watch(m_screenResIndex.GetObservable());
    Watch(FindOption(YDBase::YDString(u"SwapMouseButtons"))->GetObservable());

    // The settings folder is that of the path category OPTIONS: below a writable folder named on
    // the command line when there is one, else below the user's documents.
    std::u16string documents;
    // The current folder is the last resort, when there is no override and the documents folder
    // cannot be found.
    YDBase::YDString base(u".\\");
    const YDWinApp* app = YDWinApp::Get();
    if (app && !app->GetWritableFolderOverride().IsEmpty())
        base = app->GetWritableFolderOverride();
    else if (Win32::GetPersonalFolder(documents))
        base = YDBase::YDString(documents.c_str(), static_cast<uint32_t>(documents.size()));
    // Adds the separator only where it is absent: "D:\Data" becomes "D:\Data\", while "D:\Data\"
    // and "D:\Data/" stay as they are. An empty base is tested first, because it has no last
    // character.
    if (base.IsEmpty() || (base[base.Length() - 1] != u'\\' && base[base.Length() - 1] != u'/'))
        base += u"\\";
    m_settingsFolder = base + u"Kadrith\\Quellmoor\\Settings\\";
    // Done here so that the folder is there before the first write of the options file.
    YDFileAccess::CreateDirectoryPath(m_settingsFolder, true);
}

YDBase::YDString CClientOptions::GetIniPath() const
{
    return m_settingsFolder + u"Quellmoor.ini";
}

// Null for a section out of range.
SmartData::IAttribute* CClientOptions::GetSection(int32_t section)
{
    return section >= 0 && section < SectionCount ? m_sections[section].get() : nullptr;
}

// Searches by key name alone, without the section, so a name may occur only once in the whole
// table; of two equal ones the later could not be found.
CClientOptions::Option* CClientOptions::FindEntry(const YDBase::YDString& name) const
{
    for (const auto& option : m_options)
    {
        if (option->name == name)
            return option.get();
    }
    return nullptr;
}

// Null for an unknown name and for the login token alike. Getters and setters by name go through
// here or make the same test, which leaves GetLoginToken and SetLoginToken as the ways to the
// token.
SmartData::IAttribute* CClientOptions::FindOption(const YDBase::YDString& name) const
{
    Option* option = FindEntry(name);
    return option && !option->isToken ? option->attribute : nullptr;
}

// An unknown name reads as empty text; callers cannot tell it from an option that is empty.
YDBase::YDString CClientOptions::GetText(const YDBase::YDString& name) const
{
    SmartData::IAttribute* attribute = FindOption(name);
    return attribute ? attribute->ToString() : YDBase::YDString();
}

int32_t CClientOptions::GetInt(const char16_t* name) const
{
    SmartData::IAttribute* attribute = FindOption(YDBase::YDString(name));
    // An integer is read directly, since a float holds whole numbers exactly only up to 16777216:
    // 16777217 would come back as 16777216. Other kinds go through AsFloat and lose their
    // fraction, so 2.9 gives 2.
    if (attribute && attribute->TypeId() == SmartData::IntAttribute::StaticTypeId())
        return static_cast<SmartData::IntAttribute*>(attribute)->Value();
    return attribute ? static_cast<int32_t>(attribute->AsFloat()) : 0;
}

bool CClientOptions::GetBool(const char16_t* name) const
{
    SmartData::IAttribute* attribute = FindOption(YDBase::YDString(name));
    // Whatever is not zero counts as true, so this also works for the Int options.
    return attribute && attribute->AsFloat() != 0.0f;
}

float CClientOptions::GetFloat(const char16_t* name) const
{
    SmartData::IAttribute* attribute = FindOption(YDBase::YDString(name));
    return attribute ? attribute->AsFloat() : 0.0f;
}

// The one check for text going to or coming from the file. With logText false a refused language
// is logged by the option's name only, without its value.
bool CClientOptions::IsAcceptable(const Option& option, const YDBase::YDString& text, bool logText)
{
    // Tested first and logged without the value, because a line break in it would split the line
    // of the log as well.
    if (HoldsBreakOrNul(text))
    {
        QM_LOG(Warning, u"Refused a value of option %ls: it holds a line break or NUL", option.name.c_str());
        return false;
    }
    // The languages name folders and files.
    if ((option.name == u"Locale" || option.name == u"VOLanguage") && !text.IsEmpty() &&
        !YDFileAccess::IsSafePathComponent(text))
    {
        if (logText)
            QM_LOG(Warning, u"Refused the value %ls of option %ls: it is no language name", text.c_str(),
                   option.name.c_str());
        else
            QM_LOG(Warning, u"Refused a value of option %ls: it is no language name", option.name.c_str());
        return false;
    }
    return true;
}

// False for an unknown name, the login token or a refused text; in these cases the attribute keeps
// its value.
bool CClientOptions::SetText(const YDBase::YDString& name, const YDBase::YDString& text)
{
    Option* option = FindEntry(name);
    if (!option || option->isToken)
        return false;
    if (!IsAcceptable(*option, text, true))
        return false;
    option->attribute->FromString(text);
    return true;
}

const YDBase::YDString& CClientOptions::GetLoginToken() const
{
    return m_loginToken.Value();
}

// The same test for breaks as for other options, but made before the value is set, since OnNotify
// does not watch the token. The log line leaves the token out.
bool CClientOptions::SetLoginToken(const YDBase::YDString& token)
{
    if (HoldsBreakOrNul(token))
    {
        QM_LOG(Warning, u"Refused a login token: it holds a line break or NUL");
        return false;
    }
    m_loginToken.SetValue(token);
    return true;
}

// --- The file ---

void CClientOptions::QueueWrite(const Option& option, const YDBase::YDString& text)
{
    // The const is dropped only because the list stores plain pointers; nothing here changes the
    // option.
    m_pendingWrites.emplace_back(const_cast<Option*>(&option), text);
    // Outside a batch, a batch of one is opened and closed, which writes the value at once.
    if (m_batchDepth == 0)
    {
        BeginBatch();
        EndBatch();
    }
}

// Only the outermost end writes. Save opens depth 1 and SaveSection depth 2; the inner end goes
// back to 1 and returns true with the writes still waiting, and the last end reaches 0 and writes
// them together. So a true from an inner end says nothing about the file yet.
bool CClientOptions::EndBatch()
{
    if (--m_batchDepth > 0 || m_pendingWrites.empty())
        return true;
    std::vector<IniSection::Write> writes;
    writes.reserve(m_pendingWrites.size());
    bool token = false;
    for (const auto& [option, text] : m_pendingWrites)
    {
        writes.push_back(IniSection::Write{YDBase::YDString(kSectionNames[option->def->section]), option->name, text});
        // Remembered for after the write, because the list is cleared before the file is touched.
        token = token || option->isToken;
    }
    m_pendingWrites.clear();
    const YDBase::YDString path = GetIniPath();
    if (!IniSection::WriteStrings(writes, path))
    {
        QM_LOG(Warning, u"Could not write the options file %ls", path.c_str());
        return false;
    }
    // The saved options stand for what the file holds; a sealed token differs on every write, so
    // it is written only when it changed, never again for a later save.
    if (token)
    {
        // Only after a successful write: on failure the token must still count as unwritten, so
        // that a later save tries again.
        m_tokenNeedsSealing = false;
        if (g_saved && g_saved != this)
            g_saved->m_loginToken.SetValue(m_loginToken.Value());
    }
    return true;
}

YDBase::YDString CClientOptions::FileText(Option& option)
{
    return option.attribute->ToString();
}

void CClientOptions::Load()
{
    // Cleared first, so that the flag tells of this load and not of an earlier one.
    m_videoSectionRead = false;
    // Read once for all the keys: the writes of the load wait for the batch's end.
    const IniSection::Reader file(GetIniPath());
    if (file.IsTooLarge())
        QM_LOG(Warning, u"The options file %ls is larger than 16 MB; it is not read and every option keeps its value",
               GetIniPath().c_str());
    else
        IniSection::ReportDamage(GetIniPath(), u"The options file");
    // Holds back the writes for missing keys in all sections, so that a first start writes the
    // file once and not once for each key.
    BeginBatch();
    for (int32_t s = 0; s < SectionCount; ++s)
    {
        const bool found = LoadSection(s, file);
        // Remembers whether the file held at least one video key before this load added the
        // missing ones.
        if (s == VideoOptions)
            m_videoSectionRead = found;
    }
    // The upgrade reads the file again: what the load wrote must be there.
    EndBatch();
    LoadDebugOptions(*m_debug, GetIniPath());
    UpgradeOldValues();
    Ydrin::IGraphicsInternal& graphics = Ydrin::GetGraphics();
    // Handed over after the upgrade, so that the graphics get the final values.
    graphics.SetMultisampleLevel(GetInt(u"AntialiasingLevel"));
    graphics.SetVerticalSync(GetBool(u"UseVSync"));
    // After LoadDebugOptions, which could otherwise overwrite it with the file's value.
    if (YDWinApp* app = YDWinApp::Get(); app && app->IsRunCutscene())
        m_debug->SkipCharGen().SetValue(true);
}

// Opens the file for this section alone; Load uses the other overload to share one reader. False
// for a section out of range.
bool CClientOptions::LoadSection(int32_t section)
{
    if (section < 0 || section >= SectionCount)
        return false;
    return LoadSection(section, IniSection::Reader(GetIniPath()));
}

// Returns whether at least one key of the section was in the file. Keys that are absent are queued
// for writing and do not count as found.
bool CClientOptions::LoadSection(int32_t section, const IniSection::Reader& file)
{
    if (section < 0 || section >= SectionCount)
        return false;
    bool found = false;
    BeginBatch();
    for (Option* option : m_keys[section])
    {
        YDBase::YDString text;
        switch (ReadKey(file, kSectionNames[section], option->name, text))
        {
        case KeyRead::Present:
            found = true;
            if (option->isToken)
            {
                YDBase::YDString token;
                // A token in clear is used now and marked for sealing; an unreadable one leaves
                // the text empty, and that empty token is then set below.
                switch (ClientOptionsToken::Decode(text, option->name, token))
                {
                case ClientOptionsToken::StoredToken::Clear:
                    QM_LOG(OnlineFeatures, u"The login token of the options file is not protected; it is protected at the next save");
                    // The token itself will equal the saved one, so SaveSection would skip it; the
                    // flag forces the write.
                    m_tokenNeedsSealing = true;
                    break;
                case ClientOptionsToken::StoredToken::Unreadable:
                    QM_LOG(OnlineFeatures, u"The login token of the options file cannot be unprotected; it reads as empty");
                    break;
                default:
                    break;
                }
                SetLoginToken(token);
            }
            else if (IsAcceptable(*option, text, true))
                option->attribute->FromString(text);
            break;
        case KeyRead::Missing:
        {
            // The file gets the value in memory, which at start-up is the table's default, so
            // after the first load it lists the options in full.
            YDBase::YDString current;
            if (option->isToken)
            {
                // Leaves the whole switch: a token that cannot be sealed is not queued, and is not
                // written in clear instead.
                if (!ClientOptionsToken::Encode(m_loginToken.Value(), option->name, current))
                    break;
            }
            else
                current = FileText(*option);
            QueueWrite(*option, current);
            break;
        }
        case KeyRead::TooLong:
            if (option->isToken)
            {
                // Whatever it holds cannot be used, and it may be a token in clear: the next save
                // writes the (empty) token sealed in its place.
                QM_LOG(OnlineFeatures, u"The login token of the options file is too long to read; it is removed from "
                                       u"the file at the next save");
                m_tokenNeedsSealing = true;
                break;
            }
            QM_LOG(Warning, u"The value of %ls in section %ls of the options file is too long to read; it is left as it is",
                   option->name.c_str(), kSectionNames[section]);
            break;
        }
    }
    EndBatch();
    // The key bindings are kept by the input system but follow this section, so they are loaded
    // along with it.
    if (section == ControlOptions)
        Ydrin::GetInput().LoadKeyBindings(m_settingsFolder);
    return found;
}

// Rewrites values that files of earlier versions hold. The steps add up: version 1003 gets
// AutoUploadScreenshot, the movies and LootShimmer; 1002 also SubtitlesLevel; 1001 also Gamma. A
// later version below kIniVersion gets only the first.
bool CClientOptions::UpgradeOldValues()
{
    const int32_t version = GetInt(u"IniVersion");
    // The option alone cannot tell whether the file had a version, since a missing key keeps the
    // table's default; hence the second look at the file itself.
    if (version >= kIniVersion)
    {
        YDBase::YDString text;
        if (ReadKey(IniSection::Reader(GetIniPath()), kSectionNames[GameOptions], YDBase::YDString(u"IniVersion"),
                    text) == KeyRead::Present)
            return false;
        return true;
    }
    // Records the old text before setting the new one. CreateClientOptions puts it into the saved
    // options, which makes the two differ: a file with AutoUploadScreenshot at 1 leaves the live
    // option at 0 and the saved one at 1, and the next save writes the 0.
    auto change = [this](const char16_t* name, const YDBase::YDString& text) {
        Option* option = FindEntry(YDBase::YDString(name));
        m_upgraded.emplace_back(option, option->attribute->ToString());
        option->attribute->FromString(text);
    };
    // The earlier value of an option, from the saved options (the defaults at start-up).
    auto earlier = [this](const char16_t* name) {
        // At start-up the saved options already exist but have loaded nothing, so they still hold
        // the defaults. The table itself is the last source, when no other instance is there.
        CClientOptions* source = g_saved && g_saved != this ? g_saved : g_defaults;
        if (source && source != this)
            return source->GetText(YDBase::YDString(name));
        const Option* option = FindEntry(YDBase::YDString(name));
        return YDBase::YDString(option->def->value);
    };

    change(u"AutoUploadScreenshot", YDBase::YDString(u"0"));
    FindOption(YDBase::YDString(u"AutoUploadScreenshot"))->NotifyChanged();
    if (version < 1004)
    {
        change(u"1", YDBase::YDString(u"quellmoor_main.bik"));
        change(u"2", YDBase::YDString());
    }
    if (version <= 1003)
        change(u"LootShimmer", YDBase::YDString(u"1"));
    if (version <= 1002)
        change(u"SubtitlesLevel", earlier(u"SubtitlesLevel"));
    if (version <= 1001)
        change(u"Gamma", earlier(u"Gamma"));
    return true;
}

bool CClientOptions::Save()
{
    // Surrounds the sections, so that all changes go into the file in one write, and the result
    // tells whether that write succeeded.
    BeginBatch();
    // Before the comparison: the choices made in the lists must be in the options, or they would
    // not be seen as changed.
    ApplyListSelections();
    // Marks the file as current, so that the next start does not upgrade it again.
    FindOption(YDBase::YDString(u"IniVersion"))->FromString(Number(kIniVersion));
    for (int32_t s = 0; s < SectionCount; ++s)
        SaveSection(s);
    return EndBatch();
}

void CClientOptions::SaveSection(int32_t section)
{
    if (section < 0 || section >= SectionCount)
        return;
    // With no saved options to compare with, or when this is the saved instance itself, nothing
    // counts as unchanged and all keys are written.
    CClientOptions* saved = g_saved != this ? g_saved : nullptr;
    BeginBatch();
    for (Option* option : m_keys[section])
    {
        // The counterpart is found by position, which is the same in every instance.
        Option* before = saved ? saved->m_options[option->index].get() : nullptr;
        if (option->isToken)
        {
            const bool changed = !before || before->attribute->ToString() != m_loginToken.Value();
            // Sealed text differs on each write, so the comparison above uses the clear token. An
            // unchanged one is skipped unless Load found it in clear or too long.
            if (!changed && !m_tokenNeedsSealing)
                continue;
            YDBase::YDString stored;
            if (ClientOptionsToken::Encode(m_loginToken.Value(), option->name, stored))
                QueueWrite(*option, stored);
            else
                QM_LOG(OnlineFeatures, u"The login token cannot be protected to fit the options file; it is not stored");
            continue;
        }
        const YDBase::YDString text = FileText(*option);
        // Also keeps an override for one run out of the file: the snapshot took the same text, so
        // there is no difference.
        if (before && before->attribute->ToString() == text)
            continue;
        // Checked again before it reaches the file, this time without the value in the log.
        if (IsAcceptable(*option, text, false))
            QueueWrite(*option, text);
    }
    EndBatch();
    if (section == ControlOptions)
        Ydrin::GetInput().SaveKeyBindings(m_settingsFolder);
}

// Copies values and leaves the file alone. On the saved instance itself there is nothing to copy.
// The flag asks for the display lists to be rebuilt, which CreateClientOptions leaves out at
// start-up.
void CClientOptions::TakeSnapshot(bool rebuild)
{
    if (g_saved && g_saved != this)
    {
        for (size_t i = 0; i < m_options.size(); ++i)
            g_saved->m_options[i]->attribute->CopyFrom(*m_options[i]->attribute);
    }
    if (rebuild)
        BuildDisplayLists();
}

// Copies by position, then passes on what hangs on the section. Given itself as source it copies
// nothing but still reloads the bindings, applies the audio or rebuilds the lists.
void CClientOptions::CopySection(CClientOptions& source, int32_t section)
{
    if (section < 0 || section >= SectionCount)
        return;
    for (Option* option : m_keys[section])
    {
        // The token is the online features' to set; no page of the options screen edits it.
        if (!option->isToken && &source != this)
            option->attribute->CopyFrom(*source.m_options[option->index]->attribute);
    }
    // Effects that are not tied to single attributes: bindings are read back from their folder,
    // volumes go to the audio, and the list indices are set to match the copied video values.
    if (section == ControlOptions)
        Ydrin::GetInput().LoadKeyBindings(m_settingsFolder);
    else if (section == AudioOptions)
        ApplyAudioSettings();
    else if (section == VideoOptions)
        BuildDisplayLists();
}

void CClientOptions::RestoreSectionDefaults(int32_t section)
{
    if (!g_defaults || section < 0 || section >= SectionCount)
        return;
    CopySection(*g_defaults, section);
    if (section == ControlOptions)
    {
        // After CopySection, which for the controls loads the stored bindings; the other way round
        // those would overwrite the defaults just set.
        YDBase::YDString locale = GetText(YDBase::YDString(u"Locale"));
        Ydrin::GetInput().SetDefaultBindings(locale.IsEmpty() ? YDBase::YDString(u"en-us") : locale);
    }
}

// Throws away uncommitted edits in all sections. The login token keeps its live value, since
// CopySection passes over it.
void CClientOptions::RevertToSnapshot()
{
    if (!g_saved)
        return;
    for (int32_t s = 0; s < SectionCount; ++s)
        CopySection(*g_saved, s);
}

// Chooses three video options by the memory given. They are only set here; applying and saving
// them is a matter for the caller.
void CClientOptions::ApplyVideoDefaults(uint32_t megabytes)
{
    const Ydrin::IClientOptions::VideoDefaults defaults = Ydrin::IClientOptions::VideoDefaultsFor(megabytes);
    FindOption(YDBase::YDString(u"GraphicsDetailLevel"))->FromString(Number(defaults.detailLevel));
    FindOption(YDBase::YDString(u"TexturePack"))->FromString(Number(defaults.texturePack));
    FindOption(YDBase::YDString(u"EnableFrameBufferEffects"))->FromString(Number(defaults.frameBufferEffects ? 1 : 0));
}

// --- Messages and applying ---

bool CClientOptions::HandleMessage(const SetClientOptionMessage& message)
{
    const YDBase::YDString& name = message.name;
    // "AudioOptions.SoundFXVolume" has its dot at 12: the first 12 characters name the section,
    // and the text from 13 on names the option. A name without a dot is a member of this object
    // itself, such as ScreenResIndex.
    const int dot = name.Find(u'.');
    SmartData::IAttribute* target = nullptr;
    if (dot < 0)
        target = GetMember(MemberIdFromName(name));
    else
    {
        SmartData::IAttribute* section = GetMember(MemberIdFromName(name.Left(static_cast<uint32_t>(dot))));
        target = section->GetMember(section->MemberIdFromName(name.Mid(static_cast<uint32_t>(dot) + 1)));
    }
    // String options refuse unfit text in their watcher, whatever way it came.
    target->FromString(message.value);
    // Run for any option set this way, so that a moved volume slider is heard before the options
    // are committed.
    ApplyAudioSettings();
    return true;
}

bool CClientOptions::HandleMessage(const RestoreDefaultsMessage& message)
{
    RestoreSectionDefaults(message.section);
    return true;
}

bool CClientOptions::HandleMessage(const CommitOptionsMessage&)
{
    // Save leaves the saved options as they were, apart from the token, so Changed and the reports
    // below still see the differences.
    Save();
    ApplyChanges();
    Ydrin::GetGame().QueueModuleEvent(96);
    for (const TelemetryRow& row : kTelemetryRows)
        ReportOptionChange(row.section, row.name, row.code);
    // Last, because it removes the very differences the steps above work from. The lists are
    // rebuilt with it.
    TakeSnapshot(true);
    return true;
}

// Compares the texts of the live and the saved value, so an option changed and changed back counts
// as unchanged. Without saved options, or on the saved instance, nothing has changed.
bool CClientOptions::Changed(const char16_t* name) const
{
    if (!g_saved || g_saved == this)
        return false;
    return GetText(YDBase::YDString(name)) != g_saved->GetText(YDBase::YDString(name));
}

// A size of zero or less is refused before it reaches the window. A handler that was set takes the
// request alone; the application gets it only without one.
void CClientOptions::RequestDisplayChange(int32_t width, int32_t height, bool windowed)
{
    if (width <= 0 || height <= 0)
    {
        QM_LOG(Graphics, u"Ignored a display change to %d x %d", width, height);
        return;
    }
    if (g_displayChange)
        g_displayChange(width, height, windowed);
    else if (YDWinApp* app = YDWinApp::Get())
        app->RequestDisplayChange(width, height, windowed ? 1 : 0);
}

void CClientOptions::SetDisplayChangeHandler(DisplayChange handler)
{
    g_displayChange = std::move(handler);
}

// Passes on only what differs from the saved options, so it must run before TakeSnapshot;
// afterwards Changed would be false throughout.
void CClientOptions::ApplyChanges()
{
    Ydrin::IGameClient& game = Ydrin::GetGame();
    if (Changed(u"ShowGore"))
        game.RefreshCreatureAppearances();
    if (Changed(u"PlotAssist"))
        game.RefreshPlotMarkers();

    Ydrin::IGraphicsInternal& graphics = Ydrin::GetGraphics();
    if (Changed(u"EnableShadows"))
        graphics.SetShadowsEnabled(GetBool(u"EnableShadows"));
    if (Changed(u"EnableFrameBufferEffects"))
        graphics.SetPostEffectsEnabled(GetBool(u"EnableFrameBufferEffects"));
    if (Changed(u"GraphicsDetailLevel"))
        graphics.SetDetailLevel(GetInt(u"GraphicsDetailLevel"));
    if (Changed(u"TexturePack"))
        graphics.SetTextureQuality(GetInt(u"TexturePack"));

    // The volumes are the exception and are sent whether they changed or not, just as after each
    // SetClientOptionMessage.
    ApplyAudioSettings();

    // One or the other: when size or window mode changes, the display change is requested and no
    // separate reset is made for antialiasing or vertical sync. The option says full screen and
    // the request says windowed, hence the negation.
    if (Changed(u"ResolutionWidth") || Changed(u"ResolutionHeight") || Changed(u"FullScreen"))
        RequestDisplayChange(GetInt(u"ResolutionWidth"), GetInt(u"ResolutionHeight"), !GetBool(u"FullScreen"));
    else if (Changed(u"AntialiasingLevel") || Changed(u"UseVSync"))
        graphics.ResetDevice();

    // One call covers all of these settings, however many of them changed.
    if (Changed(u"EnableOnlineFeatures") || Changed(u"EnableOnlineAutoLogin") || Changed(u"EnableOnlineTelemetry") ||
        Changed(u"EnableOnlineStats") || Changed(u"AutoDownloadOffers") || Changed(u"InstallPromptInGame"))
        Ydrin::GetOnline().UpdateSettings();
    if (Changed(u"EnableOnlineFeatures"))
    {
        if (GetBool(u"EnableOnlineFeatures"))
            QM_LOG(OnlineFeatures, u"EnableOnlineFeatures enabled.");
        else
            QM_LOG(OnlineFeatures, u"EnableOnlineFeatures disabled.");
    }
}

void CClientOptions::ApplyAudioSettings()
{
    Ydrin::AudioVolumeSettings settings;
    settings.effectsVolume = GetFloat(u"SoundFXVolume");
    settings.effectsOff = GetBool(u"SFXDisabled");
    settings.musicVolume = GetFloat(u"MusicVolume");
    settings.musicOff = GetBool(u"MusicDisabled");
    settings.dialogVolume = GetFloat(u"DialogVolume");
    settings.dialogOff = GetBool(u"DialogDisabled");
    // Movies have no setting of their own and follow the effects: with SFXDisabled off but
    // SoundFXVolume at 0 they are still silent.
    Ydrin::GetGraphics().SetMovieSound(!settings.effectsOff && settings.effectsVolume > 0.0f);
    Ydrin::GetAudio().SetVolumeSettings(settings);
}

float CClientOptions::GetGammaRampValue()
{
    return Ydrin::IClientOptions::GammaRampValue(GetFloat(u"Gamma"));
}

// Fills the lists of the options screen from what the graphics report and sets the indices to
// match the current values. An index starts at 0 and stays there when nothing matches.
void CClientOptions::BuildDisplayLists()
{
    m_screenResIndex.SetValue(0);
    m_antialiasIndex.SetValue(0);
    m_anisotropicIndex.SetValue(0);

    Ydrin::IGraphicsInternal& graphics = Ydrin::GetGraphics();
    const std::vector<Ydrin::DisplayMode> modes = graphics.GetDisplayModes();
    const int32_t displayWidth = graphics.GetDisplayWidth();
    const int32_t displayHeight = graphics.GetDisplayHeight();

    // A side of zero would divide the sort key and the aspect ratio by zero: such a mode is none.
    m_resolutions.clear();
    auto addResolution = [this](int32_t width, int32_t height) {
        if (width <= 0 || height <= 0)
            return;
        // The driver lists a size once for each refresh rate, so 1920 x 1080 at 60 and at 144 must
        // become one entry here; BuildRefreshRateList finds the rates again.
        for (const Resolution& r : m_resolutions)
        {
            if (r.width == width && r.height == height)
                return;
        }
        m_resolutions.push_back(Resolution{width, height});
    };
    for (const Ydrin::DisplayMode& mode : modes)
        addResolution(mode.width, mode.height);
    // Added as well, so that the size in use can be selected even if the driver does not list it.
    addResolution(displayWidth, displayHeight);
    // Groups by shape, the squarer first, then by width. The key is a whole number: 1280 x 1024
    // gives 16384 / 1280 = 12 and 1024 x 768 also 12, so these two share a group ordered by width;
    // 1280 x 800 gives 10 and 1920 x 1080 gives 9. The 64 bits keep the multiplication from
    // overflowing.
    std::stable_sort(m_resolutions.begin(), m_resolutions.end(), [](const Resolution& a, const Resolution& b) {
        const int64_t ka = static_cast<int64_t>(a.height) * 16 / a.width;
        const int64_t kb = static_cast<int64_t>(b.height) * 16 / b.width;
        if (ka != kb)
            return ka > kb;
        return a.width < b.width;
    });

    // Entry 0 is the level 0; the further entries are only those sample counts the graphics
    // support, so an index is not a level. With 2 and 8 supported the list is 0, 2, 8, and index 2
    // means 8.
    YDBase::YDDynArray<SmartData::IntAttribute> antialias;
    antialias.Add(SmartData::IntAttribute(0));
    for (int32_t count : {2, 4, 8, 16})
    {
        if (graphics.SupportsMultisampleCount(count))
            antialias.Add(SmartData::IntAttribute(count));
    }
    m_antialiasList.SetValue(antialias);
    const int32_t antialiasLevel = GetInt(u"AntialiasingLevel");
    // Starts at 1 because index 0 is already set. It stays for a stored level that is not
    // supported, and ApplyListSelections then stores 0 as the level.
    for (int32_t i = 1; i < antialias.Size(); ++i)
    {
        if (antialias.Data()[i].Value() == antialiasLevel)
        {
            m_antialiasIndex.SetValue(i);
            break;
        }
    }

    m_anisotropyLevels.clear();
    m_anisotropyLevels.push_back(0);
    const uint32_t maxAnisotropy = graphics.GetMaxAnisotropy();
    // Doubles from 2: a maximum of 16 gives 0, 2, 4, 8, 16. The bound of 1 << 30 keeps the values
    // within int32_t; with a huge maximum, doubling would otherwise wrap to 0 and the loop would
    // not end.
    for (uint32_t level = 2; level <= maxAnisotropy && level <= (1u << 30); level *= 2)
        m_anisotropyLevels.push_back(static_cast<int32_t>(level));
    const int32_t anisotropy = GetInt(u"AnisotropicFilteringLevel");
    for (size_t i = 1; i < m_anisotropyLevels.size(); ++i)
    {
        if (m_anisotropyLevels[i] == anisotropy)
        {
            m_anisotropicIndex.SetValue(static_cast<int32_t>(i));
            break;
        }
    }

    YDBase::YDDynArray<SmartData::StringAttribute> labels;
    int32_t current = -1;
    for (size_t i = 0; i < m_resolutions.size(); ++i)
    {
        const Resolution& r = m_resolutions[i];
        // Only exact shapes get a suffix, the tolerance merely absorbing float rounding: 1280 x
        // 1024 is 1.25 and shows (5:4), while 1366 x 768 is about 1.7786, too far from 1.7778, and
        // shows none.
        const float ratio = static_cast<float>(r.width) / static_cast<float>(r.height);
        const char16_t* suffix = u"";
        if (std::fabs(ratio - 1.25f) < 0.000001f)
            suffix = u" (5:4)";
        else if (std::fabs(ratio - 1.3333334f) < 0.000001f)
            suffix = u" (4:3)";
        else if (std::fabs(ratio - 1.6f) < 0.000001f)
            suffix = u" (16:10)";
        else if (std::fabs(ratio - 1.7777778f) < 0.000001f)
            suffix = u" (16:9)";
        labels.Add(SmartData::StringAttribute(Number(r.width) + u" x " + Number(r.height) + suffix));
        // The labels are added in the order of m_resolutions, so an index into one is an index
        // into the other.
        if (current < 0 && r.width == displayWidth && r.height == displayHeight)
            current = static_cast<int32_t>(i);
    }
    m_screenResList.SetValue(labels);
    if (current >= 0)
        m_screenResIndex.SetValue(current);
    // After the index is set, because the rates depend on the chosen resolution.
    BuildRefreshRateList();
}

// Lists the rates of the resolution selected in the list, which need not be the one in use.
// OnNotify calls it again whenever another resolution is picked.
void CClientOptions::BuildRefreshRateList()
{
    m_refreshRateIndex.SetValue(0);
    const int32_t index = m_screenResIndex.Value();
    // An index out of range leaves 0 x 0, which is the size of no entry in m_resolutions, so the
    // rates are not taken from a wrong one.
    Resolution chosen{0, 0};
    if (index >= 0 && static_cast<size_t>(index) < m_resolutions.size())
        chosen = m_resolutions[static_cast<size_t>(index)];
    m_refreshRates.clear();
    for (const Ydrin::DisplayMode& mode : Ydrin::GetGraphics().GetDisplayModes())
    {
        if (mode.width == chosen.width && mode.height == chosen.height &&
            std::find(m_refreshRates.begin(), m_refreshRates.end(), mode.refreshRate) == m_refreshRates.end())
            m_refreshRates.push_back(mode.refreshRate);
    }
    // Sorted before the search below, since the index refers to the sorted order. Rates found as
    // 144, 60, 75 become 60, 75, 144, and a RefreshRate of 75 gives index 1; a rate not found
    // leaves index 0, the lowest.
    std::sort(m_refreshRates.begin(), m_refreshRates.end());
    const int32_t rate = GetInt(u"RefreshRate");
    const auto it = std::find(m_refreshRates.begin(), m_refreshRates.end(), rate);
    if (it != m_refreshRates.end())
        m_refreshRateIndex.SetValue(static_cast<int32_t>(it - m_refreshRates.begin()));
}

// The way back from list positions to stored values. An index outside its list, as before the
// lists are built, leaves the option as it is. Returns whether vertical sync is on.
bool CClientOptions::ApplyListSelections()
{
    const int32_t resolution = m_screenResIndex.Value();
    if (resolution >= 0 && static_cast<size_t>(resolution) < m_resolutions.size())
    {
        // Width and height come from the same entry, so the stored pair is a size that was in the
        // list.
        FindOption(YDBase::YDString(u"ResolutionWidth"))->FromString(Number(m_resolutions[static_cast<size_t>(resolution)].width));
        FindOption(YDBase::YDString(u"ResolutionHeight"))->FromString(Number(m_resolutions[static_cast<size_t>(resolution)].height));
    }
    const int32_t rate = m_refreshRateIndex.Value();
    if (rate >= 0 && static_cast<size_t>(rate) < m_refreshRates.size())
        FindOption(YDBase::YDString(u"RefreshRate"))->FromString(Number(m_refreshRates[static_cast<size_t>(rate)]));
    const int32_t antialias = m_antialiasIndex.Value();
    if (antialias >= 0 && antialias < m_antialiasList.Value().Size())
    {
        const int32_t level = m_antialiasList.Value().Data()[antialias].Value();
        FindOption(YDBase::YDString(u"AntialiasingLevel"))->FromString(Number(level));
        // The graphics are told at once; the device reset that goes with a changed level is
        // requested in ApplyChanges.
        Ydrin::GetGraphics().SetMultisampleLevel(level);
    }
    const int32_t anisotropy = m_anisotropicIndex.Value();
    if (anisotropy >= 0 && static_cast<size_t>(anisotropy) < m_anisotropyLevels.size())
        FindOption(YDBase::YDString(u"AnisotropicFilteringLevel"))->FromString(Number(m_anisotropyLevels[static_cast<size_t>(anisotropy)]));
    const bool vsync = GetBool(u"UseVSync");
    Ydrin::GetGraphics().SetVerticalSync(vsync);
    return vsync;
}

void CClientOptions::ReportOptionChange(int32_t section, const char16_t* name, uint32_t code)
{
    SmartData::IAttribute* table = GetSection(section);
    const YDBase::YDString key(name);
    // A row whose section does not hold the name sends nothing.
    if (!table || !table->HasMember(table->MemberIdFromName(key)))
        return;
    if (!g_saved || g_saved == this)
        return;
    const YDBase::YDString text = GetText(key);
    if (text == g_saved->GetText(key))
        return;
    // Sent as code, slash and new value: DifficultyLevel set to 2 becomes "325576/2".
    Ydrin::GetOnline().SendTelemetry(kTelemetryGroup, kOptionChangeEvent, Number(code) + u"/" + text, 0);
}

// Receives the changes of the attributes that Build watches, whichever way they were set: by
// message, by copy or directly.
void CClientOptions::OnNotify(const Messages::Message& message)
{
    SmartData::IAttribute* source = SmartData::AttributeChangedMessage::SourceOf(message);
    if (!source)
        return;
    // The index is no entry of m_options, so it is handled before the search.
    if (source == &m_screenResIndex)
    {
        BuildRefreshRateList();
        return;
    }
    for (const auto& option : m_options)
    {
        if (option->attribute != source)
            continue;
        // These two are tested by name before the test for strings, as they act on the engine
        // rather than check a text.
        if (option->name == u"Gamma")
        {
            if (Ydrin::IGraphicsDriver* driver = Ydrin::GetGraphicsDriver())
                driver->SetGammaRamp(0.0f, 0.0f, GetGammaRampValue());
        }
        else if (option->name == u"SwapMouseButtons")
            Ydrin::GetInput().SetPrimaryActionBindings(GetBool(u"SwapMouseButtons"));
        else if (option->def->kind == Kind::String)
        {
            const YDBase::YDString text = source->ToString();
            // The attribute already holds the new text, so refusing means setting the last
            // accepted one again. Should that raise another notice, it carries a text that passes,
            // and the matter ends there.
            if (IsAcceptable(*option, text, !HoldsBreakOrNul(text)))
                option->lastAccepted = text;
            else
                source->FromString(option->lastAccepted);
        }
        return;
    }
}

// --- The three instances ---

void CreateClientOptions(const YDBase::YDString& voiceOverOverride, const YDBase::YDString& localeOverride)
{
    // A second call changes nothing, and its overrides are ignored.
    if (g_live)
        return;
    g_live = new CClientOptions();
    SmartData::TokenManager& tokens = SmartData::TokenManager::GetInstance();
    tokens.RegisterRoot(u"ClientOptions", g_live);
    tokens.RegisterRoot(u"DebugOptions", &g_live->GetDebugOptions());
    // Both start as the table's defaults. They have to exist before Load, whose upgrade asks the
    // saved options for earlier values.
    g_saved = new CClientOptions();
    g_defaults = new CClientOptions();
    // The queries read g_live at the time they are asked, and answer with empty text or false
    // while it is null.
    CTlkTable::SetLocaleQuery([] { return g_live ? g_live->GetString(u"Locale") : YDBase::YDString(); });
    TlkString::SetShowStringIdsQuery([] { return g_live && g_live->GetDebugOptions().ShowLocStringIDs().Value(); });

    g_live->Load();
    // Overrides last for this run: the snapshot takes them, so no save writes them.
    if (!voiceOverOverride.IsEmpty())
        g_live->SetText(YDBase::YDString(u"VOLanguage"), voiceOverOverride);
    if (!localeOverride.IsEmpty())
        g_live->SetText(YDBase::YDString(u"Locale"), localeOverride);
    // Without building the display lists; a later TakeSnapshot(true) or a copy of the video
    // section does that.
    g_live->TakeSnapshot(false);
    // The upgrade's values are new to the file: the saved options keep the file's old texts, so
    // that the first save writes them and the next start does not read the old values back.
    for (const auto& [option, text] : g_live->m_upgraded)
        g_saved->m_options[option->index]->attribute->FromString(text);
    // The old texts have done their work and must not be applied again.
    g_live->m_upgraded.clear();
}

void DeleteClientOptions()
{
    // The queries are taken back before the options they read are deleted.
    CTlkTable::SetLocaleQuery(nullptr);
    TlkString::SetShowStringIdsQuery(nullptr);
    delete g_live;
    g_live = nullptr;
    delete g_saved;
    g_saved = nullptr;
    delete g_defaults;
    g_defaults = nullptr;
}

// Null before CreateClientOptions and after DeleteClientOptions. The same goes for the two getters
// below, and the callers do not own what they get.
CClientOptions* GetLiveClientOptions()
{
    return g_live;
}

CClientOptions* GetSavedClientOptions()
{
    return g_saved;
}

CClientOptions* GetDefaultClientOptions()
{
    return g_defaults;
}

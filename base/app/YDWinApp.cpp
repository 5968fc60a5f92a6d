#include "base/app/YDWinApp.h"

#include "base/app/Destroyer.h"
#include "base/app/IPlatform.h"
#include "base/app/QMThreadManager.h"
#include "base/app/services/AppServices.h"
#include "base/app/services/IGameClient.h"
#include "base/app/services/IGraphicsInternal.h"
#include "base/app/services/IResourceService.h"
#include "base/app/services/ISystems.h"
#include "base/core/CoreServices.h"
#include "base/files/FileAccess.h"
#include "base/files/PathCategories.h"
#include "base/globals/GlobalNumbers.h"
#include "base/log/Log.h"
#include "base/threads/Mutex.h"
#include "base/threads/ScopedLock.h"
#include "base/time/ITimer.h"
#include "platform/win32/Files.h"
#include "platform/win32/Module.h"
#include "platform/win32/Registry.h"
#include "platform/win32/ShellFolders.h"

#include <algorithm>
#include <chrono>

using YDBase::YDString;

namespace
{
std::atomic<YDWinApp*> g_app{nullptr};

// The largest command.ini read; it holds a handful of switches.
constexpr size_t kMaxCommandIniSize = 1u << 20;
constexpr const char16_t* kRegistryKey = u"SOFTWARE\\Kadrith\\Quellmoor";

// A captured movie is rendered at full detail: objects fade far away, no level of detail is
// streamed in late, and the distance scales are so large that nothing drops a level.
constexpr float kCaptureSquaredFadeDistance = 1500.0f;
constexpr bool kCaptureLevelOfDetailStreaming = false;
constexpr float kCaptureDistanceScale = 4611686018427387904.0f; // 2^62

bool IsAsciiAlphanumeric(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

bool EndsWithSeparator(const YDString& path)
{
    return path.Length() != 0 && (path[path.Length() - 1] == u'\\' || path[path.Length() - 1] == u'/');
}

// The locale of a registry language code; empty for a code the game does not know.
YDString LocaleOfLanguageCode(const YDString& code)
{
    static const struct
    {
        const char16_t* code;
        const char16_t* locale;
    } kLanguages[] = {{u"en", u"en-us"}, {u"fr", u"fr-fr"}, {u"de", u"de-de"}, {u"it", u"it-it"}, {u"es", u"es-es"},
                      {u"cz", u"cs-cz"}, {u"hu", u"hu-hu"}, {u"pl", u"pl-pl"}, {u"ru", u"ru-ru"}};
    for (const auto& language : kLanguages)
    {
        if (code.EqualsNoCase(language.code))
            return YDString(language.locale);
    }
    return {};
}

bool IsTalkTableEntry(const YDBase::YDString& name)
{
    return name.Length() > 9 && name.HeadEqualsNoCase(u"core_", 5) && name.TailEqualsNoCase(u".tlk", 4);
}

bool AddCategory(PathCategories* categories, const char16_t* name, const YDString& folder)
{
    return categories && categories->Add(YDString(name), folder);
}
}

YDWinApp* YDWinApp::Create(Ydrin::IPlatform* platform)
{
    YDWinApp* app = new (std::nothrow) YDWinApp(platform);
    g_app.store(app, std::memory_order_release);
    return app;
}

YDWinApp* YDWinApp::Get()
{
    return g_app.load(std::memory_order_acquire);
}

void YDWinApp::Destroy()
{
    delete g_app.exchange(nullptr, std::memory_order_acq_rel);
}

YDWinApp::YDWinApp(Ydrin::IPlatform* platform)
    : m_installFolder(u".\\"), m_writableFolder(u".\\"), m_lock(std::make_unique<Multithreading::Mutex>(true)),
      m_realFrameTime(Globals::UnboundedLimit), m_gameFrameTime(Globals::UnboundedLimit),
      m_platform(platform)
{
    m_startTime = static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
    // The core services first, so that everything built after them can log; then the graphics
    // front end, which the game client may use, then the game client and the other systems.
    YDBase::CoreServices::Create();
    for (const Ydrin::AppServiceGroup group :
         {Ydrin::AppServiceGroup::Graphics, Ydrin::AppServiceGroup::Game, Ydrin::AppServiceGroup::Systems})
    {
        if (std::shared_ptr<void> owner = Ydrin::BuildAppServices(group))
            m_builtServices.push_back(std::move(owner));
    }
    // The renderer follows the thread manager's choice of threads, made when they start.
    if (auto* manager = dynamic_cast<Ydrin::QMThreadManager*>(Multithreading::GetThreadManager()))
        manager->SetRendererThreadingSwitch([](bool multiThreaded) { Ydrin::GetGraphics().SetRendererThreading(multiThreaded); });
}

YDWinApp::~YDWinApp()
{
    // Entries still waiting (a run that never ticked again) are destroyed, not leaked.
    FlushEndOfFrameDeletions();
    // What the constructor built goes in reverse order, after the table stops handing it out.
    if (!m_builtServices.empty())
    {
        Ydrin::RegisterAppServices(Ydrin::AppServices{});
        while (!m_builtServices.empty())
            m_builtServices.pop_back();
    }
    YDBase::CoreServices::Destroy();
}

// --- Command line ---

void YDWinApp::ParseCommandLine(const YDString& commandLine, bool firstPass)
{
    const uint32_t length = commandLine.Length();
    uint32_t i = 0;
    while (i < length)
    {
        if (commandLine[i] != u'-')
        {
            ++i;
            continue;
        }
        ++i;
        const uint32_t nameStart = i;
        while (i < length && IsAsciiAlphanumeric(commandLine[i]))
            ++i;
        const YDString name = commandLine.Mid(nameStart, i - nameStart);
        YDString value;
        if (i < length && commandLine[i] == u'=')
        {
            ++i;
            const uint32_t valueStart = i;
            while (i < length && commandLine[i] != u'-')
                ++i;
            value = commandLine.Mid(valueStart, i - valueStart).Trim(u" \t");
        }
        ApplyOption(name, value, firstPass);
    }
}

void YDWinApp::ApplyOption(const YDString& name, const YDString& value, bool firstPass)
{
    if (name.EqualsNoCase(u"cwd"))
    {
        if (firstPass)
            Win32::SetCurrentDirectory(value.c_str());
    }
    else if (name.EqualsNoCase(u"writedir"))
    {
        if (firstPass)
            m_writableOverride = value;
    }
    else if (name.EqualsNoCase(u"autologin"))
    {
        m_autoLogin = value;
        m_start = false;
    }
    else if (name.EqualsNoCase(u"width"))
    {
        m_width = value.ToUnsigned();
    }
    else if (name.EqualsNoCase(u"height"))
    {
        m_height = value.ToUnsigned();
    }
    else if (name.EqualsNoCase(u"singlecore"))
    {
        m_singleCore = true;
    }
    else if (name.EqualsNoCase(u"autoload"))
    {
        m_start = false;
        Ydrin::GetGame().ClearAutoLoginFlag();
        m_pendingAction = kActionAutoLoad;
    }
    else if (name.EqualsNoCase(u"prcreboot"))
    {
        if (Ydrin::GetAppServices().game)
        {
            Ydrin::GetGame().ClearAutoLoginFlag();
            m_pendingAction = kActionAddInRestart;
            Ydrin::GetOnline().SetAddInRestartPending(true);
        }
    }
    else if (name.EqualsNoCase(u"capturemovie"))
    {
        ApplyMovieCapture(value);
    }
    else if (name.EqualsNoCase(u"greenscreen"))
    {
        m_greenScreen = true;
    }
    else if (name.EqualsNoCase(u"runcutscene"))
    {
        m_cutscene = value;
        if (m_cutscene.Find(u".cut") < 0)
            m_cutscene += u".cut";
        m_runCutscene = true;
    }
    else if (name.EqualsNoCase(u"cutscenestage"))
    {
        m_cutsceneStage = value;
    }
    else if (name.EqualsNoCase(u"enabledeveloperconsole"))
    {
        m_developerConsole = true;
    }
    else if (name.EqualsNoCase(u"nophysicsstate"))
    {
        m_physicsState = false;
    }
}

void YDWinApp::ApplyMovieCapture(const YDString& value)
{
    m_captureMovie = true;
    PathCategories* categories = YDBase::GetPathCategories();
    YDString folder = categories ? categories->GetFolder(YDString(u"LOGS")) : YDString();
    folder += value;
    folder += u"\\";
    YDFileAccess::CreateDirectoryPath(folder, true);
    Ydrin::IGraphicsInternal& graphics = Ydrin::GetGraphics();
    graphics.SetKeepCinematicEffects(true);
    graphics.SetScreenshotPrefix(folder);
    m_captureGraphics = true;
    Ydrin::GetConsole().SetHidden(true);
    m_fixedFrameRate = 30.0f;
    Ydrin::GetFacialAnimation().SetCapture(true);
    graphics.SetMovieCaptureRendering(kCaptureSquaredFadeDistance, kCaptureLevelOfDetailStreaming, kCaptureDistanceScale,
                                      kCaptureDistanceScale);
    m_captureSettings = true;
    m_introMoviesDisabled = true;
}

void YDWinApp::ReadCommandIni()
{
    std::string bytes;
    if (!Win32::ReadWholeFile(Win32::NativePath(u".\\command.ini"), bytes, kMaxCommandIniSize))
        return;
    YDString text;
    text.AssignNarrow(bytes.c_str());
    const uint32_t length = text.Length();
    uint32_t lineStart = 0;
    for (uint32_t i = 0; i < length; ++i)
    {
        if (text[i] != u'\n')
            continue;
        const YDString line = text.Mid(lineStart, i - lineStart);
        lineStart = i + 1;
        const int separator = line.FindFirstOf(u" =");
        const char16_t* trimmed = u"\n\r \t=";
        if (separator < 0)
        {
            ApplyOption(line.Trim(trimmed), YDString(), false);
            continue;
        }
        const YDString name = line.Left(static_cast<uint32_t>(separator)).Trim(trimmed);
        const YDString value = line.Mid(static_cast<uint32_t>(separator) + 1).Trim(trimmed);
        ApplyOption(name, value, false);
    }
}

// --- Folders and languages ---

bool YDWinApp::ChooseLanguageFolder(const YDString& baseFolder, const char16_t* label, const YDString& wanted,
                                    const std::vector<YDString>& fallbacks, LanguageEntries entries, YDString& chosen)
{
    chosen.clear();
    std::vector<YDFileAccess::FileListEntry> listed;
    if (!YDFileAccess::ListFolder(baseFolder, listed))
    {
        QM_LOG(General, u"%s: cannot list %s", label, baseFolder.c_str());
        return false;
    }
    // Only entries of the right kind count, so that a stray file never becomes the language.
    std::vector<YDString> names;
    for (const YDFileAccess::FileListEntry& entry : listed)
    {
        const bool fits = entries == LanguageEntries::Folders ? entry.isFolder
                                                               : (!entry.isFolder && IsTalkTableEntry(entry.name));
        if (fits)
            names.push_back(entry.name);
    }
    for (const YDString& name : names)
    {
        if (name.EqualsNoCase(wanted))
        {
            chosen = name;
            return true;
        }
    }
    for (const YDString& fallback : fallbacks)
    {
        for (const YDString& name : names)
        {
            if (name.EqualsNoCase(fallback))
            {
                chosen = name;
                return false;
            }
        }
    }
    if (!names.empty())
        chosen = names.front();
    return false;
}

void YDWinApp::SetUpFolders()
{
    // 1. The writable root. An override that cannot be made leaves the program's own folder,
    // not the documents folder: whoever named a folder does not want the user's one written to.
    YDString writable(u".\\");
    if (!m_writableOverride.IsEmpty())
    {
        YDString folder = m_writableOverride;
        if (!EndsWithSeparator(folder))
            folder += u"\\";
        if (YDFileAccess::CreateDirectoryPath(folder, true))
            writable = folder;
    }
    else
    {
        std::u16string documents;
        if (Win32::GetPersonalFolder(documents))
        {
            writable = YDString(documents.c_str());
            if (!EndsWithSeparator(writable))
                writable += u"\\";
        }
    }

    // 2. The install folder: a program run from a sub-folder of the game finds its data one up.
    m_installFolder = u".\\";
    if (!Win32::IsFolder(u".\\modules"))
    {
        const YDString current(Win32::GetCurrentDirectory().c_str());
        const int separator = current.FindLastOf(u"\\/");
        if (separator >= 0)
        {
            const YDString parent = current.Left(static_cast<uint32_t>(separator) + 1);
            if (Win32::IsFolder((parent + u"modules").c_str()))
                m_installFolder = parent;
        }
    }

    // 3. The language of the installation.
    std::u16string code;
    Win32::RegistryGetString(Win32::RegistryRoot::LocalMachine, kRegistryKey, u"Language", code, 256);
    const YDString registryLocale = LocaleOfLanguageCode(YDString(code.c_str()));

    // 4. A first run has neither language set.
    Ydrin::IClientOptions& options = Ydrin::GetOptions();
    const bool firstRun = options.GetString(u"Locale").IsEmpty() && options.GetString(u"VOLanguage").IsEmpty();

    // 5.
    writable += u"Kadrith\\Quellmoor\\";
    m_writableFolder = writable;

    // 6. Voice-over language.
    {
        const YDString base = m_installFolder + u"packages\\core\\audio\\vo";
        const YDString wanted = options.GetString(u"VOLanguage");
        std::vector<YDString> fallbacks;
        if (!registryLocale.IsEmpty())
            fallbacks.push_back(registryLocale);
        fallbacks.push_back(YDString(u"en-us"));
        YDString chosen;
        if (!ChooseLanguageFolder(base, u"VO Language", wanted, fallbacks, LanguageEntries::Folders, chosen))
        {
            if (!chosen.IsEmpty())
            {
                options.SetString(u"VOLanguage", chosen);
                options.Save();
            }
            else
            {
                QM_LOG(Error,
                       u"Could not find a valid folder for the VO language setting %s (as specified in Quellmoor.ini) in path %s",
                       wanted.c_str(), base.c_str());
            }
        }
        m_voiceOverLanguage = chosen;
    }

    // 7. Text language.
    {
        const YDString base = m_installFolder + u"packages\\core\\data\\talktables";
        const YDString locale = options.GetString(u"Locale");
        const YDString wanted = YDString(u"core_") + locale + u".tlk";
        std::vector<YDString> fallbacks;
        if (!registryLocale.IsEmpty())
            fallbacks.push_back(YDString(u"core_") + registryLocale + u".tlk");
        fallbacks.push_back(YDString(u"core_en-us.tlk"));
        YDString chosen;
        if (!ChooseLanguageFolder(base, u"Locale Language (Talk Tables)", wanted, fallbacks, LanguageEntries::TalkTables,
                                  chosen))
        {
            if (!chosen.IsEmpty())
            {
                YDString language = chosen.Mid(5);
                const int end = language.FindFirstOf(u"_.");
                if (end >= 0)
                    language = language.Left(static_cast<uint32_t>(end));
                options.SetString(u"Locale", language);
                options.Save();
            }
            else
            {
                QM_LOG(Error,
                       u"Could not find a valid file for the Locale language (Talk Tables) setting %s (as specified in Quellmoor.ini) in path %s",
                       locale.c_str(), base.c_str());
            }
        }
    }

    // 8. Subtitles when the spoken and written languages differ on a first run.
    if (firstRun && options.GetString(u"Locale") != options.GetString(u"VOLanguage"))
        options.SetInt(u"SubtitlesLevel", 1);

    // 9.
    for (const char16_t* folder : {u"packages\\core\\override", u"packages\\core\\data", u"AddIns", u"Offers"})
        YDFileAccess::CreateDirectoryPath(writable + folder, true);

    // 10. The path categories.
    PathCategories* categories = YDBase::GetPathCategories();
    const YDString& w = writable;
    const YDString& install = m_installFolder;
    const YDString vo = m_voiceOverLanguage + u"\\";
    AddCategory(categories, u"OPTIONS", w + u"Settings\\");
    AddCategory(categories, u"PLAYERS", w + u"Characters\\");
    AddCategory(categories, u"LOGS", w + u"Logs\\");
    AddCategory(categories, u"SCREENSHOTS_USER", w + u"Screenshots\\User\\");
    AddCategory(categories, u"SCREENSHOTS_ACHIEVEMENT", w + u"Screenshots\\Achievements\\");
    AddCategory(categories, u"SCREENSHOTS_STORY", w + u"Screenshots\\Story\\");
    // The screenshots screen's PNG files, beside the three folders of the JPEG screenshots.
    AddCategory(categories, u"SCREENSHOTS", w + u"Screenshots\\");
    AddCategory(categories, u"SEEDEDCHARACTERS", w + u"Pre-release Characters\\");
    AddCategory(categories, u"BUILD_ADDINS", install + u"AddIns\\");
    AddCategory(categories, u"ADDINS", w + u"AddIns\\");
    AddCategory(categories, u"BUILD_OFFERS", install + u"Offers\\");
    AddCategory(categories, u"OFFERS", w + u"Offers\\");
    AddCategory(categories, u"WRITE_OVERRIDE", w + u"packages\\core\\override\\");
    AddCategory(categories, u"WRITE_PATCH", w + u"packages\\core\\patch\\");
    AddCategory(categories, u"WRITE_LOCALE", w + u"packages\\core\\locale\\");
    AddCategory(categories, u"WRITE_DATA", w + u"packages\\core\\data\\");
    AddCategory(categories, u"WRITE_MODULES", w + u"modules\\");
    AddCategory(categories, u"PACKAGES", install + u"packages\\");
    AddCategory(categories, u"OVERRIDE", install + u"packages\\core\\override\\");
    AddCategory(categories, u"PATCH", install + u"packages\\core\\patch\\");
    AddCategory(categories, u"LOCALE", install + u"packages\\core\\locale\\");
    AddCategory(categories, u"DATA", install + u"packages\\core\\data\\");
    AddCategory(categories, u"TOOLSET", install + u"packages\\core\\toolset\\");
    AddCategory(categories, u"MODULES", install + u"modules\\");
    AddCategory(categories, u"CURSORS", install + u"packages\\core\\data\\cursors\\");
    AddCategory(categories, u"ENV", install + u"packages\\core\\env\\");
    AddCategory(categories, u"AUDIO_SOUND", install + u"packages\\core\\audio\\sound\\");
    AddCategory(categories, u"AUDIO_VO", install + u"packages\\core\\audio\\vo\\" + vo);
    AddCategory(categories, u"CAMP_OVERRIDE", YDString(u"\\override\\"));
    AddCategory(categories, u"CAMP_TOOLSET", YDString(u"\\toolset\\"));
    AddCategory(categories, u"CAMP_DATA", YDString(u"\\data\\"));
    AddCategory(categories, u"CAMP_LOCALE", YDString(u"\\locale\\"));
    AddCategory(categories, u"CAMP_PATCH", YDString(u"\\patch\\"));
    AddCategory(categories, u"CAMP_AUDIO_SOUND", YDString(u"\\audio\\sound\\"));
    AddCategory(categories, u"CAMP_AUDIO_VO", YDString(u"\\audio\\vo\\") + vo);
    AddCategory(categories, u"CHARACTERS", YDString(u"\\override\\"));
    AddCategory(categories, u"CAMP_ENV", YDString(u"\\env\\"));
    AddCategory(categories, u"ADDINS_ENV", YDString(u"\\core\\env\\"));
}

void YDWinApp::SetTextureQuality(int32_t level)
{
    if (level == m_textureQuality)
        return;
    Ydrin::IResourceService& resources = Ydrin::GetResources();
    PathCategories* categories = YDBase::GetPathCategories();
    if (m_textureQuality != -1)
    {
        resources.RemoveSource(YDString(u"PATCH_TEXTURES:"));
        resources.RemoveSource(YDString(u"TEXTURES:"));
        if (categories)
        {
            categories->Remove(YDString(u"PATCH_TEXTURES"));
            categories->Remove(YDString(u"TEXTURES"));
        }
    }
    const int32_t oldLevel = m_textureQuality;
    m_textureQuality = level;
    m_textureFolderName = level == 2 ? u"high" : u"medium";
    AddCategory(categories, u"PATCH_TEXTURES",
                m_installFolder + u"packages\\core\\textures\\patch_" + m_textureFolderName + u"\\");
    AddCategory(categories, u"TEXTURES", m_installFolder + u"packages\\core\\textures\\" + m_textureFolderName + u"\\");
    resources.AddSource(YDString(u"TEXTURES:"), Ydrin::IResourceService::kFolderTree, 100003, true, false);
    resources.AddSource(YDString(u"PATCH_TEXTURES:"), Ydrin::IResourceService::kFolderTree, 50001, true, true);
    Ydrin::GetGame().OnTextureLevelChanged(oldLevel, level);
    Ydrin::GetAddIns().SetTextureLevel(level);
}

// --- Scenes ---

Graphics::ISceneInstance* YDWinApp::CreateSceneInstance(bool newCamera, bool main)
{
    Ydrin::IGraphicsInternal& graphics = Ydrin::GetGraphics();
    Graphics::ISceneInstance* scene = graphics.NewSceneInstance();
    if (!scene)
        return nullptr;
    if (!newCamera && m_mainScene)
        Ydrin::GetScenes().ShareCamera(scene, m_mainScene);
    else
        Ydrin::GetScenes().CreateCamera(scene, YDString(u"SceneCamera"), 1.25f, 0.15f, 4000.0f,
                                        graphics.GetRenderWidth(), graphics.GetRenderHeight(), main, m_mainScene);
    m_scenes.push_back(scene);
    return scene;
}

void YDWinApp::CreateMainScenes()
{
    m_mainScene = CreateSceneInstance(true, true);
    m_guiScene = m_mainScene ? Ydrin::GetScenes().GetGUIScene(m_mainScene) : nullptr;
    Ydrin::GetGraphics().SetCurrentScene(m_mainScene);
}

void YDWinApp::DestroySceneInstance(Graphics::ISceneInstance* scene)
{
    if (!scene)
        return;
    auto it = std::find(m_scenes.begin(), m_scenes.end(), scene);
    if (it != m_scenes.end())
        it = m_scenes.erase(it);
    Ydrin::IGraphicsInternal& graphics = Ydrin::GetGraphics();
    if (graphics.GetCurrentScene() == scene)
        graphics.SetCurrentScene(it != m_scenes.end() ? *it : nullptr);
    if (scene == m_mainScene)
    {
        m_mainScene = nullptr;
        m_guiScene = nullptr;
    }
    graphics.DestroyScene(scene);
}

void YDWinApp::SetCurrentScene(Graphics::ISceneInstance* scene)
{
    Ydrin::GetGraphics().SetCurrentScene(scene ? scene : m_mainScene);
}

void YDWinApp::QueueSceneDestruction(Graphics::ISceneInstance* scene)
{
    if (scene)
        m_scenesToDestroy.push_back(scene);
}

// --- Small services ---

Ydrin::IOnlineFeatures* YDWinApp::GetOnlineFeatures()
{
    return &Ydrin::GetOnline();
}

Ydrin::IAddInsManager* YDWinApp::GetAddInsManager()
{
    return &Ydrin::GetAddIns();
}

void YDWinApp::LoadAddInsList(bool keepRegistration)
{
    PathCategories* categories = YDBase::GetPathCategories();
    const YDString path = (categories ? categories->GetFolder(YDString(u"OPTIONS")) : YDString()) + u"AddIns.xml";
    Ydrin::GetAddIns().LoadList(path, Win32::PathExists(path.c_str()), keepRegistration);
}

const YDString& YDWinApp::GetVersionString()
{
    if (m_versionString.IsEmpty())
    {
        m_versionString = m_platform ? m_platform->GetFileVersion() : YDString();
        if (m_versionString.IsEmpty())
            m_versionString = u"1.0";
    }
    return m_versionString;
}

bool YDWinApp::StartDebugServer()
{
    // The server lies beside the program, wherever the current folder has moved since start-up:
    // the program's own path is fixed for the life of the process.
    const std::u16string programPath = Win32::GetProgramPath();
    const size_t separator = programPath.find_last_of(u"\\/");
    if (separator == std::u16string::npos)
    {
        QM_LOG(Platform, u"The debug server was not started: the program's folder is unknown");
        return true;
    }
    const YDString program(YDString(programPath.substr(0, separator + 1).c_str()) + u"utils/DebugServer.exe");
    YDBase::CoreServices::RunProgram(program, YDString(u"\"") + program + u"\"", false);
    return true;
}

bool YDWinApp::AreGlobalArchivesLoaded()
{
    for (const char16_t* archive : {u"global.rim", u"designerscripts.rim", u"guiglobal.rim", u"globalvfx.rim"})
    {
        if (Ydrin::GetResources().IsRIMLoading(YDString(archive)))
            return false;
    }
    return true;
}

void YDWinApp::GetClientArea(int32_t& left, int32_t& top, int32_t& width, int32_t& height)
{
    if (m_platform)
        m_platform->GetClientArea(left, top, width, height);
    else
        left = top = width = height = 0;
}

bool YDWinApp::RequestDisplayChange(int32_t width, int32_t height, int32_t windowed)
{
    return m_platform && m_platform->RequestDisplayChange(width, height, windowed);
}

void YDWinApp::AddEndOfFrameDeletion(Destroyer::DestroyerHelperBase* entry)
{
    if (entry)
        m_endOfFrameDeletions.emplace_back(entry);
}

int32_t YDWinApp::GetExitCode() const
{
    Multithreading::ScopedLock guard(*m_lock);
    return m_exitCode;
}

bool YDWinApp::IsQuitting() const
{
    Multithreading::ScopedLock guard(*m_lock);
    return m_quit;
}

void YDWinApp::SetPendingAction(int32_t action)
{
    m_pendingAction = action;
}

void YDWinApp::SetPendingLoad(const YDString& saveName)
{
    m_saveToLoad = saveName;
    m_pendingAction = kActionLoadSave;
}

void YDWinApp::SetUpdaterRequest(bool updater, const YDString& arguments)
{
    m_updater = updater;
    m_updaterArguments = arguments;
}

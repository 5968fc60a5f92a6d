#include "base/app/QMMain.h"

#include "base/app/PlatformWin32.h"
#include "base/app/QMThreadManager.h"
#include "base/app/YDWinApp.h"
#include "base/text/YDString.h"
#include "platform/win32/Module.h"
#include "platform/win32/NamedMutex.h"
#include "platform/win32/ProcessReplace.h"
#include "platform/win32/Signals.h"

#include <new>
#include <string>

namespace
{
constexpr uintptr_t kIconResource = 106;

// The program's folder, without a trailing separator; the root folder stays "/".
std::u16string ProgramFolder(const std::u16string& programPath)
{
    const size_t separator = programPath.find_last_of(u"\\/");
    if (separator == std::u16string::npos)
        return {};
    if (separator == 0)
        return programPath.substr(0, 1);
    return programPath.substr(0, separator);
}

// Starts the updater or the game again in place of this process; returns only when that failed.
void StartReplacement(const std::u16string& programPath, const std::u16string& programFolder, bool updater,
                      const YDBase::YDString& updaterArguments)
{
    // The "cwd" switch may have moved the current folder: the new program starts, and is found,
    // in the program's own folder.
    Win32::SetCurrentDirectory(programFolder.c_str());
    if (updater)
    {
        // Each character cut to one byte, as the updater takes a narrow command line.
        std::u16string commandLine = u"QMUpdater.exe ";
        for (char16_t c : updaterArguments)
            commandLine += static_cast<char16_t>(static_cast<uint8_t>(c));
        const std::u16string application = programFolder + u"/QMUpdater.exe";
        Win32::ReplaceProcess(application.c_str(), commandLine.c_str());
    }
    else
    {
        // The game is this very program, whatever its file is called here.
        Win32::ReplaceProcess(programPath.c_str(), u"Quellmoor.exe -autoload");
    }
}
}

int32_t QMMain(void* instance, void* /*previousInstance*/, const char* commandLine, int32_t showCommand)
{
    Win32::InstallCloseSignals(Win32::kQuitBound);

    // 1. The program's folder becomes the current folder; its path is read whole.
    const std::u16string programPath = Win32::GetProgramPath();
    const std::u16string programFolder = ProgramFolder(programPath);
    if (!programFolder.empty())
        Win32::SetCurrentDirectory(programFolder.c_str());

    // 2. One instance: a second one leaves before it creates anything.
    const Win32::MutexHandle mutex = Win32::CreateNamedMutex(u"quellmoor");
    if (mutex == Win32::kInvalidMutexHandle)
        return -1;
    if (!Win32::WaitForMutex(mutex, 0))
    {
        Win32::CloseMutex(mutex);
        return -1;
    }

    int32_t exitCode = -1;
    bool restart = false;
    bool updater = false;
    YDBase::YDString updaterArguments;

    // 3 to 8: platform, thread manager and application, torn down in reverse order.
    auto* platform = new (std::nothrow)
        Ydrin::PlatformWin32(instance, reinterpret_cast<void*>(kIconResource), showCommand);
    if (platform)
    {
        if (Ydrin::QMThreadManager* manager = Ydrin::QMThreadManager::Create())
        {
            if (YDWinApp* app = YDWinApp::Create(platform))
            {
                YDBase::YDString wide;
                wide.AssignNarrow(commandLine ? commandLine : "");
                exitCode = app->Run(wide);
                restart = app->IsRestartRequested();
                updater = app->IsUpdaterRequested();
                if (updater)
                    updaterArguments = app->GetUpdaterArguments();
                YDWinApp::Destroy();
            }
            Multithreading::SetThreadManager(nullptr);
            delete manager;
        }
        delete platform;
    }

    // 9. Closing the lock lets the program started next take it.
    Win32::CloseMutex(mutex);

    // 10. A failed start of the replacement is ignored: the run's exit code stands.
    if (restart)
        StartReplacement(programPath, programFolder, updater, updaterArguments);
    return exitCode;
}

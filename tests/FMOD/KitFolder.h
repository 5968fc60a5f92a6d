#pragma once
// The working folder of one FMOD test: the renderer opens "audio_categories.fev" and every project
// relative to it, as the program does in its own folder.

#include <filesystem>
#include <string>

namespace KitFolderTest
{
class WorkingFolder
{
public:
    explicit WorkingFolder(const std::string& path) : m_before(std::filesystem::current_path())
    {
        std::filesystem::current_path(path);
    }
    ~WorkingFolder() { std::filesystem::current_path(m_before); }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

private:
    std::filesystem::path m_before;
};
}

#pragma once
// A fresh folder below the system's temporary folder for one test, removed with its contents at
// the end, with small helpers to make and read files by their on-disk names.

#include "base/text/YDString.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

class TestFolder
{
public:
    TestFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "qmcoreXXXXXX").string();
        if (::mkdtemp(pattern.data()))
            m_path = pattern;
    }
    ~TestFolder()
    {
        std::error_code ec;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ec);
    }
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& rel) const { return m_path + "/" + rel; }

    // The engine path of a name in this folder, written with backslashes as data writes them.
    YDBase::YDString Engine(const std::string& rel) const
    {
        std::string p = m_path + "\\" + rel;
        for (size_t i = m_path.size(); i < p.size(); ++i)
            if (p[i] == '/')
                p[i] = '\\';
        YDBase::YDString s;
        s.AssignNarrow(p.c_str());
        return s;
    }

    void WriteBytes(const std::string& rel, const std::string& bytes) const
    {
        std::filesystem::create_directories(std::filesystem::path(*this / rel).parent_path());
        std::ofstream(*this / rel, std::ios::binary) << bytes;
    }
    std::string ReadBytes(const std::string& rel) const
    {
        std::ifstream in(*this / rel, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool Exists(const std::string& rel) const { return std::filesystem::exists(*this / rel); }

private:
    std::string m_path;
};

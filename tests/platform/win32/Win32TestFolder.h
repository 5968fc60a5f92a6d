/*
 * Gives a test a private directory and byte-exact file access by relative path, with the
 * directory's life tied to the object.
 */
#pragma once
// A fresh folder below the system's temporary folder, removed with its contents at the end.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

class Win32TestFolder
{
public:
    Win32TestFolder()
    {
        // mkdtemp overwrites the six X characters in place, so it needs a writable buffer. On
        // failure m_path stays empty and the destructor removes nothing.
        std::string pattern = (std::filesystem::temp_directory_path() / "qmwin32XXXXXX").string();
        if (::mkdtemp(pattern.data()))
            m_path = pattern;
    }
    ~Win32TestFolder()
    {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ec);
    }
    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& rel) const { return m_path + "/" + rel; }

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

private:
    std::string m_path;
};

// A fresh folder under the system's temporary folder that a test works in:
// it becomes the current directory, and on destruction the previous current
// directory comes back and the folder is removed with everything in it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include <unistd.h>

class TempFolder {
public:
    TempFolder()
    {
        std::error_code error;
        m_previous = std::filesystem::current_path(error);
        std::string pattern = (std::filesystem::temp_directory_path(error) / "player-test-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            m_path = pattern;
        if (m_path.empty())
            return;
        // The physical path, as the current directory reads back.
        std::filesystem::current_path(m_path, error);
        m_path = std::filesystem::current_path(error).string();
    }
    ~TempFolder()
    {
        std::error_code error;
        std::filesystem::current_path(m_previous, error);
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, error);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    bool valid() const { return !m_path.empty(); }
    // Absolute path of the folder, without a trailing separator.
    const std::string& path() const { return m_path; }

    // Makes a file (and the folders it needs) under the folder; relative to it.
    static void makeFile(const std::string& relative, const std::string& content = "x")
    {
        const std::filesystem::path file(relative);
        std::error_code error;
        if (file.has_parent_path())
            std::filesystem::create_directories(file.parent_path(), error);
        std::ofstream(file, std::ios::binary) << content;
    }
    static void makeFolder(const std::string& relative)
    {
        std::error_code error;
        std::filesystem::create_directories(relative, error);
    }

private:
    std::filesystem::path m_previous;
    std::string m_path;
};

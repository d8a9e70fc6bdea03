// Files and folders for the tests: the text of an error, whole files written
// and read back, and a fresh temporary folder for each test.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace testfiles {

// The text of the AppError that the action throws, or "no error".
std::string errorOf(const std::function<void()>& action);

// Writes the bytes as they stand (single-byte text, no byte-order mark),
// replacing the file.
void writeBytes(const std::string& path, const std::string& bytes);
// The file's bytes, or "<missing>".
std::string readBytes(const std::string& path);
// The names in a folder (given with its trailing backslash), sorted; a
// folder's name has a backslash after it.
std::vector<std::string> namesIn(const std::string& folder);
// Removes the folder (given with its trailing backslash) and all inside it.
void removeTree(const std::string& folder);

// A fresh empty folder <temp>\varnolet-<name>-<pid>-<serial>\, made when
// constructed (after removing one left by an earlier run with the same
// process id) and removed with its contents when destroyed. The serial
// makes every folder of a run a new path: the profile functions keep parsed
// files between calls.
class TempFolder {
public:
    explicit TempFolder(const std::string& name);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // With its trailing backslash.
    const std::string& path() const { return path_; }
    std::string pathOf(const std::string& name) const { return path_ + name; }

private:
    void create(const std::string& name);

    std::string path_;
};

} // namespace testfiles

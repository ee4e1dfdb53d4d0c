// Test helpers for code that writes files: a private temporary directory removed afterwards,
// and a simulated full disk (a file size limit, so writes fail part-way as on a full device).
#pragma once

#include <string>
#include <sys/resource.h>
#include <vector>

namespace test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    std::vector<std::string> entries() const; // see list_dir

private:
    std::string path_;
};

// While alive, no file of this process can grow beyond `bytes`: writes past it fail with EFBIG.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
    void (*old_handler_)(int) = nullptr;
};

// Names of the entries in a directory, sorted.
std::vector<std::string> list_dir(const std::string& dir);
std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);
// Permission bits of a file or directory (e.g. 0600), or -1.
int permissions(const std::string& path);

} // namespace test

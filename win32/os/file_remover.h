// Removes files on a thread of its own while the caller goes on: the work
// folder empties while the installation still copies, instead of after it.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace pellmark::win32 {

class FileRemover {
public:
    FileRemover() = default;
    // Waits until every file handed over has been tried.
    ~FileRemover();
    FileRemover(const FileRemover&) = delete;
    FileRemover& operator=(const FileRemover&) = delete;

    // Hands a file over for removal (a read-only one too). One that cannot be
    // removed is left as it is, unreported.
    void Remove(const std::string& path);

private:
    void Work();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::string> queue_;
    bool closing_ = false;
    std::thread thread_;  // started with the first file
};

// DeleteFileA, clearing a read-only attribute first when that is what stops it.
bool DeleteFileEvenReadOnly(const std::string& path);

}  // namespace pellmark::win32

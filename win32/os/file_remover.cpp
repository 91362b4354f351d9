/*
 * Deletes files in the order they were queued, on a single background thread. Remove adds a path
 * and starts the thread on first use; Work sleeps on wake_ until there is a path or closing_ is
 * set. mutex_ guards both queue_ and closing_. The destructor sets closing_ and joins, and Work
 * leaves only once the queue is empty.
 */
#include "win32/os/file_remover.h"

#include <windows.h>

namespace pellmark::win32 {

bool DeleteFileEvenReadOnly(const std::string& path) {
    if (DeleteFileA(path.c_str())) return true;
    // Access denied also comes back for folders and files in use, so the attributes decide whether
    // a second try makes sense.
    if (GetLastError() != ERROR_ACCESS_DENIED) return false;
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) ||
        !(attributes & FILE_ATTRIBUTE_READONLY))
        return false;
    return SetFileAttributesA(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY) && DeleteFileA(path.c_str());
}

FileRemover::~FileRemover() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closing_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
}

void FileRemover::Remove(const std::string& path) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(path);
        if (!thread_.joinable()) thread_ = std::thread([this] { Work(); });
    }
    wake_.notify_one();
}

void FileRemover::Work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return closing_ || !queue_.empty(); });
        if (queue_.empty()) return;  // closing, and nothing left
        const std::string path = std::move(queue_.front());
        queue_.pop_front();
        // Unlocked during the deletion, so Remove never waits for the disk.
        lock.unlock();
        DeleteFileEvenReadOnly(path);
        lock.lock();
    }
}

}  // namespace pellmark::win32

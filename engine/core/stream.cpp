#include "engine/core/stream.h"

#include <algorithm>
#include <cstring>

#include "engine/core/exception.h"

namespace pellmark {

int64_t Stream::Size() {
    const int64_t pos = Seek(0, SeekOrigin::Current);
    const int64_t size = Seek(0, SeekOrigin::End);
    // Measuring moves the position to the end, so it is put back before returning.
    Seek(pos, SeekOrigin::Begin);
    return size;
}

void Stream::ReadBuffer(void* buffer, int32_t count) {
    // A short read throws only after the bytes that did come were stored and the position has
    // moved.
    if (count > 0 && Read(buffer, count) != count) throw EReadError("Stream read error");
}

void Stream::WriteBuffer(const void* buffer, int32_t count) {
    if (count > 0 && Write(buffer, count) != count) throw EWriteError("Stream write error");
}

namespace {
int64_t SeekTarget(int64_t pos, int64_t size, int64_t offset, SeekOrigin origin) {
    int64_t base = origin == SeekOrigin::Begin ? 0 : origin == SeekOrigin::Current ? pos : size;
    // Only the lower side is limited: with size 10, offset -12 from the end gives 0, while offset
    // 5 gives 15.
    return std::max<int64_t>(0, base + offset);
}
}  // namespace

int32_t MemoryStream::Read(void* buffer, int32_t count) {
    const int64_t size = Size();
    if (count <= 0 || pos_ >= size) return 0;
    const int32_t n = static_cast<int32_t>(std::min<int64_t>(count, size - pos_));
    std::memcpy(buffer, data_.data() + pos_, static_cast<size_t>(n));
    pos_ += n;
    return n;
}

int32_t MemoryStream::Write(const void* buffer, int32_t count) {
    if (count <= 0) return 0;
    const size_t end = static_cast<size_t>(pos_) + static_cast<size_t>(count);
    // A write beyond the end fills the gap with zeros: size 10, position 15 and count 4 grow the
    // data to 19.
    if (end > data_.size()) data_.resize(end);
    std::memcpy(data_.data() + pos_, buffer, static_cast<size_t>(count));
    pos_ += count;
    return count;
}

int64_t MemoryStream::Seek(int64_t offset, SeekOrigin origin) {
    pos_ = SeekTarget(pos_, Size(), offset, origin);
    return pos_;
}

int32_t ReadOnlyMemoryStream::Read(void* buffer, int32_t count) {
    if (count <= 0 || pos_ >= size_) return 0;
    const int32_t n = static_cast<int32_t>(std::min<int64_t>(count, size_ - pos_));
    std::memcpy(buffer, data_ + pos_, static_cast<size_t>(n));
    pos_ += n;
    return n;
}

int64_t ReadOnlyMemoryStream::Seek(int64_t offset, SeekOrigin origin) {
    pos_ = SeekTarget(pos_, size_, offset, origin);
    return pos_;
}

int32_t NullStream::Write(const void*, int32_t count) {
    if (count <= 0) return 0;
    written_ += count;
    return count;
}

int32_t WatchedSource::Read(void* buffer, int32_t count) {
    try {
        return source_.Read(buffer, count);
    } catch (...) {
        failed_ = true;
        throw;
    }
}

int64_t WatchedSource::Seek(int64_t offset, SeekOrigin origin) {
    try {
        return source_.Seek(offset, origin);
    } catch (...) {
        failed_ = true;
        throw;
    }
}

int32_t CountingStream::Write(const void* buffer, int32_t count) {
    const int32_t n = target_.Write(buffer, count);
    // Counts what the target accepted, not what was asked for, so short writes stay visible.
    if (n > 0) written_ += n;
    return n;
}

}  // namespace pellmark

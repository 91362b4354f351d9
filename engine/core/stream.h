// Byte streams: the one abstraction the codecs, archives and segment sets
// read from and write to. Positions and sizes are 64-bit; the formats
// themselves store 32-bit values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pellmark {

enum class SeekOrigin { Begin, Current, End };

class Stream {
public:
    virtual ~Stream() = default;

    // Reads up to count bytes; returns how many came (0 at the end). A short
    // read is no error.
    virtual int32_t Read(void* buffer, int32_t count) = 0;
    // Writes up to count bytes; returns how many were written.
    virtual int32_t Write(const void* buffer, int32_t count) = 0;
    virtual int64_t Seek(int64_t offset, SeekOrigin origin) = 0;

    int64_t Position() { return Seek(0, SeekOrigin::Current); }
    void SetPosition(int64_t pos) { Seek(pos, SeekOrigin::Begin); }
    virtual int64_t Size();

    // Exactly count bytes or EReadError / EWriteError.
    void ReadBuffer(void* buffer, int32_t count);
    void WriteBuffer(const void* buffer, int32_t count);
};

// A growable in-memory stream.
class MemoryStream : public Stream {
public:
    MemoryStream() = default;
    explicit MemoryStream(std::vector<uint8_t> data) : data_(std::move(data)) {}

    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    int64_t Seek(int64_t offset, SeekOrigin origin) override;
    int64_t Size() override { return static_cast<int64_t>(data_.size()); }

    const std::vector<uint8_t>& Data() const { return data_; }
    std::vector<uint8_t>& Data() { return data_; }

private:
    std::vector<uint8_t> data_;
    int64_t pos_ = 0;
};

// Reads from a caller's buffer without copying it.
class ReadOnlyMemoryStream : public Stream {
public:
    ReadOnlyMemoryStream(const void* data, size_t size)
        : data_(static_cast<const uint8_t*>(data)), size_(static_cast<int64_t>(size)) {}

    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void*, int32_t) override { return 0; }
    int64_t Seek(int64_t offset, SeekOrigin origin) override;
    int64_t Size() override { return size_; }

private:
    const uint8_t* data_;
    int64_t size_;
    int64_t pos_ = 0;
};

// Takes whatever is written and keeps only its count: what decoding a member
// to nowhere needs.
class NullStream : public Stream {
public:
    int32_t Read(void*, int32_t) override { return 0; }
    int32_t Write(const void*, int32_t count) override;
    int64_t Seek(int64_t, SeekOrigin) override { return written_; }
    int64_t Size() override { return written_; }
    int64_t Written() const { return written_; }

private:
    int64_t written_ = 0;
};

// Passes writes on to another stream and counts the bytes it took.
class CountingStream : public Stream {
public:
    explicit CountingStream(Stream& target) : target_(target) {}
    int32_t Read(void* buffer, int32_t count) override { return target_.Read(buffer, count); }
    int32_t Write(const void* buffer, int32_t count) override;
    int64_t Seek(int64_t offset, SeekOrigin origin) override { return target_.Seek(offset, origin); }
    int64_t Size() override { return target_.Size(); }
    int64_t Written() const { return written_; }

private:
    Stream& target_;
    int64_t written_ = 0;
};

// Passes reads and seeks on to another stream and notes when one of them
// fails: a reader then knows the error is its source's (a medium that broke
// off), not the destination's.
class WatchedSource : public Stream {
public:
    explicit WatchedSource(Stream& source) : source_(source) {}
    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void*, int32_t) override { return 0; }
    int64_t Seek(int64_t offset, SeekOrigin origin) override;
    int64_t Size() override { return source_.Size(); }
    bool Failed() const { return failed_; }

private:
    Stream& source_;
    bool failed_ = false;
};

}  // namespace pellmark

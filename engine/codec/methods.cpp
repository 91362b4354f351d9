/*
 * Looks up compression methods in one constant table, by number or by three-character identifier.
 * A number is used directly as an index, while an identifier is searched for entry by entry. The
 * stored method's copy loop serves as both of its coders.
 */
#include "engine/codec/methods.h"

#include <iterator>

#include "engine/codec/codec.h"
#include "engine/codec/codec_io.h"
#include "engine/codec/lh5.h"
#include "engine/codec/lzhuf.h"
#include "engine/codec/rle.h"

namespace pellmark {

namespace {

// Stored method, both directions: the coded form is the data itself.
void StoredCopy(CodecIo& io, int32_t) {
    for (;;) {
        const uint8_t b = io.ReadByte();
        // The flag is tested after the read, so the value returned at the end of the input is
        // dropped, not written.
        if (io.endOfInput) return;
        io.WriteByte(b);
    }
}

// In ordinal order: an entry's index is its number.
constexpr CodecMethod kMethods[] = {
    {coNone, "NON", StoredCopy, StoredCopy},
    {coRLE, "RLE", [](CodecIo& io, int32_t) { RLEExpand(io); }, [](CodecIo& io, int32_t) { RLECompress(io); }},
    {coLZH, "LZH", LZHExpand, [](CodecIo& io, int32_t) { LZHCompress(io); }},
    {coCustom, "CUS", nullptr, nullptr},
    {coLZH5, "LH5", LZH5Expand, [](CodecIo& io, int32_t) { LZH5Compress(io); }},
};

// FindCodecMethod indexes by number without comparing it, so an entry out of order must stop the
// build here.
constexpr bool NumberedInOrder() {
    for (uint8_t i = 0; i < std::size(kMethods); ++i)
        if (kMethods[i].number != i) return false;
    return true;
}
static_assert(NumberedInOrder());

}  // namespace

const CodecMethod* FindCodecMethod(uint8_t number) {
    return number < std::size(kMethods) ? &kMethods[number] : nullptr;
}

std::string MethodIdentifier(uint8_t method) {
    const CodecMethod* m = FindCodecMethod(method);
    return m ? m->identifier : std::string();
}

// Compares exactly, case included; "CUS" is found too, although its coders are null.
std::optional<TCompressionMethod> MethodFromIdentifier(const std::string& id) {
    for (const CodecMethod& m : kMethods)
        if (id == m.identifier) return static_cast<TCompressionMethod>(m.number);
    return std::nullopt;
}

}  // namespace pellmark

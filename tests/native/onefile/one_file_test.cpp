// The one-file setup: what is written comes back byte for byte, every kind
// of damage and every hostile member list is refused before anything is
// written, and failures leave no files behind.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/fs/files.h"
#include "engine/core/crc32.h"
#include "engine/onefile/one_file_layout.h"
#include "engine/onefile/one_file_reader.h"
#include "engine/onefile/one_file_writer.h"
#include "engine/onefile/pe_image.h"
#include "tests/native/support/corpus.h"
#include "tests/native/support/faulty_file_system.h"
#include "tests/native/support/scratch.h"

namespace pellmark::test {
namespace {

using namespace pellmark::testing;
namespace stdfs = std::filesystem;

// The two calls with text pin published CRC-32 values, so a change of polynomial, start value or
// final inversion shows at once. The second half feeds the same 1000 bytes in uneven pieces of 1,
// 600 and 399, at offsets 0, 1 and 601, and the finished value must equal the one-shot result.
TEST(Crc32, KnownValuesAndPiecewiseUpdate) {
    EXPECT_EQ(Crc32("", 0), 0u);
    EXPECT_EQ(Crc32("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(Crc32("The quick brown fox jumps over the lazy dog", 43), 0x414FA339u);
    const Bytes data = RandomBytes(1000, 7);
    uint32_t running = kCrc32Start;
    running = Crc32Update(running, data.data(), 1);
    running = Crc32Update(running, data.data() + 1, 600);
    running = Crc32Update(running, data.data() + 601, 399);
    EXPECT_EQ(Crc32Finish(running), Crc32(data.data(), data.size()));
}

// A small medium folder and a program: the inputs of a one-file setup.
struct Inputs {
    ScratchDir dir;
    std::string program;
    std::vector<std::string> medium;
    std::vector<Bytes> contents;  // of the medium files, in order

    // A file's place in the list decides its name, so the caller must pass install.cfg's content
    // first, finstall.cfg's second and the disk segments after them. The default program is 3000
    // random bytes without real headers; Regions and the round-trip test count on that length.
    explicit Inputs(std::vector<Bytes> files, Bytes programBytes = RandomBytes(3000, 1)) : contents(std::move(files)) {
        program = dir.At("setup.exe");
        WriteFile(program, programBytes);
        const std::string folder = dir.Sub("medium");
        for (size_t i = 0; i < contents.size(); ++i) {
            // The name comes from the member index, for example 2 gives disk.001, so a test never
            // spells the names itself.
            medium.push_back(folder + "/" + OneFileMemberName(static_cast<uint32_t>(i)));
            WriteFile(medium.back(), contents[i]);
        }
    }
    // The target lies in this object's scratch folder beside the program. A caller that uses a
    // temporary Inputs must therefore read the file within the same expression.
    std::string Write(const std::string& name = "one.exe") const {
        const std::string target = dir.At(name);
        WriteOneFile(program, medium, target);
        return target;
    }
};

// The last member's length of 200 bytes is relied on by RegionsOf, which counts back from the
// trailer; change both together.
std::vector<Bytes> SmallMedium() {
    return {TextBytes("[Setup]\r\nTitle=Demo\r\n"), TextBytes("C:\\*.*\r\n"), RandomBytes(200, 3)};
}

TEST(OneFile, RoundTripGivesBackEveryFileAndTheProgramAlone) {
    // An empty config, a segment larger than the copy buffer, several segments.
    Inputs in({TextBytes("[Setup]\r\n"), Bytes{}, RandomBytes(150000, 4), RandomBytes(1, 5), TextData(70000, 6)});
    const std::string one = in.Write();
    EXPECT_EQ(ProbeOneFile(one), OneFileKind::Medium);

    OneFileMedium medium(one);
    // The reader gets this number from the file alone, and it must equal the default program
    // length of Inputs.
    EXPECT_EQ(medium.ProgramSize(), 3000u);
    std::vector<std::string> names;
    for (const auto& m : medium.Members()) names.push_back(m.Name);
    EXPECT_EQ(names, (std::vector<std::string>{"install.cfg", "finstall.cfg", "disk.001", "disk.002", "disk.003"}));

    const std::string out = in.dir.Sub("out");
    const std::vector<std::string> written = medium.ExtractTo(out);
    EXPECT_EQ(written.size(), 5u);
    // ListTree gives names in sorted order, so disk.001 comes first here although install.cfg is
    // the first member.
    EXPECT_EQ(ListTree(out), (std::vector<std::string>{"disk.001", "disk.002", "disk.003", "finstall.cfg", "install.cfg"}));
    // The first loop proves that writing and extracting left the input files as they were; the
    // second compares the extracted copies with the same bytes.
    for (size_t i = 0; i < in.contents.size(); ++i) EXPECT_EQ(ReadFile(in.medium[i]), in.contents[i]) << i;
    for (size_t i = 0; i < in.contents.size(); ++i)
        EXPECT_EQ(ReadFile(out + "/" + OneFileMemberName(static_cast<uint32_t>(i))), in.contents[i]) << i;

    const std::string alone = in.dir.At("program.exe");
    // The program is copied out without members or trailer, so the result must match the original
    // file and must no longer be recognised as carrying a medium.
    medium.WriteProgram(alone);
    EXPECT_EQ(ReadFile(alone), ReadFile(in.program));
    EXPECT_EQ(ProbeOneFile(alone), OneFileKind::Plain);
}

// The output may depend on nothing but the inputs: a time stamp or the target's own name in the
// file would make these two differ.
TEST(OneFile, SameInputsGiveTheSameBytes) {
    Inputs in(SmallMedium());
    const std::string a = in.Write("a.exe");
    const std::string b = in.Write("b.exe");
    EXPECT_EQ(ReadFile(a), ReadFile(b));
}

TEST(OneFile, PlainProgramsCarryNoMedium) {
    ScratchDir dir;
    // The sizes sit around the 40-byte trailer: nothing at all, one byte, one byte too few to hold
    // a trailer, exactly enough, and plenty. The reader must not look before the start of a short
    // file.
    for (size_t size : {size_t{0}, size_t{1}, size_t{39}, size_t{40}, size_t{5000}}) {
        WriteFile(dir.At("plain.exe"), BinaryData(size, 9));
        EXPECT_EQ(ProbeOneFile(dir.At("plain.exe")), OneFileKind::Plain) << size;
        EXPECT_THROW(OneFileMedium(dir.At("plain.exe")), EOneFileError) << size;
    }
}

// Offsets of the regions of a written SmallMedium one-file setup.
struct Regions {
    // These fixed offsets hold only for the default 3000-byte program of Inputs.
    size_t programEnd = 3000;
    size_t firstHeader = 3000;               // install.cfg's name length
    // A member header is a 2-byte name length, the name and an 8-byte size. With the 11 letters of
    // install.cfg the first data byte is at 3021, and the size field starts 8 bytes before it.
    size_t firstData = 3000 + 2 + 11 + 8;    // install.cfg's bytes
    size_t lastData = 0;                     // disk.001's bytes
    size_t trailer = 0;
};

// Works backwards from the end of the file, since the trailer has a fixed size and the last member
// is 200 bytes long. A file of 3330 bytes gives a trailer at 3290 and disk.001's data at 3090.
Regions RegionsOf(size_t fileSize) {
    Regions r;
    r.trailer = fileSize - kOneFileTrailerSize;
    r.lastData = r.trailer - 200;
    return r;
}

// Each case names what the cheap probe should say as well as requiring the full open to fail.
// Damage before the trailer still probes as Medium, because the trailer itself is intact; only
// opening the medium notices it. Damage to the trailer, or bytes moved so that it no longer ends
// the file, already probes as Damaged.
TEST(OneFile, EveryDamageIsRefusedBeforeAnythingIsWritten) {
    Inputs in(SmallMedium());
    const Bytes sound = ReadFile(in.Write());
    const Regions r = RegionsOf(sound.size());
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
        OneFileKind probe;
    };
    // Both helpers return a closure that holds its number by value, so the table can be built
    // first and each damage applied later to its own copy.
    auto flip = [](size_t at) { return [at](Bytes& b) { b[at] ^= 0x01; }; };
    auto cut = [](size_t n) { return [n](Bytes& b) { b.resize(b.size() - n); }; };
    const Case cases[] = {
        {"program's first byte", flip(0), OneFileKind::Medium},
        {"program's last byte", flip(r.programEnd - 1), OneFileKind::Medium},
        {"member name length", flip(r.firstHeader), OneFileKind::Medium},
        {"member name", flip(r.firstHeader + 2), OneFileKind::Medium},
        {"member size", flip(r.firstData - 8), OneFileKind::Medium},
        {"first member's data", flip(r.firstData), OneFileKind::Medium},
        {"last member's last byte", flip(r.trailer - 1), OneFileKind::Medium},
        {"trailer magic", flip(r.trailer), OneFileKind::Damaged},
        {"trailer version", flip(r.trailer + 8), OneFileKind::Damaged},
        {"trailer member count", flip(r.trailer + 12), OneFileKind::Damaged},
        {"trailer data offset", flip(r.trailer + 16), OneFileKind::Damaged},
        {"trailer checksum", flip(r.trailer + 24), OneFileKind::Damaged},
        {"trailer's own checksum", flip(r.trailer + 28), OneFileKind::Damaged},
        {"second magic", flip(r.trailer + 39), OneFileKind::Damaged},
        {"one byte cut off", cut(1), OneFileKind::Damaged},
        {"half the trailer cut off", cut(20), OneFileKind::Damaged},
        {"trailer cut off but its first magic", cut(32), OneFileKind::Damaged},
        {"a byte appended", [](Bytes& b) { b.push_back(0); }, OneFileKind::Damaged},
        {"data cut out before the trailer",
         [&](Bytes& b) { b.erase(b.begin() + static_cast<std::ptrdiff_t>(r.lastData), b.begin() + static_cast<std::ptrdiff_t>(r.lastData + 10)); },
         OneFileKind::Medium},
    };
    for (const Case& c : cases) {
        // Every case starts from a fresh copy, otherwise damages would pile up and hide which one
        // was caught.
        Bytes damaged = sound;
        c.damage(damaged);
        const std::string path = in.dir.At("damaged.exe");
        WriteFile(path, damaged);
        EXPECT_EQ(ProbeOneFile(path), c.probe) << c.what;
        EXPECT_THROW(OneFileMedium{path}, EOneFileError) << c.what;
    }
}

TEST(OneFile, OneFlippedByteAnywhereIsRefused) {
    // The inputs are as small as a valid medium allows, three members of one byte and a 20-byte
    // program, because the loops below write and open a file three times for each byte position.
    Inputs in({TextBytes("a"), TextBytes("b"), TextBytes("c")}, RandomBytes(20, 2));
    const Bytes sound = ReadFile(in.Write());
    const std::string path = in.dir.At("damaged.exe");
    for (size_t at = 0; at < sound.size(); ++at) {
        // The masks change the lowest bit, the highest bit and all eight bits, so the byte always
        // differs from the original.
        for (uint8_t mask : {uint8_t{0x01}, uint8_t{0x80}, uint8_t{0xFF}}) {
            Bytes damaged = sound;
            damaged[at] ^= mask;
            WriteFile(path, damaged);
            // Which of the other two kinds comes back depends on where the byte lies; what matters
            // is that a damaged setup never passes for a plain program.
            EXPECT_NE(ProbeOneFile(path), OneFileKind::Plain) << at;
            EXPECT_THROW(OneFileMedium{path}, EOneFileError) << at << " mask " << int{mask};
        }
    }
}

// A small Windows program laid out as the linker writes one: headers, two
// sections, and after them, when asked, the COFF symbol table with its
// string table (an unstripped build) and a certificate table (a signed one).
struct ProgramShape {
    bool pe32Plus = false;
    bool symbols = false;
    bool certificate = false;
};

// Builds just the header fields needed to work out where the program ends. Headers take 0x400
// bytes and the sections 0x200 and 0x600, so the bare file is 0xC00 bytes long; symbols add 180 +
// 28 bytes, and a certificate adds 64 after alignment. Tests compare against these sums.
Bytes TinyProgram(const ProgramShape& shape) {
    constexpr size_t kPeAt = 0x80, kHeaders = 0x400;
    // The optional header is its fixed part plus 16 data directories of 8 bytes: 96 + 128 = 224
    // for PE32, 112 + 128 = 240 for PE32+.
    const size_t optionalSize = shape.pe32Plus ? 240 : 224;
    // The optional header follows the 4-byte PE signature and the 20-byte COFF header, hence 24.
    const size_t optionalAt = kPeAt + 24, directoriesAt = optionalAt + (shape.pe32Plus ? 112 : 96);
    Bytes file(kHeaders, 0);
    // The data pointer is fetched anew on each call because the vector grows further down and may
    // move. The offset must already lie inside the file, since this writes in place and does not
    // extend it.
    auto put = [&file](size_t at, uint64_t value, int count) { PutLittleEndian(file.data() + at, value, count); };
    file[0] = 'M';
    file[1] = 'Z';
    // The DOS header field at 0x3C holds the file offset of the PE signature; a reader finds
    // everything else from there.
    put(0x3C, kPeAt, 4);
    file[kPeAt] = 'P';
    file[kPeAt + 1] = 'E';
    put(kPeAt + 4, shape.pe32Plus ? 0x8664 : 0x14C, 2);
    put(kPeAt + 6, 2, 2);  // sections
    put(kPeAt + 20, optionalSize, 2);
    put(optionalAt, shape.pe32Plus ? 0x20B : 0x10B, 2);
    put(optionalAt + 60, kHeaders, 4);
    // The number of data directories is the last field before the directories themselves, in both
    // header forms.
    put(directoriesAt - 4, 16, 4);
    const size_t sectionsAt = optionalAt + optionalSize;
    const size_t raw[2][2] = {{0x400, 0x200}, {0x600, 0x600}};  // file offset, size
    for (size_t i = 0; i < 2; ++i) {
        // Each section header is 40 bytes, with the raw size at 16 and the raw file offset at 20.
        // The furthest end counts: 0x600 + 0x600 = 0xC00.
        put(sectionsAt + 40 * i + 16, raw[i][1], 4);
        put(sectionsAt + 40 * i + 20, raw[i][0], 4);
    }
    // 0x800 is the sum of both raw sizes, so the bytes fill the file exactly from 0x400 to 0xC00.
    const Bytes sections = RandomBytes(0x800, 11);
    file.insert(file.end(), sections.begin(), sections.end());
    if (shape.symbols) {
        // The size is read before the table is appended, because at this moment it is the offset
        // where the symbols will start.
        put(kPeAt + 12, file.size(), 4);
        put(kPeAt + 16, 10, 4);  // 18 bytes each
        file.resize(file.size() + 10 * 18, 0x5A);
        // The explicit length of 24 keeps the NUL bytes inside the text; without it the string
        // would stop after the first name.
        const std::string names(".debug_info\0.debug_line\0", 24);
        const size_t stringsAt = file.size();
        file.resize(stringsAt + 4);
        put(stringsAt, 4 + names.size(), 4);  // the string table's size counts its own four bytes
        file.insert(file.end(), names.begin(), names.end());
    }
    if (shape.certificate) {
        // Certificate tables start on a multiple of 8. Both layouts here are already aligned,
        // 0xC00 as well as 0xC00 + 208, so the padding matters only if the sizes above change.
        file.resize((file.size() + 7) / 8 * 8, 0);
        // Directory 4 is the security directory. Unlike the others it holds a file offset rather
        // than a memory address, which is why the file size can go in directly.
        put(directoriesAt + 8 * 4, file.size(), 4);
        put(directoriesAt + 8 * 4 + 4, 64, 4);
        file.resize(file.size() + 64, 0xC3);
    }
    return file;
}

// Takes the bytes by value, so the caller's copy stays whole. The count must not exceed the size,
// or the subtraction wraps round. To keep a given length, pass the size less that length: the case
// that subtracts 0x900 leaves 0x900 bytes.
Bytes Cut(Bytes bytes, size_t count) {
    bytes.resize(bytes.size() - count);
    return bytes;
}

Bytes Appended(Bytes bytes, const Bytes& more) {
    bytes.insert(bytes.end(), more.begin(), more.end());
    return bytes;
}

// The file signed as signing tools do it: padded to a multiple of 8, the
// certificate table appended and named by the security directory.
Bytes SignedAfterwards(Bytes bytes) {
    const size_t directoriesAt = 0x80 + 24 + 96;  // a PE32 TinyProgram
    // Padding comes before the directory entry is written, because the padded size is the offset
    // recorded there. Signing a one-file setup this way puts bytes behind its trailer, so the
    // trailer is no longer at the end.
    bytes.resize((bytes.size() + 7) / 8 * 8, 0);
    PutLittleEndian(bytes.data() + directoriesAt + 8 * 4, bytes.size(), 4);
    PutLittleEndian(bytes.data() + directoriesAt + 8 * 4 + 4, 64, 4);
    bytes.resize(bytes.size() + 64, 0xC3);
    return bytes;
}

// The trailer of a one-file setup with another offset of the appended data,
// still sound in itself.
Bytes WithProgramSize(Bytes bytes, uint64_t programSize) {
    uint8_t trailer[kOneFileTrailerSize];
    std::copy(bytes.end() - kOneFileTrailerSize, bytes.end(), trailer);
    // The decoded result is dereferenced unchecked, so the input must end in a valid trailer.
    OneFileTrailer decoded = *DecodeOneFileTrailer(trailer);
    decoded.ProgramSize = programSize;
    // Encoding the whole trailer again, instead of patching the offset in place, keeps its own
    // checksum in step, so a refusal must come from the offset and not from a broken trailer.
    EncodeOneFileTrailer(decoded, trailer);
    std::copy(trailer, trailer + kOneFileTrailerSize, bytes.end() - kOneFileTrailerSize);
    return bytes;
}

// Two statements about the program's end must agree: the one in its PE headers and the one in the
// trailer. Bytes past the headers' end that are not a sound medium make the file Damaged, and so
// does a file shorter than its headers claim. Offsets one byte too low and one too high check that
// the match is exact.
TEST(OneFile, AProgramEndsWhereItsHeadersSayAndOnlyASoundMediumMayFollow) {
    const Bytes plain = TinyProgram({});
    const Bytes unstripped = TinyProgram({.pe32Plus = true, .symbols = true});
    const Bytes signedProgram = TinyProgram({.certificate = true});
    const std::vector<Bytes> medium = {TextBytes("[Setup Screen]\r\n"), TextBytes("C:\\a.txt\r\n"), RandomBytes(20000, 3)};
    const Bytes whole = ReadFile(Inputs(medium, plain).Write());
    const Bytes wholeUnstripped = ReadFile(Inputs(medium, unstripped).Write());
    const Bytes wholeSigned = ReadFile(Inputs(medium, signedProgram).Write());
    // The half cut must leave the whole program in place and break off in the medium. With 20000
    // bytes in the segment and a 3072-byte program it does; a smaller medium would turn the case
    // into a cut inside the program.
    ASSERT_GT(whole.size() / 2, plain.size()) << "half of the file lies in the appended data";
    const struct {
        const char* what;
        Bytes bytes;
        OneFileKind kind;
    } cases[] = {
        {"plain program", plain, OneFileKind::Plain},
        {"plain program with its symbols after the sections", unstripped, OneFileKind::Plain},
        {"signed plain program", signedProgram, OneFileKind::Plain},
        {"whole one-file setup", whole, OneFileKind::Medium},
        {"whole one-file setup of an unstripped program", wholeUnstripped, OneFileKind::Medium},
        {"whole one-file setup of a signed program", wholeSigned, OneFileKind::Medium},
        {"cut by 1,000 bytes", Cut(whole, 1000), OneFileKind::Damaged},
        {"cut to half", Cut(whole, whole.size() - whole.size() / 2), OneFileKind::Damaged},
        {"cut inside the trailer", Cut(whole, 20), OneFileKind::Damaged},
        {"cut by one byte", Cut(whole, 1), OneFileKind::Damaged},
        {"cut inside the program", Cut(whole, whole.size() - 0x900), OneFileKind::Damaged},
        {"cut inside the program's string table", Cut(unstripped, 5), OneFileKind::Damaged},
        {"cut inside the certificate table", Cut(signedProgram, 10), OneFileKind::Damaged},
        {"extra bytes after a one-file setup", Appended(whole, RandomBytes(100, 4)), OneFileKind::Damaged},
        {"extra bytes after a plain program", Appended(plain, RandomBytes(100, 4)), OneFileKind::Damaged},
        {"plain program signed", SignedAfterwards(plain), OneFileKind::Plain},
        {"one-file setup signed afterwards", SignedAfterwards(whole), OneFileKind::Damaged},
        {"trailer's data starting inside the program", WithProgramSize(whole, plain.size() - 1), OneFileKind::Damaged},
        {"trailer's data starting after the program", WithProgramSize(whole, plain.size() + 1), OneFileKind::Damaged},
    };
    for (const auto& c : cases) {
        // The stream overload is probed straight from memory; the last lines of the test check one
        // damaged file through the path overload too.
        ReadOnlyMemoryStream bytes(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(ProbeOneFile(bytes), c.kind) << c.what;
    }
    ScratchDir dir;
    WriteFile(dir.At("cut.exe"), Cut(whole, 1000));
    EXPECT_EQ(ProbeOneFile(dir.At("cut.exe")), OneFileKind::Damaged);
}

// The expected value is the end the headers claim, not the file's length. A program cut to 0x900
// bytes still reports 0xC00, which lets a caller see that something is missing. With the string
// table gone, the end still includes its 4-byte size field, so it lies beyond the file. Without
// complete headers there is no answer: keeping 0x100 bytes cuts into the optional header, which
// runs from 0x98 to 0x178.
TEST(OneFile, ImageEndOfEachProgramLayout) {
    const struct {
        const char* what;
        Bytes bytes;
        std::optional<uint64_t> end;
    } cases[] = {
        {"sections", TinyProgram({}), 0xC00},
        {"PE32+ sections", TinyProgram({.pe32Plus = true}), 0xC00},
        {"symbols and strings", TinyProgram({.symbols = true}), 0xC00 + 180 + 28},
        {"certificates", TinyProgram({.certificate = true}), 0xC00 + 64},
        {"strings cut off", Cut(TinyProgram({.symbols = true}), 28), 0xC00 + 180 + 4},
        {"program cut inside its sections", Cut(TinyProgram({}), 0x300), 0xC00},
        {"no program", RandomBytes(5000, 1), std::nullopt},
        {"headers cut short", Cut(TinyProgram({}), 0xC00 - 0x100), std::nullopt},
        {"empty", Bytes{}, std::nullopt},
    };
    for (const auto& c : cases) {
        ReadOnlyMemoryStream bytes(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(PeImageEnd(bytes), c.end) << c.what;
    }
}

// A one-file setup whose program got extra bytes before the medium was
// appended: the trailer and the checksum say it is whole, the program's
// headers say the program ends earlier.
Bytes WithBytesAfterTheProgram(const Bytes& whole, size_t programSize, const Bytes& extra) {
    Bytes bytes(whole.begin(), whole.end() - kOneFileTrailerSize);
    // The extra bytes go in exactly where the program ends, which shifts every member by their
    // length.
    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(programSize), extra.begin(), extra.end());
    uint8_t trailer[kOneFileTrailerSize];
    std::copy(whole.end() - kOneFileTrailerSize, whole.end(), trailer);
    OneFileTrailer decoded = *DecodeOneFileTrailer(trailer);
    // The recorded size counts the extra bytes as program, so the first member header is still
    // found at the right place.
    decoded.ProgramSize = programSize + extra.size();
    // The checksum covers everything before the trailer, program included, so it can be computed
    // only after the insertion.
    decoded.DataCrc = Crc32(bytes.data(), bytes.size());
    EncodeOneFileTrailer(decoded, trailer);
    bytes.insert(bytes.end(), trailer, trailer + kOneFileTrailerSize);
    return bytes;
}

// There are three outcomes to keep apart: a null pointer for a plain program, an open medium for a
// whole setup, and an exception for anything damaged. Returning null for a damaged setup would
// make it look like a program that never carried a medium.
TEST(OneFile, TheCarriedMediumIsNoneForAPlainProgramAndRefusedWhenDamaged) {
    const Bytes plain = TinyProgram({});
    Inputs in(SmallMedium(), plain);
    const Bytes whole = ReadFile(in.Write());
    const std::string path = in.dir.At("setup-copy.exe");
    WriteFile(path, plain);
    EXPECT_EQ(OpenCarriedMedium(path), nullptr);
    WriteFile(path, whole);
    const auto medium = OpenCarriedMedium(path);
    ASSERT_NE(medium, nullptr);
    EXPECT_EQ(medium->ProgramSize(), plain.size());
    const Bytes glued = WithBytesAfterTheProgram(whole, plain.size(), TextBytes("junk"));
    WriteFile(path, glued);
    // Opened directly, the glued file is accepted with four bytes more of program, because trailer
    // and checksum agree. OpenCarriedMedium below refuses the very same bytes, as it also holds
    // them against the program's headers.
    EXPECT_EQ(OneFileMedium(path).ProgramSize(), plain.size() + 4) << "a medium on its own";
    const struct {
        const char* what;
        Bytes bytes;
    } damaged[] = {
        {"cut by 1,000 bytes", Cut(whole, 1000)},
        {"cut to half", Cut(whole, whole.size() - whole.size() / 2)},
        {"extra bytes after the program", Appended(plain, TextBytes("junk"))},
        {"extra bytes between the program and the medium", glued},
    };
    for (const auto& c : damaged) {
        WriteFile(path, c.bytes);
        EXPECT_THROW(OpenCarriedMedium(path), EOneFileError) << c.what;
    }
}

// Such a result would be refused by OpenCarriedMedium later, so the writer must fail early and
// leave no target behind.
TEST(OneFile, WriterRefusesAProgramWithBytesAfterIt) {
    Inputs in(SmallMedium(), Appended(TinyProgram({}), TextBytes("junk")));
    EXPECT_THROW(in.Write(), EOneFileError);
    EXPECT_FALSE(stdfs::exists(in.dir.At("one.exe")));
}

// A one-file setup with any member list, its checksums right: only the
// reader's rules for names and sizes stand between it and the disk.
struct RawMember {
    std::string name;
    Bytes data;
    uint64_t claimedSize = UINT64_MAX;  // the header's size; UINT64_MAX: data's
    uint16_t claimedNameLength = 0xFFFF;  // 0xFFFF: name's
};

// Lays out a 100-byte stand-alone program, the members, any extra bytes and the trailer. The
// member count is passed separately so that it can contradict the list.
Bytes BuildRaw(const std::vector<RawMember>& members, uint32_t memberCount, const Bytes& extra = {}) {
    Bytes file = RandomBytes(100, 8);
    for (const auto& m : members) {
        uint8_t field[8];
        // The marker values mean that the true length is used, so a test cannot claim exactly
        // 0xFFFF or UINT64_MAX; the overflow case claims UINT64_MAX - 5 for that reason.
        PutLittleEndian(field, m.claimedNameLength == 0xFFFF ? m.name.size() : m.claimedNameLength, 2);
        file.insert(file.end(), field, field + 2);
        file.insert(file.end(), m.name.begin(), m.name.end());
        PutLittleEndian(field, m.claimedSize == UINT64_MAX ? m.data.size() : m.claimedSize, 8);
        file.insert(file.end(), field, field + 8);
        file.insert(file.end(), m.data.begin(), m.data.end());
    }
    file.insert(file.end(), extra.begin(), extra.end());
    OneFileTrailer trailer;
    trailer.MemberCount = memberCount;
    trailer.ProgramSize = 100;
    // Computed last, over the extra bytes as well, so that a wrong checksum is never the reason
    // for a refusal.
    trailer.DataCrc = Crc32(file.data(), file.size());
    uint8_t bytes[kOneFileTrailerSize];
    EncodeOneFileTrailer(trailer, bytes);
    file.insert(file.end(), bytes, bytes + kOneFileTrailerSize);
    return file;
}

// Each list breaks one rule on names, order, sizes or count. A claimed size of 0 leaves the data
// byte to be read as something else, a huge size would wrap round when added to a position, and a
// count that is too small leaves a complete member unread. The name with a NUL is built with an
// explicit length of 10, as it would otherwise end at disk.001 and be valid.
TEST(OneFile, HostileMemberListsAreRefused) {
    const Bytes cfg = TextBytes("x");
    const RawMember install{"install.cfg", cfg}, finstall{"finstall.cfg", cfg}, disk1{"disk.001", cfg};
    struct Case {
        const char* what;
        std::vector<RawMember> members;
        uint32_t count;
        Bytes extra;
    };
    const Case cases[] = {
        {"parent folder", {install, finstall, {"..\\disk.001", cfg}}, 3, {}},
        {"path separator", {install, finstall, {"sub/disk.001", cfg}}, 3, {}},
        {"absolute path", {{"C:\\install.cfg", cfg}, finstall, disk1}, 3, {}},
        {"duplicate", {install, install, disk1}, 3, {}},
        {"duplicate segment", {install, finstall, disk1, disk1}, 4, {}},
        {"another name", {install, finstall, {"setup.exe", cfg}}, 3, {}},
        {"upper case", {{"INSTALL.CFG", cfg}, finstall, disk1}, 3, {}},
        {"short segment number", {install, finstall, {"disk.1", cfg}}, 3, {}},
        {"segment skipped", {install, finstall, disk1, {"disk.003", cfg}}, 4, {}},
        {"out of order", {finstall, install, disk1}, 3, {}},
        {"name with a NUL", {install, finstall, {std::string("disk.001\0x", 10), cfg}}, 3, {}},
        {"no segment", {install, finstall}, 2, {}},
        {"size past the end", {install, finstall, {"disk.001", cfg, 1000}}, 3, {}},
        {"size overflowing", {install, finstall, {"disk.001", cfg, UINT64_MAX - 5}}, 3, {}},
        {"size too small", {install, finstall, {"disk.001", cfg, 0}}, 3, {}},
        {"name length past the end", {install, finstall, {"disk.001", {}, UINT64_MAX, 60000}}, 3, {}},
        {"count too small", {install, finstall, disk1, {"disk.002", cfg}}, 3, {}},
        {"count too large", {install, finstall, disk1}, 4, {}},
        {"count absurd", {install, finstall, disk1}, 0xFFFFFFFF, {}},
        {"bytes left over", {install, finstall, disk1}, 3, TextBytes("junk")},
    };
    ScratchDir dir;
    const std::string out = dir.Sub("out");
    for (const Case& c : cases) {
        WriteFile(dir.At("hostile.exe"), BuildRaw(c.members, c.count, c.extra));
        EXPECT_THROW(OneFileMedium{dir.At("hostile.exe")}, EOneFileError) << c.what;
    }
    EXPECT_TRUE(ListTree(out).empty());
    // The builder itself makes sound files.
    WriteFile(dir.At("sound.exe"), BuildRaw({install, finstall, disk1}, 3));
    // Without this control every refusal above could come from a mistake in BuildRaw itself.
    EXPECT_EQ(OneFileMedium(dir.At("sound.exe")).ExtractTo(out).size(), 3u);
}

TEST(OneFile, ExtractionNeverReplacesAFileAndLeavesNothingAfterAFailure) {
    Inputs in({TextBytes("install"), TextBytes("finstall"), RandomBytes(100000, 3), RandomBytes(100000, 4)});
    OneFileMedium medium(in.Write());

    const std::string taken = in.dir.Sub("taken");
    WriteFile(taken + "/disk.002", TextBytes("mine"));
    // The collision is on the last of four members, so any files extracted before it have to be
    // removed again, while the file that was there first stays untouched.
    EXPECT_THROW(medium.ExtractTo(taken), EOneFileError);
    EXPECT_EQ(ListTree(taken), std::vector<std::string>{"disk.002"});
    EXPECT_EQ(ReadFile(taken + "/disk.002"), TextBytes("mine"));

    const std::string full = in.dir.Sub("full");
    {
        // The faulty file system is declared first so that it outlives the scope object that
        // installs it. Both are gone at the end of the block, and the checks after it run on the
        // normal file system.
        FaultyFileSystem faulty(NativeFileSystem());
        ScopedFileSystem scoped(faulty);
        // The three members before disk.002 take 7 + 8 + 100000 = 100015 bytes, so the limit falls
        // about halfway through the last one.
        faulty.FailWritesAfter(150000);  // inside disk.002
        EXPECT_THROW(medium.ExtractTo(full), EWriteError);
        // The limit is below the program's 3000 bytes, so the copy cannot finish.
        faulty.FailWritesAfter(1000);
        EXPECT_THROW(medium.WriteProgram(in.dir.At("alone.exe")), EWriteError);
    }
    EXPECT_TRUE(ListTree(full).empty());
    EXPECT_FALSE(stdfs::exists(in.dir.At("alone.exe")));
    // The same medium object must still work after two failed writes, and the folder must be free
    // of leftovers that would count as collisions.
    EXPECT_EQ(medium.ExtractTo(full).size(), 4u);
}

TEST(OneFile, WriterRefusesBadInputsAndLeavesNoTarget) {
    Inputs in(SmallMedium());
    const std::string target = in.dir.At("one.exe");
    auto refused = [&](const std::string& program, const std::vector<std::string>& medium, const std::string& to) {
        // Any exception type is accepted, because a missing file may be reported differently from
        // a bad member list. The result says whether the target is absent, so each call checks
        // both the failure and the clean-up.
        EXPECT_ANY_THROW(WriteOneFile(program, medium, to));
        return !stdfs::exists(to);
    };
    EXPECT_TRUE(refused(in.program, {in.medium[1], in.medium[0], in.medium[2]}, target));  // out of order
    EXPECT_TRUE(refused(in.program, {in.medium[0], in.medium[1]}, target));                // no segment
    // Here disk.002 stands where disk.001 is due, and no file of that name was created either.
    EXPECT_TRUE(refused(in.program, {in.medium[0], in.medium[1], in.dir.At("medium/disk.002")}, target));
    EXPECT_TRUE(refused(in.program, {in.medium[0], in.medium[1], in.medium[2] + "x"}, target));
    EXPECT_TRUE(refused(in.dir.At("none.exe"), in.medium, target));                        // missing program
    stdfs::remove(in.medium[2]);
    EXPECT_TRUE(refused(in.program, in.medium, target));                                   // missing segment
    // The segment is put back because the writes below need a complete medium; its content does
    // not matter.
    WriteFile(in.medium[2], RandomBytes(10, 1));

    // Neither an input overwritten nor a medium inside a medium.
    const Bytes program = ReadFile(in.program);
    // The target is also an input, so the refusal has to come before the target is opened for
    // writing, or the program would already be emptied.
    EXPECT_THROW(WriteOneFile(in.program, in.medium, in.program), EOneFileError);
    EXPECT_EQ(ReadFile(in.program), program);
    EXPECT_THROW(WriteOneFile(in.program, in.medium, in.medium[0]), EOneFileError);
    // This successful write creates one.exe, the target that the checks above expect to be absent,
    // so it has to come after them.
    const std::string one = in.Write();
    EXPECT_THROW(WriteOneFile(one, in.medium, in.dir.At("two.exe")), EOneFileError);
    EXPECT_FALSE(stdfs::exists(in.dir.At("two.exe")));
}

}  // namespace
}  // namespace pellmark::test

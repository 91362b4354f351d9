// One-file setups from arbitrary bytes: probed, opened, and when accepted
// extracted and their program written. Must not crash or hang, and may
// write only install.cfg, finstall.cfg and disk.NNN into the output folder.
//
// Input: byte 0 even: the rest is the whole file as it is. Byte 0 odd: byte 1
// is the member count, bytes 2-3 the program size (little-endian), the rest
// the file before its trailer, and a trailer with the right checksums is
// appended, so that the member list rules are reached past the CRC.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/core/exception.h"
#include "engine/core/crc32.h"
#include "engine/onefile/one_file_layout.h"
#include "engine/onefile/one_file_reader.h"

namespace {

namespace fs = std::filesystem;

const fs::path& Root() {
    static const fs::path root = [] {
        const fs::path p = fs::temp_directory_path() / ("pellmark-fuzz-one-file-" + std::to_string(::getpid()));
        fs::create_directories(p);
        return p;
    }();
    return root;
}

std::vector<uint8_t> FileFromInput(const uint8_t* data, size_t size) {
    if (size < 4 || data[0] % 2 == 0) return std::vector<uint8_t>(data + (size ? 1 : 0), data + size);
    std::vector<uint8_t> file(data + 4, data + size);
    pellmark::OneFileTrailer trailer;
    trailer.MemberCount = data[1];
    trailer.ProgramSize = pellmark::GetLittleEndian(data + 2, 2);
    trailer.DataCrc = pellmark::Crc32(file.data(), file.size());
    uint8_t bytes[pellmark::kOneFileTrailerSize];
    pellmark::EncodeOneFileTrailer(trailer, bytes);
    file.insert(file.end(), bytes, bytes + pellmark::kOneFileTrailerSize);
    return file;
}

bool IsExpectedName(const std::string& name) {
    for (uint32_t i = 0; i < pellmark::kOneFileMaxSegments + 2; ++i) {
        if (name == pellmark::OneFileMemberName(i)) return true;
    }
    return false;
}

[[noreturn]] void Fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path input = Root() / "setup.exe", out = Root() / "out", program = Root() / "program.exe";
    std::error_code ec;
    fs::remove_all(out, ec);
    fs::remove(program, ec);
    fs::create_directories(out);
    const std::vector<uint8_t> file = FileFromInput(data, size);
    {
        std::ofstream stream(input, std::ios::binary | std::ios::trunc);
        stream.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    }
    try {
        pellmark::ProbeOneFile(input.string());
        pellmark::OneFileMedium medium(input.string());
        medium.ExtractTo(out.string());
        medium.WriteProgram(program.string());
        if (fs::file_size(program) != medium.ProgramSize()) Fail("program size", std::to_string(medium.ProgramSize()));
    } catch (const pellmark::Exception&) {
    }
    for (const auto& e : fs::recursive_directory_iterator(out)) {
        if (e.path().parent_path() != out || !IsExpectedName(e.path().filename().string()))
            Fail("unexpected file written", e.path().string());
    }
    return 0;
}

// Small GIF pictures written byte by byte for the tests of animated
// pictures (the UI layer's control, setup.exe's animated logo).
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace pellmark::test {

using Bytes = std::vector<std::uint8_t>;

inline void PutWord(Bytes& out, unsigned value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// A GIF of `side` x `side` pixels with one frame per colour index (palette:
// red, blue, green, white), each shown for `delay` hundredths. The LZW data
// sends a clear code before every pixel, so the code table never grows and
// every code is 3 bits wide: valid, if not small.
inline Bytes MakeGif(int side, const std::vector<int>& frameColours, unsigned delay) {
    Bytes gif = {'G', 'I', 'F', '8', '9', 'a'};
    PutWord(gif, side);
    PutWord(gif, side);
    gif.insert(gif.end(), {0x91, 0, 0});  // global table of 4 colours
    gif.insert(gif.end(), {255, 0, 0, 0, 0, 255, 0, 255, 0, 255, 255, 255});
    const char loop[] = "NETSCAPE2.0";
    gif.insert(gif.end(), {0x21, 0xFF, 11});
    gif.insert(gif.end(), loop, loop + 11);
    gif.insert(gif.end(), {3, 1, 0, 0, 0});
    for (int colour : frameColours) {
        gif.insert(gif.end(), {0x21, 0xF9, 4, 0x04});  // graphic control: keep the frame, delay follows
        PutWord(gif, delay);
        gif.insert(gif.end(), {0, 0});
        gif.push_back(0x2C);
        PutWord(gif, 0);
        PutWord(gif, 0);
        PutWord(gif, side);
        PutWord(gif, side);
        gif.push_back(0);
        gif.push_back(2);  // LZW minimum code size
        Bytes data;
        unsigned bits = 0, count = 0;
        auto code = [&](unsigned value) {
            bits |= value << count;
            count += 3;
            while (count >= 8) {
                data.push_back(static_cast<std::uint8_t>(bits & 0xFF));
                bits >>= 8;
                count -= 8;
            }
        };
        for (int i = 0; i < side * side; ++i) {
            code(4);  // clear
            code(static_cast<unsigned>(colour));
        }
        code(5);  // end of information
        if (count) data.push_back(static_cast<std::uint8_t>(bits));
        for (size_t at = 0; at < data.size(); at += 255) {
            const size_t length = std::min<size_t>(255, data.size() - at);
            gif.push_back(static_cast<std::uint8_t>(length));
            gif.insert(gif.end(), data.begin() + static_cast<long>(at), data.begin() + static_cast<long>(at + length));
        }
        gif.push_back(0);
    }
    gif.push_back(0x3B);
    return gif;
}

}  // namespace pellmark::test

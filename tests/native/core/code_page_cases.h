// Conversions both platforms' converters must agree on: the native tests run
// them through iconv, the Wine tests through Windows' own functions.
#pragma once

namespace pellmark::text::cases {

struct Conversion {
    int codePage;
    const char* legacy;  // the text in the code page
    const char* utf8;    // the same text in UTF-8
};

inline constexpr Conversion kConversions[] = {
    {1252, "caf\xE9.txt", "caf\xC3\xA9.txt"},
    {1252, "\x80 \x9F", "\xE2\x82\xAC \xC5\xB8"},  // the euro sign and Y with diaeresis
    {1250, "\xA3\xF3\x64\x9F", "\xC5\x81\xC3\xB3\x64\xC5\xBA"},  // Łódź
    {1253, "\xD9mega", "\xCE\xA9mega"},                         // Ωmega
    {1251, "\xCF\xF0\xEE\xE3\xF0\xE0\xEC\xEC\xFB",
     "\xD0\x9F\xD1\x80\xD0\xBE\xD0\xB3\xD1\x80\xD0\xB0\xD0\xBC\xD0\xBC\xD1\x8B"},  // Программы
    // "ソ" ends in the byte of "\": a name must be converted before it is
    // taken apart at its separators.
    {932, "\x83\x5C\x83\x74\x83\x67\\a.txt", "\xE3\x82\xBD\xE3\x83\x95\xE3\x83\x88\\a.txt"},  // ソフト\a.txt
    {936, "\xD6\xD0\xCE\xC4", "\xE4\xB8\xAD\xE6\x96\x87"},  // 中文
    {949, "\xC7\xD1\xB1\xDB", "\xED\x95\x9C\xEA\xB8\x80"},  // 한글
    {950, "\xA4\xA4\xA4\xE5", "\xE4\xB8\xAD\xE6\x96\x87"},  // 中文
    {874, "\xA1", "\xE0\xB8\x81"},                            // ก
};

// UTF-8 texts a code page cannot hold, with the first character it lacks.
struct Lacking {
    int codePage;
    const char* utf8;
    const char* first;
};

inline constexpr Lacking kLacking[] = {
    {1252, "C:\\\xD0\x9F\xD1\x80\xD0\xBE", "\xD0\x9F"},        // C:\Про
    {1252, "a\xF0\x9F\x98\x80.txt", "\xF0\x9F\x98\x80"},        // an emoji
    {1251, "caf\xC3\xA9", "\xC3\xA9"},                          // é is not Cyrillic
    {932, "\xC5\x81\xC3\xB3\x64\xC5\xBA", "\xC5\x81"},          // Ł
    {1252, "\xE2\x88\x9E", "\xE2\x88\x9E"},                     // ∞: only a best fit ("8")
};

}  // namespace pellmark::text::cases

/*
 * Edits INI text by offsets instead of parsing it and writing it out again. LinesOf notes where
 * each line and name lies, BlocksOf groups the lines into sections, and the two editing functions
 * splice the original text around the line they change, which is why comments, spacing and line
 * ends elsewhere survive. The offsets and line indexes hold only for the text they were taken
 * from, so each edit scans its input afresh and returns a new string. Reading a value goes through
 * setup::MemoryIni instead.
 */
#include "engine/install/ini_editor.h"

#include <vector>

#include "engine/core/text.h"
#include "engine/setup/memory_ini.h"

namespace pellmark::install {

namespace {

bool IsProfileSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f' || c == '\x1a';
}

// Returns a view into the same buffer, which LinesOf relies on when it subtracts pointers to find
// a name's offset.
std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && IsProfileSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsProfileSpace(s.back())) s.remove_suffix(1);
    return s;
}

// One line of the text: its bytes are [start, end), its line end runs to
// next. Blank lines have no name; a header's name is its section's, an
// entry's the text before its "=" (the whole line when it has none).
struct Line {
    enum class Kind { Blank, Header, Entry };
    Kind kind = Kind::Blank;
    size_t start = 0, end = 0, next = 0;
    size_t nameStart = 0;  // where the entry's name begins in the text
    std::string name;
};

// The lines of a section: the header (none for the lines before the first
// header, section "") and every line up to the next header.
struct Block {
    // Index into the line list, not a text offset.
    std::optional<size_t> header;
    size_t first = 0, last = 0;  // lines [first, last)
};

std::vector<Line> LinesOf(std::string_view text) {
    std::vector<Line> lines;
    // A UTF-8 mark is stepped over so that it does not become part of the first line's name or
    // hide a header there. Offsets still count from the start of the text, mark included.
    size_t pos = text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
    while (pos < text.size()) {
        Line line;
        line.start = pos;
        const size_t eol = text.find_first_of("\r\n", pos);
        line.end = eol == std::string_view::npos ? text.size() : eol;
        line.next = line.end;
        // CR LF is one line end; a lone CR or LF is one too. The last line may have none, and then
        // next equals end.
        if (line.next < text.size()) line.next += text.compare(line.next, 2, "\r\n") == 0 ? 2 : 1;
        const std::string_view raw = text.substr(line.start, line.end - line.start);
        const std::string_view content = Trimmed(raw);
        if (!content.empty()) {
            // The last "]" closes the header: "[a]b]" names the section "a]b", and text after it
            // is ignored. A line with "[" but no "]" falls through to an entry.
            const size_t close = content.rfind(']');
            if (content.front() == '[' && close != std::string_view::npos) {
                line.kind = Line::Kind::Header;
                line.name = std::string(content.substr(1, close - 1));
            } else {
                line.kind = Line::Kind::Entry;
                line.nameStart = line.start + static_cast<size_t>(content.data() - raw.data());
                // A comment such as ";x=1" becomes an entry named ";x", so it counts as content
                // when a section is tested for being empty.
                line.name = std::string(Trimmed(content.substr(0, content.find('='))));
            }
        }
        lines.push_back(std::move(line));
        pos = lines.back().next;
    }
    return lines;
}

std::vector<Block> BlocksOf(const std::vector<Line>& lines) {
    // The block before the first header is there even when it holds no lines, so back() is valid
    // from the start.
    std::vector<Block> blocks(1);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].kind == Line::Kind::Header) {
            blocks.back().last = i;
            blocks.push_back({i, i + 1, i + 1});
        }
    }
    blocks.back().last = lines.size();
    return blocks;
}

std::string NameOf(const Block& block, const std::vector<Line>& lines) {
    return block.header ? lines[*block.header].name : std::string();
}

// The result points into blocks, which must outlive it. Section "" matches the leading block
// without a header, so a later "[]" is not reached.
const Block* FindBlock(const std::vector<Block>& blocks, const std::vector<Line>& lines, const std::string& section) {
    for (const Block& block : blocks)
        if (EqualsIgnoringCase(NameOf(block, lines), section)) return &block;
    return nullptr;
}

std::optional<size_t> FindKey(const Block& block, const std::vector<Line>& lines, const std::string& key) {
    for (size_t i = block.first; i < block.last; ++i)
        if (lines[i].kind == Line::Kind::Entry && EqualsIgnoringCase(lines[i].name, key)) return i;
    return std::nullopt;
}

std::string LineEndOf(std::string_view text) {
    const size_t eol = text.find_first_of("\r\n");
    if (eol == std::string_view::npos) return "\r\n";
    if (text[eol] == '\n') return "\n";
    return text.compare(eol, 2, "\r\n") == 0 ? "\r\n" : "\r";
}

// Text to insert at pos so that `lines` stand on lines of their own.
std::string Inserted(std::string_view text, size_t pos, const std::string& lines) {
    std::string out(text.substr(0, pos));
    // A last line without a line end would otherwise run into the inserted one: "a=1" plus "b=2"
    // would read "a=1b=2".
    if (pos > 0 && out.back() != '\n' && out.back() != '\r') out += LineEndOf(text);
    out += lines;
    out.append(text.substr(pos));
    return out;
}

}  // namespace

std::optional<std::string> IniValueIn(std::string_view text, const std::string& section, const std::string& key) {
    return setup::MemoryIni(text).Value(section, key);
}

std::string WithIniValue(std::string_view text, const std::string& section, const std::string& key,
                         const std::string& value) {
    const std::vector<Line> lines = LinesOf(text);
    const std::vector<Block> blocks = BlocksOf(lines);
    const std::string eol = LineEndOf(text);
    const Block* block = FindBlock(blocks, lines, section);
    if (!block) return Inserted(text, text.size(), "[" + section + "]" + eol + key + "=" + value + eol);

    if (const std::optional<size_t> found = FindKey(*block, lines, key)) {
        const Line& line = lines[*found];
        // Indentation before the name and the line end after the value are kept, but blanks around
        // "=" are not: "  Dir = old" set to "new" becomes "  Dir=new".
        std::string out(text.substr(0, line.nameStart));
        out += line.name + "=" + value;  // the key as the file spells it
        out.append(text.substr(line.end));
        return out;
    }
    // After the section's last line that is not blank (its header at least).
    size_t pos = block->header ? lines[*block->header].next : 0;
    // Blank lines that separate this section from the next stay below the new key: in "[A]",
    // "x=1", "", "[B]" it lands right after "x=1".
    for (size_t i = block->first; i < block->last; ++i)
        if (lines[i].kind != Line::Kind::Blank) pos = lines[i].next;
    return Inserted(text, pos, key + "=" + value + eol);
}

std::string WithoutIniValue(std::string_view text, const std::string& section, const std::string& key) {
    const std::vector<Line> lines = LinesOf(text);
    const std::vector<Block> blocks = BlocksOf(lines);
    const Block* block = FindBlock(blocks, lines, section);
    if (!block) return std::string(text);
    const std::optional<size_t> found = FindKey(*block, lines, key);
    if (!found) return std::string(text);

    // The lines before the first header have no header to remove, so they lose just the key's
    // line. A second line with the same key keeps the section, and that line is then the one
    // found.
    bool emptied = block->header.has_value();
    for (size_t i = block->first; i < block->last && emptied; ++i)
        if (i != *found && lines[i].kind != Line::Kind::Blank) emptied = false;
    size_t from = lines[*found].start, to = lines[*found].next;
    if (emptied) {
        // The cut runs from the header to the next header, blank lines between them included, or
        // to the end of the text for the last section.
        from = lines[*block->header].start;
        to = block->last < lines.size() ? lines[block->last].start : text.size();
    }
    std::string out(text.substr(0, from));
    out.append(text.substr(to));
    return out;
}

}  // namespace pellmark::install

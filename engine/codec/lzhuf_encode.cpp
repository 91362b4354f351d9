// LZHUF encoder (method 2): a binary-tree match finder over the ring buffer
// and the adaptive Huffman model shared with the decoder.
#include <cstring>

#include "engine/codec/codec_io.h"
#include "engine/codec/lzhuf.h"
#include "engine/codec/lzhuf_model.h"

namespace pellmark {

using namespace lzhuf;

namespace {

constexpr uint16_t kNil = kWindow;       // 4096: no node
constexpr int kFirstRoot = kWindow + 1;  // roots 4097..8192, one per first byte and 4-bit hash

// Match finder. Every position in the dictionary is a node of one of 4096
// binary search trees ordering the 60-byte strings at the positions. Each
// node caches how many leading bytes its string shares with its parent's
// (1 below a root), so known prefixes are not compared again.
class MatchFinder {
public:
    explicit MatchFinder(LzhufState& z)
        : z_(z),
          text_(z.window.get()),
          left_(z.left.get()),
          right_(z.right.get()),
          dad_(z.parent.get()),
          same_(z.prefixLen.get()) {}

    void Init() {
        for (int i = kFirstRoot; i <= kFirstRoot + 4095; ++i) right_[i] = kNil;
        for (int i = 0; i < kWindow; ++i) dad_[i] = kNil;
    }

    // Adds the string at r to its tree and leaves the longest match (the
    // nearest among equally long ones) in the state's match fields.
    void Insert(int r) {
        const uint8_t* key = &text_[r];
        left_[r] = right_[r] = kNil;
        int matchLen = 0;
        int matchPos = z_.matchPos;
        int i = 1;
        int cmp = 1;
        const int x = key[1] ^ key[2];
        int p = kFirstRoot + key[0] + 256 * ((x ^ (x >> 4)) & 15);
        for (;;) {
            if (cmp >= 0) {
                if (right_[p] == kNil) {
                    right_[p] = static_cast<uint16_t>(r);
                    break;
                }
                p = right_[p];
            } else {
                if (left_[p] == kNil) {
                    left_[p] = static_cast<uint16_t>(r);
                    break;
                }
                p = left_[p];
            }
            const int f = same_[p];
            if (f < i) {
                i = f;
                cmp = key[f] - text_[p + f];
            } else if (f == i) {
                int k = i;
                cmp = 0;
                for (; k < kMaxMatch; ++k) {
                    cmp = key[k] - text_[p + k];
                    if (cmp != 0) break;
                }
                i = k;
            }
            if (i <= kThreshold) continue;
            const int dist = ((r - p) & (kWindow - 1)) - 1;
            if (i > matchLen) {
                matchPos = dist;
                matchLen = i;
                if (i >= kMaxMatch) {
                    Replace(p, r);
                    z_.matchPos = static_cast<uint16_t>(matchPos);
                    z_.matchLen = static_cast<uint16_t>(matchLen);
                    return;
                }
            } else if (i == matchLen && dist < matchPos) {
                matchPos = dist;
            }
        }
        dad_[r] = static_cast<uint16_t>(p);
        same_[r] = static_cast<uint8_t>(i);
        z_.matchPos = static_cast<uint16_t>(matchPos);
        z_.matchLen = static_cast<uint16_t>(matchLen);
    }

    // Removes the string at p before its window byte is overwritten.
    void Delete(int p) {
        if (dad_[p] == kNil) return;
        int q;
        if (right_[p] == kNil) {
            q = left_[p];
            if (q != kNil) FixPrefix(q, p, dad_[p]);
        } else if (left_[p] == kNil) {
            q = right_[p];
            FixPrefix(q, p, dad_[p]);
        } else {
            q = left_[p];
            if (right_[q] != kNil) {
                do q = right_[q]; while (right_[q] != kNil);
                if (left_[q] != kNil) FixPrefix(left_[q], q, dad_[q]);
                same_[left_[p]] = CompareFrom(left_[p], q, 1);
                right_[dad_[q]] = left_[q];
                dad_[left_[q]] = dad_[q];
                left_[q] = left_[p];
                dad_[left_[p]] = static_cast<uint16_t>(q);
            }
            same_[q] = CompareFrom(q, dad_[p], 1);
            same_[right_[p]] = CompareFrom(right_[p], q, 1);
            right_[q] = right_[p];
            dad_[right_[p]] = static_cast<uint16_t>(q);
        }
        dad_[q] = dad_[p];
        Relink(p, q);
        dad_[p] = kNil;
    }

private:
    // The link of p's parent that pointed to p now points to q (a root has
    // only a right link).
    void Relink(int p, int q) {
        const int d = dad_[p];
        if (right_[d] == p)
            right_[d] = static_cast<uint16_t>(q);
        else
            left_[d] = static_cast<uint16_t>(q);
    }

    // r takes the place of p, whose string it repeats for all 60 bytes.
    void Replace(int p, int r) {
        same_[r] = same_[p];
        dad_[r] = dad_[p];
        left_[r] = left_[p];
        right_[r] = right_[p];
        dad_[left_[p]] = static_cast<uint16_t>(r);
        dad_[right_[p]] = static_cast<uint16_t>(r);
        Relink(p, r);
        dad_[p] = kNil;
    }

    // Leading bytes n shares with a, known equal below k; 1 below a root.
    uint8_t CompareFrom(int n, int a, int k) const {
        if (a > kNil) return 1;
        while (k < kMaxMatch && text_[n + k] == text_[a + k]) ++k;
        return static_cast<uint8_t>(k);
    }

    // Child q loses its parent p and hangs below a instead.
    void FixPrefix(int q, int p, int a) {
        if (same_[p] == same_[q])
            same_[q] = CompareFrom(q, a, same_[q]);
        else if (same_[p] < same_[q])
            same_[q] = same_[p];
    }

    LzhufState& z_;
    uint8_t* text_;
    uint16_t* left_;
    uint16_t* right_;
    uint16_t* dad_;
    uint8_t* same_;
};

}  // namespace

void LZHCompress(CodecIo& s) {
    LzhufState z;
    AllocateModel(z);
    z.left = std::make_unique<uint16_t[]>(kWindow + 1);
    z.right = std::make_unique<uint16_t[]>(2 * kWindow + 1);
    z.parent = std::make_unique<uint16_t[]>(kWindow + 1);
    z.prefixLen = std::make_unique<uint8_t[]>(kWindow);
    StartModel(z);
    z.matchPos = 0;
    z.matchLen = 0;

    MatchFinder finder(z);
    finder.Init();
    uint8_t* text = z.window.get();
    // The rest of the window (and the copy behind it) starts zeroed, so the
    // bytes past the end of short input compare the same way on every run.
    std::memset(text, ' ', kStartPos);
    int sPos = 0;
    int r = kStartPos;

    int len = 0;
    for (; len < kMaxMatch; ++len) {
        const uint8_t c = s.ReadByte();
        if (s.endOfInput) break;
        text[r + len] = c;
    }
    if (len == 0) return;
    for (int i = 1; i <= kMaxMatch; ++i) finder.Insert(r - i);
    finder.Insert(r);

    do {
        if (z.matchLen > len) z.matchLen = static_cast<uint16_t>(len);
        if (z.matchLen <= kThreshold) {
            z.matchLen = 1;
            EncodeSymbol(s, z, text[r]);
        } else {
            EncodeSymbol(s, z, 255 - kThreshold + z.matchLen);
            EncodePosition(s, z, z.matchPos);
        }
        const int last = z.matchLen;
        int i = 0;
        for (; i < last; ++i) {
            const uint8_t c = s.ReadByte();
            if (s.endOfInput) break;
            finder.Delete(sPos);
            text[sPos] = c;
            if (sPos < kMaxMatch - 1) text[sPos + kWindow] = c;
            sPos = (sPos + 1) & (kWindow - 1);
            r = (r + 1) & (kWindow - 1);
            finder.Insert(r);
        }
        for (; i < last; ++i) {
            finder.Delete(sPos);
            sPos = (sPos + 1) & (kWindow - 1);
            r = (r + 1) & (kWindow - 1);
            if (--len != 0) finder.Insert(r);
        }
    } while (len > 0);

    FlushCode(s, z);
}

}  // namespace pellmark

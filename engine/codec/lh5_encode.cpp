// -lh5- encoder: a trie over the last 8192 positions (edges compressed,
// children found through hash chains, recent positions passed up lazily),
// one-step lazy matching, and blocks of static Huffman codes limited to
// 16 bits.
#include <cstring>

#include "engine/codec/codec_io.h"
#include "engine/codec/lh5_state.h"
#include "engine/codec/lh5.h"

namespace pellmark {

namespace {

using namespace lh5;

// Node 0 means "no node" and ends the chains and the free list, so inner nodes are numbered from
// 1.
constexpr int kNil = 0;
// next_ is indexed by three kinds of number: inner nodes from 1 to 8191, leaves from 8192 to 16383
// (a leaf's number is its text position), and chain heads from 16384.
constexpr int kChainBase = 2 * kWindowSize;  // chain heads start here
// Positions stay below 16384, so bit 15 is free to carry this mark beside one.
constexpr uint16_t kPassUp = 0x8000;         // node position still to be passed up

// Number of significant bits of p (0 for 0).
inline int BitLength(uint32_t p) { return p == 0 ? 0 : 32 - __builtin_clz(p); }

// Run steps through the text with Advance, which keeps the trie in line with the sliding window
// and leaves the longest match for pos_ in matchPos_ and matchLen_. OutputItem collects literals
// and matches together with their counts; WriteBlock builds the codes from those counts and sends
// the block. An inner node stands for a string shared by several window positions: level_ is its
// length, nodePos_ a recent place where it occurs.
class Lh5Encoder {
public:
    explicit Lh5Encoder(CodecIo& io) : io_(io) {}

    // The loop expects a search result for pos_ on entry, so the tables, the text and the first
    // InsertNode must come before it. Empty input returns before a single bit is written.
    void Run() {
        Allocate();
        bits_ = 0;
        pending_ = 0;
        InitDictionary();

        std::memset(symFreq_, 0, sizeof(uint16_t) * kTreeSize);
        std::memset(st_.positionFreq, 0, sizeof st_.positionFreq);
        blockBuf_[0] = 0;
        outPos_ = outMask_ = flagPos_ = 0;

        // The first input goes to the same place, 8448, where Advance puts later refills.
        pos_ = kWindowSize + kMaxMatch;  // 8448
        remainder_ = 0;
        {
            const int n = ReadInput(text_ + kWindowSize + kMaxMatch, kTextSize - (kWindowSize + kMaxMatch));
            remainder_ = n;
            const int i = kWindowSize + kMaxMatch + n;
            if (i < kTextSize) std::memset(text_ + i, 0x20, static_cast<size_t>(kTextSize - i));
        }
        if (remainder_ == 0) return;

        matchPos_ = 0;
        matchLen_ = 0;
        InsertNode();
        while (remainder_ > 0) {
            // Lazy matching: the match found here is held back until the next position has been
            // searched too.
            int lastLen = matchLen_;
            const int lastPos = matchPos_;
            Advance();
            // Bytes behind the end of the input are still in the buffer and can match; the cut to
            // remainder_ keeps them out of the output.
            if (matchLen_ > remainder_) matchLen_ = remainder_;
            // With 5 bytes matched here and 6 at the next position, this byte goes out as a
            // literal and the longer match is weighed in the next round. With 5 and 5 the earlier
            // match is sent.
            if (matchLen_ > lastLen || lastLen < kThreshold) {
                OutputItem(text_[pos_ - 1], 0);
            } else {
                // pos_ is already one further, and the distance is sent less one: a match at 9000
                // copied from 8990 gives 9001 - 8990 - 2 = 9. The mask keeps the result right when
                // the window slid in between. A length of exactly kThreshold becomes symbol 256.
                OutputItem(static_cast<uint32_t>(lastLen + (256 - kThreshold)),
                           static_cast<uint32_t>(pos_ - lastPos - 2) & (kWindowSize - 1));
                while (--lastLen > 0) Advance();
                if (matchLen_ > remainder_) matchLen_ = remainder_;
            }
        }
        // OutputItem sends a full block only when another item follows, so at least one item is
        // waiting here.
        WriteBlock();
        // Seven zero bits push out a partly filled byte: with 3 bits pending, 5 of them complete
        // it and the rest are dropped. With nothing pending no byte is added.
        PutBits(7, 0);
    }

private:
    // The arrays are zero-filled by the trailing (). InitDictionary does not clear childCount_, so
    // the roots' counts rely on it.
    void Allocate() {
        st_.text.reset(new uint8_t[kTextSize]());
        st_.level.reset(new uint8_t[kNodeCount]());
        st_.childCount.reset(new uint8_t[kNodeCount]());
        st_.nodePosition.reset(new uint16_t[kNodeCount]());
        st_.treeParent.reset(new uint16_t[kLeafLimit]());
        st_.treePrevious.reset(new uint16_t[kLeafLimit]());
        st_.blockBuffer.reset(new uint8_t[kBlockBufferSize]());
        st_.left.reset(new uint16_t[kTreeSize]());
        st_.right.reset(new uint16_t[kTreeSize]());
        st_.symbolLengths.reset(new uint8_t[kSymbols]());
        st_.symbolFreq.reset(new uint16_t[kTreeSize]());
        st_.symbolCodes.reset(new uint16_t[kSymbols]());
        st_.ptCodes.reset(new uint16_t[kLengthCodes]());
        st_.hashChain.reset(new uint16_t[kHashChainSize]());
        text_ = st_.text.get();
        level_ = st_.level.get();
        childCount_ = st_.childCount.get();
        nodePos_ = st_.nodePosition.get();
        parent_ = st_.treeParent.get();
        prev_ = st_.treePrevious.get();
        next_ = st_.hashChain.get();
        blockBuf_ = st_.blockBuffer.get();
        left_ = st_.left.get();
        right_ = st_.right.get();
        symLen_ = st_.symbolLengths.get();
        symFreq_ = st_.symbolFreq.get();
        symCode_ = st_.symbolCodes.get();
        ptLen_ = st_.ptLengths;
        ptCode_ = st_.ptCodes.get();
    }

    // Up to `want` input bytes into dst, as a loop of ReadByte that stops at
    // the end-of-input flag would take them (a byte handed out with the flag
    // set is taken and dropped); returns the number stored. Whole stretches
    // of the input buffer are copied and summed at once.
    int ReadInput(uint8_t* dst, int want) {
        CodecIo& io = io_;
        int n = 0;
        while (n < want) {
            const ptrdiff_t avail = io.inEnd - io.inCursor;
            // The block copy neither refills, unscrambles nor checks the flag, so an empty buffer,
            // keyed input and a set flag go through ReadByte below.
            if (avail > 0 && !io.endOfInput && !io.unscrambleInput) {
                const int m = avail < want - n ? static_cast<int>(avail) : want - n;
                const uint8_t* src = io.inCursor;
                std::memcpy(dst + n, src, static_cast<size_t>(m));
                // inSum has to grow here as it does in ReadByte, because RunCodec reports it as
                // the checksum when compressing.
                uint32_t sum = 0;
                for (int k = 0; k < m; ++k) sum += src[k];
                io.inSum += sum;
                io.inCursor = src + m;
                n += m;
                continue;
            }
            const uint8_t b = io.ReadByte();
            if (io.endOfInput) break;
            dst[n++] = b;
        }
        return n;
    }

    // ---- dictionary ----

    void InitDictionary() {
        // The roots, one per first byte, are numbered kWindowSize + byte and have level 1. Leaves
        // use the same numbers, but level_, nodePos_ and childCount_ are used for roots and inner
        // nodes, while parent_ at such a number belongs to the leaf.
        for (int i = kWindowSize; i < kNodeCount; ++i) {
            level_[i] = 1;
            nodePos_[i] = 0;
        }
        for (int i = kWindowSize; i < kLeafLimit; ++i) parent_[i] = 0;
        // The free list holds 8191 inner nodes. That suffices: an inner node has at least two
        // children, so 8192 leaves need at most 8191 of them.
        avail_ = 1;
        for (int i = 1; i < kWindowSize - 1; ++i) next_[i] = static_cast<uint16_t>(i + 1);
        next_[kWindowSize - 1] = kNil;
        for (int i = kChainBase; i < kHashChainSize; ++i) next_[i] = kNil;
    }

    // Chain head of the edge (q, c); the chain is walked for the node whose
    // parent is q, so pairs that share a head stay apart.
    static int Hash(int q, int c) { return q + (c << 4) + kChainBase; }

    // The child of q whose edge starts with byte c, or 0.
    int Child(int q, int c) {
        // Different pairs can share a head: (8257, 66) and (8241, 67) both hash to 25697, so the
        // parent test has to tell them apart.
        int r = next_[Hash(q, c)];
        parent_[kNil] = static_cast<uint16_t>(q);  // sentinel ends the chain walk
        while (parent_[r] != q) r = next_[r];
        return r;
    }

    // Puts r at the front of its chain, overwriting r's links, so r must already be out of any
    // other chain. The first node's prev_ holds the head's index, which lets Unlink and
    // TakeChainPlace treat it like the others. On an empty chain t is 0 and prev_[0] takes a dummy
    // write.
    void MakeChild(int q, int c, int r) {
        const int h = Hash(q, c);
        const int t = next_[h];
        next_[h] = static_cast<uint16_t>(r);
        next_[r] = static_cast<uint16_t>(t);
        prev_[t] = static_cast<uint16_t>(r);
        prev_[r] = static_cast<uint16_t>(h);
        parent_[r] = static_cast<uint16_t>(q);
        childCount_[q]++;
    }

    // n takes old's place in old's chain.
    void TakeChainPlace(int n, int old) {
        int t = prev_[old];
        prev_[n] = static_cast<uint16_t>(t);
        next_[t] = static_cast<uint16_t>(n);
        t = next_[old];
        next_[n] = static_cast<uint16_t>(t);
        prev_[t] = static_cast<uint16_t>(n);
    }

    // Mends the chain only; parent_ and childCount_ are left to the caller.
    void Unlink(int n) {
        const int p = prev_[n];
        const int s = next_[n];
        next_[p] = static_cast<uint16_t>(s);
        prev_[s] = static_cast<uint16_t>(p);
    }

    // The string at pos_ leaves old's edge after matchLen_ bytes. A new node of that length takes
    // old's place and gets two children, old and the leaf pos_. The free list must move on before
    // n's links are set, and n must take over old's chain place and parent before MakeChild
    // overwrites them.
    void Split(int old) {
        const int n = avail_;
        avail_ = next_[n];
        childCount_[n] = 0;
        TakeChainPlace(n, old);
        parent_[n] = parent_[old];
        level_[n] = static_cast<uint8_t>(matchLen_);
        nodePos_[n] = static_cast<uint16_t>(pos_);
        MakeChild(n, text_[matchPos_ + matchLen_], old);
        MakeChild(n, text_[pos_ + matchLen_], pos_);
    }

    // Enters the string at pos_ and leaves its longest earlier match in matchLen_ and matchPos_.
    // On entry matchLen_ must still hold the previous position's result, and slot pos_ must have
    // been cleared by DeleteNode.
    void InsertNode() {
        int q, r;
        if (matchLen_ >= 4) {
            // The previous position matched at least 4 bytes; this one matches
            // one byte less at the next position: start the search there.
            --matchLen_;
            // The OR turns a text position into its leaf number: 500 becomes 8692. A leaf without
            // a parent was replaced by a newer full-length copy, which its next_ leads to.
            r = (matchPos_ + 1) | kWindowSize;
            while ((q = parent_[r]) == kNil) r = next_[r];
            // Climbs to the deepest node shorter than the known match. matchLen_ is at least 3
            // here, so a root with level 1 stops the climb; going past it would read a leaf's
            // parent_ entry.
            while (level_[q] >= matchLen_) {
                r = q;
                q = parent_[q];
            }
            int t = q;
            // The shortcut skipped the nodes above q, so their positions would grow old. Marked
            // nodes take pos_ and lose the mark; the first unmarked inner node takes pos_ and is
            // marked, which leaves the rest of the way up for a later call.
            while (nodePos_[t] & kPassUp) {
                nodePos_[t] = static_cast<uint16_t>(pos_);
                t = parent_[t];
            }
            if (t < kWindowSize) nodePos_[t] = static_cast<uint16_t>(pos_ | kPassUp);
        } else {
            // Without a long enough previous match the search starts at the root of the first
            // byte; finding a child by the second byte means that 2 bytes already match.
            q = text_[pos_] + kWindowSize;
            const int c = text_[pos_ + 1];
            if ((r = Child(q, c)) == kNil) {
                MakeChild(q, c, pos_);
                matchLen_ = 1;
                return;
            }
            matchLen_ = 2;
        }
        // The first matchLen_ bytes are known to agree with r, so comparing starts there and runs
        // to the end of r's string; a leaf stands for kMaxMatch bytes.
        for (;;) {
            int j;
            if (r >= kWindowSize) {
                j = kMaxMatch;
                matchPos_ = r;
            } else {
                j = level_[r];
                matchPos_ = nodePos_[r] & ~kPassUp;
            }
            // A number not below pos_ dates from before the last slide, and its text now lies
            // kWindowSize lower.
            if (matchPos_ >= pos_) matchPos_ -= kWindowSize;
            const uint8_t* t1 = &text_[pos_ + matchLen_];
            const uint8_t* t2 = &text_[matchPos_ + matchLen_];
            while (matchLen_ < j) {
                if (*t1 != *t2) {
                    Split(r);
                    return;
                }
                ++matchLen_;
                ++t1;
                ++t2;
            }
            if (matchLen_ >= kMaxMatch) break;
            // The whole string of r matched, so pos_ is its newest occurrence.
            nodePos_[r] = static_cast<uint16_t>(pos_);
            q = r;
            if ((r = Child(q, *t1)) == kNil) {
                MakeChild(q, *t1, pos_);
                return;
            }
            // Child found r by this byte, so it counts as matched.
            ++matchLen_;
        }
        // A full-length match: pos replaces the older leaf r, which keeps a
        // link to its newer copy.
        TakeChainPlace(pos_, r);
        // q swaps one child for another, so its childCount_ stays. With no parent, r is skipped by
        // DeleteNode when its slot comes round again.
        parent_[pos_] = static_cast<uint16_t>(q);
        parent_[r] = kNil;
        next_[r] = static_cast<uint16_t>(pos_);
    }

    // Removes the leaf of 8192 positions ago, whose slot pos_ is about to reuse.
    void DeleteNode() {
        if (parent_[pos_] == kNil) return;
        Unlink(pos_);
        int r = parent_[pos_];
        parent_[pos_] = kNil;
        childCount_[r]--;
        // Roots stay even without children; an inner node stays while it has two.
        if (r >= kWindowSize || childCount_[r] > 1) return;

        // r is left with one child and goes; its recent position moves up.
        int t = nodePos_[r] & ~kPassUp;
        if (t >= pos_) t -= kWindowSize;
        int s = t;
        int q = parent_[r];
        int u;
        // The position goes up as in InsertNode, but each node keeps the newer of its own and the
        // one passed up. Both are first brought to real text positions, since leaf numbers from
        // before and after a slide do not compare.
        while ((u = nodePos_[q]) & kPassUp) {
            u &= ~kPassUp;
            if (u >= pos_) u -= kWindowSize;
            if (u > s) s = u;
            nodePos_[q] = static_cast<uint16_t>(s | kWindowSize);
            q = parent_[q];
        }
        if (q < kWindowSize) {
            u = nodePos_[q];
            if (u >= pos_) u -= kWindowSize;
            if (u > s) s = u;
            nodePos_[q] = static_cast<uint16_t>(s | kWindowSize | kPassUp);
        }
        // The byte that follows r's string at t starts the edge to the remaining child, which then
        // takes r's place in the chain.
        const int c2 = Child(r, text_[t + level_[r]]);
        Unlink(c2);
        TakeChainPlace(c2, r);
        parent_[c2] = parent_[r];
        parent_[r] = kNil;
        next_[r] = static_cast<uint16_t>(avail_);
        avail_ = r;
    }

    void Advance() {
        --remainder_;
        if (++pos_ == kLeafLimit) {
            // The upper half and the look-ahead move down by kWindowSize and new input goes in
            // behind them. The trie is left untouched: leaf 16383 now means the text at 8191,
            // hence the subtractions in InsertNode and DeleteNode.
            std::memmove(text_, text_ + kWindowSize, kWindowSize + kMaxMatch);
            remainder_ += ReadInput(text_ + kWindowSize + kMaxMatch, kWindowSize);
            pos_ = kWindowSize;
        }
        // The old leaf has to go first, because InsertNode writes the links of the same slot.
        DeleteNode();
        InsertNode();
    }

    // ---- block buffer ----

    void OutputItem(uint32_t c, uint32_t p) {
        // Eight items share a flag byte, first item in the top bit, a set bit meaning a match. The
        // limit is tested only when a group starts, and a group takes up to 1 + 8 * 3 = 25 bytes,
        // so the buffer needs at least 24 bytes beyond kBlockLimit.
        outMask_ >>= 1;
        if (outMask_ == 0) {
            outMask_ = 0x80;
            if (outPos_ >= kBlockLimit) {
                WriteBlock();
                outPos_ = 0;
            }
            flagPos_ = outPos_++;
            blockBuf_[flagPos_] = 0;
        }
        // Only the low byte is kept: symbol 300 is stored as 44, and WriteBlock adds the 256 back
        // on account of the flag.
        blockBuf_[outPos_++] = static_cast<uint8_t>(c);
        symFreq_[c]++;
        if (c >= 256) {
            blockBuf_[flagPos_] = static_cast<uint8_t>(blockBuf_[flagPos_] | outMask_);
            blockBuf_[outPos_++] = static_cast<uint8_t>(p >> 8);
            blockBuf_[outPos_++] = static_cast<uint8_t>(p);
            st_.positionFreq[BitLength(p)]++;
        }
    }

    void WriteBlock() {
        const int root = MakeTree(kSymbols, symFreq_, symLen_, symCode_);
        // The root's frequency is the number of items in the block, also when root is the only
        // symbol. It is sent in 16 bits, so a block must stay below 65536 items.
        const int size = symFreq_[root];
        PutBits(16, static_cast<uint32_t>(size));
        if (root >= kSymbols) {
            CountLengthCodeFreq();
            const int root2 = MakeTree(kLengthCodes, st_.lengthCodeFreq, ptLen_, ptCode_);
            if (root2 >= kLengthCodes) {
                WritePtLengths(kLengthCodes, 5, 3);
            } else {
                PutBits(5, 0);
                PutBits(5, static_cast<uint32_t>(root2));
            }
            WriteSymbolLengths();
        } else {
            // With one distinct symbol the counts are sent as 0, followed by the symbol itself.
            // Its code length is 0, so EncodeSymbol then writes nothing for it.
            PutBits(5, 0);
            PutBits(5, 0);
            PutBits(9, 0);
            PutBits(9, static_cast<uint32_t>(root));
        }
        // This overwrites ptLen_ and ptCode_, so the symbol lengths, which are written with the
        // previous contents, must be out by now.
        const int root3 = MakeTree(kPositionClasses, st_.positionFreq, ptLen_, ptCode_);
        if (root3 >= kPositionClasses) {
            WritePtLengths(kPositionClasses, 4, -1);
        } else {
            PutBits(4, 0);
            PutBits(4, static_cast<uint32_t>(root3));
        }

        uint32_t at = 0;
        uint32_t flags = 0;
        for (int i = 0; i < size; ++i) {
            if ((i & 7) == 0) flags = blockBuf_[at++];
            else flags <<= 1;
            if (flags & 0x80) {
                EncodeSymbol(blockBuf_[at++] + 256u);
                uint32_t p = static_cast<uint32_t>(blockBuf_[at]) << 8 | blockBuf_[at + 1];
                at += 2;
                EncodePosition(p);
            } else {
                EncodeSymbol(blockBuf_[at++]);
            }
        }
        // The entries from kSymbols up need no clearing, as MakeTree sets them before reading
        // them.
        std::memset(symFreq_, 0, sizeof(uint16_t) * kSymbols);
        std::memset(st_.positionFreq, 0, sizeof(uint16_t) * kPositionClasses);
    }

    void EncodeSymbol(uint32_t c) { PutCode(symLen_[c], symCode_[c]); }

    void EncodePosition(uint32_t p) {
        // The code gives the bit length, and the bits below the leading 1 follow. For p = 5
        // (binary 101) class 3 is sent, then the two bits 01.
        const int k = BitLength(p);
        PutCode(ptLen_[k], ptCode_[k]);
        if (k > 1) PutBits(k - 1, p & (0xFFFFu >> (17 - k)));
    }

    // Must sort the zero runs exactly as WriteSymbolLengths does; a length code used there but not
    // counted here would have no code.
    void CountLengthCodeFreq() {
        uint16_t* freq = st_.lengthCodeFreq;
        for (int i = 0; i < kLengthCodes; ++i) freq[i] = 0;
        int n = kSymbols;
        while (n > 0 && symLen_[n - 1] == 0) --n;
        int i = 0;
        while (i < n) {
            const int k = symLen_[i++];
            if (k == 0) {
                int count = 1;
                while (i < n && symLen_[i] == 0) {
                    ++i;
                    ++count;
                }
                if (count <= 2) freq[0] = static_cast<uint16_t>(freq[0] + count);
                else if (count <= 18) freq[1]++;
                else if (count == 19) {
                    freq[0]++;
                    freq[1]++;
                } else freq[2]++;
            } else {
                freq[k + 2]++;
            }
        }
    }

    void WritePtLengths(int nn, int countBits, int zeroRunAt) {
        int n = nn;
        while (n > 0 && ptLen_[n - 1] == 0) --n;
        PutBits(countBits, static_cast<uint32_t>(n));
        int i = 0;
        while (i < n) {
            const int k = ptLen_[i++];
            // Lengths above 6 are written as ones closed by a zero: 7 is 1110, 8 is 11110.
            if (k <= 6) PutBits(3, static_cast<uint32_t>(k));
            else PutBits(k - 3, (1u << (k - 3)) - 2);
            // After the third length, 2 bits tell how many zero lengths are skipped, up to three.
            if (i == zeroRunAt) {
                while (i < 6 && ptLen_[i] == 0) ++i;
                PutBits(2, static_cast<uint32_t>(i - 3));
            }
        }
    }

    void WriteSymbolLengths() {
        int n = kSymbols;
        while (n > 0 && symLen_[n - 1] == 0) --n;
        PutBits(9, static_cast<uint32_t>(n));
        int i = 0;
        while (i < n) {
            const int k = symLen_[i++];
            if (k == 0) {
                int count = 1;
                while (i < n && symLen_[i] == 0) {
                    ++i;
                    ++count;
                }
                if (count <= 2) {
                    for (int m = 0; m < count; ++m) PutCode(ptLen_[0], ptCode_[0]);
                } else if (count <= 18) {
                    PutCode(ptLen_[1], ptCode_[1]);
                    PutBits(4, static_cast<uint32_t>(count - 3));
                } else if (count == 19) {
                    // The 4-bit run field ends at 18 and the 9-bit one starts at 20, so 19 zeros
                    // go as a single zero and a run of 18 (15 + 3).
                    PutCode(ptLen_[0], ptCode_[0]);
                    PutCode(ptLen_[1], ptCode_[1]);
                    PutBits(4, 15);
                } else {
                    PutCode(ptLen_[2], ptCode_[2]);
                    PutBits(9, static_cast<uint32_t>(count - 20));
                }
            } else {
                // Codes 0 to 2 stand for zeros, so length k is shifted by 2.
                PutCode(ptLen_[k + 2], ptCode_[k + 2]);
            }
        }
    }

    // ---- Huffman code construction ----

    void DownHeap(int i, int* heap, int heapSize, const uint16_t* freq) {
        // Sinks heap[i] in a heap with the smallest frequency on top; both subtrees below i must
        // already be in order.
        const int k = heap[i];
        int j;
        while ((j = 2 * i) <= heapSize) {
            if (j < heapSize && freq[heap[j]] > freq[heap[j + 1]]) ++j;
            if (freq[k] <= freq[heap[j]]) break;
            heap[i] = heap[j];
            i = j;
        }
        heap[i] = k;
    }

    void CountLengths(int node, int depth, int n, int* lenCount) {
        if (node < n) {
            // Leaves deeper than 16 are counted as 16, which MakeTree then evens out.
            lenCount[depth < 16 ? depth : 16]++;
        } else {
            CountLengths(left_[node], depth + 1, n, lenCount);
            CountLengths(right_[node], depth + 1, n, lenCount);
        }
    }

    // Builds a length-limited canonical code for n symbols from freq; returns
    // the root node, or the only symbol (code 0, no lengths) when fewer than
    // two symbols occur.
    int MakeTree(int n, uint16_t* freq, uint8_t* len, uint16_t* code) {
        int heap[kSymbols + 1];
        int leaves[kSymbols];
        int heapSize = 0;
        // When no symbol occurs, this entry makes the result symbol 0.
        heap[1] = 0;
        for (int i = 0; i < n; ++i) {
            len[i] = 0;
            if (freq[i]) heap[++heapSize] = i;
        }
        if (heapSize < 2) {
            code[heap[1]] = 0;
            return heap[1];
        }
        for (int i = heapSize / 2; i >= 1; --i) DownHeap(i, heap, heapSize, freq);

        int leafCount = 0;
        // Inner nodes are numbered from n up, so a number below n is a symbol, here and in
        // CountLengths. The last one made is the root.
        int avail = n;
        int k;
        do {
            const int a = heap[1];
            // Symbols are noted as they leave the heap, so rarer ones come first.
            if (a < n) leaves[leafCount++] = a;
            heap[1] = heap[heapSize--];
            DownHeap(1, heap, heapSize, freq);
            const int b = heap[1];
            if (b < n) leaves[leafCount++] = b;
            k = avail++;
            freq[k] = static_cast<uint16_t>(freq[a] + freq[b]);
            heap[1] = k;
            DownHeap(1, heap, heapSize, freq);
            left_[k] = static_cast<uint16_t>(a);
            right_[k] = static_cast<uint16_t>(b);
        } while (heapSize > 1);

        // Lengths, limited to 16 bits.
        int lenCount[17] = {};
        CountLengths(k, 0, n, lenCount);
        // Counts code space in units of 1/65536. A full code uses 65536, masked to 0; what remains
        // is the excess caused by cutting depths to 16. For each unit one 16-bit code is given up
        // and the longest shorter code is split into two one bit longer. This keeps the number of
        // codes and uses up the space exactly.
        uint32_t cum = 0;
        for (int i = 16; i > 0; --i) cum += static_cast<uint32_t>(lenCount[i]) << (16 - i);
        cum &= 0xFFFF;
        if (cum != 0) {
            lenCount[16] -= static_cast<int>(cum);
            do {
                for (int i = 15; i > 0; --i) {
                    if (lenCount[i] != 0) {
                        lenCount[i]--;
                        lenCount[i + 1] += 2;
                        break;
                    }
                }
            } while (--cum != 0);
        }
        // The rarest symbols come first in leaves, so they get the longest codes.
        int at = 0;
        for (int i = 16; i > 0; --i) {
            for (int m = lenCount[i]; m > 0; --m) len[leaves[at++]] = static_cast<uint8_t>(i);
        }

        // Canonical codes, left-aligned in 16 bits.
        uint32_t start[18];
        // start[i] is the next free code of length i. Lengths 1, 2, 2 give 0x0000, 0x8000 and
        // 0xC000, that is 0, 10 and 11.
        start[1] = 0;
        for (int i = 1; i <= 16; ++i) start[i + 1] = (start[i] + (static_cast<uint32_t>(lenCount[i]) << (16 - i))) & 0xFFFF;
        for (int i = 0; i < n; ++i) {
            const int l = len[i];
            if (l == 0) continue;
            code[i] = static_cast<uint16_t>(start[l]);
            start[l] += 1u << (16 - l);
        }
        return k;
    }

    // ---- bit output ----

    // Writes the top n bits of the 16-bit value v (whose other bits are 0);
    // every byte goes out as soon as it is complete.
    void PutCode(int n, uint32_t v) {
        if (n == 0) return;
        // At most 7 pending bits plus 16 new ones are in use, so bits_ has room; older bits are
        // shifted out and ignored.
        bits_ = (bits_ << n) | ((v & 0xFFFF) >> (16 - n));
        pending_ += n;
        while (pending_ >= 8) {
            pending_ -= 8;
            io_.WriteByte(static_cast<uint8_t>(bits_ >> pending_));
        }
    }

    // Writes the n low bits of w.
    void PutBits(int n, uint32_t w) { PutCode(n, n == 0 ? 0 : w << (16 - n)); }

    CodecIo& io_;
    Lh5State st_;  // the method's tables, freed with the encoder

    // These pointers refer to arrays owned by st_ and are set in Allocate, before anything else
    // runs.
    uint8_t* text_ = nullptr;
    uint8_t* level_ = nullptr;
    uint8_t* childCount_ = nullptr;
    uint16_t* nodePos_ = nullptr;
    uint16_t* parent_ = nullptr;
    uint16_t* prev_ = nullptr;
    uint16_t* next_ = nullptr;
    uint8_t* blockBuf_ = nullptr;
    uint16_t* left_ = nullptr;
    uint16_t* right_ = nullptr;
    uint8_t* symLen_ = nullptr;
    uint16_t* symFreq_ = nullptr;
    uint16_t* symCode_ = nullptr;
    uint8_t* ptLen_ = nullptr;
    uint16_t* ptCode_ = nullptr;

    // Text position being searched, and also the number of its leaf.
    int pos_ = 0;
    // Can lie below kWindowSize after the window has slid.
    int matchPos_ = 0;
    int matchLen_ = 0;
    // Input bytes in the buffer from pos_ on.
    int remainder_ = 0;
    int avail_ = 0;
    uint32_t outPos_ = 0;
    // Flag bit of the current item; 0 makes the next item open a new group.
    uint32_t outMask_ = 0;
    uint32_t flagPos_ = 0;
    uint32_t bits_ = 0;  // output bits not written yet, the low pending_ of them
    int pending_ = 0;    // 0..7
};

}  // namespace

// Output that would exceed the source size leaves here as EUnableToCompress from WriteByte, and
// the tables are freed on the way out.
void LZH5Compress(CodecIo& io) { Lh5Encoder(io).Run(); }

}  // namespace pellmark

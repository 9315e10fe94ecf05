/*
 * Packs and unpacks byte arrays in two LZ77 block formats, with 16-bit and 24-bit match distances,
 * and in a container of independently packed blocks. PackBlock searches a hash table of earlier
 * positions for the longest match and hands literals and match to one of the sequence writers;
 * DecodeBlock reads the same sequences back, checking each length against source and output. Large
 * inputs are split among threads, each filling its own slot, and the blocks are then joined in
 * input order. Sizes in the headers are 32-bit, which bounds what can be packed.
 */
#include "stores/lz4pack/lz4_packer.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <system_error>

#include "platform/clock.h"
#include "platform/system_info.h"
#include "platform/thread.h"

namespace {

// Assembled from bytes, so neither alignment nor host byte order matters.
uint32_t ReadU32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
void WriteU32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

// The two block kinds differ only in these.
struct TPackerKind {
    // The first four bytes of a block, by which the decoder chooses the sequence layout.
    char magic[4];
    uint64_t window;       // largest distance + 1
    uint32_t bucketMax;    // positions kept per bucket
    // Cutting below bucketMax drops several positions at once, 16 for LZ4 and 32 for LZ4e, so a
    // full bucket is not trimmed at each insertion.
    uint32_t bucketKeep;   // what a full bucket is cut to
    uint64_t purgeEvery;   // positions between purges of old positions
    bool extended;
};
constexpr TPackerKind kLZ4{{'L', 'Z', '4', ' '}, 65536, 2048, 2032, 65536, false};
constexpr TPackerKind kLZ4e{{'L', 'Z', '4', 'e'}, 16777216, 4096, 4064, 16777216, true};

// A bucket: earlier positions in increasing order; the oldest are dropped by
// moving `head`, the storage is compacted now and then.
struct TBucket {
    // Entries before `head` are dead; loops over the bucket must stop there.
    std::vector<uint32_t> v;
    uint32_t head = 0;
    uint32_t Size() const { return uint32_t(v.size()) - head; }
    void DropOldest(uint32_t k) {
        head += k;
        // Erasing shifts the live entries, so it waits until over 4096 are dead and they outnumber
        // the live ones.
        if (head > 4096 && head * 2 > v.size()) {
            v.erase(v.begin(), v.begin() + head);
            head = 0;
        }
    }
};

// Reads four bytes, so the caller must have that many left. The 16-bit result fits the table of
// 65536 buckets. Equal hashes do not prove equal bytes, so PackBlock compares them again.
uint32_t HashAt(const uint8_t* p) {
    const uint32_t x = ReadU32(p);
    return ((x >> 15) ^ x) & 0xFFFF;
}

// A final byte below 255 is needed even when nothing remains, since it ends the extension: 0 gives
// 00, 255 gives FF 00, 300 gives FF 2D.
size_t PutLengthExtension(uint8_t* out, uint64_t rest) {
    size_t n = 0;
    while (rest >= 255) {
        out[n++] = 255;
        rest -= 255;
    }
    out[n++] = uint8_t(rest);
    return n;
}

// Literals fill the high half of the token, the match the low half. Twenty literals store 15 there
// and 5 in an extension byte. Returns the bytes written.
size_t PutTokenAndLiterals(uint8_t* out, uint32_t literals, uint8_t matchNibble, const uint8_t* literalBytes) {
    size_t n = 0;
    out[n++] = uint8_t((std::min<uint32_t>(literals, 15) << 4) | matchNibble);
    if (literals >= 15) n += PutLengthExtension(out + n, literals - 15);
    // With no literals the pointer may be null, as for an empty input, so memcpy is not called.
    if (literals) std::memcpy(out + n, literalBytes, literals);
    return n + literals;
}

// Both pointers need `limit` readable bytes; the ranges may overlap.
uint64_t CommonPrefix(const uint8_t* a, const uint8_t* b, uint64_t limit) {
    uint64_t i = 0;
    while (i + 8 <= limit) {
        uint64_t x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        // On a little-endian machine the lowest differing bit lies in the first differing byte: a
        // difference of 0x50000 has 16 trailing zeros, so two more bytes agree.
        if (x != y) return i + uint64_t(__builtin_ctzll(x ^ y) / 8);
        i += 8;
    }
    while (i < limit && a[i] == b[i]) ++i;
    return i;
}

// Greedy: the longest match found at a position is taken at once, and a position without one joins
// the pending literals. `anchor` is the first byte not yet written, `pos` the one examined and
// `next` the first position not yet in the table. On failure the output is empty.
bool PackBlock(const TPackerKind& kind, const uint8_t* in, uint64_t n, std::vector<uint8_t>& output) {
    output.clear();
    if (n > 0xFFFFFFFFull) return false;
    // Never smaller than an all-literal block needs: no sequence this packer
    // writes is longer than the bytes it stands for.
    const uint64_t room = std::max<uint64_t>(n * 105 / 100 + 16, kLZ4BlockHeaderBytes + 1 + n + n / 255 + 2);
    try {
        output.resize(size_t(room));
        std::vector<TBucket> table(65536);
        uint8_t* out = output.data();
        std::memcpy(out, kind.magic, 4);
        WriteU32(out + 4, uint32_t(n));
        WriteU32(out + 8, 0);
        // Bytes 8..11 stay zero until the packed length is known after the last sequence.
        WriteU32(out + 12, 0);
        uint64_t op = kLZ4BlockHeaderBytes;
        uint64_t pos = 0, anchor = 0, next = 0, lastPurge = 0;
        while (pos < n) {
            // Positions enter the table just before the search, including those inside the last
            // match, so candidates are strictly earlier than pos. The last three positions lack
            // four bytes to hash and are skipped.
            for (; next < pos; ++next) {
                if (n - next < 4) continue;
                TBucket& b = table[HashAt(in + next)];
                if (b.Size() >= kind.bucketMax) b.DropOldest(b.Size() - kind.bucketKeep);
                b.v.push_back(uint32_t(next));
            }
            if (pos - lastPurge >= kind.purgeEvery) {
                // Positions are stored in increasing order, so dropping from the head can stop at
                // the first one still inside the window.
                for (TBucket& b : table)
                    while (b.head < b.v.size() && pos - b.v[b.head] >= kind.window) b.DropOldest(1);
                lastPurge = pos;
            }
            const uint64_t remaining = n - pos;
            if (remaining < 4) {
                ++pos;
                continue;
            }
            const TBucket& bucket = table[HashAt(in + pos)];
            if (bucket.Size() == 0) {
                ++pos;
                continue;
            }
            const uint32_t here = ReadU32(in + pos);
            uint64_t best = 0, bestDistance = 0;
            // Newest first, so among equally long matches the nearest wins.
            for (size_t i = bucket.v.size(); i-- > bucket.head;) {
                const uint64_t candidate = bucket.v[i];
                const uint64_t distance = pos - candidate;
                // Older candidates are farther still: none of them can be taken.
                if (distance >= kind.window) break;
                if (distance < 4 || ReadU32(in + candidate) != here) continue;
                // Below a distance of 16 the match may not run into its own output: distance 10
                // with 100 bytes left allows at most 10. Farther matches may overlap and are
                // limited by the input alone.
                const uint64_t limit = (distance < 16 && distance < remaining) ? distance : remaining;
                if (limit <= best) continue;
                // A longer match must agree at the best length first.
                if (best >= 4 && in[candidate + best] != in[pos + best]) continue;
                const uint64_t length = CommonPrefix(in + candidate, in + pos, limit);
                // A distance of 65536 or more is flagged in the extension byte, which exists from
                // length 19 on; a shorter far match could not be encoded.
                if (length > best && (!kind.extended || distance < 65536 || length >= 19)) {
                    best = length;
                    bestDistance = distance;
                    if (best == remaining) break;  // no older candidate can be longer
                }
            }
            if (best == 0) {
                ++pos;
                continue;
            }
            const uint32_t literals = uint32_t(pos - anchor);
            op += kind.extended ? WriteLZ4eSequence(out + op, literals, uint32_t(best), in + anchor, uint32_t(bestDistance))
                                : WriteLZ4Sequence(out + op, literals, uint32_t(best), in + anchor, uint32_t(bestDistance));
            pos += best;
            anchor = pos;
        }
        // The closing literals are written even when there are none, because the decoder ends a
        // block after literals. An empty input thus becomes the header and one zero token.
        op += PutTokenAndLiterals(out + op, uint32_t(n - anchor), 0, in + anchor);
        // The packed length, header included, must fit its 32-bit field.
        if (op >= (uint64_t(1) << 32)) {
            output.clear();
            output.shrink_to_fit();
            return false;
        }
        WriteU32(out + 8, uint32_t(op));
        output.resize(size_t(op));
        return true;
    } catch (const std::bad_alloc&) {
        output.clear();
        output.shrink_to_fit();
        return false;
    }
}

// Reads a length extension: bytes of 255, then one below 255.
bool GetLengthExtension(const uint8_t* in, uint64_t end, uint64_t& ip, uint64_t& length) {
    for (;;) {
        if (ip >= end) return false;
        const uint8_t b = in[ip++];
        length += b;
        if (length > 0xFFFFFFFFull) return false;
        if (b != 255) return true;
    }
}

// Decodes one block of at most `available` source bytes into out[0..capacity).
bool DecodeBlock(const uint8_t* in, uint64_t available, uint8_t* out, uint64_t capacity, uint64_t& produced) {
    produced = 0;
    if (available < kLZ4BlockHeaderBytes || in[0] != 'L' || in[1] != 'Z' || in[2] != '4') return false;
    const bool extended = in[3] == 'e';
    // The kind marked '2' keeps its unpacked size at offset 12 instead of 4.
    const uint64_t size = in[3] == '2' ? ReadU32(in + 12) : ReadU32(in + 4);
    const uint64_t end = ReadU32(in + 8);
    if (end < kLZ4BlockHeaderBytes || end > available || size > capacity) return false;
    uint64_t ip = kLZ4BlockHeaderBytes, op = 0;
    for (;;) {
        if (ip >= end) return false;  // a block ends with a sequence of literals
        const uint8_t token = in[ip++];
        uint64_t literals = token >> 4;
        if (literals == 15 && !GetLengthExtension(in, end, ip, literals)) return false;
        // Comparing with what is left, rather than adding to ip or op, avoids overflow; both stay
        // within their bounds throughout.
        if (literals > end - ip || literals > size - op) return false;
        if (literals) std::memcpy(out + op, in + ip, literals);
        ip += literals;
        op += literals;
        // After the last literals the match half of the token is ignored.
        if (ip == end) break;
        uint64_t match = (token & 15) + 4;
        uint64_t distance;
        if (!extended) {
            if (end - ip < 2) return false;
            distance = uint64_t(in[ip]) | (uint64_t(in[ip + 1]) << 8);
            ip += 2;
            // In this layout the length extension follows the distance; in the extended one it
            // comes before, since its first byte decides how wide the distance is.
            if ((token & 15) == 15 && !GetLengthExtension(in, end, ip, match)) return false;
        } else {
            bool far = false;
            if ((token & 15) == 15) {
                if (ip >= end) return false;
                const uint8_t e = in[ip++];
                far = (e & 0x80) != 0;
                // The low seven bits extend the length. For a byte of FF followed by 54, the match
                // is 15 + 127 + 4 + 54 = 200 and the distance takes three bytes.
                match = 15 + (e & 0x7F) + 4;
                if ((e & 0x7F) == 127 && !GetLengthExtension(in, end, ip, match)) return false;
            }
            const uint64_t width = far ? 3 : 2;
            if (end - ip < width) return false;
            distance = uint64_t(in[ip]) | (uint64_t(in[ip + 1]) << 8) | (far ? uint64_t(in[ip + 2]) << 16 : 0);
            ip += width;
        }
        // A distance beyond op would read before the start of this block's output.
        if (distance == 0 || distance > op || match > size - op) return false;
        // Byte by byte: a near match reads what it writes.
        for (uint64_t i = 0; i < match; ++i) out[op + i] = out[op + i - distance];
        op += match;
    }
    if (op != size) return false;
    produced = op;
    return true;
}

bool IsContainerMagic(const uint8_t* p) {
    return p[0] == 'l' && p[1] == 'z' && p[2] == '4' && (p[3] == ' ' || p[3] == 'e');
}

}  // namespace

// Needs matchLength of at least 4, a distance of 1..65535 and room in `out`. Three literals,
// length 30 and distance 300 give the token 3F, the literals, 2C 01 and the extension 0B.
size_t WriteLZ4Sequence(uint8_t* out, uint32_t literals, uint32_t matchLength, const uint8_t* literalBytes,
                        uint32_t distance) {
    size_t n = PutTokenAndLiterals(out, literals, uint8_t(matchLength >= 19 ? 15 : matchLength - 4), literalBytes);
    out[n++] = uint8_t(distance);
    out[n++] = uint8_t(distance >> 8);
    if (matchLength >= 19) n += PutLengthExtension(out + n, matchLength - 19);
    return n;
}

// A distance of 65536 or more needs a matchLength of at least 19, or its third byte goes
// unannounced. Length 200 at distance 70000 ends in FF 36 70 11 01.
size_t WriteLZ4eSequence(uint8_t* out, uint32_t literals, uint32_t matchLength, const uint8_t* literalBytes,
                         uint32_t distance) {
    size_t n = PutTokenAndLiterals(out, literals, uint8_t(matchLength >= 19 ? 15 : matchLength - 4), literalBytes);
    const bool far = distance >= 65536;
    if (matchLength >= 19) {
        const uint32_t rest = matchLength - 19;
        out[n++] = uint8_t(std::min<uint32_t>(rest, 127) | (far ? 0x80 : 0));
        if (rest >= 127) n += PutLengthExtension(out + n, rest - 127);
    }
    out[n++] = uint8_t(distance);
    out[n++] = uint8_t(distance >> 8);
    if (far) out[n++] = uint8_t(distance >> 16);
    return n;
}

bool PackLZ4Block(const uint8_t* input, uint64_t size, std::vector<uint8_t>& output) {
    return PackBlock(kLZ4, input, size, output);
}

bool PackLZ4eBlock(const uint8_t* input, uint64_t size, std::vector<uint8_t>& output) {
    return PackBlock(kLZ4e, input, size, output);
}

bool PackLZ4Chunk(const uint8_t* input, uint64_t size, std::vector<uint8_t>& output, bool bExtended) {
    return PackBlock(bExtended ? kLZ4e : kLZ4, input, size, output);
}

// Chunks share no history, so matches do not cross their borders, and the bytes produced depend on
// the core count. The input must stay valid until the workers are joined.
bool PackLZ4ContainerParallel(const uint8_t* input, uint64_t n, std::vector<uint8_t>& output) {
    output.clear();
    if (n > 0xFFFFFFFFull) return false;
    const uint64_t threads = std::max<uint32_t>(1, platform::GetPhysicalCoreCount());
    uint64_t chunk = (n + threads - 1) / threads;
    chunk = (chunk + 15) / 16 * 16;
    if (chunk == 0) chunk = 16;
    // Rounding the chunk up can leave nothing for the last threads.
    const uint64_t count = std::max<uint64_t>(1, std::min<uint64_t>(threads, (n + chunk - 1) / chunk));
    std::vector<std::vector<uint8_t>> outputs(count);
    // A char for each worker, not vector<bool>, whose packed bits could not be written by several
    // threads at once.
    std::vector<char> results(count, 0);
    {
        std::vector<platform::Thread> workers;
        workers.reserve(count);
        for (uint64_t j = 0; j < count; ++j) {
            const uint64_t start = j * chunk;
            const uint64_t length = j + 1 == count ? n - start : chunk;
            for (;;) {
                try {
                    // The loop values are copied because they change while the thread runs; the
                    // vectors are captured by reference and keep their size until the join.
                    workers.emplace_back([&, j, start, length] {
                        results[j] = PackLZ4Chunk(input + start, length, outputs[j], false) ? 1 : 0;
                    });
                    break;
                } catch (const std::system_error&) {
                    // When the system cannot start a thread now, the same chunk is tried again
                    // after a pause, so no chunk is skipped.
                    platform::SleepMs(1);
                }
            }
        }
        for (platform::Thread& t : workers) t.join();
    }
    uint64_t total = 0;
    for (uint64_t j = 0; j < count; ++j) {
        if (!results[j] || outputs[j].empty()) return false;
        total += outputs[j].size();
    }
    if (total >= (uint64_t(1) << 32)) return false;
    try {
        output.resize(size_t(total + kLZ4ContainerHeaderBytes));
    } catch (const std::bad_alloc&) {
        output.clear();
        return false;
    }
    uint8_t* out = output.data();
    std::memcpy(out, "lz4 ", 4);
    WriteU32(out + 4, uint32_t(n));
    // The sum of the block lengths, without the container header.
    WriteU32(out + 8, uint32_t(total));
    WriteU32(out + 12, uint32_t(count));
    std::memset(out + 16, 0, 16);
    uint64_t at = kLZ4ContainerHeaderBytes;
    for (auto& o : outputs) {
        std::memcpy(out + at, o.data(), o.size());
        at += o.size();
    }
    return true;
}

bool PackLZ4Data(const uint8_t* input, uint64_t size, std::vector<uint8_t>& output) {
    // From 2 MiB on, and with more than one core, the result is a container; otherwise it is a
    // single block. UnpackLZ4Into tells them apart by the letter case of the magic.
    if (size > 0x1FFFFF && platform::GetPhysicalCoreCount() > 1) return PackLZ4ContainerParallel(input, size, output);
    return PackLZ4Block(input, size, output);
}

// Reads the header alone, so true means a plausible size, not that the data will decode.
bool GetLZ4UnpackedSize(const uint8_t* source, uint64_t sourceSize, uint64_t& unpacked) {
    if (sourceSize < kLZ4BlockHeaderBytes) return false;
    if (IsContainerMagic(source)) {
        unpacked = ReadU32(source + 4);
    } else if (source[0] == 'L' && source[1] == 'Z' && source[2] == '4') {
        unpacked = source[3] == '2' ? ReadU32(source + 12) : ReadU32(source + 4);
    } else {
        return false;
    }
    // No sequence stands for more than 255 bytes a source byte (a length
    // extension byte): a larger stated size is a damaged header, and taking
    // memory for it would be wasted.
    return unpacked <= 255 * sourceSize;
}

// The caller supplies the memory and usually sizes it with GetLZ4UnpackedSize. A failure can leave
// `out` partly written with `produced` at 0.
bool UnpackLZ4Into(const uint8_t* source, uint64_t sourceSize, uint8_t* out, uint64_t capacity, uint64_t& produced) {
    produced = 0;
    uint64_t unpacked;
    if (!GetLZ4UnpackedSize(source, sourceSize, unpacked) || unpacked > capacity) return false;
    if (!IsContainerMagic(source)) return DecodeBlock(source, sourceSize, out, capacity, produced);
    if (sourceSize < kLZ4ContainerHeaderBytes) return false;
    const uint32_t chunks = ReadU32(source + 12);
    uint64_t at = kLZ4ContainerHeaderBytes, op = 0;
    for (uint32_t j = 0; j < chunks; ++j) {
        // Each chunk is bounded by the source and by the unpacked size left.
        if (sourceSize - at < kLZ4BlockHeaderBytes) return false;
        const uint64_t blockSize = ReadU32(source + at + 8);
        // The lower bound also makes `at` advance, and the upper one keeps it within the source,
        // so the subtraction above cannot wrap.
        if (blockSize < kLZ4BlockHeaderBytes || blockSize > sourceSize - at) return false;
        uint64_t n;
        if (!DecodeBlock(source + at, blockSize, out + op, unpacked - op, n)) return false;
        op += n;
        at += blockSize;
    }
    // Too few chunks for the stated size is a failure; bytes after the last chunk are not
    // examined.
    if (op != unpacked) return false;
    produced = op;
    return true;
}

bool UnpackLZ4(const uint8_t* source, uint64_t sourceSize, std::vector<uint8_t>& output) {
    output.clear();
    uint64_t unpacked, produced;
    if (!GetLZ4UnpackedSize(source, sourceSize, unpacked)) return false;
    try {
        output.resize(size_t(unpacked));
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The buffer was sized from the header, so it is emptied when decoding fails rather than
    // returned half filled.
    if (!UnpackLZ4Into(source, sourceSize, output.data(), unpacked, produced)) {
        output.clear();
        return false;
    }
    return true;
}

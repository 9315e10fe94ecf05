/*
 * Builds the names of a register's data files and turns data into packed forms. The name functions
 * map a form number to a path and leave it to the caller to test whether the file exists. The
 * writers share a convention: false means the result must not be used. Whole images go through
 * WritePackedDataFile in one block, while PackDataFileInBuckets streams an open file bucket by
 * bucket, so its memory need does not grow with the file apart from the list of offsets.
 */
#include "stores/global_register/file_io.h"
#include "stores/global_register/register_files.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "stores/global_register/global_register.h"
#include "stores/lz4pack/lz4_packer.h"
#include "stores/global_register/position_type.h"
#include "register_tools/precalc_settings.h"
#include "platform/atomic_file.h"
#include "platform/file_utils.h"
#include "platform/paths.h"

namespace {

// Indexed by the form number, so the order must follow the FORM_ constants; GetFileName checks the
// range first.
constexpr const char* kFormSuffix[4] = {"", ".lz4", ".packed.lzw", ".packed.lz4"};
// Equal to the window of the LZ4e packer, so inside one bucket no earlier position is too far away
// to be matched.
constexpr uint64_t kBucketBytes = 16777216;

// Appends low byte first whatever the host's byte order, which keeps the header the same on all
// machines.
void PutU64(std::string& out, uint64_t v) {
    for (int i = 0; i < 8; ++i) out += char(uint8_t(v >> (8 * i)));
}

}  // namespace

// An empty path means there is no such name: a form out of range, or bPrecalcPath without a
// configured path. Custom types ignore bPrecalcPath, and an explicit m_strFileName overrides the
// folders, bDetails and bPrecalcPath.
std::filesystem::path TGlobalRegister::GetFileName(int form, bool bDetails, bool bPrecalcPath) const {
    if (form < FORM_PLAIN || form > FORM_PACKED_LZ4) return {};
    std::filesystem::path name = platform::GetStartupDirectory();
    if (!m_strFileName.empty()) {
        name = platform::ResolveProgramPath(m_strFileName);
        if (form == FORM_PLAIN) return name;
        std::string text = name.string();
        const std::string suffix = kFormSuffix[form];
        // An explicit name serves one packed form, the one whose suffix it already ends with; the
        // size test keeps the subtraction from wrapping on short names.
        if (text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0)
            return name;
        // A name no file has: the loader finds no file of that form.
        return text + "_SKIPTHIS";
    }
    if (IsCustomType()) {
        name /= "CustomPrecalc";
    } else {
        name /= "Precalc";
        if (bPrecalcPath) {
            const std::string setting = GetGlobalRegisterSettings().GetPrecalcPath();
            if (setting.empty()) return {};
            name = platform::ResolveProgramPath(setting);
        }
        // For example "6pieces+pawns". Without that folder the file is looked for directly in the
        // root.
        const std::filesystem::path folder =
            name / (std::to_string(GetNumberOfPieces()) + "pieces" + (m_bHasPawns ? "+pawns" : "-pawns"));
        if (platform::FolderExistsCached(folder)) name = folder;
    }
    std::string file = GetPositionTypeFileForm(m_strType) + ".precalc";
    if (bDetails) file += ".details";
    file += kFormSuffix[form];
    return name / file;
}

std::filesystem::path TGlobalRegister::GetMaxMateCacheFileName() const {
    return platform::GetCacheDirectory() / "MaxMateIndexesCache" / (GetPositionTypeFileForm(m_strType) + ".idx");
}

std::filesystem::path MakePackedFileName(const std::filesystem::path& dataFile, bool bLzw) {
    const std::string suffix = bLzw ? ".packed.lzw" : ".packed.lz4";
    std::string file = dataFile.filename().string();
    std::string lower = file;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (file.empty()) return {};
    // Any letter case: a .lz4 file loaded on a case-sensitive system must
    // give the name the loader looks for, not "....lz4.packed.lzw".
    if (lower.find(".lz4") != std::string::npos) {
        // The search runs on the lowered copy but the cut is made in the original, which keeps its
        // letter case: "Ab.precalc.LZ4" becomes "Ab.precalc.packed.lzw".
        const size_t dot = file.rfind('.');
        if (dot == std::string::npos) return {};
        file = file.substr(0, dot) + suffix;
    } else {
        file += suffix;
    }
    return dataFile.parent_path() / file;
}

int ReadFileFirstByte(const std::filesystem::path& name) {
    TFilePtr f(std::fopen(name.c_str(), "rb"));
    if (!f) return -1;
    const int c = std::fgetc(f.get());
    return c == EOF ? -1 : c;
}

// The block is complete in memory before the write starts, so a packing failure leaves an existing
// target untouched.
bool WritePackedDataFile(const uint8_t* data, uint64_t size, const std::filesystem::path& name) {
    std::vector<uint8_t> packed;
    if (!PackLZ4eBlock(data, size, packed) || packed.empty()) return false;
    try {
        platform::WriteFileAtomic(name, std::string_view(reinterpret_cast<const char*>(packed.data()), packed.size()));
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

// Entries 07 07 07 03 FF give the stream 07 81 03 FF: the run of three is its value and one count
// byte. Values 0x80..0xFE are refused because a reader would take them for counts.
bool BuildRunLengthImage(const uint8_t* e, uint64_t n, std::vector<uint8_t>& image) {
    image.clear();
    if (n == 0) return false;
    // Rounds up without overflow: 2048 entries make one block, 2049 make two.
    const uint64_t blocks = (n - 1) / 2048 + 1;
    // Keeps the offset table, four bytes a block, within 32 bits.
    if (blocks > 0x3FFFFFFF) return false;
    std::vector<uint32_t> offsets(size_t(blocks), 0);
    std::vector<uint8_t> stream;
    stream.reserve(size_t(std::min<uint64_t>(n / 2, uint64_t(1) << 30)));
    for (uint64_t s = 0; s < n; ++s) {
        const uint8_t v = e[s];
        if (v >= 0x80 && v <= 0xFE) {
            image.clear();
            return false;
        }
        stream.push_back(v);
        uint64_t k = 1;
        // Stopping at the last entry of a block lets a reader start at any block offset without
        // knowing the value before it.
        while (s + 1 < n && e[s + 1] == v && k < 128 && s % 2048 != 2047) {
            ++s;
            ++k;
        }
        // k counts the first entry too, so 2..128 maps to 0x80..0xFE and 0xFF stays free as an
        // entry.
        if (k > 1) stream.push_back(uint8_t(0x7E + k));
        // The next block starts where the stream now ends. Block 0 keeps its initial offset 0, and
        // no offset is stored past the last block.
        if (s % 2048 == 2047 && s + 1 < n) {
            if (stream.size() > 0xFFFFFFFFull) return false;
            offsets[size_t(s / 2048 + 1)] = uint32_t(stream.size());
        }
    }
    const uint64_t total = stream.size() + 4 * blocks + 8;
    if (total > 0xFFFFFFFFull) return false;
    image.resize(size_t(total));
    const uint32_t t32 = uint32_t(total), b32 = uint32_t(blocks);
    std::memcpy(image.data(), &t32, 4);
    std::memcpy(image.data() + 4, &b32, 4);
    std::memcpy(image.data() + 8, offsets.data(), 4 * blocks);
    std::memcpy(image.data() + 8 + 4 * blocks, stream.data(), stream.size());
    return true;
}

// The caller keeps ownership of `data`, whose read position is moved. A size of 40 MiB gives three
// buckets, the last of 8 MiB, and a header of 32 + 24 = 56 bytes.
bool PackDataFileInBuckets(const std::filesystem::path& target, std::FILE* data, uint64_t size, uint16_t flags) {
    if (!data) return false;
    const uint64_t buckets = size / kBucketBytes + (size % kBucketBytes != 0);
    const uint64_t headerBytes = 32 + 8 * buckets;
    std::vector<uint8_t> work;
    try {
        work.resize(size_t(std::min<uint64_t>(size, kBucketBytes)) + 15);
    } catch (const std::exception&) {
        return false;
    }
    // The buckets go to a scratch file: their offsets lead the file.
    TFilePtr scratch(std::tmpfile());
    if (!scratch || std::fseek(data, 0, SEEK_SET) != 0) return false;
    std::vector<uint64_t> offsets;
    uint64_t packedLength = 0, done = 0;
    bool ok = true;
    const std::filesystem::path log = target.string() + ".log";
    for (uint64_t b = 0; b < buckets && ok; ++b) {
        const uint64_t n = std::min(size - done, kBucketBytes);
        std::vector<uint8_t> block;
        if (std::fread(work.data(), 1, size_t(n), data) != n) {
            ok = false;
        } else if (!PackLZ4eBlock(work.data(), n, block)) {
            ok = false;
        } else {
            const size_t body = block.size() - kLZ4BlockHeaderBytes;
            // Offsets count from the start of the target, hence the header length, which is known
            // before any bucket is packed.
            offsets.push_back(headerBytes + packedLength);
            if (std::fwrite(block.data() + kLZ4BlockHeaderBytes, 1, body, scratch.get()) != body) ok = false;
            packedLength += body;
        }
        done += n;
        char line[256];
        std::snprintf(line, sizeof line,
                      "Compressed bucket %zd. Packed %llu of %llu (%llu%%). Compression ratio %0.1f%%\n", size_t(b),
                      (unsigned long long)done, (unsigned long long)size,
                      (unsigned long long)(size ? 100 * done / size : 100), 100.0 * double(32 + packedLength) / double(done));
        try {
            // Each bucket replaces the log, so it holds the latest line; a failed log write does
            // not stop the packing.
            platform::WriteFileAtomic(log, line);
        } catch (const std::exception&) {
        }
    }
    if (!ok) return false;
    std::string head;
    // Counts the fixed 32 bytes and the bucket bodies, but not the offset table. The fields up to
    // and including the magic must add up to those 32 bytes, as headerBytes assumes.
    PutU64(head, 32 + packedLength);
    PutU64(head, size);
    PutU64(head, kBucketBytes);
    head += char(uint8_t(flags));
    head += char(uint8_t(flags >> 8));
    head.append(2, '\0');
    head += "LZ4e";
    for (uint64_t o : offsets) PutU64(head, o);
    return WriteHeadAndScratch(target, head, scratch.get(), packedLength);
}

#pragma once
// Names and small helpers of the register's data files.
//
// <start-up>/Precalc/[<m>pieces+pawns|-pawns/]<file form>.precalc[.details][suffix]
// with the suffixes "", ".lz4", ".packed.lzw", ".packed.lz4"; the type folder
// is used only when it exists, PrecalcPath is a second root, and custom types
// live under <start-up>/CustomPrecalc/. The program creates none of these
// folders.
//
// The run-length image (kept in memory, written only inside a .packed.lz4):
// u32 total size, u32 B = (index count - 1) / 2048 + 1, B u32 block offsets
// into the stream, then the stream: 2048 entries a block; a byte 0x00..0x7F
// or 0xFF is one entry, a following byte 0x80 + k - 1 stands for k more of it
// (at most 128 a run, never across a block).
#include <cstdint>
#include <filesystem>
#include <vector>

// The name of a packed form of a data file: a name holding ".lz4" (in any
// letter case) gets its last suffix replaced, any other gets the suffix
// appended. Empty when no name can be made.
std::filesystem::path MakePackedFileName(const std::filesystem::path& dataFile, bool bLzw);

// The warning about a data file whose size is not the one its type and
// flags call for.
void ShowSizeWarning(const std::filesystem::path& name, uint64_t size, uint64_t expected);

// The file's first byte, -1 when it cannot be opened or is empty.
int ReadFileFirstByte(const std::filesystem::path& name);

// Packs the data as one "LZ4e" block and writes it (atomically).
bool WritePackedDataFile(const uint8_t* data, uint64_t size, const std::filesystem::path& name);

// The run-length image of one-byte entries; false (image empty) for an
// entry 0x80..0xFE, which the image cannot hold.
bool BuildRunLengthImage(const uint8_t* entries, uint64_t count, std::vector<uint8_t>& image);

// Writes the bucketed .packed.lz4 form of an open data file of `size` bytes
// (16 MiB buckets, each an "LZ4e" block without its header) and its ".log".
bool PackDataFileInBuckets(const std::filesystem::path& target, std::FILE* data, uint64_t size, uint16_t flags);

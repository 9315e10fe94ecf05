#pragma once
// The program's own byte packer in the manner of LZ4 (no LZ4 library: these
// blocks are not LZ4 frames and a stock reader would misread them). It packs
// the temporary register's .tmpReg files and the global register's .lz4 and
// .packed.lz4 files.
//
// Block (little-endian): magic "LZ4 " (2-byte offsets) or "LZ4e" (3-byte
// offsets for matches of 19 bytes and more), unpacked size, block size with
// this 16-byte header, and a zero (the unpacked size when the magic ends in
// "2", read only). Then LZ4-style sequences; a block always ends with a
// sequence of literals only, and a match closer than 16 bytes is never longer
// than its distance.
//
// Container: magic "lz4 " ("lz4e" read only), unpacked size, size of all
// chunks, chunk count, 16 zero bytes, then complete blocks one after another.
// Large inputs are packed as a container, one chunk per processor core.
//
// Every routine keeps no state between calls; readers treat every byte as
// untrusted and never read or write out of bounds.
#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr uint32_t kLZ4BlockHeaderBytes = 16;
inline constexpr uint32_t kLZ4ContainerHeaderBytes = 32;

// One "LZ4 " or "LZ4e" block of the input (at most 0xFFFFFFFF bytes) in
// `output`, whose size is the block size. False (output emptied) on an input
// or result of 4 GiB or more, or when memory is short.
bool PackLZ4Block(const uint8_t* input, uint64_t size, std::vector<uint8_t>& output);
bool PackLZ4eBlock(const uint8_t* input, uint64_t size, std::vector<uint8_t>& output);
// One "LZ4 " block, or for inputs above 0x1FFFFF bytes on a machine of more
// than one core an "lz4 " container packed in parallel.
bool PackLZ4Data(const uint8_t* input, uint64_t size, std::vector<uint8_t>& output);
bool PackLZ4ContainerParallel(const uint8_t* input, uint64_t size, std::vector<uint8_t>& output);
// Thread body of the parallel packer: "LZ4e" when bExtended, else "LZ4 ".
bool PackLZ4Chunk(const uint8_t* input, uint64_t size, std::vector<uint8_t>& output, bool bExtended);

// Unpacks a block or a container given whole (sourceSize bytes). False for
// an unknown magic, a chunk or sequence that runs past the source, a match
// reaching before the output, or output of another length than the stated
// unpacked size.
bool UnpackLZ4(const uint8_t* source, uint64_t sourceSize, std::vector<uint8_t>& output);
// The stated unpacked size of a block or container; false when the source
// is too short to hold a header or has no known magic.
bool GetLZ4UnpackedSize(const uint8_t* source, uint64_t sourceSize, uint64_t& unpacked);
// Unpacks into caller memory of `capacity` bytes (no slack needed); the
// number of bytes written goes to `produced`.
bool UnpackLZ4Into(const uint8_t* source, uint64_t sourceSize, uint8_t* out, uint64_t capacity, uint64_t& produced);

// One sequence: literal count, match length (at least 4), the literals and
// the distance; returns the bytes written.
size_t WriteLZ4Sequence(uint8_t* out, uint32_t literals, uint32_t matchLength, const uint8_t* literalBytes,
                        uint32_t distance);
size_t WriteLZ4eSequence(uint8_t* out, uint32_t literals, uint32_t matchLength, const uint8_t* literalBytes,
                         uint32_t distance);

#pragma once
// Temporary-register files (.tmpReg): the writer and the reader.
//
// The unpacked file has no header: it is a sequence of section headers
// (u32 0xFFFFFFFF, u64 register key: 0 the main register, else the
// sub-register of that heuristics key) and 68-byte records (u16 first bound,
// u16 second bound, 64 squares), all little-endian. The file is written in
// passes N = the largest odd number not above the stipulation's half-moves,
// N-2, ... 1; a record goes into the pass equal to its larger bound, and
// every pass has a section of the main register and of every sub-register.
// A packed file is the whole image packed by the program's packer and starts
// with one of the tags "LZ4 ", "lz4 ", "LZ4e", "lz4e".
//
// Every non-empty file the writer makes ends in a check of 16 bytes: the
// CRC-32 of the bytes before it (u32), their count (u64) and the tag "QVck".
// A file without one was written before the check existed and loads as it
// always did; a file whose check does not match is refused before anything
// of it is taken.
#include <cstdint>
#include <filesystem>
#include <istream>
#include <optional>
#include <string>
#include <string_view>

#include "stores/registers/temporary_register.h"

// Load statistics (turned into text by the window's load command).
struct TTmpRegLoadStatistics {
    uint64_t total = 0;      // records read (section headers not counted)
    uint64_t subSecond = 0;  // sub-register records with a non-zero second bound
    uint64_t subFirst = 0;   // sub-register records with a non-zero first bound
    uint64_t mate = 0;       // main-register records with a non-zero MovesMate
    uint64_t noMate = 0;     // main-register records with a non-zero MovesNoMate
    uint16_t minValue = 0xFFFF;
    uint16_t maxValue = 0;
    // Bytes at the end of the data that make no whole item: a file cut short
    // (in a file without the check, the only sign of it).
    uint64_t trailingBytes = 0;
    // Records with a square byte of no known piece kind (loaded all the same).
    uint64_t invalidPositions = 0;

    // The six lines of the load report (register_commands.cpp).
    std::string ToText() const;
};

// Packs a whole register image (at most 4 GiB) with the program's byte
// packer (PackLZ4Data: one "LZ4 " block, or an "lz4 " container packed on
// every core for large images); no image when memory is short.
std::optional<std::string> PackRegisterImage(const uint8_t* data, size_t size);
// Whether PackRegisterImage can pack at all (kept for the writer's skip of
// the packing buffer).
bool IsRegisterImagePackerAvailable();
// Unpacks a packed image given whole with its tag (UnpackLZ4); no image for
// a damaged one.
std::optional<std::string> UnpackRegisterImage(const uint8_t* data, size_t size);

// True when the first four bytes are one of the tags of a packed file.
bool IsPackedRegisterImageTag(const uint8_t* first4);

constexpr size_t kRegisterFileCheckBytes = 16;
// The check the writer puts behind `data`.
std::string RegisterFileCheck(std::string_view data);
// The bytes of a whole file before its check when the check matches, the
// whole file when it carries none; none when its check does not match.
std::optional<std::string_view> RegisterFileData(std::string_view file);

// Result of SaveTemporaryRegisterFile.
constexpr uint8_t kSaveFailed = 0, kSaveWritten = 1, kSaveWrittenUnpacked = 255;

// Writes the register to `path` (through the atomic writer: the previous file
// stays whole until the new one is complete). `plies` is the problem's
// m_shPlies. The size limit in MB is AutoSaveMB when bSilent, else the value of
// the window's save dialog. Unless bSilent, the outcome is posted as a message.
// `cutPass` (optional) gets the pass in which the size limit stopped the
// writing, 0 when everything fitted.
uint8_t SaveTemporaryRegisterFile(TAggregatedTemporaryChessboardRegister& reg, uint16_t plies, const std::filesystem::path& path,
                                  bool bCompress, bool bSilent, int16_t* cutPass = nullptr);

// Reads the file at `path` into the register (LoadTemporaryRegisterFile of the
// window does this with its messages around it). Throws ChessException with
// the reader's texts (a file whose check does not match: before anything is
// stored), or platform::FileError when the file cannot be opened.
bool LoadTemporaryRegisterFromPath(TAggregatedTemporaryChessboardRegister& reg, const std::filesystem::path& path, uint32_t bucketCount,
                                   TTmpRegLoadStatistics* statistics);

// One line of TmpRegLoad.log (the file is opened at the first line of the run).
void AppendTmpRegLoadLogLine(int16_t first, int16_t second, uint32_t keyLow, uint32_t keyHigh, const uint8_t* squares);

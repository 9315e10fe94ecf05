#pragma once
// Helpers for the register file tests: a scratch start-up directory, file
// images built by hand, and a parse of an image into its items.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "register_test_util.h"
#include "stores/registers/register_file.h"
#include "stores/registers/register_item.h"

// A fresh folder made the start-up directory for the test's lifetime.
class TScratchStartupDir {
public:
    TScratchStartupDir() {
        static std::atomic<int> s_nNext{0};
        m_path = std::filesystem::temp_directory_path() /
                 ("quorvel-regfiles-" + std::to_string(::getpid()) + "-" + std::to_string(s_nNext.fetch_add(1)));
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path);
        m_previous = platform::GetStartupDirectory();
        platform::SetStartupDirectory(m_path);
    }
    ~TScratchStartupDir() {
        platform::SetStartupDirectory(m_previous);
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path, m_previous;
};

// The unpacked image of a file's bytes (without the file's check): packed
// files (auto-saves among them) are unpacked, others returned as they are;
// "" for a damaged file.
inline std::string UnpackedImage(const std::string& file) {
    const std::optional<std::string_view> data = RegisterFileData(file);
    if (!data) return "";
    const std::string bytes(*data);
    if (bytes.size() < 4 || !IsPackedRegisterImageTag(reinterpret_cast<const uint8_t*>(bytes.data()))) return bytes;
    return UnpackRegisterImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()).value_or("");
}

inline void AppendHeader(std::string& image, uint64_t key) {
    uint8_t h[kRegisterFileHeaderBytes];
    EncodeRegisterFileHeader(h, key);
    image.append(reinterpret_cast<const char*>(h), sizeof h);
}
inline void AppendRecord(std::string& image, uint16_t first, uint16_t second, const TChessboardRegisterItem& key) {
    uint8_t r[kRegisterFileRecordBytes];
    EncodeRegisterFileRecord(r, first, second, key.m_aBoard);
    image.append(reinterpret_cast<const char*>(r), sizeof r);
}

// The items of a well-formed unpacked image, as text: "H<key>" for a section
// header, "R<first>,<second>" for a record; `keys` gets each record's squares.
struct TImageItems {
    std::vector<std::string> m_vecItems;
    std::vector<TChessboardRegisterItem> m_vecRecordKeys;
    std::vector<size_t> m_vecRecordEnds;  // offset after each record
    std::vector<size_t> m_vecItemEnds;    // offset after each item
    bool m_bWellFormed = true;
};
inline TImageItems ParseImage(const std::string& image) {
    TImageItems out;
    const auto* p = reinterpret_cast<const uint8_t*>(image.data());
    size_t pos = 0;
    while (pos < image.size()) {
        if (image.size() - pos >= 12 && p[pos] == 0xFF && p[pos + 1] == 0xFF && p[pos + 2] == 0xFF && p[pos + 3] == 0xFF) {
            uint64_t key = 0;
            for (int i = 7; i >= 0; --i) key = (key << 8) | p[pos + 4 + i];
            out.m_vecItems.push_back("H" + std::to_string(key));
            pos += 12;
        } else if (image.size() - pos >= 68) {
            out.m_vecItems.push_back("R" + std::to_string(p[pos] | (p[pos + 1] << 8)) + "," + std::to_string(p[pos + 2] | (p[pos + 3] << 8)));
            out.m_vecRecordKeys.push_back(TChessboardRegisterItem::FromSquares(p + pos + 4));
            pos += 68;
            out.m_vecRecordEnds.push_back(pos);
        } else {
            out.m_bWellFormed = false;
            break;
        }
        out.m_vecItemEnds.push_back(pos);
    }
    return out;
}

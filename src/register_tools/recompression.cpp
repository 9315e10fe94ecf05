// The offer, after a load, to write packed forms of a data file. Nothing is
// written without a Yes, and the data file itself is never changed.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "stores/global_register/global_register.h"
#include "stores/global_register/packed_buffer.h"
#include "register_tools/precalc_settings.h"
#include "stores/global_register/register_files.h"

namespace {

// Offers up to three packed copies of a register's data, one question at a time, and writes those
// the user accepts. OfferRecompression decides which offers apply and hands the first to
// PackSimpleRle, which asks again once the packed size is known. Both work on the register's own
// source, either the open file m_pReadFile or the buffer m_pData. The order matters: the first
// offer may replace the file by the buffer, and the later steps see that change.
const TPrecalcText kTextDone{"Gotowe", "Done", "Done"};
const TPrecalcText kTextErrorDot{"An error occurred.", "An error occurred.", "An error occurred."};
const TPrecalcText kTextErrorLz4e{"Wystąpił błąd.", "An error occurred.", "An error occurred."};
const TPrecalcText kTextError{"Wystąpił błąd", "An error occurred", "An error occurred"};
const TPrecalcText kTextNoMemory{"Not enough memory", "Not enough memory", "Not enough memory"};
const TPrecalcText kTextReadError{"Błąd odczytu danych", "Error reading data from disk", "Error reading data from disk"};

bool Ask(const std::string& text) { return AskPrecalcQuestion(PrecalcText(kCaptionQuestion), text); }
void Notice(const TPrecalcText& text) {
    ShowPrecalcMessage(PrecalcText(kCaptionInformation), PrecalcText(text), TPromptIcon::Information);
}

}  // namespace

void TGlobalRegister::OfferRecompression(const std::filesystem::path& name, int level) {
    // The setting and the caller's level both act as ceilings: with setting 3 and level 2 the
    // first two offers can appear, the third cannot.
    const int A = GetGlobalRegisterSettings().m_nAskForGlobalRegisterRecompression.load();
    if (A == 0) return;
    const bool polish = GetGlobalRegisterSettings().m_nLanguageId.load() == 0;
    const std::string file = name.string();
    if (level >= 1 && m_strType.size() == 3) {
        const std::string text =
            polish ? "Czy przygotować spakowaną wersję (simple for random access) danych pliku " + file
                   : "Should prepare a compressed version (simple for random access) of file " + file;
        // "Done" follows a written file only; a second No inside PackSimpleRle also returns false
        // and stays silent here.
        if (Ask(text) && PackSimpleRle(name)) Notice(kTextDone);
    }
    if (m_byStorageKind != 0) return;
    const uint16_t f = uint16_t((m_bGroupedPieces ? FLAG_GROUPED : 0) | (m_byEntryWidth == 2 ? FLAG_TWO_BYTE_ENTRIES : 0));
    // Counts entries, not bytes: 1000 two-byte entries need 2000 bytes, hence the multiplication
    // by the entry width below.
    const uint64_t n = GetIndexCount();
    if (A >= 2 && level >= 2 && m_strType.size() >= 3) {
        const std::string text = polish ? "Czy przygotować spakowaną wersję (LZW for random access) danych pliku " + file
                                        : "Should prepare a compressed version (LZW for random access) of file" + file;
        if (Ask(text)) {
            auto packer = RandomAccessLZWBuffer::CreatePackedWriter(m_byEntryWidth == 2);
            const std::filesystem::path target = MakePackedFileName(name, true);
            bool ok = !target.empty();
            // An open file is packed from its start, so it is rewound first, since earlier reads
            // may have left it anywhere. Without one, the buffer must hold all n entries before
            // packing begins.
            if (ok && m_pReadFile) {
                ok = std::fseek(m_pReadFile, 0, SEEK_SET) == 0 && packer->PackFromFile(target, m_pReadFile, n, f);
            } else if (ok) {
                ok = m_pData && m_nDataBytes >= n * m_byEntryWidth && packer->Pack(n, m_pData, false, 0, 0, 1) &&
                     packer->Save(target, true, f);
            }
            if (!ok) Notice(kTextErrorDot);
        }
    }
    if (A >= 3 && level >= 3 && m_strType.size() >= 3) {
        if (Ask("Czy przygotować spakowaną wersję (LZ4e for random access) danych pliku " + file) && m_pReadFile) {
            const std::filesystem::path target = MakePackedFileName(name, false);
            if (target.empty() || !PackDataFileInBuckets(target, m_pReadFile, n * m_byEntryWidth, f))
                Notice(kTextErrorLz4e);
        }
    }
}

// Returns true only once the packed file is written; a refusal, a failure or an unsuitable
// register gives false.
bool TGlobalRegister::PackSimpleRle(const std::filesystem::path& name) {
    // The image codes one byte per entry: two-byte entries would be cut in halves.
    if (m_byEntryWidth != 1) return false;
    const uint64_t n = GetIndexCount();
    if (m_pReadFile && !m_pData) {
        uint8_t* data = nullptr;
        // At least one byte is requested, because malloc(0) may return null and would look like a
        // failure.
        if (std::fseek(m_pReadFile, 0, SEEK_SET) == 0) data = static_cast<uint8_t*>(std::malloc(size_t(n ? n : 1)));
        if (!data) {
            ShowPrecalcMessage(PrecalcText(kCaptionError), PrecalcText(kTextNoMemory), TPromptIcon::Error);
            return false;
        }
        if (std::fread(data, 1, size_t(n), m_pReadFile) != n) {
            std::free(data);
            ShowPrecalcMessage(PrecalcText(kCaptionError), PrecalcText(kTextReadError), TPromptIcon::Error);
            return false;
        }
        // The file is given up only after a complete read, so a failed read leaves the register on
        // its file. From here the register holds the data in memory, and stays so even if the user
        // declines below.
        std::fclose(m_pReadFile);
        m_pReadFile = nullptr;
        m_nReadFileBytes = 0;
        m_pData = data;
        m_nDataBytes = n;
    }
    if (!m_pData || m_nDataBytes < n) return false;
    std::vector<uint8_t> image;
    if (!BuildRunLengthImage(m_pData, n, image)) return false;
    char question[96];
    // The figure is the packed size as a share of the original: 250 bytes from 1000 shows 25.00%,
    // so lower is better.
    std::snprintf(question, sizeof question, "Possible mem.save ratio = %0.2f%%. Continue?",
                  100.0 * double(image.size()) / double(n));
    if (!Ask(question)) return false;
    const std::filesystem::path target = MakePackedFileName(name, false);
    if (target.empty() || !WritePackedDataFile(image.data(), image.size(), target)) {
        Notice(kTextError);
        return false;
    }
    return true;
}

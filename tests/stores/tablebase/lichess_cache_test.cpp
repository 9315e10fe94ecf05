/*
 * Tests the cache of tablebase answers in memory and on disk. An answer is encoded as a binary
 * record under a position key, appended to the file of its start position, and later read back
 * into a shared map in which lookups search. The tests write files byte by byte, sound or damaged,
 * and check what is loaded, what the file holds afterwards and which messages appear. The fixture
 * supplies a folder and collects messages; Take hands over those gathered since the last call.
 * Since the map is shared, a test that loads repeatedly must call ClearLichessCache before each
 * load, or entries of the previous round would satisfy its lookups.
 */
#include "stores/tablebase/lichess_cache.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>
#include <random>
#include <string>
#include <vector>

#include "platform/atomic_file.h"
#include "stores/tablebase/lichess_test_support.h"

namespace tablebase_test {
namespace {

namespace fs = std::filesystem;

using LichessCache = LichessFixture;

// Replaces the whole file and creates missing parent folders first. The stream is flushed and
// closed on return, so the bytes can be read at once.
void WriteBytes(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

std::string ReadBytes(const fs::path& path) { return platform::ReadFileBytes(path); }

// A key is a FEN whose blanks are underscores, with 64 as its move number. The win and loss keys
// differ only in the side to move. All three keys have 31 characters, which the record sizes below
// depend on.
const std::string kWinKey = "4k3/8/4K3/8/8/8/8/7Q_w_-_-_0_64";
const std::string kDrawKey = "8/8/8/4k3/8/8/8/4K2B_w_-_-_0_64";
const std::string kLossKey = "4k3/8/4K3/8/8/8/8/7Q_b_-_-_0_64";

// Pins the layout, since existing files must stay readable: two leading bytes, the key, six bytes
// for the position and eight for each move. Here that is 2 + 28 + 6 + 8 = 44 bytes.
TEST_F(LichessCache, RecordBytesAreTheFileFormat) {
    TLichessAnswer a;
    a.m_chResult = 1;
    a.m_shDtm = -2;
    a.m_byDtz = 3;
    a.m_shMoveCount = 1;
    a.m_vMoves = {{8, 16, 12, 0, -1, 0x0102, 7}};
    const std::string key = "k7/8/8/8/8/8/8/K7_w_-_-_0_64";
    std::string expected = {char(key.size()), 1};
    expected += key;
    // 16-bit values are stored low byte first, so -2 becomes FE FF and the count 1 becomes 1, 0.
    // The braces build the string from single chars, which keeps the zero bytes that a plain
    // literal would end at.
    expected += std::string{1, char(0xFE), char(0xFF), 3, 1, 0};
    expected += std::string{8, 16, 12, 0, char(0xFF), 2, 1, 7};
    EXPECT_EQ(EncodeLichessRecord(key, a), expected);
    EXPECT_EQ(expected.size(), 8 + key.size() + 8u);
}

// The path depends on the start position, so two problems do not share a file.
TEST_F(LichessCache, FileIsNamedAfterTheStartPosition) {
    const TChessboard board = BoardOf(kWinFen);
    const fs::path path = LichessCacheFilePath(board);
    EXPECT_EQ(path.parent_path(), m_folder->path() / "SavedTmpSyzygyData");
    EXPECT_EQ(path.extension(), ".lichess");
    EXPECT_NE(path, LichessCacheFilePath(BoardOf(kDrawFen)));
}

TEST_F(LichessCache, AppendedRecordsLoadBack) {
    // A start position from which all three recorded positions can arise.
    const TChessboard start = BoardOf("4k3/8/4K3/8/8/8/8/6BQ w - - 0 1");
    const fs::path path = LichessCacheFilePath(start);
    const std::vector<std::pair<std::string, TLichessAnswer>> records = {
        {kWinKey, AnswerWithMoves(1, 1, 1, 4)},
        {kDrawKey, AnswerWithMoves(0, LICHESS_NO_DTM, 0, 0)},
        {kLossKey, AnswerWithMoves(-1, -4, 2, 255)},  // the longest record there is
    };
    std::string expectedBytes;
    // Each append must add exactly the encoded record, with no header or separator, so the file
    // equals the plain concatenation.
    for (const auto& [key, answer] : records) {
        ASSERT_TRUE(AppendLichessCacheRecord(key, answer, start));
        expectedBytes += EncodeLichessRecord(key, answer);
    }
    EXPECT_EQ(ReadBytes(path), expectedBytes);  // appended, nothing else

    ASSERT_TRUE(LoadLichessCacheFile(nullptr, start, true));
    for (const auto& [key, answer] : records) EXPECT_EQ(FindLichessCacheEntry(key), answer) << key;
    EXPECT_TRUE(m_messages.Take().empty());
}

// A problem's file holds answers for positions that can arise from its
// start position: one whose material could not (more of a kind than the
// start and its pawns' promotions give, more pawns, another side's men) is
// someone else's record or a damaged one, and is refused with a message;
// the records after it still load.
TEST_F(LichessCache, RecordsOfPositionsThatCannotAriseFromTheStartAreRefused) {
    // The start has king, rook and pawn against a bare king. One pawn allows one promoted piece,
    // but only once the pawn itself is gone.
    const TChessboard start = BoardOf("4k3/8/4K3/8/8/8/P7/7R w - - 0 1");
    const fs::path path = LichessCacheFilePath(start);
    const TLichessAnswer answer = AnswerWithMoves(1, 3, 1, 2);
    struct Case {
        const char* key;
        bool taken;
    };
    const Case cases[] = {
        {"4k3/8/4K3/8/8/8/P7/7R_w_-_-_0_64", true},   // the start itself
        {"4k3/8/4K3/8/8/8/P7/7R_b_-_-_0_64", true},   // the other side to move
        {"4k3/8/4K3/8/8/8/8/7R_w_-_-_0_64", true},    // the pawn taken
        {"4k3/8/4K3/8/8/8/8/Q6R_w_-_-_0_64", true},   // the pawn promoted
        {"4k3/8/4K3/8/8/8/P7/Q6R_w_-_-_0_64", false}, // a queen beside the pawn
        {"4k3/8/4K3/8/8/8/P7/7Q_w_-_-_0_64", false},  // a queen instead of the rook
        {"4k3/8/4K3/8/8/8/PP6/7R_w_-_-_0_64", false}, // a pawn more
        {"4k3/8/4K3/8/8/8/P7/6RR_b_-_-_0_64", false}, // a rook more
        {"4k3/4p3/4K3/8/8/8/P7/7R_w_-_-_0_64", false},// a black pawn
        {"8/8/8/4k2b/8/8/8/4K3_w_-_-_0_64", false},   // another problem's
    };
    // All records go into one file, the refused ones last. Getting a message for each of the six
    // shows that reading goes on behind a refused one.
    std::string bytes;
    for (const Case& c : cases) bytes += EncodeLichessRecord(c.key, answer);
    WriteBytes(path, bytes);
    // The load reports false although four records were taken: one refused record is enough.
    EXPECT_FALSE(LoadLichessCacheFile(nullptr, start, true));
    size_t refused = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(FindLichessCacheEntry(c.key).has_value(), c.taken);
        refused += !c.taken;
    }
    const auto messages = m_messages.Take();
    ASSERT_EQ(messages.size(), refused);
    EXPECT_EQ(messages[0].m_sCaption, "Error");
    // rfind with position 0 can match only at the start, so this checks a prefix; the rest of the
    // text is free except for the key looked for next.
    EXPECT_EQ(messages[0].m_sText.rfind("Error reading file " + path.string(), 0), 0u) << messages[0].m_sText;
    EXPECT_NE(messages[0].m_sText.find("4k3/8/4K3/8/8/8/P7/Q6R_w_-_-_0_64"), std::string::npos) << messages[0].m_sText;
}

TEST_F(LichessCache, LookupIgnoresTheMoveNumberOnly) {
    {
        // The map is shared, so direct access needs its lock. The inner block gives the lock back
        // before the lookups begin.
        std::lock_guard<platform::CriticalSection> lock(LichessAnswerLock());
        LichessAnswerMap()[kWinKey] = AnswerWithMoves(1, 1, 1, 2);
        LichessAnswerMap()["8/8/8/4k3/8/8/8/4K2B_w_-_-_01_5"] = AnswerWithMoves(0, LICHESS_NO_DTM, 0, 0);
    }
    // The board gives its own move number (1); the entry was stored with 64.
    EXPECT_TRUE(FindLichessCacheEntry(BoardOf(kWinFen)));
    // What has to match is the key up to its last underscore: with the move numbers 12 and 64 cut
    // off, both keys end in "_0".
    EXPECT_TRUE(FindLichessCacheEntry("4k3/8/4K3/8/8/8/8/7Q_w_-_-_0_12"));
    EXPECT_FALSE(FindLichessCacheEntry(BoardOf(kLossFen)));            // other side to move
    EXPECT_FALSE(FindLichessCacheEntry("8/8/8/4k3/8/8/8/4K2B_w_-_-_0_1"));  // "0" is no prefix of "01"
    EXPECT_FALSE(FindLichessCacheEntry("4k3/8/4K3/8/8/8/8/7Q"));       // no field to cut
    const auto copy = FindLichessCacheEntry(kWinKey);
    ClearLichessCache();
    EXPECT_FALSE(FindLichessCacheEntry(kWinKey));
    EXPECT_EQ(copy->m_vMoves.size(), 2u);  // the caller's copy outlives the entry
}

// Cuts a file of three records at every possible length. The records take 8 + 31 + 8 * moves
// bytes, so they are 71, 39 and 2079 long and end at 71, 110 and 2189.
TEST_F(LichessCache, FileCutAtEveryLengthLoadsEveryWholeRecord) {
    const fs::path path = m_folder->path() / "cut.lichess";
    const std::vector<std::pair<std::string, TLichessAnswer>> records = {
        {kWinKey, AnswerWithMoves(1, 1, 1, 4)},
        {kDrawKey, AnswerWithMoves(0, LICHESS_NO_DTM, 0, 0)},
        {kLossKey, AnswerWithMoves(-1, -4, 2, 255)},
    };
    std::string all;
    std::vector<size_t> ends;
    for (const auto& [key, answer] : records) {
        all += EncodeLichessRecord(key, answer);
        ends.push_back(all.size());
    }
    for (size_t length = 0; length <= all.size(); ++length) {
        SCOPED_TRACE(length);
        WriteBytes(path, all.substr(0, length));
        ClearLichessCache();
        const TLichessLoadResult r = ReadLichessCacheFile(nullptr, path, true);
        size_t whole = 0;
        while (whole < ends.size() && ends[whole] <= length) ++whole;
        // A length is a cut unless it is 0 or the end of a record: 70 is a cut with no whole
        // record, 71 is one whole record and no cut, 72 is one whole record and a cut. An empty
        // file thus opens without a complaint.
        const bool cut = length != (whole ? ends[whole - 1] : 0);
        ASSERT_TRUE(r.m_bOpened);
        ASSERT_EQ(r.m_nRecords, whole);
        // The bytes used stop at the last whole record and leave out the torn rest.
        ASSERT_EQ(r.m_nBytesUsed, whole ? ends[whole - 1] : 0);
        ASSERT_EQ(r.m_bRejected, cut);
        for (size_t i = 0; i < records.size(); ++i)
            ASSERT_EQ(FindLichessCacheEntry(records[i].first).has_value(), i < whole);
        const auto messages = m_messages.Take();
        ASSERT_EQ(messages.size(), cut ? 1u : 0u);
        if (cut) {
            EXPECT_EQ(messages[0].m_sText, "Error reading file " + path.string());
            EXPECT_EQ(messages[0].m_sCaption, "Error");
        }
    }
}

// A malformed record ends the load, unlike one that merely does not fit the start position. What
// was read before it stays in the map.
TEST_F(LichessCache, RefusedRecordEndsTheLoadAndKeepsTheEarlierOnes) {
    const std::string good = EncodeLichessRecord(kWinKey, AnswerWithMoves(1, 1, 1, 2));
    const std::string after = EncodeLichessRecord(kDrawKey, AnswerWithMoves(0, LICHESS_NO_DTM, 0, 0));
    const TLichessAnswer base = AnswerWithMoves(-1, -4, 2, 2);
    const size_t L = kLossKey.size();
    // With the key's 31 characters this is 2 + 31 + 6 + 8 = 47. Within a move, byte 1 is the
    // target square and byte 4 the result, so the cases change bytes 48 and 51. The base answer
    // needs its two moves for these bytes to exist.
    const size_t move1 = 2 + L + 6 + 8;  // the second move's first byte
    // Each lambda runs at once and returns a sound record with one byte changed; the key cases
    // encode a bad key instead. The length stays right in all of them, so the content alone causes
    // the refusal.
    struct Case {
        const char* name;
        std::string record;
    } cases[] = {
        {"square 64", [&] { auto r = EncodeLichessRecord(kLossKey, base); r[move1 + 1] = 64; return r; }()},
        {"from equals to", [&] { auto r = EncodeLichessRecord(kLossKey, base); r[move1 + 1] = r[move1]; return r; }()},
        {"move result 2", [&] { auto r = EncodeLichessRecord(kLossKey, base); r[move1 + 4] = 2; return r; }()},
        {"move result -3", [&] { auto r = EncodeLichessRecord(kLossKey, base); r[move1 + 4] = char(-3); return r; }()},
        {"position result 5", [&] { auto r = EncodeLichessRecord(kLossKey, base); r[2 + L] = 5; return r; }()},
        {"position result -3", [&] { auto r = EncodeLichessRecord(kLossKey, base); r[2 + L] = char(-3); return r; }()},
        {"count differs from its byte", [&] { auto r = EncodeLichessRecord(kLossKey, base); r[2 + L + 4] = 3; return r; }()},
        {"key is no position", EncodeLichessRecord("8/8/8/8/8/8/8/8_w_-_-_0_64", base)},
        {"key with blanks", EncodeLichessRecord("4k3/8/4K3/8/8/8/8/7Q b - - 0 64", base)},
        {"empty key", EncodeLichessRecord("", base)},
    };
    const fs::path path = m_folder->path() / "bad.lichess";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The record behind the bad one is sound, so its absence from the map shows that the
        // reader stopped.
        WriteBytes(path, good + c.record + after);
        ClearLichessCache();
        const TLichessLoadResult r = ReadLichessCacheFile(nullptr, path, true);
        EXPECT_EQ(r.m_nRecords, 1u);
        EXPECT_TRUE(r.m_bRejected);
        EXPECT_TRUE(FindLichessCacheEntry(kWinKey));
        EXPECT_FALSE(FindLichessCacheEntry(kDrawKey));
        const auto messages = m_messages.Take();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].m_sText, "Error reading file " + path.string());
    }
}

// Two records with one key: the second replaces the first whether or not a warning is shown. The
// setting controls only the message, and the comparison only its ending.
TEST_F(LichessCache, LaterRecordWinsAndDuplicatesAreReportedOnRequest) {
    const TLichessAnswer first = AnswerWithMoves(1, 1, 1, 3);
    TLichessAnswer sameButReserved = first;
    sameButReserved.m_vMoves[1].m_byReserved = 9;  // not compared
    sameButReserved.m_vMoves[2].m_byPromotion |= 0x20;  // only the kind's five bits count
    TLichessAnswer other = first;
    other.m_vMoves[2].m_shDtm = 77;
    TLichessAnswer otherKind = first;
    // XOR is sure to change the kind, whatever it was, and the changed bit lies within the five
    // that count.
    otherKind.m_vMoves[0].m_byPromotion ^= 0x01;
    const fs::path path = m_folder->path() / "dup.lichess";
    // Only the address matters: it must come back unchanged as the owner of the message.
    int owner = 0;

    struct Case {
        bool warn;
        const TLichessAnswer* second;
        const char* ending;  // nullptr: no message
    } cases[] = {
        {false, &other, nullptr},
        {true, &sameButReserved, "\n\nBoth entries are the same"},
        {true, &other, "\n\nEntries differ"},
        {true, &otherKind, "\n\nEntries differ"},
    };
    for (const Case& c : cases) {
        GetLichessSettings().m_bWarningOnLichessDataRepetition = c.warn;
        WriteBytes(path, EncodeLichessRecord(kWinKey, first) + EncodeLichessRecord(kWinKey, *c.second));
        ClearLichessCache();
        // Both records count as read, although the map ends up with one entry.
        EXPECT_TRUE(ReadLichessCacheFile(&owner, path, true).m_nRecords == 2);
        EXPECT_EQ(FindLichessCacheEntry(kWinKey), *c.second);
        const auto messages = m_messages.Take();
        if (!c.ending) {
            EXPECT_TRUE(messages.empty());
            continue;
        }
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].m_sText, "Duplicate entry " + kWinKey + "\nwhile reading file " + path.string() + c.ending);
        EXPECT_EQ(messages[0].m_sCaption, "Warning");
        EXPECT_EQ(messages[0].m_pOwner, &owner);
    }
}

// The tail is cut after 11 bytes, which is two leading bytes and nine of the key. If it stayed,
// the reader would take the bytes of the next record for the rest of the torn one, and both would
// be lost.
TEST_F(LichessCache, AppendDropsATornTail) {
    const fs::path path = m_folder->path() / "SavedTmpSyzygyData" / "torn.lichess";
    const std::string first = EncodeLichessRecord(kWinKey, AnswerWithMoves(1, 1, 1, 2));
    const std::string torn = EncodeLichessRecord(kDrawKey, AnswerWithMoves(0, LICHESS_NO_DTM, 0, 3)).substr(0, 11);
    WriteBytes(path, first + torn);
    const TLichessAnswer third = AnswerWithMoves(-1, -4, 2, 1);
    ASSERT_TRUE(AppendLichessCacheRecord(kLossKey, third, path));
    EXPECT_EQ(ReadBytes(path), first + EncodeLichessRecord(kLossKey, third));
    const TLichessLoadResult r = ReadLichessCacheFile(nullptr, path, true);
    EXPECT_EQ(r.m_nRecords, 2u);
    EXPECT_FALSE(r.m_bRejected);
}

// A damaged byte anywhere in the file: the next answer appended must still
// read back (the reader stops at the first record it refuses, so an answer
// put behind that record would be lost for good), and no byte of the old
// file may be thrown away.
TEST_F(LichessCache, AnAnswerAppendedToADamagedFileReadsBack) {
    const fs::path path = m_folder->path() / "SavedTmpSyzygyData" / "flipped.lichess";
    const std::string old = EncodeLichessRecord(kWinKey, AnswerWithMoves(1, 1, 1, 2)) +
                            EncodeLichessRecord(kDrawKey, AnswerWithMoves(0, LICHESS_NO_DTM, 0, 3)) +
                            EncodeLichessRecord(kWinKey, AnswerWithMoves(1, 3, 1, 1));
    const TLichessAnswer added = AnswerWithMoves(-1, -4, 2, 1);
    // A fixed seed gives the same damage in every run, so a failing trial number can be repeated.
    std::mt19937 rng(41);
    for (int trial = 0; trial < 400; ++trial) {
        std::string bad = old;
        // Flips a single bit. It may hit a length, a count or a key and shift or spoil what
        // follows, or a distance, where the record stays readable with another value.
        bad[rng() % bad.size()] ^= char(1u << (rng() % 8));
        SCOPED_TRACE(trial);
        // Empties the folder, because the check below reads every file in it and would also find
        // what an earlier trial left.
        fs::remove_all(path.parent_path());
        WriteBytes(path, bad);
        ASSERT_TRUE(AppendLichessCacheRecord(kLossKey, added, path));
        ClearLichessCache();
        (void)ReadLichessCacheFile(nullptr, path, true);
        (void)m_messages.Take();
        ASSERT_EQ(FindLichessCacheEntry(kLossKey), added);
        // The damaged bytes are kept: in the file or beside it.
        std::string kept;
        // The damaged content must turn up in one unbroken piece, so a file from which only the
        // sound records were kept would not pass.
        for (const auto& e : fs::directory_iterator(path.parent_path())) kept += ReadBytes(e.path());
        ASSERT_NE(kept.find(bad), std::string::npos);
    }
}

// Three reasons to refuse an append: a second instance, an answer that is still pending, and a key
// of 256 characters, one more than the single length byte can express. None of them may create the
// file or show a message.
TEST_F(LichessCache, NothingIsWrittenInASecondInstanceOrForAnUnstorableAnswer) {
    const TChessboard start = BoardOf(kWinFen);
    GetLichessSettings().m_bSecondInstance = true;
    EXPECT_FALSE(AppendLichessCacheRecord(kWinKey, AnswerWithMoves(1, 1, 1, 2), start));
    // Switched back so that the next two refusals come from the answer and the key, not from this
    // setting.
    GetLichessSettings().m_bSecondInstance = false;
    EXPECT_FALSE(AppendLichessCacheRecord(kWinKey, LichessPendingAnswer(), start));
    EXPECT_FALSE(AppendLichessCacheRecord(std::string(256, 'k'), AnswerWithMoves(1, 1, 1, 2), start));
    EXPECT_FALSE(fs::exists(LichessCacheFilePath(start)));
    // A missing file is no error.
    EXPECT_FALSE(LoadLichessCacheFile(nullptr, start, true));
    EXPECT_FALSE(ReadLichessCacheFile(nullptr, LichessCacheFilePath(start), true).m_bOpened);
    EXPECT_TRUE(m_messages.Take().empty());
}

// No folder can be made below a regular file, so every append fails. Five failures on two paths
// must give two messages, in the order in which the paths first failed.
TEST_F(LichessCache, WriteErrorIsReportedOncePerPath) {
    WriteBytes(m_folder->path() / "blocker", "a file where a folder should be");
    const fs::path first = m_folder->path() / "blocker" / "a.lichess";
    const fs::path second = m_folder->path() / "blocker" / "b.lichess";
    const TLichessAnswer answer = AnswerWithMoves(1, 1, 1, 1);
    for (const fs::path& path : {first, first, first, second, second}) EXPECT_FALSE(AppendLichessCacheRecord(kWinKey, answer, path));
    const auto messages = m_messages.Take();
    ASSERT_EQ(messages.size(), 2u);
    const std::string current = fs::current_path().string();
    EXPECT_EQ(messages[0].m_sText, "Error writing do file " + first.string() + "\n\nCurrent directory = " + current);
    EXPECT_EQ(messages[1].m_sText, "Error writing do file " + second.string() + "\n\nCurrent directory = " + current);
    EXPECT_EQ(messages[0].m_sCaption, "");
    EXPECT_EQ(messages[0].m_pOwner, nullptr);
}

// What stands at the cache file's name and is no regular file of a sane size
// (a FIFO with no writer, a link to one, a file past the cap) is not read:
// the append fails at once, says so, and leaves the name as it was.
TEST_F(LichessCache, AnAppendReadsNoFifoAndNoOversizedFile) {
    const fs::path fifo = m_folder->path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path big = m_folder->path() / "big.lichess";
    WriteBytes(big, "");
    // One byte above 64 MiB: 67108864 + 1. Resizing sets the length without writing the data.
    fs::resize_file(big, (64u << 20) + 1);  // sparse
    const fs::path link = m_folder->path() / "link.lichess";
    fs::create_symlink(fifo, link);
    for (const fs::path& path : {fifo, link, big}) {
        SCOPED_TRACE(path.filename().string());
        // symlink_status does not follow the link, so a link that was replaced by a regular file
        // would be noticed.
        const auto type = fs::symlink_status(path).type();
        // Runs in a thread of its own, because opening a FIFO for reading blocks until a writer
        // comes and would otherwise hang the test.
        auto append = std::async(std::launch::async,
                                 [&] { return AppendLichessCacheRecord(kWinKey, AnswerWithMoves(1, 1, 1, 1), path); });
        if (append.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            // Hands the waiting reader an end of file so that the test can end.
            const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            // A non-blocking open for writing fails when nobody reads the FIFO, so there may be no
            // descriptor to close.
            if (fd >= 0) ::close(fd);
            ADD_FAILURE() << "the append waits on the FIFO";
        }
        // Waits for the append to end, which must happen before path, captured by reference, goes
        // out of use.
        EXPECT_FALSE(append.get());
        EXPECT_EQ(fs::symlink_status(path).type(), type);
        // The link gets its own message although its target was reported just before: a path is
        // counted by its name, not by what it leads to.
        ASSERT_EQ(m_messages.Take().size(), 1u);
    }
    // The refused file is neither cut nor extended.
    EXPECT_EQ(fs::file_size(big), (64u << 20) + 1);
}

}  // namespace
}  // namespace tablebase_test

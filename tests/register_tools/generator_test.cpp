// The generator: king and queen (rook) against king generated level by level
// and compared with a test-only retrograde solver at every index; both
// storage forms; the side files of a run; stop, pause and continuation;
// the questions and the failure path.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "endgame_oracle.h"
#include "generator_test_support.h"
#include "stores/global_register/file_io.h"
#include "stores/global_register/packed_buffer.h"
#include "stores/global_register/register_files.h"
#include "register_tools/register_mate_test.h"
#include "register_tools/verifier.h"

using namespace register_test;

namespace {

const OneManEndgame& Oracle(uint8_t piece) {
    static const OneManEndgame queen(WHITE_QUEEN), rook(WHITE_ROOK);
    return piece == WHITE_QUEEN ? queen : rook;
}

class Generator : public GeneratorFiles {};

// The solver's mate length of every index of the type (0 for no position).
const std::vector<uint8_t>& OracleLengths(uint8_t piece) {
    static std::map<uint8_t, std::vector<uint8_t>> made;
    std::vector<uint8_t>& lengths = made[piece];
    if (!lengths.empty()) return lengths;
    TGlobalRegister reg(PositionTypeCodeOfName(piece == WHITE_QUEEN ? "Q" : "R"));
    lengths.assign(reg.GetIndexCount(), 0);
    TChessboard b(false);
    for (uint64_t i = 1; i < lengths.size(); ++i) {
        if (!reg.SetBoardByIndexUntracked(i, b)) continue;
        uint8_t p = 64;
        for (uint8_t s = 0; s < 64; ++s)
            if (b.m_aBoard[s] == piece) p = s;
        lengths[i] = uint8_t(std::max(0, Oracle(piece).MateIn(b.WhiteKingSquare(), b.BlackKingSquare(), p)));
    }
    return lengths;
}

// Every index of the type holds the solver's mate length.
void ExpectOracleData(const std::vector<uint8_t>& data, uint8_t piece) {
    const std::vector<uint8_t>& want = OracleLengths(piece);
    ASSERT_EQ(data.size(), want.size());
    int longest = 0, wrong = 0;
    for (uint64_t i = 1; i < data.size(); ++i) {
        if (data[i] != want[i] && ++wrong <= 5) ADD_FAILURE() << "index " << i << ": " << int(data[i]) << " != " << int(want[i]);
        longest = std::max<int>(longest, data[i]);
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(longest, piece == WHITE_QUEEN ? 10 : 16);
}

TEST_F(Generator, KingAndQueenOrRookAgainstKingMatchTheSolver) {
    for (const uint8_t piece : {WHITE_QUEEN, WHITE_ROOK}) {
        const std::string D = piece == WHITE_QUEEN ? "Q.precalc" : "R.precalc";
        ASSERT_EQ(Generate(piece == WHITE_QUEEN ? "Q" : "R"), GENERATION_DONE);
        const std::vector<uint8_t> data = ReadBytes(Precalc(D));
        ExpectOracleData(data, piece);
        // The closing pass is the last level saved; the packed copy holds the same bytes.
        EXPECT_EQ(ReadBytes(Precalc(D + ".iter")), (std::vector<uint8_t>{255, 0, 0, 0}));
        EXPECT_TRUE(std::filesystem::exists(Precalc(D + ".lz4")));
        EXPECT_TRUE(std::filesystem::exists(Precalc(D + ".BAK")));
        EXPECT_FALSE(std::filesystem::exists(Precalc(D + ".SAVE_PENDING")));
        // The cache reads the new data (its .lz4 first).
        Board b({{WHITE_KING, Sq("a1")}, {BLACK_KING, Sq("h8")}, {piece, Sq("d4")}});
        TGlobalRegisterAccessGuard g(FindGlobalRegisterByMaterial(b.board));
        ASSERT_NE(g.Get(), nullptr);
        const uint8_t n = data[g.Get()->GetIndexWithoutPawns(b.board)];
        EXPECT_EQ(g.Get()->IsMateByIndex(b.board), n == 0 ? 0 : 2 * n - 1);
    }
    ExpectSampledMatesFromSearch("Q", ReadBytes(Precalc("Q.precalc")), 4, 6, 1);
    ExpectSampledMatesFromSearch("R", ReadBytes(Precalc("R.precalc")), 4, 6, 2);
}

// The two storage forms give the same mate lengths.
TEST_F(Generator, StatusMapFormGivesTheSameData) {
    ASSERT_EQ(Generate("Q"), GENERATION_DONE);
    const std::vector<uint8_t> oneByte = ReadBytes(Precalc("Q.precalc"));
    for (const char* f : {"Q.precalc", "Q.precalc.iter", "Q.precalc.lz4", "Q.precalc.BAK"}) std::filesystem::remove(Precalc(f));
    GetGlobalRegisterTestHooks().m_bForceStatusMapForm = true;
    ASSERT_EQ(Generate("Q"), GENERATION_DONE);
    GetGlobalRegisterTestHooks().m_bForceStatusMapForm = false;
    EXPECT_EQ(ReadBytes(Precalc("Q.precalc")), oneByte);
    EXPECT_EQ(std::filesystem::file_size(Precalc("Q.precalc.BIT_DATA")), 40960u / 4);
    EXPECT_FALSE(std::filesystem::exists(Precalc("Q.precalc.details")));
    EXPECT_FALSE(std::filesystem::exists(Precalc("Q.precalc.lz4")));
}

// The details entries widened to two bytes during the run (at a White and at
// a Black level; across a stop and a continuation) keep every mate length
// of the one-byte form.
TEST_F(Generator, TwoByteEntriesKeepEveryLength) {
    struct Case {
        const char* type;
        uint8_t piece;
        uint16_t switchLevel;
        uint16_t stopAtLevel;  // 0: no stop
    };
    for (const Case& c : {Case{"Q", WHITE_QUEEN, 5, 0}, Case{"R", WHITE_ROOK, 6, 9}}) {
        SCOPED_TRACE(c.type);
        // The lengths the one-byte form stores (checked above against the solver).
        const std::vector<uint8_t>& oneByte = OracleLengths(c.piece);
        const std::string D = std::string(c.type) + ".precalc";
        const uint64_t count = oneByte.size();
        if (c.stopAtLevel) {
            GetGlobalRegisterTestHooks().m_fnBeforeGenerationLevel = [this, &c](uint16_t level) {
                if (level == c.stopAtLevel) m_RunState = 3;
            };
            ASSERT_EQ(GenerateWithTwoByteEntries(c.type, c.switchLevel), GENERATION_CANCELLED);
            GetGlobalRegisterTestHooks().m_fnBeforeGenerationLevel = nullptr;
            m_RunState = 0;
            EXPECT_EQ(std::filesystem::file_size(Precalc(D + ".details")), 2 * count);
            Prompts::Get().decideThree = [](const std::string& q) {
                return q.find("already exists") != std::string::npos ? TPromptAnswer::Yes : TPromptAnswer::Cancel;
            };
        }
        ASSERT_EQ(GenerateWithTwoByteEntries(c.type, c.switchLevel), GENERATION_DONE);

        const std::vector<uint16_t> entries = TwoByteEntries(ReadBytes(Precalc(D)));
        ASSERT_EQ(entries.size(), count);
        EXPECT_EQ(entries[0], FLAG_TWO_BYTE_ENTRIES);
        EXPECT_TRUE(std::equal(entries.begin() + 1, entries.end(), oneByte.begin() + 1));
        // The one-byte file as it stood at the switch: the mates found by then.
        const std::vector<uint8_t> before = ReadBytes(Precalc(D + ".details.BAK"));
        ASSERT_EQ(before.size(), count);
        EXPECT_EQ(*std::max_element(before.begin(), before.end()), (c.switchLevel + 1) / 2);
        EXPECT_FALSE(std::filesystem::exists(Precalc(D + ".details")));
        EXPECT_TRUE(std::filesystem::exists(Precalc(D + ".BIT_DATA")));
        Prompts::Get().Clear();
    }
}

// Flag bit 2 of a generated file tells every reader: the cache's finder,
// the longest-mate scan, the verifier (which fixes two bytes) and the
// packed form with two-byte elements.
TEST_F(Generator, TwoByteDataIsReadByEveryReader) {
    const std::vector<uint8_t>& lengths = OracleLengths(WHITE_QUEEN);
    const uint64_t count = lengths.size();
    ASSERT_EQ(GenerateWithTwoByteEntries("Q", 5), GENERATION_DONE);
    const std::filesystem::path D = Precalc("Q.precalc");
    Board b({{WHITE_KING, Sq("a1")}, {BLACK_KING, Sq("h8")}, {WHITE_QUEEN, Sq("d4")}});

    auto expectReadersAgree = [&](const char* form) {
        SCOPED_TRACE(form);
        GetGlobalRegisterCache().UnloadAll(false);
        TGlobalRegisterAccessGuard g(FindGlobalRegisterByMaterial(b.board));
        ASSERT_NE(g.Get(), nullptr);
        EXPECT_EQ(g.Get()->m_byEntryWidth, 2);
        int wrong = 0;
        for (uint64_t i = 1; i < count; ++i) {
            const uint16_t want = lengths[i] ? uint16_t(2 * lengths[i] - 1) : 0;
            if (g.Get()->IsMateAtIndex(i) != want && ++wrong <= 3) ADD_FAILURE() << "index " << i;
        }
        std::set<uint64_t> longest;
        EXPECT_EQ(g.Get()->FindMaxMateIndexes(longest, 1, false), 10);
        ASSERT_EQ(longest.size(), 1u);
        EXPECT_EQ(lengths[*longest.begin()], 10);
    };
    expectReadersAgree("plain file");

    // The verifier: no fault on fresh data; a stored no-mate fixed in two bytes.
    auto verify = [&](TVerificationCounts& counts) {
        TRegisterJob job = Job();
        GetGlobalRegisterCache().UnloadAll(false);
        GetGlobalRegisterCache().MarkTypeInWork("Q", true);
        EXPECT_EQ(VerifyPrecalcDataThreadProc(b.board, job, 0, &counts), 1);
        GetGlobalRegisterCache().MarkTypeInWork("Q", false);
        m_RunState = 0;
    };
    TVerificationCounts counts;
    verify(counts);
    EXPECT_EQ(counts.m_nFaults, 0u);
    const std::vector<uint8_t> fresh = ReadBytes(D);
    const uint64_t five = uint64_t(std::find(lengths.begin(), lengths.end(), 5) - lengths.begin());
    std::vector<uint8_t> damaged = fresh;
    damaged[2 * five] = 0;
    WriteBytes(D, damaged);
    Prompts::Get().decideThree = [](const std::string& q) {
        return q.find("try to fix data") != std::string::npos ? TPromptAnswer::Yes : TPromptAnswer::Cancel;
    };
    verify(counts);
    EXPECT_EQ(counts.m_nFixed, 1u);
    EXPECT_EQ(ReadBytes(D), fresh);

    // Packed with two-byte elements, read through the cache alone.
    {
        auto packer = RandomAccessLZWBuffer::CreatePackedWriter(true);
        TFilePtr in(std::fopen(D.c_str(), "rb"));
        ASSERT_TRUE(in);
        ASSERT_TRUE(packer->PackFromFile(MakePackedFileName(D, true), in.get(), count, FLAG_TWO_BYTE_ENTRIES));
    }
    std::filesystem::remove(D);
    expectReadersAgree("packed file");
}

// A details file of neither width (cut short, or another type's) is not
// written into: the run ends before any level and the saved map stays.
TEST_F(Generator, DetailsFileOfAnotherSizeIsRefused) {
    GetGlobalRegisterTestHooks().m_fnBeforeGenerationLevel = [this](uint16_t level) {
        if (level == 3) m_RunState = 3;
    };
    ASSERT_EQ(GenerateWithTwoByteEntries("Q", 5), GENERATION_CANCELLED);
    GetGlobalRegisterTestHooks().m_fnBeforeGenerationLevel = nullptr;
    m_RunState = 0;
    const std::vector<uint8_t> map = ReadBytes(Precalc("Q.precalc"));
    std::vector<uint8_t> details = ReadBytes(Precalc("Q.precalc.details"));
    details.pop_back();
    WriteBytes(Precalc("Q.precalc.details"), details);
    Prompts::Get().decideThree = [](const std::string&) { return TPromptAnswer::Yes; };
    EXPECT_EQ(GenerateWithTwoByteEntries("Q", 5), GENERATION_FAILED);
    EXPECT_TRUE(Prompts::Get().Shown("Data file size and/or its header seems improper"));
    EXPECT_EQ(ReadBytes(Precalc("Q.precalc")), map);
    EXPECT_EQ(ReadBytes(Precalc("Q.precalc.details")), details);
}

// A stop keeps the last saved level on disk; the next run continues from it
// and ends with the data of an uninterrupted run.
TEST_F(Generator, StoppedRunContinuesFromTheLastSavedLevel) {
    ASSERT_EQ(Generate("R"), GENERATION_DONE);
    const std::vector<uint8_t> whole = ReadBytes(Precalc("R.precalc"));
    for (const char* f : {"R.precalc", "R.precalc.iter", "R.precalc.lz4", "R.precalc.BAK"}) std::filesystem::remove(Precalc(f));

    GetGlobalRegisterTestHooks().m_fnBeforeGenerationLevel = [this](uint16_t level) {
        if (level == 7) m_RunState = 3;
    };
    EXPECT_EQ(Generate("R"), GENERATION_CANCELLED);
    GetGlobalRegisterTestHooks().m_fnBeforeGenerationLevel = nullptr;
    m_RunState = 0;
    EXPECT_EQ(ReadBytes(Precalc("R.precalc.iter")), (std::vector<uint8_t>{6, 0, 0, 0}));
    EXPECT_FALSE(std::filesystem::exists(Precalc("R.precalc.lz4")));
    const std::vector<uint8_t> partial = ReadBytes(Precalc("R.precalc"));
    // Mates in at most three moves are known, longer ones not yet.
    EXPECT_EQ(std::count(partial.begin(), partial.end(), 4), 0);
    EXPECT_GT(std::count(partial.begin(), partial.end(), 3), 0);

    for (const TPromptAnswer answer : {TPromptAnswer::Cancel, TPromptAnswer::Yes}) {
        Prompts::Get().decideThree = [answer](const std::string& q) {
            return q.find("already exists") != std::string::npos ? answer : TPromptAnswer::Cancel;
        };
        EXPECT_EQ(Generate("R"), answer == TPromptAnswer::Yes ? GENERATION_DONE : GENERATION_CANCELLED);
        EXPECT_TRUE(Prompts::Get().Asked("File already exists and contains up to #4."));
    }
    EXPECT_EQ(ReadBytes(Precalc("R.precalc")), whole);
}

// A mate in 127 moves would be stored as the one-byte form's "not decided"
// mark and end as no mate: a run that finds such mates fails instead and
// keeps the last saved level.
TEST_F(Generator, MatesTooLongForOneByteEntriesFailTheRun) {
    GetGlobalRegisterTestHooks().m_fnBeforeGenerationLevel = [this](uint16_t level) {
        if (level == 3) m_RunState = 3;
    };
    ASSERT_EQ(Generate("Q"), GENERATION_CANCELLED);
    GetGlobalRegisterTestHooks().m_fnBeforeGenerationLevel = nullptr;
    m_RunState = 0;
    // The marks of levels 1 and 2, taken up again as if level 252 were saved:
    // the next White level finds mates of 127 moves.
    WriteBytes(Precalc("Q.precalc.iter"), std::vector<uint8_t>{252, 0, 0, 0});
    const std::vector<uint8_t> saved = ReadBytes(Precalc("Q.precalc"));
    Prompts::Get().decideThree = [](const std::string& q) {
        return q.find("already exists") != std::string::npos ? TPromptAnswer::Yes : TPromptAnswer::Cancel;
    };
    Prompts::Get().answer = false;
    EXPECT_EQ(Generate("Q"), GENERATION_FAILED);
    EXPECT_TRUE(Prompts::Get().Asked("Mate lengths above 126 moves need two-byte entries"));
    EXPECT_EQ(ReadBytes(Precalc("Q.precalc")), saved);
    EXPECT_EQ(ReadBytes(Precalc("Q.precalc.iter")), (std::vector<uint8_t>{252, 0, 0, 0}));
    EXPECT_FALSE(std::filesystem::exists(Precalc("Q.precalc.lz4")));
}

// Paused workers take no index; resumed, the run completes.
TEST_F(Generator, PausedRunWaitsAndResumes) {
    std::promise<void> started;
    GetGlobalRegisterTestHooks().m_fnBeforeGenerationLevel = [&](uint16_t level) {
        if (level == 1) started.set_value();
    };
    m_RunState = 1;
    auto run = std::async(std::launch::async, [this] { return Generate("Q"); });
    ASSERT_EQ(started.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(std::filesystem::exists(Precalc("Q.precalc.iter")));
    m_RunState = 0;
    ASSERT_EQ(run.wait_for(std::chrono::seconds(120)), std::future_status::ready);
    GetGlobalRegisterTestHooks().m_fnBeforeGenerationLevel = nullptr;
    EXPECT_EQ(run.get(), GENERATION_DONE);
    ExpectOracleData(ReadBytes(Precalc("Q.precalc")), WHITE_QUEEN);
}

TEST_F(Generator, QuestionsAndMarkerCanEndTheRunBeforeAnyLevel) {
    struct Case {
        const char* name;
        TPromptAnswer packedAccess;
        bool marker;
        const char* shown;
    };
    for (const Case& c : {Case{"No to the slow-access question", TPromptAnswer::No, false, nullptr},
                          Case{"a save was cut short", TPromptAnswer::Cancel, true, "This indicates a failure during save."}}) {
        SCOPED_TRACE(c.name);
        Prompts::Get().Clear();
        Prompts::Get().decideThree = [&](const std::string&) { return c.packedAccess; };
        if (c.marker) WriteBytes(Precalc("Q.precalc.SAVE_PENDING"), std::vector<uint8_t>{});
        EXPECT_EQ(Generate("Q"), GENERATION_CANCELLED);
        EXPECT_FALSE(std::filesystem::exists(Precalc("Q.precalc")));
        if (c.shown) {
            EXPECT_TRUE(Prompts::Get().Shown(c.shown));
        }
        // The settings the run changed are back.
        EXPECT_EQ(GetGlobalRegisterSettings().m_nUseDataPackedForRandomAccess.load(), 2);
        EXPECT_EQ(GetGlobalRegisterSettings().m_nGlobalRegisterForceDiskAccess.load(), 1);
    }
}

// A promotion needs the register of the promoted type: without it the level
// fails with the worker's message, and the partial files go when asked.
TEST_F(Generator, MissingSuccessorRegisterFailsTheLevel) {
    Prompts::Get().answer = true;
    EXPECT_EQ(Generate("P"), GENERATION_FAILED);
    EXPECT_TRUE(Prompts::Get().Asked("An error occurred during data generation.\nNo global register found for position type "));
    EXPECT_TRUE(Prompts::Get().Asked("Should partially generated file(s) be removed from disk?"));
    EXPECT_FALSE(std::filesystem::exists(Precalc("P.precalc")));
}

// King and pawn against king: the pawn scheme, promotions looked up in the
// queen and rook registers, minor promotions that never mate. Sampled
// lengths agree with the mate search and the verifier finds no fault.
TEST_F(Generator, KingAndPawnAgainstKingRestsOnThePromotedTypes) {
    for (const char* type : {"Q", "R", "P"}) ASSERT_EQ(Generate(type), GENERATION_DONE) << type;
    const std::vector<uint8_t> data = ReadBytes(Precalc("P.precalc"));
    ASSERT_EQ(data.size(), 98304u);
    // The longest mate of the ending; some pawn positions are draws.
    EXPECT_EQ(*std::max_element(data.begin() + 1, data.end()), 28);
    EXPECT_GT(std::count(data.begin() + 1, data.end(), 0), 0);
    ExpectSampledMatesFromSearch("P", data, 4, 4, 3);

    Board shown({{WHITE_KING, Sq("a1")}, {BLACK_KING, Sq("h8")}, {WHITE_PAWN, Sq("d4")}});
    TRegisterJob job = Job();
    TVerificationCounts counts;
    GetGlobalRegisterCache().UnloadAll(false);
    GetGlobalRegisterCache().MarkTypeInWork("P", true);
    EXPECT_EQ(VerifyPrecalcDataThreadProc(shown.board, job, 0, &counts), 1);
    GetGlobalRegisterCache().MarkTypeInWork("P", false);
    EXPECT_EQ(counts.m_nFaults, 0u);
}

// The index of a quiet move's successor by the moved man's weight stands
// for the successor.
TEST_F(Generator, IndexShortcutAgreesWithTheFullIndex) {
    std::mt19937_64 rng(11);
    for (const char* type : {"Q", "P", "BN", "QP", "Rq", "BB"}) {
        TGlobalRegister reg(PositionTypeCodeOfName(type));
        const uint64_t count = reg.GetIndexCount();
        Board scratch({{WHITE_KING, 0}, {BLACK_KING, 63}});
        TChessboard& b = scratch.board;
        int checked = 0;
        for (int tries = 0; tries < 20000 && checked < 3000; ++tries) {
            const uint64_t index = rng() % count;
            if (!(reg.m_bHasPawns ? reg.SetBoardByIndexWithPawnsUntracked(index, b) : reg.SetBoardByIndexUntracked(index, b)))
                continue;
            InitForGenerator(b, reg.m_strType);
            for (const uint16_t plies : {uint16_t(21), uint16_t(20)}) {
                b.m_shPliesLeft = b.m_shPliesTotal = plies;
                if (!b.UpdateCheckStates()) break;
                if (plies == 21 ? b.m_chBlackChecker >= 0 : b.m_chWhiteChecker >= 0) continue;
                TMove moves[MAX_MOVES];
                const uint8_t n = CollectLegalMoves(b, moves);
                for (uint8_t i = 0; i < n; ++i) {
                    TChessboard after = b;
                    after.m_pParent = &b;
                    TMove m = moves[i];
                    if (b.m_aBoard[m.m_byTo] != 0 || m.PromotionKind() != 0) continue;
                    if ((b.m_aBoard[m.m_byFrom] & KIND_MASK) == KIND_PAWN && (m.m_byFrom % 8) != (m.m_byTo % 8)) continue;
                    after.m_aBoard[m.m_byTo] = after.m_aBoard[m.m_byFrom];
                    after.m_aBoard[m.m_byFrom] = 0;
                    const uint64_t shortcut = ShortcutSuccessorIndex(reg, b, index, m);
                    if (shortcut == UINT64_MAX) continue;
                    // The index stands for the successor (under the numbering of the
                    // position's own index when equal men make two).
                    TChessboard decoded(false);
                    ASSERT_TRUE(reg.m_bHasPawns ? reg.SetBoardByIndexWithPawnsUntracked(shortcut, decoded)
                                                : reg.SetBoardByIndexUntracked(shortcut, decoded));
                    ASSERT_EQ(std::memcmp(decoded.m_aBoard, after.m_aBoard, 64), 0)
                        << type << " index " << index << " move " << int(m.m_byFrom) << "-" << int(m.m_byTo);
                    ++checked;
                }
            }
        }
        EXPECT_GT(checked, 1000) << type;
    }
}

}  // namespace

namespace {

// A pawn on its promotion square: the type is one the program reads and never
// generates; nothing is written and the cache forgets its registers.
TEST_F(Generator, APawnOnItsPromotionSquareGeneratesNothing) {
    struct Case {
        const char* name;
        std::vector<std::pair<uint8_t, const char*>> pawns;
    };
    const Case cases[] = {
        {"a white pawn on the eighth rank", {{WHITE_PAWN, "c8"}}},
        {"a black pawn on the first rank", {{BLACK_PAWN, "f1"}}},
        {"two of them", {{WHITE_PAWN, "c8"}, {BLACK_PAWN, "f1"}}},
    };
    for (const Case& c : cases) {
        Board loaded({{WHITE_KING, Sq("a1")}, {BLACK_KING, Sq("h8")}, {WHITE_QUEEN, Sq("d4")}});
        WriteBytes(Precalc("Q.precalc"), PlainData(TGlobalRegister(2), 0, [](uint64_t) { return uint8_t(0); }));
        TGlobalRegister* q = FindGlobalRegisterByMaterial(loaded.board);
        ASSERT_NE(q, nullptr) << c.name;
        GetGlobalRegisterCache().Release(q, false);
        Board b({{WHITE_KING, Sq("a1")}, {BLACK_KING, Sq("h5")}});
        b.board.ClearSquares();
        b.board.m_aBoard[Sq("a1")] = WHITE_KING;
        b.board.m_aBoard[Sq("h5")] = BLACK_KING;
        for (auto [piece, square] : c.pawns) b.board.m_aBoard[Sq(square)] = piece;
        b.board.RebuildDerivedFields(false);
        AddGeneratorMessage("from an earlier run");
        TRegisterJob job = Job();
        EXPECT_EQ(PrecalculatePositionsOfType(b.board, job), GENERATION_FAILED) << c.name;
        // Two such pawns are refused before anything is touched.
        EXPECT_EQ(GetGeneratorMessages().empty(), c.pawns.size() == 1) << c.name;
        ClearGeneratorMessages();
        std::filesystem::remove(Precalc("Q.precalc"));
        size_t files = 0;
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(m_dir / "Precalc")) ++files;
        EXPECT_EQ(files, 0u) << c.name;
        if (c.pawns.size() == 1) {
            const std::lock_guard<platform::CriticalSection> lock(GetGlobalRegisterCache().m_csRegisters);
            EXPECT_TRUE(GetGlobalRegisterCache().m_mapRegisters.empty()) << c.name << ": every register unloaded";
        }
        GetGlobalRegisterCache().UnloadAll(false);
    }
}

}  // namespace

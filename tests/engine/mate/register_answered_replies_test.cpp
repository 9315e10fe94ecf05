// Black replies answered without a search: by the temporary register, a
// short mate or the global register; missing knowledge leaves a reply
// undecided, only a stored no-mate or an escape refutes it.
#include <gtest/gtest.h>

#include "engine/mate/global_register_finders.h"
#include "engine/run/search_context.h"
#include "engine/support/one_answer_cache.h"
#include "engine/mate/register_answered_replies.h"
#include "engine/support/search_test_support.h"

namespace {

// A temporary register that answers one value to every lookup.
struct OneAnswerRegister {
    static inline uint8_t s_byAnswer = REG_NOTHING;
    static inline int s_nFinds = 0;
    static uint8_t Find(TChessboard&, uint16_t, uint16_t) {
        ++s_nFinds;
        return s_byAnswer;
    }
    static void Insert(TChessboard&, uint16_t, bool) {}
    static void InsertDoubtful(TChessboard&, uint16_t) {}
};

constexpr uint16_t kNoGlobal = 0xFFFE;     // no cache installed
constexpr uint8_t kNoTemporary = 200;      // no register link installed

TEST(RegisterAnsweredReplies, ClassifiesEveryReply) {
    struct Case {
        const char* name;
        const char* fen;
        uint16_t plies;       // half-moves left, Black to move
        uint16_t bound;       // the argument (0: plies - 1)
        uint16_t global;      // the global register's answer, kNoGlobal none
        bool atHand;          // bit 0x800: the global register is asked at once
        uint8_t temporary;    // the temporary register's answer, kNoTemporary none
        uint8_t expected;
    } cases[] = {
        {"stalemate", "k7/2Q5/1K6/8/8/8/8/8 b", 4, 0, kNoGlobal, false, kNoTemporary, 0},
        {"mate", "k7/1Q6/1K6/8/8/8/8/8 b", 4, 0, kNoGlobal, false, kNoTemporary, 1},
        // Ka8-b8 is the only reply and Qh3-h8 mates.
        {"every reply met by a short mate", "k7/8/1K6/8/8/7Q/8/8 b", 4, 0, kNoGlobal, false, kNoTemporary, 1},
        {"a bound of 2 skips the short mate", "k7/8/1K6/8/8/7Q/8/8 b", 4, 2, kNoGlobal, false, kNoTemporary, 255},
        {"no knowledge: undecided", "8/3k4/8/8/8/8/3K4/8 b", 4, 0, kNoGlobal, false, kNoTemporary, 255},
        {"global mate within the bound", "8/3k4/8/8/8/8/3K4/8 b", 4, 0, 3, true, kNoTemporary, 1},
        {"global mate longer than the bound", "8/3k4/8/8/8/8/3K4/8 b", 4, 0, 5, true, kNoTemporary, 0},
        {"global no mate refutes", "8/3k4/8/8/8/8/3K4/8 b", 4, 0, 0, true, kNoTemporary, 0},
        {"global entry without a length", "8/3k4/8/8/8/8/3K4/8 b", 4, 0, 0xFFFF, true, kNoTemporary, 255},
        {"global asked only at hand or under reply ordering", "8/3k4/8/8/8/8/3K4/8 b", 4, 0, 1, false,
         kNoTemporary, 255},
        {"temporary mate answers", "8/3k4/8/8/8/8/3K4/8 b", 12, 0, kNoGlobal, false, REG_MATE, 1},
        {"temporary no-mate beats a global mate", "8/3k4/8/8/8/8/3K4/8 b", 12, 0, 1, true, REG_NO_MATE, 0},
        {"temporary doubtful refutes", "8/3k4/8/8/8/8/3K4/8 b", 12, 0, kNoGlobal, false, REG_DOUBTFUL, 0},
        {"nothing stored hands on to the global register", "8/3k4/8/8/8/8/3K4/8 b", 12, 0, 1, true, REG_NOTHING, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OneAnswerCache cache;
        cache.answer = c.global;
        if (c.global != kNoGlobal) SetGlobalRegisterFinders(&cache);
        OneAnswerRegister::s_byAnswer = c.temporary;
        OneAnswerRegister::s_nFinds = 0;
        const TTemporaryRegisterLink link{&OneAnswerRegister::Find, &OneAnswerRegister::Insert,
                                          &OneAnswerRegister::InsertDoubtful};
        if (c.temporary != kNoTemporary) SetTemporaryRegisterLink(&link);
        TestPosition pos(c.fen, c.plies);
        TChessboard& b = pos.Board();
        if (c.atHand) b.m_shSearchFlags = int16_t(b.m_shSearchFlags | SF_GLOBAL_REGISTER_AT_HAND);
        EXPECT_EQ(ClassifyBlackRepliesByRegisters(b, c.bound), c.expected);
        EXPECT_EQ(cache.uses, 0) << "every use of the global register is ended";
        if (c.temporary != kNoTemporary) {
            EXPECT_GT(OneAnswerRegister::s_nFinds, 0);
        }
        SetTemporaryRegisterLink(nullptr);
        SetGlobalRegisterFinders(nullptr);
    }
}

// With 9 half-moves or fewer in the search the temporary register is never
// asked, even when it would refute.
TEST(RegisterAnsweredReplies, ShortSearchesNeverAskTheTemporaryRegister) {
    OneAnswerRegister::s_byAnswer = REG_NO_MATE;
    OneAnswerRegister::s_nFinds = 0;
    const TTemporaryRegisterLink link{&OneAnswerRegister::Find, &OneAnswerRegister::Insert,
                                      &OneAnswerRegister::InsertDoubtful};
    SetTemporaryRegisterLink(&link);
    TestPosition pos("k7/8/1K6/8/8/7Q/8/8 b", 8);
    EXPECT_EQ(ClassifyBlackRepliesByRegisters(pos.Board(), 0), 1);
    EXPECT_EQ(OneAnswerRegister::s_nFinds, 0);
    SetTemporaryRegisterLink(nullptr);
}

// Under a reply ordering entered with 16 or more half-moves left, the global
// register is asked for positions of at most six men only.
TEST(RegisterAnsweredReplies, GlobalRegisterUnderReplyOrderingByMen) {
    OneAnswerCache cache;
    cache.answer = 1;
    SetGlobalRegisterFinders(&cache);
    TestPosition deep("8/3k4/8/8/8/8/3K4/8 w", 17);
    struct Case {
        const char* fen;
        uint8_t expected;
    } cases[] = {
        {"8/3k4/8/8/8/8/3K4/8 b", 1},
        {"8/pppk4/8/8/8/8/PP1K4/8 b", 255},  // seven men
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        cache.finds = 0;
        TestPosition pos(c.fen, 4);
        TSearchContext& ctx = *pos.Board().m_pSearchContext;
        ctx.m_byReplyOrderingNesting = 1;
        ctx.m_pReplyOrderingStartBoard = &deep.Board();
        EXPECT_EQ(ClassifyBlackRepliesByRegisters(pos.Board(), 0), c.expected);
        EXPECT_EQ(cache.finds > 0, c.expected == 1);
        EXPECT_EQ(cache.uses, 0);
        ctx.m_byReplyOrderingNesting = 0;
        ctx.m_pReplyOrderingStartBoard = nullptr;
    }
    SetGlobalRegisterFinders(nullptr);
}

}  // namespace

#pragma once
// Small types of the problem record: the stipulation kind, the option bits
// of a problem header, sort indications and variants.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/predicates/chessboard.h"

// Stipulation kinds (m_byType).
enum TProblemType : uint8_t {
    PROBLEM_DIRECT_MATE = 1,  // "#n", 2n-1 half-moves
    PROBLEM_SELFMATE = 2,     // "s#n", 2n+1 half-moves
    PROBLEM_GAME = 4,         // a game against the engine, 255 half-moves
};

// Option bits of m_nOptions, each set by the word of the same name in the
// problem header.
enum : uint32_t {
    OPT_NOMIRROR = 0x1,
    OPT_ALLSOLUTIONS = 0x2,
    OPT_STOPONDUAL = 0x8,
    OPT_STOPON3SOL = 0x10,
    OPT_SAFEMODE = 0x80,
    OPT_MIRRORONLY = 0x100,
    OPT_EXPECTEDSORTWHITEMOVES = 0x200,  // also written "SWM"
    OPT_EXPECTEDSORTWHITEMOVESONLY = 0x200 | 0x400,
    OPT_GUICHECKBESTDEFENCE = 0x800,
    OPT_GUICHECK = 0x1000,
    OPT_REQUIRESSYZYGY = 0x2000,
    OPT_ALLSOLUTIONSREQUIRESSYZYGY = 0x4000,
    OPT_STOPON4SOL = 0x8000,
    OPT_HYBRIDBRUTEFORCE = 0x10000,
    OPT_BRUTEFORCE = 0x20000,
};

// One item of a sort indication: a pattern that White's moves are sorted by.
// Unset parts match anything.
struct TSortIndication {
    uint8_t m_byPiece = 0;          // piece code, 0 any
    uint8_t m_byFromSquare = 0xFF;  // 0xFF any
    uint8_t m_byToSquare = 0xFF;
    int8_t m_chCapture = -1;        // 1 capture, 0 no capture, -1 either
    uint8_t m_byCheckLevel = 0;     // 0 any, 1 "+", 2 "++"
    uint8_t m_byPromotionKind = 0;  // 0 any
    int16_t m_shMoveNumber = 0;     // key of the map; 0 = any move number
    bool m_bLoose = false;          // leading "~"
    bool m_bSafe = false;           // trailing "*"
    // The variant line (White's first move first) it belongs to, or null.
    const std::vector<TMove>* m_pLine = nullptr;
    bool m_bNeedEarlier = false;
    bool m_bBuiltIn = false;        // from the built-in tables: not the problem's text
    std::string m_sRowPattern;      // FEN-row pattern after "@"
};
// Aliases elsewhere: m_SortIndications, m_IndicationMap.
using TMoveIndications = std::map<int16_t, std::vector<TSortIndication>>;

// A move of a variant: the move, its text as written (TMove::Format; a
// castling text begins with '0'), and its comment.
struct TVariantMove {
    TMove m_Move{};
    std::string m_sMoveText;
    std::wstring m_wsComment;
};

// One named line of play, White's move first. The operations are in
// problems/variants.cpp.
struct TVariant {
    std::wstring m_wsName;
    std::vector<TVariantMove> m_vMoves;

    const std::vector<TVariantMove>& GetMoves() const { return m_vMoves; }
    // Same name, same number of moves, each with the same from, to,
    // promotion kind and comment (the texts are not compared).
    bool Equals(const TVariant& other) const;
    // (Same name when compareNames,) same move texts and comments.
    bool HasSameMoveTexts(const TVariant& other, bool compareNames) const;
    // The comment of move a - b (a 16-bit signed index); empty beyond the ends.
    void GetMoveComment(int a, int b, std::wstring& out) const;
    // Mirrors files a<->h of every move (squares and texts); a castling move
    // cuts the list there and the answer is false.
    bool MirrorFiles();
    // The text of the moves (see variants.h).
    void FormatAsText(std::string& out, bool withComments, uint8_t nameFlag, bool withNumbers, const TVariant* reference1,
                      const TVariant* reference2, const TChessboard* startPosition, bool shortNotation) const;
};

// A problem's variants by name (ordered by character codes).
struct TVariantMap : std::map<std::wstring, TVariant> {
    using std::map<std::wstring, TVariant>::map;
    // TVariant::MirrorFiles on every variant; false when one was cut.
    bool MirrorFiles();
    // Moves a main variant stored under another language's name to the name
    // of `language`, unless that name is taken already.
    void LocalizeMainVariantName(int language);
};

// Names of the main variant in the three languages (Polish, English,
// Ukrainian).
inline const wchar_t* const MainVariantNames[3] = {L"Wariant g\u0142\u00f3wny", L"Main variant",
                                                   L"\u041e\u0441\u043d\u043e\u0432\u043d\u0438\u0439 "
                                                   L"\u0432\u0430\u0440\u0456\u0430\u043d\u0442"};

// quorvel-perft --fen "<FEN>" --depth D
// Counts the leaves of the legal-move tree with the board's move generation
// and rule steps of making a move. The last line of the output is "Nodes: N".
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "board/chess_exception.h"
#include "board/fen_setup.h"
#include "board/perft.h"

namespace {

int Usage(const char* message) {
    std::fprintf(stderr, "%s\nusage: quorvel-perft --fen \"<FEN>\" --depth D [--verify]\n", message);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string fen;
    long depth = -1;
    bool verify = PERFT_VERIFY_BY_DEFAULT;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--fen" && i + 1 < argc) {
            fen = argv[++i];
        } else if (arg == "--depth" && i + 1 < argc) {
            char* end = nullptr;
            depth = std::strtol(argv[++i], &end, 10);
            if (!end || *end != 0) return Usage("the depth must be a number");
        } else if (arg == "--verify") {
            verify = true;
        } else {
            return Usage(("unknown argument: " + arg).c_str());
        }
    }
    if (fen.empty()) return Usage("no --fen given");
    if (depth < 0 || depth > MAX_PLIES) return Usage("the depth must lie in 0..599");

    TChessboard board;
    TChessboard enPassantParent;
    try {
        const TFenSetup setup = SetUpFromFenBoard(board, fen);
        // The side that has just moved cannot stand in check: its king could
        // be taken, which no rule of the walk foresees.
        if ((setup.m_bWhiteToMove ? board.m_chBlackChecker : board.m_chWhiteChecker) >= 0) {
            std::fprintf(stderr, "The side not to move is in check.\n");
            return 1;
        }
        SetSideToMove(board, setup.m_bWhiteToMove, static_cast<uint16_t>(depth));
        if (setup.m_byEnPassantSquare != NO_SQUARE)
            SetUpEnPassantParent(board, enPassantParent, setup.m_byEnPassantSquare);
        const auto start = std::chrono::steady_clock::now();
        const uint64_t nodes = Perft(board, static_cast<int>(depth), verify);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("Time: %.3f s\n", seconds);
        std::printf("Nodes: %llu\n", static_cast<unsigned long long>(nodes));
    } catch (const ChessException& e) {
        std::fprintf(stderr, "%s\n", e.m_sMessage.c_str());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}

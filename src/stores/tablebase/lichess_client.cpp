/*
 * Turns a FEN into a request path, sends it as one GET over the inherited connection and parses
 * the body into the caller's answer, which is overwritten on failure too.
 */
#include "stores/tablebase/lichess_client.h"

#include <cstdio>

#include "stores/tablebase/lichess_settings.h"

CLiChess::CLiChess(platform::THttpOptions options) : platform::HTTPConnect(std::move(options)) {}

std::string CLiChess::Query(TLichessAnswer& answer, const std::string& fen) const {
    const platform::THttpReply reply = Get(LichessRequestPath(fen));
    if (!reply.m_bOk) {
        answer = LichessPendingAnswer();
        return reply.m_sError;
    }
    answer = ParseLichessReply(reply.m_sBody);
    return answer.m_shMoveCount < 0 ? "the reply is not a complete tablebase answer" : "";
}

CLiChess& LichessClient() {
    static CLiChess client([] {
        platform::THttpOptions options;
        options.m_sBaseUrl = kDefaultLichessUrl;
        return options;
    }());
    return client;
}

std::string LichessRequestPath(const std::string& fen) {
    std::string text = fen;
    for (char& c : text)
        if (c == ' ') c = '_';
    // Fields: board, side, castling, en passant, ...: lower-case the fourth.
    size_t field = 0;
    // Counting separators leaves the castling letters of field 2 in their case: "w_KQ_E3" after
    // the board goes out as "w_KQ_e3".
    for (char& c : text) {
        if (c == '_') ++field;
        else if (field == 3 && c >= 'A' && c <= 'H') c = char(c + ('a' - 'A'));
    }
    std::string path = "standard?fen=";
    for (unsigned char c : text) {
        if (IsLichessKeyCharacter(char(c))) {
            path.push_back(char(c));
        } else {
            // Holds exactly '%', two hex digits and the terminator, as '#' gives "%23"; the
            // unsigned loop variable keeps bytes from 0x80 up at two digits.
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            path += escaped;
        }
    }
    return path;
}

#pragma once
// The client of the online endgame tablebase: one GET "standard?fen=<FEN>"
// per position, the reply read into a TLichessAnswer.
//
// CLiChessHTTP and TChessboard::CLiChess would add nothing to the HTTP
// connection, so the tablebase client is this one class. g_LiChess is the
// process's client: its address and timeouts are settings (see
// stores/tablebase/lichess_settings.h), the default being the service over HTTPS.
#include <string>

#include "platform/http_client.h"
#include "stores/tablebase/lichess_answer.h"

class CLiChess : public platform::HTTPConnect {
public:
    explicit CLiChess(platform::THttpOptions options);

    // Fills `answer` from the service's reply for `fen` (blanks written as
    // '_'). A failed request or an unreadable reply gives result -2 and move
    // count -1, and the returned text says why (empty when the reply was
    // read). No lock: the query slot lets one query run at a time.
    std::string Query(TLichessAnswer& answer, const std::string& fen) const;
};

// g_LiChess.
CLiChess& LichessClient();

// The request path of a FEN: "standard?fen=" + the FEN with '_' for blanks,
// the en-passant file in lower case (the writer gives it in upper case,
// which the service does not read) and anything unusual percent-escaped.
std::string LichessRequestPath(const std::string& fen);

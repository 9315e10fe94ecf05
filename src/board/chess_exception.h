#pragma once
// The engine's exception: thrown with fixed English texts by the position
// validation, the move-text parser and the solve drivers. Catch sites read
// m_sMessage; what() returns the same text for code that only knows
// std::exception.
#include <exception>
#include <string>
#include <utility>

class ChessException : public std::exception {
public:
    explicit ChessException(std::string message) : m_sMessage(std::move(message)) {}
    explicit ChessException(const char* message) : m_sMessage(message ? message : "") {}

    const char* what() const noexcept override { return m_sMessage.c_str(); }

    std::string m_sMessage;
};

// A position whose moves would not fit a move list (a count of one byte):
// only made-up positions with many promoted pieces come near it.
inline constexpr const char* kTooManyMovesText = "Too many moves in the position.";

#pragma once
// Combination digits of the register's index: a run of k equal men (k = 2..5)
// of a type of six or seven men is one digit, the lexicographic rank of the
// ascending set of its squares among all k-subsets of the squares it may
// stand on (64, or the 48 squares a2..h7 for pawns).
//
// Each mapping precomputes all its sets, so decoding an index is one table
// read (the 64-square five-set table alone is about 38 MB). A mapping is
// read-only after construction and may be used by any number of threads.
#include <cstdint>
#include <memory>
#include <vector>

class CMappingCombinationIndexIntoSetBase {
public:
    virtual ~CMappingCombinationIndexIntoSetBase() = default;
    // C(N, k).
    virtual uint64_t GetCount() const = 0;
    // The k elements of the set of that rank, ascending, relative to the
    // first square (a pawn set holds 0 for a2).
    virtual const uint8_t* GetSetByIndex(uint64_t index) const = 0;
    // Rank of k ascending squares (absolute squares: pawn sets subtract 8).
    virtual uint64_t GetIndexOfSet(const uint8_t* squares) const = 0;
    virtual unsigned GetSetSize() const = 0;
};

// N squares from `First` on, sets of K.
template <unsigned N, unsigned K, unsigned First>
class CMappingCombinationIndexIntoSet final : public CMappingCombinationIndexIntoSetBase {
    static_assert(K >= 2 && K <= 5 && N <= 64 && First + N <= 64);

public:
    CMappingCombinationIndexIntoSet();
    uint64_t GetCount() const override { return m_nCount; }
    const uint8_t* GetSetByIndex(uint64_t index) const override { return m_pSets + index * K; }
    uint64_t GetIndexOfSet(const uint8_t* squares) const override;
    unsigned GetSetSize() const override { return K; }

private:
    // Lexicographic rank from prefix sums of binomials: m_aRankTable[i][x]
    // counts the sets whose element i lies below x, given elements before it.
    void BuildRankTable();
    uint64_t RankSet(const uint8_t* x) const;

    uint64_t m_nCount;
    std::vector<uint8_t> m_vSets;
    const uint8_t* m_pSets;
    uint64_t m_aRankTable[K][N + 1];
};

// The mapping for a run of k equal letters; pawn runs use the 48 squares.
std::unique_ptr<CMappingCombinationIndexIntoSetBase> CreateCombinationMapping(bool pawn, unsigned k);

// Binomial coefficient C(n, k) for n <= 64 (exact in 64 bits for k <= 5).
uint64_t Binomial(unsigned n, unsigned k);

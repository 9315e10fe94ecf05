/*
 * Numbers the K-element subsets of N squares in lexicographic order and converts both ways. The
 * constructor writes the sets out in that order, so a set's place is its index, then fills the
 * prefix sums from which a set's index is computed again. Both directions must keep to this one
 * order, or an entry would be looked up under another set's index.
 */
#include "stores/global_register/combination_index.h"

// The 0 for k > n serves BuildRankTable near the last squares, where too few remain to complete a
// set.
uint64_t Binomial(unsigned n, unsigned k) {
    if (k > n) return 0;
    uint64_t r = 1;
    // Each partial product r * (n - i) / (i + 1) is itself a binomial, so the
    // division is exact.
    for (unsigned i = 0; i < k; ++i) r = r * (n - i) / (i + 1);
    return r;
}

template <unsigned N, unsigned K, unsigned First>
CMappingCombinationIndexIntoSet<N, K, First>::CMappingCombinationIndexIntoSet() : m_nCount(Binomial(N, K)) {
    m_vSets.resize(m_nCount * K);
    uint8_t set[K];
    for (unsigned j = 0; j < K; ++j) set[j] = uint8_t(j);
    uint8_t* out = m_vSets.data();
    for (uint64_t i = 0; i < m_nCount; ++i) {
        for (unsigned j = 0; j < K; ++j) *out++ = set[j];
        // Next set: raise the rightmost element that can still grow and
        // close up the ones after it.
        int j = int(K) - 1;
        while (j >= 0 && set[j] == N - K + unsigned(j)) --j;
        // The last set has no successor: each element is at its limit, {62, 63} for 64 squares and
        // K = 2.
        if (j < 0) break;
        ++set[j];
        for (unsigned t = unsigned(j) + 1; t < K; ++t) set[t] = uint8_t(set[t - 1] + 1);
    }
    m_pSets = m_vSets.data();
    BuildRankTable();
}

template <unsigned N, unsigned K, unsigned First>
void CMappingCombinationIndexIntoSet<N, K, First>::BuildRankTable() {
    for (unsigned i = 0; i < K; ++i) {
        m_aRankTable[i][0] = 0;
        // With x at position i, the K - 1 - i later elements come from the N - 1 - x larger
        // squares.
        for (unsigned x = 0; x < N; ++x) m_aRankTable[i][x + 1] = m_aRankTable[i][x] + Binomial(N - 1 - x, K - 1 - i);
    }
}

template <unsigned N, unsigned K, unsigned First>
uint64_t CMappingCombinationIndexIntoSet<N, K, First>::RankSet(const uint8_t* x) const {
    // Sets before this one: per position i, those that agree before i and
    // hold a smaller element at i.
    uint64_t rank = 0;
    // low is the smallest value position i can still take. For 64 squares, {1, 3} counts 63 sets
    // that start with 0, then 1 for {1, 2}, which makes rank 64.
    unsigned low = 0;
    for (unsigned i = 0; i < K; ++i) {
        rank += m_aRankTable[i][x[i]] - m_aRankTable[i][low];
        low = x[i] + 1u;
    }
    return rank;
}

template <unsigned N, unsigned K, unsigned First>
uint64_t CMappingCombinationIndexIntoSet<N, K, First>::GetIndexOfSet(const uint8_t* squares) const {
    uint8_t x[K];
    for (unsigned i = 0; i < K; ++i) x[i] = uint8_t(squares[i] - First);
    return RankSet(x);
}

// The members are defined in this source file, so a new size needs an instantiation here and a
// case in the factory below.
template class CMappingCombinationIndexIntoSet<64, 2, 0>;
template class CMappingCombinationIndexIntoSet<64, 3, 0>;
template class CMappingCombinationIndexIntoSet<64, 4, 0>;
template class CMappingCombinationIndexIntoSet<64, 5, 0>;
template class CMappingCombinationIndexIntoSet<48, 2, 8>;
template class CMappingCombinationIndexIntoSet<48, 3, 8>;
template class CMappingCombinationIndexIntoSet<48, 4, 8>;
template class CMappingCombinationIndexIntoSet<48, 5, 8>;

std::unique_ptr<CMappingCombinationIndexIntoSetBase> CreateCombinationMapping(bool pawn, unsigned k) {
    switch (k + (pawn ? 10 : 0)) {
    case 2: return std::make_unique<CMappingCombinationIndexIntoSet<64, 2, 0>>();
    case 3: return std::make_unique<CMappingCombinationIndexIntoSet<64, 3, 0>>();
    case 4: return std::make_unique<CMappingCombinationIndexIntoSet<64, 4, 0>>();
    case 5: return std::make_unique<CMappingCombinationIndexIntoSet<64, 5, 0>>();
    case 12: return std::make_unique<CMappingCombinationIndexIntoSet<48, 2, 8>>();
    case 13: return std::make_unique<CMappingCombinationIndexIntoSet<48, 3, 8>>();
    case 14: return std::make_unique<CMappingCombinationIndexIntoSet<48, 4, 8>>();
    case 15: return std::make_unique<CMappingCombinationIndexIntoSet<48, 5, 8>>();
    // A run length outside 2..5 has no mapping and gives null.
    default: return nullptr;
    }
}

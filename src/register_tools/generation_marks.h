#pragma once
// The marks of a register being generated, read by the mate test and
// written by the generator's workers. Workers write entries of the indexes
// they own while others read any entry, so every access of the data is an
// atomic byte access (relaxed: a mark of the level being run is never
// needed by the same level). A status-map byte holds four indexes of four
// workers: its bits are set by an atomic or.
#include <atomic>
#include <cstdint>

#include "stores/global_register/global_register.h"
#include "stores/global_register/packed_buffer.h"
#include "register_tools/register_mate_test.h"

// One-byte entries during a generation.
inline constexpr uint8_t kBlackLostMark = 0x80;
inline constexpr uint8_t kUndecidedLength = 0x7F;

template <TGenerationMarks K>
struct TMarksOf;

template <>
struct TMarksOf<TGenerationMarks::StatusMap> {
    static uint8_t Status(const TGlobalRegister& reg, uint64_t i) {
        if (i / 4 >= reg.m_nDataBytes) return 0;
        const uint8_t byte = std::atomic_ref<uint8_t>(reg.m_pData[i / 4]).load(std::memory_order_relaxed);
        return uint8_t((byte >> (2 * (i % 4))) & 3);
    }
    static bool BlackLost(const TGlobalRegister& reg, uint64_t i) { return (Status(reg, i) & 2) != 0; }
    // 1 (a mate found at an earlier level: always in time) or 0.
    static uint16_t WhiteAnswer(const TGlobalRegister& reg, uint64_t i) { return Status(reg, i) & 1; }
    static void SetStatus(TGlobalRegister& reg, uint64_t i, uint8_t bits) {
        if (i / 4 >= reg.m_nDataBytes) return;
        std::atomic_ref<uint8_t>(reg.m_pData[i / 4]).fetch_or(uint8_t(bits << (2 * (i % 4))), std::memory_order_relaxed);
    }
};

// Shared by the two one-byte kinds: the answer of an entry's byte.
struct TOneByteAnswer {
    static uint16_t Of(uint8_t byte) {
        const uint8_t c = byte & uint8_t(~kBlackLostMark);
        if (c == kUndecidedLength || c == 0) return 0;
        return uint16_t(2 * c - 1);
    }
};

template <>
struct TMarksOf<TGenerationMarks::Plain> {
    static uint8_t Byte(const TGlobalRegister& reg, uint64_t i) {
        if (i >= reg.m_nDataBytes) return kUndecidedLength;
        return std::atomic_ref<uint8_t>(reg.m_pData[i]).load(std::memory_order_relaxed);
    }
    static void Store(TGlobalRegister& reg, uint64_t i, uint8_t v) {
        if (i < reg.m_nDataBytes) std::atomic_ref<uint8_t>(reg.m_pData[i]).store(v, std::memory_order_relaxed);
    }
    static bool BlackLost(const TGlobalRegister& reg, uint64_t i) { return (Byte(reg, i) & kBlackLostMark) != 0; }
    static uint16_t WhiteAnswer(const TGlobalRegister& reg, uint64_t i) { return TOneByteAnswer::Of(Byte(reg, i)); }
};

// A packed buffer answers reads; a write reaches its Update, which throws.
template <>
struct TMarksOf<TGenerationMarks::Packed> {
    static uint8_t Byte(const TGlobalRegister& reg, uint64_t i) {
        uint16_t v;
        if (!reg.m_pPackedBuffer || !reg.m_pPackedBuffer->TryGet(i, false, v)) return kUndecidedLength;
        return uint8_t(v);
    }
    static void Store(TGlobalRegister& reg, uint64_t i, uint8_t v) { reg.SetMateByIndex(i, v); }
    static bool BlackLost(const TGlobalRegister& reg, uint64_t i) { return (Byte(reg, i) & kBlackLostMark) != 0; }
    static uint16_t WhiteAnswer(const TGlobalRegister& reg, uint64_t i) { return TOneByteAnswer::Of(Byte(reg, i)); }
};

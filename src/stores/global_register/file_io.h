#pragma once
// Small file helpers of the register store.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string_view>

struct TFileCloser {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};
// A stdio file closed when it goes out of scope.
using TFilePtr = std::unique_ptr<std::FILE, TFileCloser>;

// Writes `head` and then the first `tailBytes` of `scratch` (from its start)
// to `target` through the atomic writer. Formats whose table of offsets
// leads the file pack their body into a scratch file first.
bool WriteHeadAndScratch(const std::filesystem::path& target, std::string_view head, std::FILE* scratch,
                         uint64_t tailBytes);

/*
 * Joins a head and a body packed earlier into one target file, which is committed only after the
 * last byte was copied.
 */
#include "stores/global_register/file_io.h"

#include <algorithm>
#include <vector>

#include "platform/atomic_file.h"

bool WriteHeadAndScratch(const std::filesystem::path& target, std::string_view head, std::FILE* scratch,
                         uint64_t tailBytes) {
    try {
        platform::AtomicFileWriter out(target);
        out.write(head);
        // The scratch stream must be repositioned between writing and reading, and the body starts
        // at its first byte.
        std::rewind(scratch);
        std::vector<char> copy(1 << 20);
        for (uint64_t left = tailBytes; left > 0;) {
            const size_t n = size_t(std::min<uint64_t>(left, copy.size()));
            if (std::fread(copy.data(), 1, n, scratch) != n) return false;  // the writer discards the file
            out.write(copy.data(), n);
            left -= n;
        }
        out.commit();
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

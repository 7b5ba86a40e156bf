#include "common/whole_append.h"

#include "pc/crt/crt.h"
#include "pc/crt/stdio.h"

namespace {

// Cuts the file at `length`: DOS truncates on a write of no bytes.
void cut_at(crt::FILE* f, long length) {
    if (crt::fseek(f, length, crt::SEEK_SET_) != 0) return;
    crt::regs r;
    r.ah = 0x40;
    r.bx = uint16_t(f->handle);
    r.cx = 0;
    crt::intdos(&r, &r);
}

crt::FILE* open_for_append(const char* path, bool create) {
    crt::FILE* f = crt::fopen(path, "r+b");
    if (f || !create) return f;
    // Created only when it is not there at all: a file that exists but refuses
    // writing (read-only, a full directory entry, a changed permission) keeps
    // what it holds.
    crt::FILE* probe = crt::fopen(path, "rb");
    if (probe) {
        crt::fclose(probe);
        return nullptr;
    }
    return crt::fopen(path, "w+b");
}

}  // namespace

int append_whole(const char* path, const void* data, int n, bool create) {
    crt::FILE* f = open_for_append(path, create);
    if (!f) return 0;
    long length = crt::fseek(f, 0, crt::SEEK_END_) == 0 ? crt::ftell(f) : -1;
    if (length < 0) {
        crt::fclose(f);
        return 0;
    }
    int ok = crt::fwrite(data, 1, size_t(n), f) == size_t(n) && crt::fflush(f) == 0;
    // Only what this write put there goes again.
    if (!ok) cut_at(f, length);
    if (crt::fclose(f) != 0) ok = 0;
    return ok;
}

/*
 * Offers C-style streams on top of DOS interrupt calls. Characters pass through fgetc or fputc,
 * which translate text mode, then raw_getc or raw_putc, which manage the stream's buffer, then
 * dos_rw, which moves blocks through the running program's own memory. One buffer serves both
 * directions: while `writing` is set, len counts bytes waiting to go out, otherwise pos and len
 * bound the read-ahead. A change of direction goes through flush_writes or drop_reads, so that the
 * DOS file position agrees with what the caller has consumed or written.
 */
#include "pc/crt/stdio.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "pc/crt/crt.h"
#include "pc/dos/dos.h"

namespace crt {

namespace {
constexpr size_t buffer_size = 512;
constexpr int max_streams = 20;
constexpr uint8_t ctrl_z = 0x1A;

// The streams a run has opened; they go when the run ends. The standard streams
// are the run's too, so an end of file or error seen on one does not outlast it.
struct crt_run : pc::dos::run_extension {
    // A slot is free while its handle is negative; fopen takes the first free one and fclose frees
    // it again.
    FILE streams[max_streams];
    // Indexed by DOS handle 0 to 4 and set up on first use. Their buf stays empty, so nothing
    // waits in them at exit.
    FILE standard[5];
    // As a C library's exit does: what is still buffered is written out.
    void at_exit() override {
        for (auto& s : streams)
            if (s.handle >= 0) fclose(&s);
    }
};

crt_run& this_run() {
    pc::dos::run* r = kernel().running();
    if (!r) machine().stop(97, "the C runtime was called outside any program");
    return r->extension<crt_run>();
}

// Each run has a transfer buffer in its own memory for DOS to read and write.
far_ptr transfer() {
    pc::dos::run* r = kernel().running();
    if (!r) machine().stop(97, "the C runtime was called outside any program");
    return far_ptr{r->psp, pc::dos::transfer_offset};
}

// Reads (0x3F) or writes (0x40) in pieces that fit the transfer area, and returns the bytes moved.
// An error after some progress gives the shorter count; -1 means that nothing was moved at all.
int dos_rw(uint8_t fn, int handle, void* data, size_t n) {
    size_t done = 0;
    auto* bytes = static_cast<uint8_t*>(data);
    while (done < n) {
        uint16_t chunk = uint16_t(std::min<size_t>(n - done, pc::dos::transfer_size));
        far_ptr t = transfer();
        if (fn == 0x40) movedata_to(t, bytes + done, chunk);
        regs r;
        r.ah = fn;
        r.bx = uint16_t(handle);
        r.cx = chunk;
        r.ds = t.seg;
        r.dx = t.off;
        intdos(&r, &r);
        if (r.carry()) return done ? int(done) : -1;
        if (fn == 0x3F) movedata_from(bytes + done, t, r.ax);
        done += r.ax;
        // A short count means end of file or the end of a typed line on reading, or a full disk on
        // writing, so asking for more could wait or fail.
        if (r.ax < chunk) break;
    }
    return int(done);
}

// The handle (or AX) the call returns, or -1; `error` gets DOS's error code (0 when it worked).
int dos_name_call(uint8_t fn, uint8_t al, const char* name, const char* second = nullptr, int* error = nullptr) {
    if (error) *error = 0;
    far_ptr t = transfer();
    size_t len = std::strlen(name);
    // A name must fit 128 bytes with its terminator. `error` stays 0 here, so fopen's append mode
    // does not go on to create a file.
    if (len > 127) return -1;
    movedata_to(t, name, uint16_t(len + 1));
    regs r;
    r.ah = fn;
    r.al = al;
    r.ds = t.seg;
    r.dx = t.off;
    r.cx = 0;
    if (second) {
        size_t len2 = std::strlen(second);
        if (len2 > 127) return -1;
        // The first name takes at most bytes 0 to 127 of the transfer area, so the second starts
        // at 128 without touching it. DOS's rename expects it in ES:DI.
        movedata_to(t + 128, second, uint16_t(len2 + 1));
        r.es = t.seg;
        r.di = uint16_t(t.off + 128);
    }
    intdos(&r, &r);
    if (r.carry() && error) *error = r.ax;
    return r.carry() ? -1 : r.ax;
}

// Does nothing for a reading stream, whose len counts read-ahead. A partial write counts as
// failure, and len is cleared even then, so the bytes are not sent a second time.
bool flush_writes(FILE* f) {
    if (!f->writing || f->len == 0) return true;
    int n = dos_rw(0x40, f->handle, f->buf.data(), f->len);
    bool ok = n == int(f->len);
    f->len = 0;
    if (!ok) f->error = true;
    return ok;
}

// Drops read-ahead, moving the DOS position back to where the reader is.
void drop_reads(FILE* f) {
    // The byte held in ungot came from the buffer just before pos, so stepping pos back puts it
    // among the unread bytes again.
    if (f->ungot >= 0 && !f->writing) {
        f->ungot = -1;
        if (f->pos > 0 && f->pos <= f->len) f->pos--;
    }
    if (f->writing || f->pos >= f->len) {
        f->pos = f->len = 0;
        return;
    }
    // With 100 of 512 bytes consumed, DOS stands 412 too far. The move is -412 from the current
    // position, split as CX = 0xFFFF and DX = 0xFE64.
    long back = long(f->len - f->pos);
    regs r;
    r.ah = 0x42;
    r.al = 1;
    r.bx = uint16_t(f->handle);
    r.cx = uint16_t(uint32_t(-back) >> 16);
    r.dx = uint16_t(uint32_t(-back));
    intdos(&r, &r);
    f->pos = f->len = 0;
}

int raw_getc(FILE* f) {
    if (f->ungot >= 0) {
        int c = f->ungot;
        f->ungot = -1;
        return c;
    }
    // After the flush pos and len are both 0, so the test further down refills the buffer.
    if (f->writing) {
        flush_writes(f);
        f->writing = false;
    }
    // An unbuffered stream asks for one byte at a time, so it never takes more input than its
    // reader wants.
    if (f->buf.empty()) {
        uint8_t c;
        int n = dos_rw(0x3F, f->handle, &c, 1);
        if (n <= 0) return -1;
        return c;
    }
    if (f->pos >= f->len) {
        int n = dos_rw(0x3F, f->handle, f->buf.data(), f->buf.size());
        // Zero bytes is a plain end of file; only a negative result marks the stream as failed.
        if (n <= 0) {
            if (n < 0) f->error = true;
            return -1;
        }
        f->pos = 0;
        f->len = size_t(n);
    }
    return f->buf[f->pos++];
}

void seek_to_end(FILE* f) {
    regs r;
    r.ax = 0x4202;
    r.bx = uint16_t(f->handle);
    r.cx = r.dx = 0;
    intdos(&r, &r);
}

bool raw_putc(uint8_t c, FILE* f) {
    // drop_reads must run before `writing` is set, because it takes a writing stream to have no
    // read-ahead. The append seek is needed only on this switch: later writes follow on from the
    // end.
    if (!f->writing) {
        drop_reads(f);
        if (f->append) seek_to_end(f);
        f->writing = true;
    }
    if (f->buf.empty()) return dos_rw(0x40, f->handle, &c, 1) == 1;
    // A full buffer is written when the next byte arrives, so 512 bytes can wait until the 513th,
    // a flush, a seek or a close.
    if (f->len == f->buf.size() && !flush_writes(f)) return false;
    f->buf[f->len++] = c;
    return true;
}
}  // namespace

// `which` indexes the array unchecked and must be 0 to 4. It is also the DOS handle. Text mode
// stays on, so a newline goes out as CR LF.
FILE* std_stream(int which) {
    FILE* f = &this_run().standard[which];
    if (f->handle < 0) {
        f->handle = which;
        f->can_read = which == 0;
        f->can_write = which != 0;
    }
    return f;
}

FILE* fopen(const char* name, const char* mode) {
    crt_run& run = this_run();
    FILE* f = nullptr;
    for (auto& s : run.streams)
        if (s.handle < 0) {
            f = &s;
            break;
        }
    if (!f) return nullptr;
    // The plus and the b are looked for anywhere in the mode, so "rb+" and "r+b" mean the same.
    bool plus = std::strchr(mode, '+');
    bool binary = std::strchr(mode, 'b');
    int handle = -1;
    switch (mode[0]) {
    case 'r':
        handle = dos_name_call(0x3D, plus ? 2 : 0, name);
        break;
    case 'w':
        // DOS's create call empties a file that already exists and opens it for reading and
        // writing, so "w+" needs no other call.
        handle = dos_name_call(0x3C, 0, name);
        break;
    case 'a': {
        // Only a file that is not there is created: after any other failure (no
        // access, a critical error failed) creating would empty the very file
        // that was to be appended to.
        int error = 0;
        handle = dos_name_call(0x3D, plus ? 2 : 1, name, nullptr, &error);
        if (handle < 0 && error == pc::dos::err_file_not_found) handle = dos_name_call(0x3C, 0, name);
        break;
    }
    default:
        return nullptr;
    }
    if (handle < 0) return nullptr;
    *f = FILE{};
    // The slot is claimed only now that DOS has given a handle; a failed open leaves it free.
    f->handle = handle;
    f->text = !binary;
    f->can_read = mode[0] == 'r' || plus;
    f->can_write = mode[0] != 'r' || plus;
    f->buf.assign(buffer_size, 0);
    f->append = mode[0] == 'a';
    if (f->append) fseek(f, 0, SEEK_END_);  // ftell tells how long the file already is
    return f;
}

// The handle is closed and the slot freed even when the last flush fails; the result then reports
// that loss. Closing the same stream again returns -1.
int fclose(FILE* f) {
    if (!f || f->handle < 0) return -1;
    bool ok = flush_writes(f);
    regs r;
    r.ah = 0x3E;
    r.bx = uint16_t(f->handle);
    intdos(&r, &r);
    *f = FILE{};
    return ok && !r.carry() ? 0 : -1;
}

// In text mode the bytes 'A', CR, LF, 'B', 0x1A read as 'A', '\n', 'B', then -1. The eof flag
// keeps later calls from reading past the Ctrl-Z until fseek clears it.
int fgetc(FILE* f) {
    if (!f->can_read || f->eof) return -1;
    int c = raw_getc(f);
    if (f->text) {
        if (c == ctrl_z) {
            f->eof = true;
            return -1;
        }
        if (c == '\r') {
            int next = raw_getc(f);
            if (next == '\n') return '\n';
            // At end of file `next` is -1, which is also ungot's empty value, so a last lone CR is
            // returned and the following call finds the end.
            f->ungot = next;  // not an LF: it is read next time
        }
    }
    if (c < 0) f->eof = true;
    return c;
}

int fputc(int c, FILE* f) {
    if (!f->can_write) return -1;
    if (f->text && c == '\n' && !raw_putc('\r', f)) return -1;
    return raw_putc(uint8_t(c), f) ? (c & 0xFF) : -1;
}

// Goes through fgetc, so text translation applies. Only whole items count: 10 bytes read with size
// 4 return 2, though the last 2 bytes are stored and consumed.
size_t fread(void* dst, size_t size, size_t n, FILE* f) {
    auto* out = static_cast<uint8_t*>(dst);
    size_t total = size * n, got = 0;
    for (; got < total; ++got) {
        int c = fgetc(f);
        if (c < 0) break;
        out[got] = uint8_t(c);
    }
    return size ? got / size : 0;
}

// Counts source bytes, not the CRs that text mode adds.
size_t fwrite(const void* src, size_t size, size_t n, FILE* f) {
    auto* in = static_cast<const uint8_t*>(src);
    size_t total = size * n, put = 0;
    for (; put < total; ++put)
        if (fputc(in[put], f) < 0) break;
    return size ? put / size : 0;
}

char* fgets(char* s, int n, FILE* f) {
    int i = 0;
    while (i < n - 1) {
        int c = fgetc(f);
        if (c < 0) break;
        s[i++] = char(c);
        if (c == '\n') break;
    }
    // Nothing was stored: end of file, an error, or an n below 2. The caller's buffer is left
    // untouched.
    if (i == 0) return nullptr;
    s[i] = 0;
    return s;
}

int fputs(const char* s, FILE* f) {
    for (; *s; ++s)
        if (fputc(uint8_t(*s), f) < 0) return -1;
    return 0;
}

int vfprintf(FILE* f, const char* fmt, va_list ap) {
    va_list copy;
    // Formatting runs twice, first to measure and then to fill, and a va_list cannot be walked
    // twice, so the measuring pass uses a copy.
    va_copy(copy, ap);
    int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    if (n < 0) return -1;
    std::string text(size_t(n) + 1, 0);
    std::vsnprintf(text.data(), text.size(), fmt, ap);
    text.resize(size_t(n));
    return fputs(text.c_str(), f) < 0 ? -1 : n;
}

int fprintf(FILE* f, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    int n = vfprintf(f, fmt, ap);
    va_end(ap);
    return n;
}

int printf(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    int n = vfprintf(std_stream(1), fmt, ap);
    va_end(ap);
    return n;
}

int puts(const char* s) { return fputs(s, std_stream(1)) < 0 ? -1 : fputc('\n', std_stream(1)); }
int putchar(int c) { return fputc(c, std_stream(1)); }

int fflush(FILE* f) { return flush_writes(f) ? 0 : -1; }

int fseek(FILE* f, long offset, int whence) {
    if (!flush_writes(f)) return -1;
    // DOS stands past the reader by the unread bytes. With 100 of 512 consumed, a move of +10
    // becomes 10 - 412 = -402, which ends at 110.
    if (whence == SEEK_CUR_ && !f->writing) offset -= long(f->len - f->pos) + (f->ungot >= 0 ? 1 : 0);
    f->pos = f->len = 0;
    f->ungot = -1;
    // Clearing this makes the next write pass through raw_putc's switch, where an append stream
    // returns to the end of the file.
    f->writing = false;
    f->eof = false;
    regs r;
    r.ah = 0x42;
    r.al = uint8_t(whence);
    r.bx = uint16_t(f->handle);
    r.cx = uint16_t(uint32_t(offset) >> 16);
    r.dx = uint16_t(uint32_t(offset));
    intdos(&r, &r);
    return r.carry() ? -1 : 0;
}

long ftell(FILE* f) {
    regs r;
    r.ah = 0x42;
    r.al = 1;
    r.bx = uint16_t(f->handle);
    r.cx = r.dx = 0;
    intdos(&r, &r);
    if (r.carry()) return -1;
    long pos = long((uint32_t(r.dx) << 16) | r.ax);
    // Waiting output lies beyond the DOS position and is added; read-ahead lies before it and is
    // subtracted. Positions count raw bytes, CRs included.
    return f->writing ? pos + long(f->len) : pos - long(f->len - f->pos) - (f->ungot >= 0 ? 1 : 0);
}

int feof(FILE* f) { return f->eof; }
int ferror(FILE* f) { return f->error; }

int remove(const char* name) { return dos_name_call(0x41, 0, name) < 0 ? -1 : 0; }
int rename(const char* from, const char* to) { return dos_name_call(0x56, 0, from, to) < 0 ? -1 : 0; }

// Finds the size by seeking to the end, then restores the position. It works on the bare handle,
// so bytes still waiting in a stream's buffer are not counted.
long filelength(int handle) {
    auto seek = [&](uint8_t how, uint32_t off) -> long {
        regs r;
        r.ah = 0x42;
        r.al = how;
        r.bx = uint16_t(handle);
        r.cx = uint16_t(off >> 16);
        r.dx = uint16_t(off);
        intdos(&r, &r);
        return r.carry() ? -1 : long((uint32_t(r.dx) << 16) | r.ax);
    };
    long here = seek(1, 0);
    if (here < 0) return -1;
    long end = seek(2, 0);
    seek(0, uint32_t(here));
    return end;
}

}  // namespace crt

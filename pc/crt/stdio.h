#pragma once
// Buffered streams over DOS file handles, text and binary modes (CR LF and Ctrl-Z
// in text mode), formatted output to the PC's console and printer.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace crt {

struct FILE {
    int handle = -1;
    bool text = true;
    bool can_read = false, can_write = false;
    bool eof = false, error = false;
    int ungot = -1;           // a byte read ahead in text mode, handed out next
    std::vector<uint8_t> buf; // empty: unbuffered
    size_t pos = 0, len = 0;  // read buffer window, or bytes waiting to be written
    bool writing = false;
    bool append = false;      // every write goes to the end of the file
};

constexpr int EOF_ = -1;
enum { SEEK_SET_ = 0, SEEK_CUR_ = 1, SEEK_END_ = 2 };

FILE* std_stream(int which);  // 0 in, 1 out, 2 err, 4 printer
#define crt_stdin (::crt::std_stream(0))
#define crt_stdout (::crt::std_stream(1))
#define crt_stdprn (::crt::std_stream(4))

FILE* fopen(const char* name, const char* mode);
int fclose(FILE* f);
size_t fread(void* dst, size_t size, size_t n, FILE* f);
size_t fwrite(const void* src, size_t size, size_t n, FILE* f);
int fgetc(FILE* f);
int fputc(int c, FILE* f);
char* fgets(char* s, int n, FILE* f);
int fputs(const char* s, FILE* f);
int fprintf(FILE* f, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
int vfprintf(FILE* f, const char* fmt, va_list ap);
int printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
int puts(const char* s);
int putchar(int c);
int fflush(FILE* f);
int fseek(FILE* f, long offset, int whence);
long ftell(FILE* f);
inline void rewind(FILE* f) { fseek(f, 0, SEEK_SET_); }
int feof(FILE* f);
int ferror(FILE* f);
int remove(const char* name);
int rename(const char* from, const char* to);
long filelength(int handle);

}  // namespace crt

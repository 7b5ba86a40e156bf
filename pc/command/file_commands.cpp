// The small built-ins on files: TYPE, DEL.
#include <string>
#include <vector>

#include "pc/command/interpreter.h"
#include "pc/crt/crt.h"
#include "pc/crt/stdio.h"

namespace pc::command {

// Shows and deletes files. TYPE streams a file to standard output in pieces of 128 bytes, while
// DEL first collects the names that match and only then deletes them, so the search never runs
// over a directory it is changing.
void interpreter::type(const std::string& arg) {
    if (arg.empty()) {
        out("Required parameter missing\r\n");
        return;
    }
    crt::FILE* f = crt::fopen(arg.c_str(), "rb");
    if (!f) {
        out("File not found - " + upper(arg) + "\r\n");
        return;
    }
    // Byte for byte up to a Ctrl-Z, so that a redirection gets the file as it is.
    std::string piece;
    // An int, so that the negative end mark differs from a byte of 0xFF.
    int ch;
    while ((ch = crt::fgetc(f)) >= 0 && ch != 0x1A) {
        piece += char(ch);
        if (piece.size() == 128) {
            out(piece);
            piece.clear();
        }
    }
    out(piece);
    crt::fclose(f);
}

void interpreter::del(const std::string& arg) {
    if (arg.empty()) {
        out("Required parameter missing\r\n");
        return;
    }
    regs r;
    far_ptr dta = use_own_dta();
    r.cx = 0;
    if (name_call(0x4E, 0, arg, r)) {
        out("File not found\r\n");
        return;
    }
    // Find first returns bare names, so "C:\TMP\*.BAK" lends its "C:\TMP\" to each one.
    std::string dir_part = arg.substr(0, arg.find_last_of("\\:") == std::string::npos ? 0 : arg.find_last_of("\\:") + 1);
    std::vector<std::string> names;
    do {
        char name[14] = {};
        crt::movedata_from(name, dta + 30, 13);
        names.push_back(dir_part + name);
        r.ah = 0x4F;
        crt::intdos(&r, &r);
    } while (!r.carry());
    for (const std::string& n : names) {
        regs d;
        // A file that cannot be deleted is reported and the rest are still tried.
        if (name_call(0x41, 0, n, d)) out("Access denied\r\n");
    }
}

}  // namespace pc::command

// Programs run by name or path: the search of the current directory and PATH,
// and the start through DOS's EXEC with the command tail.
#include <string>
#include <vector>

#include "pc/command/interpreter.h"
#include "pc/crt/crt.h"
#include "pc/dos/dos.h"

namespace pc::command {

namespace {

// The current directory first, then each PATH entry; a name without an extension
// is tried as .COM, .EXE and .BAT.
bool find_program(const std::string& name, std::string& found) {
    std::string n = upper(name);
    bool has_dir = n.find_first_of("\\:") != std::string::npos;
    std::string base = n.substr(n.find_last_of("\\:") == std::string::npos ? 0 : n.find_last_of("\\:") + 1);
    bool has_ext = base.find('.') != std::string::npos;
    std::vector<std::string> dirs{""};
    if (!has_dir) {
        std::string p = get_env("PATH");
        size_t start = 0;
        while (start <= p.size()) {
            size_t end = p.find(';', start);
            std::string d = trim(p.substr(start, end == std::string::npos ? std::string::npos : end - start));
            if (!d.empty()) dirs.push_back(d.back() == '\\' ? d : d + "\\");
            if (end == std::string::npos) break;
            start = end + 1;
        }
    }
    for (const std::string& d : dirs) {
        std::vector<std::string> tries;
        if (has_ext) tries.push_back(d + n);
        else
            for (const char* ext : {".COM", ".EXE", ".BAT"}) tries.push_back(d + n + ext);
        for (const std::string& t : tries)
            if (file_exists(t)) {
                found = t;
                return true;
            }
    }
    return false;
}

}  // namespace

bool interpreter::run_program(const std::string& name, const std::string& tail) {
    std::string found;
    if (!find_program(name, found)) return false;
    if (found.size() > 4 && found.substr(found.size() - 4) == ".BAT") {
        run_batch(found, batch_parameters(found, tail));
        return true;
    }
    // The EXEC parameter block and the command tail in our transfer area.
    far_ptr block = scratch(0x600), tail_at = scratch(0x620);
    std::string t = tail.substr(0, 126);
    crt::pokeb(tail_at.seg, tail_at.off, uint8_t(t.size()));
    crt::movedata_to(tail_at + 1, t.data(), uint16_t(t.size()));
    crt::pokeb(tail_at.seg, uint16_t(tail_at.off + 1 + t.size()), '\r');
    crt::poke(block.seg, block.off, 0);
    crt::poke(block.seg, uint16_t(block.off + 2), tail_at.off);
    crt::poke(block.seg, uint16_t(block.off + 4), tail_at.seg);
    regs r;
    r.es = block.seg;
    r.bx = block.off;
    int err = name_call(0x4B, 0x00, found, r);
    if (!err) {
        // How it ended: a batch file asks whether to go on after a Ctrl-C.
        regs how;
        how.ah = 0x4D;
        crt::intdos(&how, &how);
        child_broke_ = how.ah == 1;
        errorlevel_ = how.al;
    }
    if (err == dos::err_insufficient_memory) out("Program too big to fit in memory\r\n");
    else if (err) out("Bad command or file name\r\n");
    return true;
}

}  // namespace pc::command

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "pc/command/command.h"
#include "pc/crt/crt.h"
#include "pc/crt/stdio.h"
#include "pc/dos/dos.h"
#include "pc/machine/machine.h"

namespace pc::command {

namespace {

using crt::regs;

// Ctrl-C at the prompt gives up the line being typed or the batch file.
struct cancel_line {};

std::string upper(std::string s) {
    for (char& ch : s)
        if (ch >= 'a' && ch <= 'z') ch = char(ch - 'a' + 'A');
    return s;
}

std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return {};
    size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

class interpreter : public dos::program {
public:
    explicit interpreter(const shell_hooks* hooks) : hooks_(hooks) {}
    int main(int argc, char** argv) override;

private:
    // DOS calls with names and buffers in this program's transfer area.
    far_ptr scratch(uint16_t offset = 0) const { return far_ptr{crt::psp(), uint16_t(dos::transfer_offset + offset)}; }
    int name_call(uint8_t ah, uint8_t al, const std::string& name, regs& r);
    void out(const std::string& text) { crt::fputs(text.c_str(), crt_stdout); }
    // Find first/next fill the DTA: ours is in the transfer area.
    far_ptr use_own_dta();

    // Runs a command line, or a batch file's, until Ctrl-C or an abort gives it up.
    void guarded(const std::function<void()>& command);
    std::string prompt() const;
    std::string read_line();
    void execute(const std::string& line);
    // `tail` as the program gets it: " ARGS", "/SWITCH" or empty.
    bool run_program(const std::string& name, const std::string& tail);
    bool find_program(const std::string& name, std::string& path);
    bool file_exists(const std::string& path);
    void run_batch(const std::string& path, const std::vector<std::string>& params);

    // Built-ins.
    void cd(const std::string& arg);
    void dir(const std::string& arg);
    void type(const std::string& arg);
    void del(const std::string& arg);
    void copy(const std::string& arg);
    void cls();
    std::string true_name(const std::string& path);  // empty for a bad name
    // Lets a stream go without writing what it buffers (the write that failed).
    static void drop(crt::FILE* f);
    void echo(const std::string& arg);
    void path(const std::string& arg);
    void set(const std::string& arg);

    // The environment block of this run.
    std::vector<std::string> env_entries();
    std::string get_env(const std::string& name);
    bool set_env(const std::string& name, const std::string& value);

    const shell_hooks* hooks_;
    bool primary_ = false;
    bool echo_on_ = true;
    int batch_depth_ = 0;
    bool exit_requested_ = false;
};

int interpreter::name_call(uint8_t ah, uint8_t al, const std::string& name, regs& r) {
    far_ptr s = scratch();
    crt::movedata_to(s, name.c_str(), uint16_t(std::min<size_t>(name.size() + 1, 128)));
    crt::pokeb(s.seg, uint16_t(s.off + 127), 0);
    r.ah = ah;
    r.al = al;
    r.ds = s.seg;
    r.dx = s.off;
    crt::intdos(&r, &r);
    return r.carry() ? r.ax : 0;
}

std::string interpreter::prompt() const {
    regs r;
    char buf[80] = {};
    far_ptr s = scratch(0x200);
    r.ah = 0x47;
    r.dl = 0;
    r.ds = s.seg;
    r.si = s.off;
    crt::intdos(&r, &r);
    crt::movedata_from(buf, s, 64);
    return std::string("C:\\") + buf + ">";
}

std::string interpreter::read_line() {
    far_ptr s = scratch(0x400);
    crt::pokeb(s.seg, s.off, 128);
    if (hooks_ && hooks_->on_prompt) hooks_->on_prompt();
    regs r;
    r.ah = 0x0A;
    r.ds = s.seg;
    r.dx = s.off;
    crt::intdos(&r, &r);
    out("\n");
    uint8_t n = crt::peekb(s.seg, uint16_t(s.off + 1));
    std::string line(n, 0);
    crt::movedata_from(line.data(), s + 2, n);
    return line;
}

void interpreter::guarded(const std::function<void()>& command) {
    try {
        command();
    } catch (const cancel_line&) {
        batch_depth_ = 0;
    } catch (const dos::program_exit& e) {
        // "Abort" on a critical error in one of our own commands: the primary
        // shell has no parent to end into, so only the command ends.
        if (!primary_ || e.how != 2) throw;
        batch_depth_ = 0;
    }
}

int interpreter::main(int argc, char** argv) {
    bool run_once = false;
    std::string once;
    for (int i = 1; i < argc; ++i) {
        std::string a = upper(argv[i]);
        if (a == "/P") primary_ = true;
        else if (a == "/C") {
            run_once = true;
            for (int j = i + 1; j < argc; ++j) once += std::string(j > i + 1 ? " " : "") + argv[j];
            break;
        }
    }
    uint16_t own_psp = crt::psp();
    crt::setvect(0x23, crt::interrupt_handler([own_psp](regs&) {
        // At the prompt the line is given up; a program of ours that has no
        // handler of its own is ended, as DOS ends it.
        if (crt::kernel().current_psp() == own_psp) throw cancel_line{};
        throw dos::program_exit{0, 1, 0};
    }));
    if (run_once) {
        execute(once);
        return 0;
    }
    if (primary_) {
        guarded([&] {
            if (file_exists("C:\\AUTOEXEC.BAT")) run_batch("C:\\AUTOEXEC.BAT", {"C:\\AUTOEXEC.BAT"});
        });
        if (hooks_)
            for (const std::string& line : hooks_->after_autoexec) {
                guarded([&] {
                    out("\n" + prompt() + line + "\r\n");
                    execute(line);
                });
            }
    }
    while (!exit_requested_) {
        guarded([&] {
            out(std::string("\n") + prompt());
            execute(read_line());
        });
    }
    if (primary_) crt::machine().stop(0);
    return 0;
}

void interpreter::execute(const std::string& raw) {
    std::string line = trim(raw);
    if (!line.empty() && line[0] == '@') line = trim(line.substr(1));
    if (line.empty()) return;
    size_t cut = line.find_first_of(" \t/\\.");
    // "CD\" and "ECHO." are written without a blank.
    std::string word = upper(line.substr(0, cut));
    std::string arg;
    if (cut != std::string::npos) {
        if (line[cut] == ' ' || line[cut] == '\t') arg = trim(line.substr(cut + 1));
        else if (word == "CD" || word == "CHDIR" || word == "ECHO" || word == "DIR") arg = line.substr(cut);
        else {
            // A name with a path runs to the first blank, or to a switch written
            // straight after it ("GWLOG/U").
            cut = line.find_first_of(" \t/", cut);
            word = upper(line.substr(0, cut));
            if (cut != std::string::npos) arg = line[cut] == '/' ? trim(line.substr(cut)) : trim(line.substr(cut + 1));
        }
    }
    bool switch_first = cut != std::string::npos && line[cut] == '/';
    std::string tail = arg.empty() ? "" : switch_first ? arg : " " + arg;
    if (word.size() == 2 && word[1] == ':') {
        if (word[0] != 'C') out("Invalid drive specification\r\n");
        return;
    }
    if (word == "CD" || word == "CHDIR") cd(arg);
    else if (word == "DIR") dir(arg);
    else if (word == "TYPE") type(arg);
    else if (word == "DEL" || word == "ERASE") del(arg);
    else if (word == "COPY") copy(arg);
    else if (word == "CLS") cls();
    else if (word == "ECHO") echo(arg);
    else if (word == "PATH") path(arg);
    else if (word == "SET") set(arg);
    else if (word == "REM") {
    } else if (word == "VER") out("\r\nGridWard PC DOS Version 5.00\r\n");
    else if (word == "EXIT") {
        if (!primary_ || batch_depth_ == 0) exit_requested_ = true;
        if (primary_) crt::machine().stop(0);
    } else if (!run_program(line.substr(0, cut), tail)) {
        out("Bad command or file name\r\n");
    }
}

bool interpreter::file_exists(const std::string& path) {
    regs r;
    if (name_call(0x43, 0x00, path, r)) return false;
    return !(r.cx & dos::attr_directory);
}

bool interpreter::find_program(const std::string& name, std::string& found) {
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

bool interpreter::run_program(const std::string& name, const std::string& tail) {
    std::string found;
    if (!find_program(name, found)) return false;
    if (found.size() > 4 && found.substr(found.size() - 4) == ".BAT") {
        std::vector<std::string> params{found};
        std::string word;
        for (char ch : tail + " ") {
            if (ch == ' ' || ch == '\t') {
                if (!word.empty()) params.push_back(word);
                word.clear();
            } else {
                word += ch;
            }
        }
        run_batch(found, params);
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
    if (err == dos::err_insufficient_memory) out("Program too big to fit in memory\r\n");
    else if (err) out("Bad command or file name\r\n");
    return true;
}

void interpreter::run_batch(const std::string& path, const std::vector<std::string>& params) {
    crt::FILE* f = crt::fopen(path.c_str(), "r");
    if (!f) {
        out("Batch file missing\r\n");
        return;
    }
    // Read it whole: a batch file may start a program that writes to the disk.
    std::vector<std::string> lines;
    char buf[256];
    while (crt::fgets(buf, sizeof buf, f)) {
        std::string l = buf;
        while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
        lines.push_back(l);
    }
    crt::fclose(f);
    ++batch_depth_;
    for (const std::string& raw : lines) {
        if (exit_requested_ || batch_depth_ == 0) break;
        std::string l;
        for (size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] == '%' && i + 1 < raw.size() && raw[i + 1] >= '0' && raw[i + 1] <= '9') {
                size_t n = size_t(raw[i + 1] - '0');
                if (n < params.size()) l += params[n];
                ++i;
            } else if (raw[i] == '%' && i + 1 < raw.size() && raw[i + 1] == '%') {
                l += '%';
                ++i;
            } else {
                l += raw[i];
            }
        }
        std::string shown = trim(l);
        if (echo_on_ && !shown.empty() && shown[0] != '@') out(prompt() + shown + "\r\n");
        execute(l);
    }
    if (batch_depth_ > 0) --batch_depth_;
    if (batch_depth_ == 0) echo_on_ = true;
}

void interpreter::cd(const std::string& arg) {
    if (arg.empty()) {
        out(prompt().substr(0, prompt().size() - 1) + "\r\n");
        return;
    }
    regs r;
    if (name_call(0x3B, 0, arg, r)) out("Invalid directory\r\n");
}

far_ptr interpreter::use_own_dta() {
    far_ptr dta = scratch(0x700);
    regs r;
    r.ah = 0x1A;
    r.ds = dta.seg;
    r.dx = dta.off;
    crt::intdos(&r, &r);
    return dta;
}

void interpreter::dir(const std::string& arg) {
    std::string spec = trim(arg);
    regs r;
    if (spec.empty()) spec = "*.*";
    else if (name_call(0x43, 0, spec, r) == 0 && (r.cx & dos::attr_directory))
        spec += spec.back() == '\\' ? "*.*" : "\\*.*";
    else if (spec.back() == '\\')
        spec += "*.*";
    far_ptr dta = use_own_dta();
    std::string where = prompt();
    where = where.substr(0, where.size() - 1);
    size_t slash = spec.find_last_of("\\");
    if (slash != std::string::npos) {
        std::string d = upper(spec.substr(0, slash));
        where = d.empty() ? "C:\\" : d[0] == '\\' ? "C:" + d : (d.size() > 1 && d[1] == ':') ? d : where + (where.back() == '\\' ? "" : "\\") + d;
    }
    out("\r\n Volume in drive C has no label\r\n Directory of " + where + "\r\n\r\n");
    int files = 0;
    uint32_t bytes = 0;
    int err = name_call(0x4E, 0, spec, (r.cx = dos::attr_directory, r));
    if (err) {
        out("File not found\r\n");
        return;
    }
    while (!err) {
        char name[14] = {};
        crt::movedata_from(name, dta + 30, 13);
        uint8_t attr = crt::peekb(dta.seg, uint16_t(dta.off + 21));
        uint16_t time = crt::peek(dta.seg, uint16_t(dta.off + 22));
        uint16_t date = crt::peek(dta.seg, uint16_t(dta.off + 24));
        uint32_t size = uint32_t(crt::peek(dta.seg, uint16_t(dta.off + 26))) |
                        (uint32_t(crt::peek(dta.seg, uint16_t(dta.off + 28))) << 16);
        std::string n = name, ext;
        if (n != "." && n != ".." && n.find('.') != std::string::npos) {
            ext = n.substr(n.find('.') + 1);
            n = n.substr(0, n.find('.'));
        }
        char line[80];
        int hour = time >> 11;
        std::snprintf(line, sizeof line, "%-8s %-3s %13s %02d-%02d-%02d  %2d:%02d%c\r\n", n.c_str(), ext.c_str(),
                      (attr & dos::attr_directory) ? "<DIR>        " : std::to_string(size).c_str(),
                      (date >> 5) & 15, date & 31, ((date >> 9) + 80) % 100, hour % 12 ? hour % 12 : 12,
                      (time >> 5) & 63, hour < 12 ? 'a' : 'p');
        out(line);
        ++files;
        bytes += size;
        r.ah = 0x4F;
        crt::intdos(&r, &r);
        err = r.carry() ? r.ax : 0;
    }
    regs f;
    f.ah = 0x36;
    f.dl = 3;
    crt::intdos(&f, &f);
    uint64_t free_bytes = uint64_t(f.ax) * f.bx * f.cx;
    char summary[120];
    std::snprintf(summary, sizeof summary, "%9d file(s) %14lu bytes\r\n%24s%14llu bytes free\r\n", files,
                  (unsigned long)bytes, "", (unsigned long long)free_bytes);
    out(summary);
}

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
    int ch;
    while ((ch = crt::fgetc(f)) >= 0 && ch != 0x1A) crt::fputc(ch, crt_stdout);
    crt::fclose(f);
}

void interpreter::del(const std::string& arg) {
    if (arg.empty()) {
        out("Required parameter missing\r\n");
        return;
    }
    std::string spec = arg;
    regs r;
    far_ptr dta = use_own_dta();
    r.cx = 0;
    if (name_call(0x4E, 0, spec, r)) {
        out("File not found\r\n");
        return;
    }
    std::string dir_part = spec.substr(0, spec.find_last_of("\\:") == std::string::npos ? 0 : spec.find_last_of("\\:") + 1);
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
        if (name_call(0x41, 0, n, d)) out("Access denied\r\n");
    }
}

void interpreter::copy(const std::string& arg) {
    std::string a = trim(arg);
    size_t cut = a.find_first_of(" \t");
    if (a.empty() || cut == std::string::npos) {
        out(a.empty() ? "Required parameter missing\r\n" : "File cannot be copied onto itself\r\n");
        return;
    }
    std::string from = a.substr(0, cut), to = trim(a.substr(cut + 1));
    regs r;
    if (name_call(0x43, 0, to, r) == 0 && (r.cx & dos::attr_directory)) {
        std::string base = from.substr(from.find_last_of("\\:") == std::string::npos ? 0 : from.find_last_of("\\:") + 1);
        to += (to.back() == '\\' ? "" : "\\") + base;
    }
    crt::FILE* in = crt::fopen(from.c_str(), "rb");
    if (!in) {
        out("File not found - " + upper(from) + "\r\n");
        return;
    }
    // Opening the target would empty the source before it is read.
    std::string from_name = true_name(from);
    if (!from_name.empty() && from_name == true_name(to)) {
        crt::fclose(in);
        out("File cannot be copied onto itself\r\n");
        return;
    }
    crt::FILE* o = crt::fopen(to.c_str(), "wb");
    if (!o) {
        crt::fclose(in);
        out("File creation error\r\n");
        return;
    }
    // A device such as CON is read as text: Ctrl-Z is its end of file.
    regs info;
    info.ax = 0x4400;
    info.bx = uint16_t(in->handle);
    crt::intdos(&info, &info);
    bool device = !info.carry() && (info.dx & 0x80);
    bool ok = false;
    try {
        int ch;
        while ((ch = crt::fgetc(in)) >= 0 && !(device && ch == 0x1A)) crt::fputc(ch, o);
        crt::fclose(in);
        ok = crt::fclose(o) == 0;
    } catch (const dos::program_exit&) {
        // Aborted on a critical error: let both go without writing again.
        drop(in);
        drop(o);
        throw;
    }
    out(ok ? "        1 file(s) copied\r\n" : "Write error\r\n");
}

std::string interpreter::true_name(const std::string& path) {
    far_ptr name = scratch(), full = scratch(0x80);
    crt::movedata_to(name, path.c_str(), uint16_t(std::min<size_t>(path.size() + 1, 128)));
    crt::pokeb(name.seg, uint16_t(name.off + 127), 0);
    regs r;
    r.ah = 0x60;
    r.ds = name.seg;
    r.si = name.off;
    r.es = full.seg;
    r.di = full.off;
    crt::intdos(&r, &r);
    if (r.carry()) return {};
    char buf[129] = {};
    crt::movedata_from(buf, full, 128);
    return buf;
}

void interpreter::drop(crt::FILE* f) {
    if (!f || f->handle < 0) return;
    regs r;
    r.ah = 0x3E;
    r.bx = uint16_t(f->handle);
    crt::intdos(&r, &r);
    *f = crt::FILE{};
}

void interpreter::cls() {
    regs r;
    r.ax = 0x0600;
    r.bh = 0x07;
    r.cx = 0;
    r.dx = 0x184F;
    crt::int86(0x10, &r, &r);
    r.ah = 0x02;
    r.bh = 0;
    r.dx = 0;
    crt::int86(0x10, &r, &r);
}

void interpreter::echo(const std::string& arg) {
    std::string a = arg;
    if (a.empty()) {
        out(std::string("ECHO is ") + (echo_on_ ? "on" : "off") + "\r\n");
        return;
    }
    if (a[0] == '.') {
        out(a.substr(1) + "\r\n");
        return;
    }
    std::string u = upper(trim(a));
    if (u == "ON") echo_on_ = true;
    else if (u == "OFF") echo_on_ = false;
    else out(a + "\r\n");
}

std::vector<std::string> interpreter::env_entries() {
    uint16_t env = crt::peek(crt::psp(), 0x2C);
    std::vector<std::string> entries;
    uint16_t off = 0;
    while (crt::peekb(env, off)) {
        std::string entry;
        while (uint8_t ch = crt::peekb(env, off++)) entry += char(ch);
        entries.push_back(entry);
    }
    return entries;
}

std::string interpreter::get_env(const std::string& name) {
    std::string key = upper(name) + "=";
    for (const std::string& e : env_entries())
        if (e.compare(0, key.size(), key) == 0) return e.substr(key.size());
    return {};
}

bool interpreter::set_env(const std::string& name, const std::string& value) {
    uint16_t env = crt::peek(crt::psp(), 0x2C);
    std::string key = upper(name) + "=";
    std::vector<std::string> entries;
    for (const std::string& e : env_entries())
        if (e.compare(0, key.size(), key) != 0) entries.push_back(e);
    if (!value.empty()) entries.push_back(key + value);
    std::string block;
    for (auto& e : entries) block += e + '\0';
    block += '\0';
    // Our own path follows the strings: keep it.
    std::string tail = std::string("\x01\x00", 2) + crt::kernel().running()->path + '\0';
    size_t room = size_t(crt::kernel().arena.size_of(env)) * 16;
    if (block.size() + tail.size() > room) {
        out("Out of environment space\r\n");
        return false;
    }
    crt::movedata_to(far_ptr{env, 0}, block.data(), uint16_t(block.size()));
    crt::movedata_to(far_ptr{env, uint16_t(block.size())}, tail.data(), uint16_t(tail.size()));
    return true;
}

void interpreter::path(const std::string& arg) {
    if (arg.empty()) {
        std::string p = get_env("PATH");
        out(p.empty() ? "No Path\r\n" : "PATH=" + p + "\r\n");
        return;
    }
    std::string value = trim(arg);
    if (!value.empty() && value[0] == '=') value = trim(value.substr(1));
    set_env("PATH", value == ";" ? "" : upper(value));
}

void interpreter::set(const std::string& arg) {
    if (arg.empty()) {
        for (const std::string& e : env_entries()) out(e + "\r\n");
        return;
    }
    size_t eq = arg.find('=');
    if (eq == std::string::npos) {
        out("Syntax error\r\n");
        return;
    }
    set_env(trim(arg.substr(0, eq)), arg.substr(eq + 1));
}

}  // namespace

std::unique_ptr<dos::program> make_interpreter(const shell_hooks* hooks) {
    return std::make_unique<interpreter>(hooks);
}

}  // namespace pc::command

#include "pc/boot/computer.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "pc/boot/far_ends.h"
#include "pc/boot/page_printer.h"
#include "pc/crt/crt.h"
#include "pc/front/cp437.h"

namespace pc {

namespace {

bios_config bios_config_of(const pc_config& c) {
    bios_config b;
    b.video = c.video;
    b.memory_kb = c.memory_kb;
    b.boot_clock = c.boot_clock;
    b.disk_latency = c.disk_latency;
    for (size_t i = 0; i < 4; ++i)
        if (c.com[i] != "none") b.com_bases[i] = devices::com_bases[i];
    return b;
}

dos::dos_config dos_config_of(const pc_config& c) {
    dos::dos_config d;
    d.drive_dir = c.drive_dir;
    d.read_only = c.read_only;
    return d;
}

bool write_new_file(const std::string& path, const std::string& contents) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return errno == EEXIST;
    bool ok = ::write(fd, contents.data(), contents.size()) == ssize_t(contents.size());
    ::close(fd);
    return ok;
}

bool read_host_file(const std::string& path, std::string& out) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buf[65536];
    ssize_t n;
    out.clear();
    while ((n = ::read(fd, buf, sizeof buf)) > 0) out.append(buf, size_t(n));
    ::close(fd);
    return n == 0;
}

}  // namespace

computer::computer(const pc_config& c)
    : cfg(c), m(c.cpu, c.time), b(m, bios_config_of(c)), mouse(m), k(m, b, programs, dos_config_of(c)),
      com(m, c.com, [this](int index, const std::string& spec, std::string& error) {
          return make_far_end(m, index, spec, cfg.boot_clock, error);
      }) {
    for (int i = 0; i < 3; ++i) {
        const std::string& spec = cfg.lpt[i];
        if (spec.rfind("file:", 0) == 0)
            b.attach_printer(i, std::make_unique<switchable_printer>(spec.substr(5), printer_power::on));
        else if (spec.rfind("png:", 0) == 0) b.attach_printer(i, std::make_unique<page_printer>(spec.substr(4)));
        else if (spec == "off") b.attach_printer(i, std::make_unique<switchable_printer>("", printer_power::off));
        else if (spec == "paper-out")
            b.attach_printer(i, std::make_unique<switchable_printer>("", printer_power::paper_out));
    }
    hooks.on_prompt = [this] { ++prompts_; };
    hooks.after_autoexec = cfg.run_lines;
    programs.add({"COMMAND", "", 0x0400, [this] { return command::make_interpreter(&hooks); }});
    m.timer.on_speaker = [this](uint32_t hz) {
        m.log.event(m.now(), "SPK", hz ? std::to_string(hz) + " Hz" : "off");
    };
}

computer::~computer() { crt::bind(nullptr, nullptr); }

bool computer::prepare_drive(std::string& error) {
    auto fail = [&](const std::string& what) {
        error = what;
        return false;
    };
    std::string root = k.c.host_root();
    std::string dir_host;
    if (k.c.host_path("\\GRIDWARD", true, dir_host) != dos::err_none) {
        if (k.c.host_path("\\GRIDWARD", false, dir_host) != dos::err_none ||
            ::mkdir(dir_host.c_str(), 0755) != 0)
            return fail("cannot create C:\\GRIDWARD in " + root);
    }
    auto install = [&](const std::string& dos_path, const std::string& contents) {
        std::string host;
        if (k.c.host_path(dos_path, true, host) == dos::err_none) return true;  // never overwritten
        if (k.c.host_path(dos_path, false, host) != dos::err_none) return false;
        return write_new_file(host, contents);
    };
    if (!install("\\COMMAND.COM", dos::stub_contents("COMMAND"))) return fail("cannot write C:\\COMMAND.COM");
    for (const auto& p : programs.all()) {
        if (p.file_name.empty()) continue;
        if (!install("\\GRIDWARD\\" + p.file_name, dos::stub_contents(p.name)))
            return fail("cannot write C:\\GRIDWARD\\" + p.file_name);
    }
    // The program directory's own files, as shipped in data/ and as the build
    // makes them (the logo).
    for (std::string data : {std::string(GW_SOURCE_DIR) + "/data", std::string(GW_BUILD_DATA_DIR)}) {
        DIR* d = ::opendir(data.c_str());
        if (!d) continue;
        while (dirent* e = ::readdir(d)) {
            std::string name = e->d_name, contents;
            struct stat st {};
            if (name[0] == '.' || ::stat((data + "/" + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
            std::string upper;
            for (char ch : name) upper += char(ch >= 'a' && ch <= 'z' ? ch - 32 : ch);
            if (!read_host_file(data + "/" + name, contents) || !install("\\GRIDWARD\\" + upper, contents)) {
                ::closedir(d);
                return fail("cannot install C:\\GRIDWARD\\" + upper);
            }
        }
        ::closedir(d);
    }
    if (!install("\\AUTOEXEC.BAT", "@ECHO OFF\r\nPATH C:\\GRIDWARD\r\nCD \\GRIDWARD\r\n"))
        return fail("cannot write C:\\AUTOEXEC.BAT");
    return true;
}

int computer::boot() {
    if (!cfg.trace_file.empty() && !m.log.open(cfg.trace_file)) {
        diagnostic_ = "cannot write the trace " + cfg.trace_file;
        return 2;
    }
    crt::bind(&m, &k);
    b.install();
    if (cfg.mouse) mouse.install();
    k.install();
    try {
        int error = 0;
        k.exec_shell("C:\\COMMAND.COM", "/P", error);
        if (error) {
            diagnostic_ = "cannot start C:\\COMMAND.COM (DOS error " + std::to_string(error) + ")";
            return 2;
        }
        return 0;
    } catch (const machine_stopped& s) {
        diagnostic_ = s.diagnostic;
        m.log.flush();
        return s.status;
    }
}

std::string screen_as_text(const text_screen& s) {
    std::string out;
    for (int row = 0; row < text_screen::rows; ++row) {
        std::string line;
        for (int col = 0; col < text_screen::columns; ++col) append_utf8(line, cp437_to_unicode(s.chars[row][col]));
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out += line + "\n";
    }
    return out;
}

std::string computer::screen_text() const { return screen_as_text(screen()); }

}  // namespace pc

/*
 * Puts one PC together from its configuration and runs it until it stops. Construction connects
 * the parts, attaches the printers and registers COMMAND; the caller then adds programs and sets
 * `setup`, has prepare_drive fill in what drive C: lacks, and calls boot, which starts
 * C:\COMMAND.COM. Failures come back as text: prepare_drive through its argument, printer setup
 * through printer_errors_, boot through diagnostic_ beside its status, and later printer trouble
 * through the notice callback.
 */
#include "pc/boot/computer.h"

#include <cstdio>

#include "pc/boot/far_ends.h"
#include "pc/boot/page_printer.h"
#include "pc/crt/crt.h"
#include "pc/front/cp437.h"

namespace pc {

namespace {

bios_config bios_config_of(const pc_config& c) {
    bios_config b;
    b.memory_kb = c.memory_kb;
    b.boot_clock = c.boot_clock;
    b.disk_latency = c.disk_latency;
    // A port set to "none" keeps the value bios_config starts with; with the default configuration
    // only entry 0, for COM1, is filled in here.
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

}  // namespace

// Members are built in the header's order, whatever the order here: cfg and m must stay ahead of
// the parts that are given m and of the COM callback, which reads cfg.
computer::computer(const pc_config& c)
    : cfg(c), m(c.cpu, c.time), adapter(m, c.video), keyboard(m), b(m, adapter, keyboard, bios_config_of(c)),
      mouse(m), k(m, b, programs, dos_config_of(c)),
      com(m, c.com, [this](int index, const std::string& spec, std::string& error) {
          return make_far_end(m, index, spec, cfg.boot_clock, error);
      }) {
    notice = [](const std::string& line) { std::fprintf(stderr, "gwpc: %s\n", line.c_str()); };
    attach_printers();
    hooks.on_prompt = [this] { ++prompts_; };
    hooks.after_autoexec = cfg.run_lines;
    programs.add({"COMMAND", "", 0x0400, [this] { return command::make_interpreter(&hooks); }});
    m.timer.on_speaker = [this](uint32_t hz) {
        m.log.event(m.now(), "SPK", hz ? std::to_string(hz) + " Hz" : "off");
    };
}

// boot handed the C runtime pointers to m and k; they are cleared here while both members still
// exist.
computer::~computer() { crt::bind(nullptr, nullptr); }

void computer::attach_printers() {
    using devices::printer_power, devices::switchable_printer;
    for (int i = 0; i < 3; ++i) {
        const std::string& spec = cfg.lpt[size_t(i)];
        const std::string port = "LPT" + std::to_string(i + 1);
        std::unique_ptr<devices::printer_device> p;
        if (spec.rfind("file:", 0) == 0) {
            p = std::make_unique<switchable_printer>(spec.substr(5), printer_power::on);
        } else if (spec.rfind("png:", 0) == 0) {
            auto pages = std::make_unique<page_printer>(spec.substr(4));
            if (!pages->error().empty()) printer_errors_ += port + ": " + pages->error() + "\n";
            p = std::move(pages);
        } else if (spec == "off") {
            p = std::make_unique<switchable_printer>("", printer_power::off);
        } else if (spec == "paper-out") {
            p = std::make_unique<switchable_printer>("", printer_power::paper_out);
        }
        if (!p) continue;
        // notice is looked up when the failure happens, so a caller can replace it after
        // construction; port is captured by value because the local string is gone by then.
        p->on_failure = [this, port](const std::string& line) {
            if (notice) notice(port + ": " + line);
        };
        b.attach_printer(i, std::move(p));
    }
}

bool computer::prepare_drive(std::string& error) {
    auto fail = [&](const std::string& what) {
        error = what;
        return false;
    };
    dos::drive& drive_c = k.drive_c();
    const std::string& dir = setup.directory;
    if (!dir.empty() && drive_c.provide_directory(dir) != dos::err_none)
        return fail("cannot create C:" + dir + " in " + drive_c.host_root());
    auto install = [&](const std::string& dos_path, const std::string& contents) {
        if (drive_c.provide_file(dos_path, contents) == dos::err_none) return true;  // never overwrites
        if (drive_c.holds_other_than_file(dos_path))
            return fail("C:" + dos_path + " is not a plain file");
        return fail("cannot write C:" + dos_path);
    };
    if (!install("\\COMMAND.COM", dos::stub_contents("COMMAND"))) return false;
    for (const auto& p : programs.all())
        if (!p.file_name.empty() && !install(dir + "\\" + p.file_name, dos::stub_contents(p.name))) return false;
    for (const embedded_file& f : setup.files)
        if (!install(dir + "\\" + f.name, std::string(reinterpret_cast<const char*>(f.data), f.size))) return false;
    // With \TOOLS the file says PATH C:\TOOLS and CD \TOOLS; an empty directory becomes a lone
    // backslash, the root.
    std::string on_path = dir.empty() ? "\\" : dir;
    return install("\\AUTOEXEC.BAT", "@ECHO OFF\r\nPATH C:" + on_path + "\r\nCD " + on_path + "\r\n");
}

// Returns 0 when the shell comes back without an error, 2 when the trace cannot be opened or the
// shell cannot start, and otherwise the status carried by machine_stopped.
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
        // One CP437 character can take several UTF-8 bytes; the trim below may still work byte by
        // byte, since a space byte never occurs inside a longer sequence.
        for (int col = 0; col < text_screen::columns; ++col) append_utf8(line, cp437_to_unicode(s.chars[row][col]));
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out += line + "\n";
    }
    return out;
}

std::string computer::screen_text() const { return screen_as_text(screen()); }

}  // namespace pc

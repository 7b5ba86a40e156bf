/*
 * Turns command-line words and an optional option file into one gwpc_options, stopping at the
 * first mistake with its reason. Both sources look names up in the same table, whose functions
 * check and store one value; accepted names go into `given`. With a file, the command line is
 * first read into a copy to learn which file to use, then the file and the command line are read
 * into the real options in that order, so the command line wins. settle_options comes last,
 * because it checks combinations and uses `given` to fill in only what nobody set.
 */
#include "pc/boot/options.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>

#include "pc/net/listen_address.h"

namespace pc {

namespace {

// The whole text must be the date: strptime stops where the format ends and takes
// 31 days in every month, so the day is checked against the calendar.
bool parse_date(const std::string& s, std::time_t& out) {
    std::tm t{};
    const char* rest = strptime(s.c_str(), "%Y-%m-%dT%H:%M:%S", &t);
    if (!rest || *rest) return false;
    // tm_year counts from 1900, so the accepted values are 80 to 199.
    if (t.tm_year + 1900 < 1980 || t.tm_year + 1900 > 2099) return false;
    // timegm rewrites its argument into a real date, so the fields asked for are kept first.
    // 2023-02-30 would come back as 2 March; the month then differs and the date is refused.
    std::tm asked = t;
    std::time_t when = timegm(&t);
    std::tm back{};
    if (!gmtime_r(&when, &back)) return false;
    if (back.tm_year != asked.tm_year || back.tm_mon != asked.tm_mon || back.tm_mday != asked.tm_mday ||
        back.tm_hour != asked.tm_hour || back.tm_min != asked.tm_min || back.tm_sec != asked.tm_sec)
        return false;
    // Written only on success, so a refused date leaves the caller's value alone.
    out = when;
    return true;
}

// A scenario is a file that can be read: a directory would read as no lines at all.
bool readable_file(const std::string& path, std::string& why) {
    struct stat st {};
    // The comma stores the reason first and then yields false as the result. stat follows symbolic
    // links, so a link to a plain file is accepted.
    if (::stat(path.c_str(), &st) != 0) return why = std::string(std::strerror(errno)), false;
    if (S_ISDIR(st.st_mode)) return why = "is a directory", false;
    if (!S_ISREG(st.st_mode)) return why = "is not a plain file", false;
    if (::access(path.c_str(), R_OK) != 0) return why = std::string(std::strerror(errno)), false;
    return true;
}

// The host's local wall clock, encoded as if it were UTC, which is the form boot_clock uses. At
// 14:00 in a zone two hours ahead of UTC the result reads 14:00 UTC, 7200 seconds more than the
// true time.
std::time_t host_local_now() {
    std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    return timegm(&t);
}

// Checks only the fixed words and that something follows a prefix. Host and port are not parsed
// until make_far_end, so a malformed address after "tcp:" passes here and is reported there.
bool com_spec_valid(const std::string& s) {
    for (const char* fixed : {"ups", "ups:type0", "ups:type1", "modem", "pty", "loop", "none"})
        if (s == fixed) return true;
    for (const char* prefix : {"tty:", "pty:", "tcp:", "listen:"})
        if (s.rfind(prefix, 0) == 0 && s.size() > std::strlen(prefix)) return true;
    return false;
}

// The sizes 5 and 4 are those of "file:" and "png:", so a bare prefix without a path is refused.
// attach_printers matches the same words and prefixes, and a new kind has to be added in both
// places.
bool lpt_spec_valid(const std::string& s) {
    return s == "off" || s == "paper-out" || s == "none" || (s.rfind("file:", 0) == 0 && s.size() > 5) ||
           (s.rfind("png:", 0) == 0 && s.size() > 4);
}

// [ADDR:]PORT, ADDR an IPv4 address or localhost.
bool parse_vnc(const std::string& s, std::string& address, int& port) {
    size_t colon = s.rfind(':');
    std::string host = colon == std::string::npos ? "127.0.0.1" : s.substr(0, colon);
    std::string digits = colon == std::string::npos ? s : s.substr(colon + 1);
    if (host == "localhost") host = "127.0.0.1";
    in_addr a{};
    if (::inet_pton(AF_INET, host.c_str(), &a) != 1) return false;
    char* end = nullptr;
    long p = std::strtol(digits.c_str(), &end, 10);
    // `*end` catches trailing text such as "5900x". A number too big for long is clamped by strtol
    // to its largest value and fails the upper bound. Both outputs are set only after these
    // checks.
    if (digits.empty() || !end || *end || p < 1 || p > 65535) return false;
    address = host;
    port = int(p);
    return true;
}

bool loopback(const std::string& ipv4) { return ipv4.rfind("127.", 0) == 0; }

// One option's word (and its value, empty for a switch) taken into the options;
// false with the reason.
using take_fn = bool (*)(gwpc_options& o, const std::string& name, const std::string& v, std::string& error);

// One row of the option table. `take` is handed the row's own name, which lets one function serve
// several options, and that same name is what goes into `given`.
struct option {
    const char* name;
    bool takes_value;
    take_fn take;
    // Only on the command line: what reads the file, or ends gwpc at once.
    bool command_line_only = false;
};

// Returns false so that a caller can store the reason and leave in a single return statement.
bool fail(std::string& error, std::string why) {
    error = std::move(why);
    return false;
}

// A value that must not be empty, into `field`.
bool take_named(std::string& field, const std::string& v, std::string& error, const char* why_empty) {
    if (v.empty()) return fail(error, why_empty);
    field = v;
    return true;
}

bool take_frontend(gwpc_options& o, const std::string&, const std::string& v, std::string& error) {
    if (v == "window") o.frontend = frontend_kind::window;
    else if (v == "terminal") o.frontend = frontend_kind::terminal;
    else if (v == "headless") o.frontend = frontend_kind::headless;
    else return fail(error, "unknown frontend \"" + v + "\"");
    return true;
}

bool take_video(gwpc_options& o, const std::string&, const std::string& v, std::string& error) {
    if (v == "ega") o.pc.video = adapter_kind::ega;
    else if (v == "cga") o.pc.video = adapter_kind::cga;
    else if (v == "mda") o.pc.video = adapter_kind::mda;
    else return fail(error, "unknown video adapter \"" + v + "\"");
    return true;
}

bool take_cpu(gwpc_options& o, const std::string&, const std::string& v, std::string& error) {
    if (v == "86" || v == "8086") o.pc.cpu = cpu_model::i8086;
    else if (v == "286") o.pc.cpu = cpu_model::i286;
    else if (v == "386") o.pc.cpu = cpu_model::i386;
    else return fail(error, "unknown CPU \"" + v + "\"");
    return true;
}

bool take_time(gwpc_options& o, const std::string&, const std::string& v, std::string& error) {
    if (v == "virtual") o.pc.time = time_mode::virtual_time;
    else if (v == "real") o.pc.time = time_mode::real_time;
    else return fail(error, "--time takes virtual or real");
    return true;
}

bool take_memory(gwpc_options& o, const std::string&, const std::string& v, std::string& error) {
    char* end = nullptr;
    long kb = std::strtol(v.c_str(), &end, 10);
    // Overflow is clamped by strtol and lands outside the range, and "512K" is stopped by the
    // leftover K. The upper bound of 640 also makes the narrowing to uint16_t below lossless.
    if (v.empty() || !end || *end || kb < 64 || kb > 640) return fail(error, "--memory takes 64 to 640 (KB)");
    o.pc.memory_kb = uint16_t(kb);
    return true;
}

bool take_date(gwpc_options& o, const std::string&, const std::string& v, std::string& error) {
    if (!parse_date(v, o.pc.boot_clock)) return fail(error, "--date takes YYYY-MM-DDTHH:MM:SS (1980-2099)");
    return true;
}

bool take_disk_latency(gwpc_options& o, const std::string&, const std::string& v, std::string& error) {
    char* end = nullptr;
    double ms = std::strtod(v.c_str(), &end);
    // Written so that NaN is refused too: every comparison with it is false.
    if (v.empty() || !end || *end || !(ms >= 0 && ms <= 10000)) return fail(error, "--disk-latency takes milliseconds");
    // Fractions are allowed: 0.5 becomes 500000 ns. The limit of 10000 ms keeps the product far
    // inside what a 64-bit count can hold.
    o.pc.disk_latency = nanoseconds(ms * double(ns_per_ms));
    return true;
}

bool take_drive(gwpc_options& o, const std::string&, const std::string& v, std::string& error) {
    return take_named(o.pc.drive_dir, v, error, "--drive needs a directory");
}

bool take_read_only(gwpc_options& o, const std::string&, const std::string&, std::string&) {
    o.pc.read_only = true;
    return true;
}

// --com1 .. --com4 and --lpt1 .. --lpt3: the port is the name's last digit.
bool take_com(gwpc_options& o, const std::string& name, const std::string& v, std::string& error) {
    if (!com_spec_valid(v)) return fail(error, "bad " + name + " \"" + v + "\"");
    // The name comes from the table, so its last digit is 1 to 4 and the index 0 to 3: --com3 sets
    // com[2]. A new row using this function must end in such a digit.
    o.pc.com[size_t(name.back() - '1')] = v;
    return true;
}

bool take_lpt(gwpc_options& o, const std::string& name, const std::string& v, std::string& error) {
    if (!lpt_spec_valid(v)) return fail(error, "bad " + name + " \"" + v + "\"");
    o.pc.lpt[size_t(name.back() - '1')] = v;
    return true;
}

bool take_mouse(gwpc_options& o, const std::string& name, const std::string&, std::string&) {
    // Serves --mouse and --no-mouse; when both are given the later one decides.
    o.pc.mouse = name == "--mouse";
    return true;
}

bool take_vnc(gwpc_options& o, const std::string&, const std::string& v, std::string& error) {
    if (!parse_vnc(v, o.vnc_address, o.vnc_port))
        return fail(error, "--vnc takes [ADDR:]PORT, ADDR an IPv4 address (\"" + v + "\")");
    return true;
}

bool take_vnc_password_file(gwpc_options& o, const std::string&, const std::string& v, std::string& error) {
    return take_named(o.vnc_password_file, v, error, "--vnc-password-file needs a file");
}

bool take_vnc_web(gwpc_options& o, const std::string&, const std::string& v, std::string& error) {
    return take_named(o.vnc_web, v, error, "--vnc-web needs a directory");
}

bool take_run(gwpc_options& o, const std::string&, const std::string& v, std::string&) {
    // Adds a line where most options replace their value, so repeated --run options keep their
    // order. This is why parse_options_and_file has to clear the file's lines when the command
    // line brings its own.
    o.pc.run_lines.push_back(v);
    return true;
}

bool take_script(gwpc_options& o, const std::string&, const std::string& v, std::string& error) {
    if (!take_named(o.script, v, error, "--script needs a file")) return false;
    std::string why;
    // Checked while the options are read, so a missing scenario is reported before a PC is built.
    if (!readable_file(v, why)) return fail(error, "--script " + v + ": " + why);
    return true;
}

bool take_trace(gwpc_options& o, const std::string&, const std::string& v, std::string&) {
    o.pc.trace_file = v;
    return true;
}

bool take_control(gwpc_options& o, const std::string&, const std::string& v, std::string&) {
    o.control_socket = v;
    return true;
}

bool take_nut(gwpc_options& o, const std::string&, const std::string& v, std::string& error) {
    // The parsed address serves only as a check; the text itself is kept in the options.
    net::listen_address where;
    if (!net::parse_listen_address(v, where))
        return fail(error, "--nut takes [ADDR:]PORT (ADDR numeric, an IPv6 one in brackets)");
    o.nut = v;
    return true;
}

bool take_nut_users(gwpc_options& o, const std::string&, const std::string& v, std::string& error) {
    return take_named(o.nut_users, v, error, "--nut-users needs a file");
}

bool take_event_log(gwpc_options& o, const std::string& name, const std::string&, std::string&) {
    o.event_log = name == "--event-log";
    return true;
}

bool take_notify(gwpc_options& o, const std::string&, const std::string& v, std::string& error) {
    if (v.find_first_not_of(" \t") == std::string::npos) return fail(error, "--notify needs a command");
    o.notify = v;
    return true;
}

bool take_export(gwpc_options& o, const std::string&, const std::string& v, std::string& error) {
    if (v != "data" && v != "saved" && v != "events") return fail(error, "--export takes data, saved or events");
    o.export_log = v;
    return true;
}

bool take_format(gwpc_options& o, const std::string&, const std::string& v, std::string& error) {
    if (v != "csv" && v != "json") return fail(error, "--format takes csv or json");
    o.export_format = v;
    return true;
}

bool take_config(gwpc_options& o, const std::string&, const std::string& v, std::string& error) {
    return take_named(o.config_file, v, error, "--config needs a file");
}

bool take_no_config(gwpc_options& o, const std::string&, const std::string&, std::string&) {
    o.no_config = true;
    return true;
}

bool take_help(gwpc_options& o, const std::string&, const std::string&, std::string&) {
    o.help = true;
    return true;
}

bool take_version(gwpc_options& o, const std::string&, const std::string&, std::string&) {
    o.version = true;
    return true;
}

// The rows can stand in any order, since lookup compares whole names. A pair such as --event-log
// and --no-event-log shares a function but is recorded in `given` under two names, so a test for
// "was it set" must ask for both. The optional fourth field keeps an option out of option files.
const option options[] = {
    {"--drive", true, take_drive},
    {"--cpu", true, take_cpu},
    {"--memory", true, take_memory},
    {"--date", true, take_date},
    {"--time", true, take_time},
    {"--read-only", false, take_read_only},
    {"--disk-latency", true, take_disk_latency},
    {"--frontend", true, take_frontend},
    {"--video", true, take_video},
    {"--mouse", false, take_mouse},
    {"--no-mouse", false, take_mouse},
    {"--vnc", true, take_vnc},
    {"--vnc-password-file", true, take_vnc_password_file},
    {"--vnc-web", true, take_vnc_web},
    {"--com1", true, take_com},
    {"--com2", true, take_com},
    {"--com3", true, take_com},
    {"--com4", true, take_com},
    {"--lpt1", true, take_lpt},
    {"--lpt2", true, take_lpt},
    {"--lpt3", true, take_lpt},
    {"--run", true, take_run},
    {"--script", true, take_script},
    {"--trace", true, take_trace},
    {"--control", true, take_control},
    {"--nut", true, take_nut},
    {"--nut-users", true, take_nut_users},
    {"--event-log", false, take_event_log},
    {"--no-event-log", false, take_event_log},
    {"--notify", true, take_notify},
    {"--export", true, take_export, true},
    {"--format", true, take_format},
    {"--config", true, take_config, true},
    {"--no-config", false, take_no_config, true},
    {"--help", false, take_help, true},
    {"-h", false, take_help, true},
    {"--version", false, take_version, true},
};

// Exact, case-sensitive match: no abbreviations and no --name=value form. Null means the name is
// unknown.
const option* find_option(const std::string& name) {
    for (const option& o : options)
        if (name == o.name) return &o;
    return nullptr;
}

// The options that only mean something with another, and what may not leave
// this machine unguarded.
bool check_together(const gwpc_options& o, std::string& error) {
    // Port 0 stands for "no --vnc", a value parse_vnc never produces because it takes 1 to 65535.
    if (!o.vnc_port && (!o.vnc_password_file.empty() || !o.vnc_web.empty()))
        return fail(error, std::string(o.vnc_web.empty() ? "--vnc-password-file" : "--vnc-web") + " needs --vnc");
    // VNC's own traffic is not encrypted and its passwords are weak: beyond this
    // machine, only with a password (README: better an SSH tunnel).
    if (o.vnc_port && !loopback(o.vnc_address) && o.vnc_password_file.empty())
        return fail(error,
                    "--vnc on " + o.vnc_address + " needs --vnc-password-file (or use 127.0.0.1 and an SSH tunnel)");
    // With the page 100 below the VNC port, 5900 puts it on 5800, while 100 would leave port 0,
    // which cannot be used.
    if (!o.vnc_web.empty() && vnc_web_port(o.vnc_port) < 1)
        return fail(error, "--vnc-web serves its page on the VNC port less 100: give --vnc a port above 100");
    if (!o.nut_users.empty() && o.nut.empty()) return fail(error, "--nut-users needs --nut");
    if (o.was_given("--format") && o.export_log.empty()) return fail(error, "--format needs --export");
    if (!o.config_file.empty() && o.no_config) return fail(error, "--config and --no-config: give one of them");
    return true;
}

// A serial line to the host's side: its far end keeps the host's time.
bool host_line(const std::string& spec) {
    if (spec == "pty") return true;
    for (const char* prefix : {"tty:", "tcp:", "listen:"})
        if (spec.rfind(prefix, 0) == 0) return true;
    return false;
}

// The first port with a host line, or -1.
int first_host_line(const gwpc_options& o) {
    // The result counts from 0, so COM1 is 0 and callers must compare with -1 or test the sign,
    // not treat it as true or false.
    for (size_t i = 0; i < o.pc.com.size(); ++i)
        if (host_line(o.pc.com[i])) return int(i);
    return -1;
}

bool display_present() {
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as no display.
    return (display && *display) || (wayland && *wayland);
}

// A scenario runs headless; otherwise a window where there is a display to open
// it on, and the terminal where there is none.
frontend_kind default_frontend(const gwpc_options& o) {
    if (!o.script.empty()) return frontend_kind::headless;
    return display_present() ? frontend_kind::window : frontend_kind::terminal;
}

// Virtual time for a PC no one watches; a VNC viewer watches in real time, and so
// does the far end of a host line (a real UPS, a program on a pty), whose bytes
// come at the host's pace.
time_mode default_time(const gwpc_options& o) {
    if (first_host_line(o) >= 0 || o.vnc_port) return time_mode::real_time;
    // Reads o.frontend, so the frontend must be settled before this is called.
    return o.frontend == frontend_kind::headless ? time_mode::virtual_time : time_mode::real_time;
}

// A host line in virtual time, because the options asked for it.
void warn_of_a_host_line_in_virtual_time(gwpc_options& o) {
    int port = first_host_line(o);
    if (port < 0 || o.pc.time != time_mode::virtual_time) return;
    o.warnings.push_back("COM" + std::to_string(port + 1) + " is a host line (" + o.pc.com[size_t(port)] +
                         "): in virtual time its far end meets the PC at the wrong speed (real time is the "
                         "default with a host line)");
}

std::string trimmed(std::string_view s) {
    // Carriage returns count as blanks, so a file with CRLF line ends reads the same as one with
    // LF.
    size_t begin = s.find_first_not_of(" \t\r");
    if (begin == std::string_view::npos) return {};
    size_t end = s.find_last_not_of(" \t\r");
    return std::string(s.substr(begin, end - begin + 1));
}

// One line of an option file into `out`; false with the reason.
bool read_option_line(std::string_view line, gwpc_options& o, std::string& error) {
    std::string text = trimmed(line);
    // The name ends at the first blank and the rest is the value: `memory 512` gives "memory" and
    // "512". Without a blank, gap is npos and substr takes the whole text as the name.
    size_t gap = text.find_first_of(" \t");
    std::string name = text.substr(0, gap);
    std::string value = gap == std::string::npos ? std::string() : trimmed(std::string_view(text).substr(gap));
    // Removes one surrounding pair of quotes, which lets a value begin or end with blanks. Quotes
    // inside stay as they are and there are no escapes. An empty pair becomes an empty value,
    // which is refused below for an option that needs one.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    if (name.rfind("--", 0) == 0) name.erase(0, 2);
    // The leading dashes are optional in a file, so `memory` and `--memory` both look up
    // "--memory". A name that still starts with a dash, such as -h, is treated as unknown.
    const option* opt = name.empty() || name[0] == '-' ? nullptr : find_option("--" + name);
    if (!opt) return fail(error, "unknown option \"" + name + "\" (see --help)");
    if (opt->command_line_only) return fail(error, name + " is for the command line only");
    if (opt->takes_value && value.empty()) return fail(error, name + " needs a value");
    if (!opt->takes_value && !value.empty()) return fail(error, name + " takes no value (\"" + value + "\")");
    // Passes the table's name, not the file's spelling: take_mouse and take_event_log compare it
    // with the dashed form.
    if (!opt->take(o, opt->name, value, error)) return false;
    // Recorded only once the value has been accepted, so `given` never names an option that was
    // refused.
    o.given.insert(opt->name);
    return true;
}

bool file_exists(const std::string& path) {
    // True for a directory as well. A default option file that is really a directory is then
    // reported by readable_file instead of being passed over.
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// An option file holds a few lines: anything longer is not one.
constexpr off_t options_file_max = 64 * 1024;

}  // namespace

std::vector<std::string> command_line_words(int argc, char** argv) {
    // Drops the program name in argv[0]; the test also covers an argc of 0, where argv + 1 would
    // lie past the end.
    return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>{};
}

// Reads the words from left to right into `o`, so a repeated option that holds one value keeps the
// last. On failure, what came before the mistake has already been stored.
bool read_options(const std::vector<std::string>& words, gwpc_options& o, std::string& error) {
    for (auto word = words.begin(); word != words.end(); ++word) {
        const option* opt = find_option(*word);
        if (!opt) return fail(error, "unknown option \"" + *word + "\" (see --help)");
        std::string value;
        if (opt->takes_value) {
            if (std::next(word) == words.end()) return fail(error, *word + " needs a value");
            // The next word is the value whatever it looks like: `--run --help` runs the line
            // "--help". Moving `word` here keeps the loop from reading it as an option.
            value = *++word;
        }
        if (!opt->take(o, opt->name, value, error)) return false;
        o.given.insert(opt->name);
        // Words before --version are still checked, but what follows is not read. --help has no
        // such exit, so a mistake after it is still reported.
        if (o.version) return true;  // nothing after it matters
    }
    return true;
}

// Fills in what neither the command line nor a file gave, and must run after both have been read.
// The frontend is settled first because the defaults for time, event log and video depend on it.
bool settle_options(gwpc_options& o, std::string& error) {
    if (!check_together(o, error)) return false;
    if (!o.was_given("--frontend")) o.frontend = default_frontend(o);
    if (!o.was_given("--time")) o.pc.time = default_time(o);
    else warn_of_a_host_line_in_virtual_time(o);
    // On stderr where nothing draws on the terminal, unless told.
    if (!o.was_given("--event-log") && !o.was_given("--no-event-log"))
        o.event_log = o.frontend == frontend_kind::headless;
    // Without --video the terminal frontend gets a CGA, replacing the configuration's EGA default.
    if (!o.was_given("--video") && o.frontend == frontend_kind::terminal) o.pc.video = adapter_kind::cga;
    // The clock is taken here, while options are settled, not when the PC boots.
    if (!o.was_given("--date")) o.pc.boot_clock = host_local_now();
    return true;
}

bool read_options_text(std::string_view text, const std::string& name, gwpc_options& o, std::string& error) {
    int number = 0;
    // `<=` lets a last line without a newline be read like the others; after it `at` is size + 1
    // and the loop ends. Text ending in a newline only yields one more blank line.
    for (size_t at = 0; at <= text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        // Blank lines and comments are counted too, so the number in a message matches the line an
        // editor shows.
        ++number;
        std::string content = trimmed(line);
        // A # starts a comment only as the first character that is not blank; later in a line it
        // belongs to the value.
        if (content.empty() || content[0] == '#') continue;
        std::string why;
        if (!read_option_line(content, o, why)) return fail(error, name + ":" + std::to_string(number) + ": " + why);
    }
    return true;
}

bool read_options_file(const std::string& path, gwpc_options& o, std::string& error) {
    std::string why;
    if (!readable_file(path, why)) return fail(error, path + ": " + why);
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail(error, path + ": " + std::strerror(errno));
    // Its lines start programs (--run, --notify): only its owner, the user or root,
    // may change it.
    struct stat st {};
    // Asks about the open descriptor, not the path, so the answer concerns the very file that is
    // read below even if the path is replaced meanwhile. Mode 0644 owned by the user or root
    // passes; 0664 is refused.
    if (::fstat(fd, &st) != 0 || (st.st_uid != ::getuid() && st.st_uid != 0) || (st.st_mode & (S_IWGRP | S_IWOTH))) {
        ::close(fd);
        return fail(error, path + ": others than its owner may change it, and its options start programs "
                                  "(chmod go-w, owned by you or root)");
    }
    std::string text;
    char block[4096];
    ssize_t n = 0;
    // Reads until the text exceeds the limit, not to the end, so a huge file costs at most about
    // one block more than 64 KB. Exactly 65536 bytes are accepted; one more is refused below.
    while ((n = ::read(fd, block, sizeof block)) > 0 && text.size() <= size_t(options_file_max))
        text.append(block, size_t(n));
    // Kept before close, which may change errno.
    int read_errno = errno;
    ::close(fd);
    if (n < 0) return fail(error, path + ": " + std::strerror(read_errno));
    if (text.size() > size_t(options_file_max)) return fail(error, path + ": longer than an option file can be");
    if (text.find('\0') != std::string::npos) return fail(error, path + ": not a text file");
    return read_options_text(text, path, o, error);
}

bool parse_options_and_file(const std::vector<std::string>& words, const std::string& default_file,
                            gwpc_options& o, std::string& error) {
    // The command line alone first: its own mistakes, --help, --version, and which file.
    gwpc_options line = o;
    if (!read_options(words, line, error)) return false;
    // Returned before any file is read or any combination checked, so help and version work even
    // when the option file is broken.
    if (line.help || line.version) {
        o = std::move(line);
        return true;
    }
    std::string file = line.config_file;
    // A default file that does not exist is simply skipped, whereas a file named by --config has
    // to be readable or reading fails.
    if (file.empty() && !line.no_config && !default_file.empty() && file_exists(default_file)) file = default_file;
    if (!file.empty()) {
        if (!read_options_file(file, o, error)) return false;
        // Lines from the command line replace the file's instead of following them: with `run A`
        // in the file and --run B, only B runs.
        if (line.was_given("--run")) o.pc.run_lines.clear();
    }
    // Read a second time, now on top of the file's values, so that --memory 256 overrides `memory
    // 512`. The first reading went into a copy, so its --run lines are not doubled here.
    if (!read_options(words, o, error)) return false;
    return settle_options(o, error);
}

// Takes the words alone: a file named by --config is recorded but not opened here. --version skips
// the settling, so it succeeds without the combinations being checked.
bool parse_options(const std::vector<std::string>& words, gwpc_options& o, std::string& error) {
    if (!read_options(words, o, error)) return false;
    return o.version || settle_options(o, error);
}

bool parse_options(int argc, char** argv, gwpc_options& o, std::string& error) {
    return parse_options(command_line_words(argc, argv), o, error);
}

}  // namespace pc

/*
 * Follows the resident through its multiplex interface, the PC's memory and its files, and passes
 * what it finds to listeners. A timed host source drives it: a full look finds the resident, meets
 * it if its macro area is new, reads the log and copies the status record, while the looks between
 * read only the log. Meeting sets the directory first, because both the settings and the log are
 * found through it.
 */
#include "watch/resident_watch.h"

#include "common/cnf_record.h"
#include "common/file_names.h"
#include "common/tsr_control.h"
#include "common/ups_protocol.h"
#include "pc/dos/psp.h"

namespace watch {

namespace {

// Bounds the search through guest memory, so that an environment without its closing zeros yields
// no directory instead of an endless scan.
constexpr size_t environment_max = 0x8000;
constexpr size_t path_max = 128;

}  // namespace

// The identifier found last is tried first, which takes one call instead of a scan. If its
// signature no longer answers, the scan sets a new identifier, or 0 when there is none.
bool resident_watch::find_resident() {
    if (mux_id_) {
        crt::regs r = mux_request(mux_id_, MUX_CHECK);
        if (r.al == 0xFF && r.dx == mux_signature_dx && r.cx == mux_signature_cx) return true;
    }
    mux_id_ = find_resident_monitor();
    return mux_id_ != 0;
}

std::string resident_watch::program_directory_of(pc::far_ptr in_its_memory) const {
    // As a memory map finds a program: the owner of the block that holds the
    // address is its PSP, whose environment ends with the path it was started by.
    const pc::memory& mem = pc_.m.mem;
    uint16_t psp = pc_.k.arena.owner_at(in_its_memory.linear());
    if (!psp) return {};
    uint16_t env = mem.read16(pc::far_ptr{psp, pc::dos::psp::environment}.linear());
    // The environment block must still belong to the same program; one that was freed or reused
    // would give another's path. The empty result makes meet fall back on the configured
    // directory.
    if (!env || pc_.k.arena.owner_at(uint32_t(env) << 4) != psp) return {};
    uint32_t a = uint32_t(env) << 4;
    // For "A=1" and two zeros, i stops at 3; adding 2 gives 5, where the count word lies, and 2
    // more gives 7, where the path begins.
    size_t i = 0;
    while (i + 1 < environment_max && !(mem.read8(a + uint32_t(i)) == 0 && mem.read8(a + uint32_t(i) + 1) == 0)) ++i;
    i += 2;  // the empty string that ends the variables
    if (i + 2 >= environment_max || mem.read16(a + uint32_t(i)) == 0) return {};
    i += 2;  // the count of strings that follow: the program's path
    std::string path;
    for (; path.size() < path_max; ++i) {
        uint8_t c = mem.read8(a + uint32_t(i));
        if (!c) break;
        path += char(c);
    }
    char dir[path_max + 1];
    ::program_directory(path.c_str(), dir, sizeof dir);
    std::string canonical;
    if (!*dir || pc_.k.drive_c().canonical(dir, "\\", canonical) != pc::dos::err_none) return {};
    return canonical == "\\" ? canonical : canonical + "\\";
}

void resident_watch::read_settings() {
    // Cleared first, so a file that cannot be read leaves known false and not the settings of an
    // earlier resident.
    settings_ = {};
    std::string bytes;
    uint64_t length = 0;
    if (pc_.k.drive_c().read_at(directory_ + cnf_file_name, 0, cnf_file_size, bytes, length) != pc::dos::err_none)
        return;
    // As gwlog reads it: 142 bytes, what a short file lacks left at 0.
    uint8_t raw[cnf_file_size] = {};
    for (size_t i = 0; i < bytes.size(); ++i) raw[i] = uint8_t(bytes[i]);
    cnf_record cnf;
    cnf_decode(raw, cnf);
    cnf_bound_for_resident(cnf);
    settings_.known = true;
    settings_.runtime_threshold = cnf.runtime_threshold;
    settings_.off_delay = cnf.off_delay;
}

void resident_watch::meet(pc::far_ptr macro_area) {
    met_ = macro_area;
    directory_ = program_directory_of(macro_area);
    if (directory_.empty()) directory_ = pc_.setup.directory + "\\";
    read_settings();
    // Set before the start below, which already tells lines while it reads.
    if (!log_started_) log_.on_event = [this](const logged_event& e) { tell(e); };
    log_started_ = true;
    log_.start(pc_.k.drive_c(), directory_ + event_log_file_name);
    // The old resident's record must not pass for the new one's, and both times count from this
    // meeting.
    record_.clear();
    seen_ = clock_moved_ = pc_.m.now();
}

void resident_watch::tell(const logged_event& e) {
    for (auto& listener : event_listeners_) listener(e);
}

void resident_watch::keep_watching(pc::nanoseconds ask_every) {
    pc::host_source looks;
    looks.input = false;
    looks.service = [this, ask_every] {
        pc::nanoseconds now = pc_.m.now();
        // This gate comes before the asking one, so an ask_every shorter than look_interval still
        // asks once per look_interval. With 10 s, a full look is followed by log reads until 10 s
        // have passed.
        if (now < next_look_) return;
        next_look_ = now + look_interval;
        if (now >= next_ask_) {
            next_ask_ = now + ask_every;
            look();
        } else if (log_started_) {
            log_.look();
        }
    };
    pc_.m.add_host_source(std::move(looks));
}

void resident_watch::look() {
    if (!find_resident()) {
        // What it wrote as it went ("GridWard Terminated.") is told still.
        if (log_started_) log_.look();
        // Forgetting the area makes a resident loaded later at the same address count as new.
        met_ = {};
        record_.clear();
    } else {
        crt::regs macro = mux_request(mux_id_, MUX_GET_MACRO);
        pc::far_ptr area{macro.dx, macro.ax};
        if (!(area == met_)) meet(area);
        log_.look();
        take_status();
    }
    for (auto& listener : look_listeners_) listener();
}

void resident_watch::last_look() {
    if (log_started_) log_.last_look();
}

void resident_watch::take_status() {
    crt::regs status = mux_request(mux_id_, MUX_GET_STATUS);
    // Nothing is taken here, so the previous record and its times stay as they were.
    if (status.bx == 0xFFFF) return;
    char text[resident_record_length + 1];
    pc::far_ptr at{status.dx, status.ax};
    for (int i = 0; i < resident_record_length; ++i) text[i] = char(pc_.m.mem.read8(at.linear() + uint32_t(i)));
    text[resident_record_length] = 0;
    // Empty while a poll is under way and after a failed one.
    std::string now_there(text);
    // The string ends at the first zero byte, so a record with a zero anywhere in it comes out
    // short and is passed over.
    if (now_there.size() != size_t(resident_record_length)) return;
    pc::nanoseconds now = pc_.m.now();
    if (record_.compare(record_at::clock, 10, now_there, record_at::clock, 10) != 0) clock_moved_ = now;
    record_ = now_there;
    // Renewed even when the record is unchanged, unlike clock_moved_.
    seen_ = now;
}

}  // namespace watch

#include "watch/event_log_watch.h"

namespace watch {

namespace {

// Where a line's event text starts (after its time stamp), and the two texts of
// gwlog's that tell a shutdown and a new start.
constexpr size_t text_at = 23;
constexpr char shutdown_text[] = "Shutdown Activated.";
constexpr char started_text[] = "GridWard Started.";
// Read at one look; a longer log is read on over the next looks.
constexpr size_t look_max = 256 * 1024;
// A line longer than any of gwlog's is kept only this far.
constexpr size_t line_max = 256;
// The search for the last start reads the log backwards in pieces of this size.
constexpr size_t search_piece = 64 * 1024;

bool text_is(std::string_view line, const char* text) {
    return line.size() >= text_at && line.substr(text_at).starts_with(text);
}

bool digits(std::string_view s) {
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// Where the last "GridWard Started." line begins, or 0.
uint64_t last_start(const pc::dos::drive& drive, const std::string& path) {
    std::string bytes;
    uint64_t length = 0;
    if (drive.read_at(path, 0, 0, bytes, length) != pc::dos::err_none) return 0;
    constexpr size_t tail = text_at + sizeof started_text;
    for (uint64_t end = length; end > 0;) {
        uint64_t begin = end > search_piece ? end - search_piece : 0;
        uint64_t from = begin ? begin - 1 : 0;  // the byte before, to see a line start there
        uint64_t size_read = 0;
        if (drive.read_at(path, from, size_t(end - from) + tail, bytes, size_read) != pc::dos::err_none) return 0;
        for (uint64_t p = end; p-- > begin;) {
            size_t i = size_t(p - from);
            if (i >= bytes.size()) continue;
            bool line_start = p == 0 || bytes[i - 1] == '\n';
            if (line_start && text_is(std::string_view(bytes).substr(i), started_text)) return p;
        }
        end = begin;
    }
    return 0;
}

}  // namespace

bool parse_event_line(std::string_view line, logged_event& out) {
    // "%02u/%02u/%4u - %02u:%02u:%02u, ": month, day, year, hour, minute, second.
    if (line.size() < text_at) return false;
    std::string_view month = line.substr(0, 2), day = line.substr(3, 2), year = line.substr(6, 4),
                     hour = line.substr(13, 2), minute = line.substr(16, 2), second = line.substr(19, 2);
    if (line[2] != '/' || line[5] != '/' || line.substr(10, 3) != " - " || line[15] != ':' || line[18] != ':' ||
        line.substr(21, 2) != ", ")
        return false;
    if (!digits(month) || !digits(day) || !digits(year) || !digits(hour) || !digits(minute) || !digits(second))
        return false;
    std::string_view text = line.substr(text_at);
    size_t end = text.find_last_not_of(" \r");
    text = end == std::string_view::npos ? std::string_view{} : text.substr(0, end + 1);
    out.time = std::string(year) + "-" + std::string(month) + "-" + std::string(day) + "T" + std::string(hour) +
               ":" + std::string(minute) + ":" + std::string(second);
    out.text = std::string(text);
    return true;
}

void event_log_watch::start(const pc::dos::drive& drive, std::string path) {
    // The log watched already is read on: what its last resident wrote before it
    // went is told, and the new one's start with what follows it.
    if (drive_ != &drive || path != path_) {
        drive_ = &drive;
        path_ = std::move(path);
        read_ = last_start(drive, path_);
        partial_.clear();
        shutdown_logged_ = false;
    }
    changes_ = drive.changes();
    read_again_ = true;
    read_on();
}

void event_log_watch::look() {
    if (!drive_) return;
    uint64_t changes = drive_->changes();
    if (changes == changes_ && !read_again_) return;
    // The count moves just before a change reaches the host's file: the look after
    // the one that saw it move reads again.
    read_again_ = changes != changes_;
    changes_ = changes;
    if (read_on()) read_again_ = true;  // the rest at the next look
}

void event_log_watch::last_look() {
    if (!drive_) return;
    changes_ = drive_->changes();
    read_again_ = false;
    // All of it: no later look will come.
    for (int pieces = 0; pieces < 1024 && read_on(); ++pieces) {
    }
}

bool event_log_watch::read_on() {
    std::string bytes;
    uint64_t length = 0;
    if (drive_->read_at(path_, read_, look_max, bytes, length) != pc::dos::err_none) return false;  // none yet
    if (length < read_) {
        read_ = 0;
        partial_.clear();
        if (drive_->read_at(path_, 0, look_max, bytes, length) != pc::dos::err_none) return false;
    }
    read_ += bytes.size();
    for (char c : bytes) {
        if (c == '\n') {
            take_line(std::move(partial_));
            partial_.clear();
        } else if (partial_.size() < line_max) {
            partial_ += c;
        }
    }
    return read_ < length;
}

void event_log_watch::take_line(std::string line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    logged_event e;
    if (!parse_event_line(line, e)) return;
    if (text_is(line, shutdown_text)) shutdown_logged_ = true;
    else if (text_is(line, started_text)) shutdown_logged_ = false;
    if (on_event) on_event(e);
}

}  // namespace watch

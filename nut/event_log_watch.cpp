#include "nut/event_log_watch.h"

namespace nut {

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

bool text_is(const std::string& line, const char* text) { return line.compare(text_at, std::char_traits<char>::length(text), text) == 0; }

}  // namespace

void event_log_watch::start(const pc::dos::drive& drive, std::string path) {
    drive_ = &drive;
    path_ = std::move(path);
    read_ = 0;
    partial_.clear();
    shutdown_logged_ = false;
    read_again_ = true;
    changes_ = drive.changes();
    look();
}

void event_log_watch::look() {
    if (!drive_) return;
    uint64_t changes = drive_->changes();
    if (changes == changes_ && !read_again_) return;
    // The count moves just before a change reaches the host's file: the look after
    // the one that saw it move reads again.
    read_again_ = changes != changes_;
    changes_ = changes;
    std::string bytes;
    uint64_t length = 0;
    if (drive_->read_at(path_, read_, look_max, bytes, length) != pc::dos::err_none) return;  // none yet
    if (length < read_) {
        read_ = 0;
        partial_.clear();
        if (drive_->read_at(path_, 0, look_max, bytes, length) != pc::dos::err_none) return;
    }
    read_ += bytes.size();
    if (read_ < length) read_again_ = true;  // the rest at the next look
    for (char c : bytes) {
        if (c == '\n') {
            take_line(partial_);
            partial_.clear();
        } else if (partial_.size() < line_max) {
            partial_ += c;
        }
    }
}

void event_log_watch::take_line(const std::string& line) {
    if (line.size() < text_at) return;
    if (text_is(line, shutdown_text)) shutdown_logged_ = true;
    else if (text_is(line, started_text)) shutdown_logged_ = false;
}

}  // namespace nut

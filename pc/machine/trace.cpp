#include "pc/machine/trace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace pc {

// Bytes closer together than this belong to one burst.
constexpr nanoseconds burst_gap = 20 * ns_per_ms;

std::string c_unescape(std::string_view text) {
    auto hex = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1; };
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c != '\\' || i + 1 == text.size()) {
            out += c;
            continue;
        }
        char e = text[i + 1];
        if (e == 'x' && i + 3 < text.size() && hex(text[i + 2]) >= 0 && hex(text[i + 3]) >= 0) {
            out += char(hex(text[i + 2]) << 4 | hex(text[i + 3]));
            i += 3;
            continue;
        }
        switch (e) {
        case 'r': out += '\r'; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case '\\':
        case '"': out += e; break;
        default: out += c; continue;  // not an escape: the backslash stays, the next is read as it is
        }
        ++i;
    }
    return out;
}

std::string c_escape(std::string_view bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        switch (c) {
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        default:
            if (c < 0x20 || c >= 0x7F) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02X", c);
                out += hex;
            } else {
                out += char(c);
            }
        }
    }
    return out;
}

trace::~trace() {
    flush();
    if (file_) std::fclose(file_);
}

bool trace::open(const std::string& path) {
    // The trace holds every serial byte, the UPS's access codes among them: it is
    // for the user alone, also when it replaces an older trace.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::fchmod(fd, 0600);
    file_ = ::fdopen(fd, "w");
    if (!file_) ::close(fd);
    return file_ != nullptr;
}

void trace::bytes(nanoseconds at, std::string_view source, std::string_view data) {
    if (!active()) return;
    flush_quiet(at, false);
    for (burst& b : bursts_) {
        if (b.source == source) {
            b.data += data;
            b.last = at;
            plan_write();
            return;
        }
    }
    bursts_.push_back(burst{std::string(source), std::string(data), at, at});
    plan_write();
}

void trace::write_quiet(nanoseconds now) {
    // Any byte since the oldest burst went quiet would have written it: so every
    // burst held now is quiet, and they go in the order that byte would have given.
    flush_quiet(now, false);
    plan_write();
}

void trace::plan_write() {
    write_due_ = ~nanoseconds(0);
    for (const burst& b : bursts_) write_due_ = std::min(write_due_, b.last + quiet_write);
}

void trace::event(nanoseconds at, std::string_view source, std::string_view text) {
    if (!active()) return;
    flush();
    emit(at, source, std::string(text));
}

void trace::flush() {
    flush_quiet(0, true);
    plan_write();
    if (file_) std::fflush(file_);
}

void trace::flush_quiet(nanoseconds now, bool all) {
    for (;;) {
        // The oldest burst that is done goes first, so lines stay in time order
        // as far as the bursts allow.
        size_t oldest = bursts_.size();
        for (size_t i = 0; i < bursts_.size(); ++i) {
            bool quiet = all || now - bursts_[i].last > burst_gap;
            if (quiet && (oldest == bursts_.size() || bursts_[i].start < bursts_[oldest].start)) oldest = i;
        }
        if (oldest == bursts_.size()) return;
        burst b = std::move(bursts_[oldest]);
        bursts_.erase(bursts_.begin() + long(oldest));
        emit(b.start, b.source, "\"" + c_escape(b.data) + "\"");
    }
}

void trace::emit(nanoseconds at, std::string_view source, const std::string& text) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%.6f", double(at) / double(ns_per_s));
    std::string line = std::string(stamp) + " " + std::string(source) + " " + text;
    if (file_) {
        std::fputs(line.c_str(), file_);
        std::fputc('\n', file_);
        std::fflush(file_);
    }
    if (listener) listener(line);
}

}  // namespace pc

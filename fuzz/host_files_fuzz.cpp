// The host's own files from any bytes: an option file read as gwpc reads
// --config's, and an event log read as the watch and --export read PWR_LOG.TXT,
// then written as CSV and JSON Lines. A wrong option file gives one error that
// names a line it has; every export is whole rows of its columns, CSV that an
// RFC 4180 reader splits into the rows again, JSON Lines one object a line with
// no raw control character in it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "gwpc/log_export.h"
#include "pc/boot/options.h"

namespace {

[[noreturn]] void broken() { std::abort(); }

void option_file(const std::string& text) {
    pc::gwpc_options o;
    std::string error;
    if (pc::read_options_text(text, "fuzz.conf", o, error)) return;
    if (error.rfind("fuzz.conf:", 0) != 0) broken();
    long line = std::strtol(error.c_str() + 10, nullptr, 10);
    long lines = 1;
    for (char c : text) lines += c == '\n';
    if (line < 1 || line > lines) broken();
}

// RFC 4180 records: fields split at commas, quoted ones with "" for a quote.
std::vector<std::vector<std::string>> csv_records(const std::string& csv) {
    std::vector<std::vector<std::string>> records(1, std::vector<std::string>(1));
    bool quoted = false;
    for (size_t i = 0; i < csv.size(); ++i) {
        char c = csv[i];
        std::string& field = records.back().back();
        if (quoted) {
            if (c != '"') field += c;
            else if (i + 1 < csv.size() && csv[i + 1] == '"') field += csv[++i];
            else quoted = false;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            records.back().emplace_back();
        } else if (c == '\r' && i + 1 < csv.size() && csv[i + 1] == '\n') {
            ++i;
            records.emplace_back(1);
        } else {
            field += c;
        }
    }
    if (quoted) broken();
    records.pop_back();  // after the last CR LF
    return records;
}

void event_log(const std::string& bytes) {
    gwpc::export_table t;
    int skipped = 0;
    gwpc::event_log_rows(bytes, t, skipped);
    if (skipped < 0) broken();
    std::vector<std::vector<std::string>> records = csv_records(gwpc::export_text(t, gwpc::export_format::csv));
    if (records.size() != t.rows.size() + 1) broken();
    for (size_t i = 0; i < records.size(); ++i) {
        if (records[i].size() != 2) broken();
        if (i && records[i][0] != t.rows[i - 1][0].text) broken();
    }
    std::string json = gwpc::export_text(t, gwpc::export_format::json);
    size_t lines = 0;
    for (size_t at = 0; at < json.size(); ++lines) {
        size_t end = json.find('\n', at);
        if (end == std::string::npos || json[at] != '{' || json[end - 1] != '}') broken();
        for (size_t i = at; i < end; ++i)
            if (uint8_t(json[i]) < 0x20) broken();
        at = end + 1;
    }
    if (lines != t.rows.size()) broken();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] & 1) event_log(text);
    else option_file(text);
    return 0;
}

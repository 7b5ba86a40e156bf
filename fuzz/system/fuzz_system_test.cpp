// The system's fuzz targets under the test build's sanitizers: each runs over
// its seeds and a fixed stream of mutations of them (a few seconds in all), so
// a parser that crashes, overflows or breaks its promise fails `make test`.
// Longer runs: build fuzz/system with clang and -DGW_FUZZ=ON.
#define GW_FUZZ_NO_ENTRY
#include "fuzz/system/fuzz_cnf_record.cpp"
#include "fuzz/system/fuzz_data_record.cpp"
#include "fuzz/system/fuzz_macro_text.cpp"
#include "fuzz/system/fuzz_status_frame.cpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using target = int (*)(const uint8_t*, size_t);

// Byte flips, inserts, deletes and splices of the seeds: a small, fixed mutator.
// Characters the parsers treat specially.
const char alphabet[] = "0123456789ABCDEFabcdef% \r\n\\^(Z~!\x11\x13";

void run_mutations(target fn, const std::vector<std::string>& seeds, int rounds) {
    std::mt19937 rng(20261224);
    for (const std::string& s : seeds) fn(reinterpret_cast<const uint8_t*>(s.data()), s.size());
    for (int i = 0; i < rounds; ++i) {
        std::string s = seeds[rng() % seeds.size()];
        int edits = 1 + int(rng() % 8);
        for (int e = 0; e < edits; ++e) {
            size_t at = s.empty() ? 0 : rng() % s.size();
            switch (rng() % 5) {
            case 0: if (!s.empty()) s[at] = char(s[at] ^ (1 << (rng() % 8))); break;
            case 1: s.insert(at, 1, char(rng())); break;
            case 2: if (!s.empty()) s.erase(at, 1 + rng() % 4); break;
            case 3: s += seeds[rng() % seeds.size()].substr(0, rng() % 64); break;
            default: if (!s.empty()) s[at] = alphabet[rng() % (sizeof alphabet - 1)]; break;
            }
        }
        fn(reinterpret_cast<const uint8_t*>(s.data()), s.size());
    }
}

// A frame whose sum holds; `temperature` at 62-65 ("-005" below zero).
std::string good_frame(const char* temperature = "0025") {
    std::string f = "12241530450000000100001A0230023000000000000000000002700000004500250000000000000000";
    f.resize(78);
    f.replace(62, 4, temperature);
    int sum = 0;
    for (int i = 0; i < 78; i += 2) sum += 16 * hex_digit(f[size_t(i)]) + hex_digit(f[size_t(i) + 1]);
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02X", ((-sum) % 256 + 256) % 256);
    return f + pair;
}

TEST(fuzz_system, status_frames_and_load_answers) {
    std::string frame = good_frame();
    std::vector<std::string> seeds = {
        "F\r\n>" + frame + "\r\n=>D 16\r\n 16 OUTPUT LOAD       % 045\r\n>",
        frame, good_frame("-005"), "D 16\r\nLOAD % 045\r\n=>", "  63 PERCENT", "", std::string(200, '%')};
    run_mutations(fuzz_status_frame::fuzz_one, seeds, 60000);
}

TEST(fuzz_system, macro_notation_and_gwm_files) {
    std::vector<std::string> seeds = {"^[^[\\SEXIT^M", "/abc^@def", "\\(59)\\(59", "\\", "^", std::string(170, 'a'),
                                      "\x80\xFF^@^@"};
    run_mutations(fuzz_macro_text::fuzz_one, seeds, 60000);
}

TEST(fuzz_system, configuration_file) {
    cnf_record cnf;
    cnf_set_defaults(cnf);
    uint8_t bytes[cnf_file_size];
    cnf_encode(cnf, bytes);
    std::vector<std::string> seeds = {std::string(reinterpret_cast<char*>(bytes), sizeof bytes), "",
                                      std::string(142, '\xFF'), std::string(141, 'x')};
    run_mutations(fuzz_cnf_record::fuzz_one, seeds, 60000);
}

TEST(fuzz_system, data_log_records_as_the_analysis_reads_them) {
    std::vector<std::string> seeds = {"12241530450230023002720031045012000000000",  // a record gwlog writes
                                      "1224153045    023002720031045012000000000",
                                      "12241530459999999999999999999999999999999",
                                      "1224153045-1e9nan inf 0x1f 1e30  -0     ", "", std::string(41, '%')};
    run_mutations(fuzz_data_record::fuzz_one, seeds, 60000);
}

}  // namespace

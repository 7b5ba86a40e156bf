// The shipped screen file, as the program uses it: every screen loads from
// C:\GRIDWARD, binds the way the program binds it, and ends with the codes the
// program acts on, in EGA graphics, colour text and monochrome. Each screen is
// also written as a PNG to /tmp/gw_screens for a look.
#include <filesystem>
#include <string>
#include <vector>

#include "common/cnf_record.h"
#include "pc/crt/stdio.h"
#include "pc/kit/kit_editor.h"
#include "pc/kit/kit_screen_file.h"
#include "shell/frames.h"
#include "tests/data/desktop.h"
#include "tests/kit/kit_fixture.h"

namespace pc::testing {
namespace {

const char* const snapshot_dir = "/tmp/gw_screens";

// Tabs from field 0 to field `n`, then the select code.
std::string pick(int n) {
    std::string keys = "key";
    for (int i = 0; i < n; ++i) keys += " tab";
    return keys + " 0x4605";
}

struct run_case {
    std::string keys;
    int code;
};

struct screen_case {
    const char* name;
    const char* marker;  // a text only this screen shows; empty: none
    std::vector<run_case> runs;
};

// The load order of the program, with the codes its actions act on.
const std::vector<screen_case> screens = {
    {"background", "Power watch for TORVALE", {}},
    {"menu", "Analyse GW_DAT.TXT",
     {{pick(0), 11}, {pick(1), 12}, {pick(2), 13}, {pick(3), 14}, {pick(4), 21}, {pick(5), 22},
      {pick(6), 31}, {pick(7), 32}, {pick(8), 33}, {pick(9), 34}, {pick(10), 15}, {pick(11), 16}}},
    // The first run picks COM3, then saves: the radio groups are checked below.
    {"comm_parameters", "Communication parameters",
     {{"key tab tab 0x4605 tab tab tab tab tab tab tab tab tab tab 0x4605", 12}, {pick(10), 10}, {pick(11), 11}}},
    {"tsr_parameters", "Resident monitor parameters", {{pick(6), 6}, {pick(7), 7}}},
    {"on_line_screen", "", {}},
    {"about_gridward", "installs the shutdown macro", {{pick(0), 1}}},
    {"temperature_screen", "Fahrenheit", {{pick(3), 3}, {pick(4), 4}, {pick(2), 2}}},
    {"print_select", "PCX file", {{pick(6), 6}, {pick(5), 5}}},
    {"bottom_screen", "UPS Real Time Monitor", {}},
    {"macro_screen", "Keys typed at shutdown", {{pick(3), 3}, {pick(4), 4}, {pick(2), 2}}},
    {"exit_screen", "Return to DOS now?", {{pick(1), 1}, {pick(0), 2}}},
    {"clear_log_screen", "Delete PWR_LOG.TXT", {{pick(2), 1}, {pick(0), 2}, {pick(1), 3}}},
    {"load_session_screen", "View a saved session", {{pick(2), 2}, {pick(1), 1}}},
    {"save_session_screen", "Save the session", {{pick(1), 2}, {pick(2), 3}, {pick(3), 4}}},
    {"clear_session_screen", "Delete the session file", {{pick(2), 1}, {pick(0), 2}, {pick(1), 3}}},
};

struct binding {
    cnf_record cnf{};
    int16_t celsius = 1, fahrenheit = 0;
    int16_t lpt[4] = {1, 0, 0, 0};
    char pcx_name[9] = "GRIDWARD", macro[160] = "", macro_name[12] = "", session[9] = "SESSION";
    char title[32] = "UPS Real Time Monitor";
};

// Binds the fields as the program does; 0 when a field is of another kind.
int bind(kit_window* w, const std::string& name, binding& b) {
    int ok = 1;
    auto flags = [&](int first, std::initializer_list<int16_t*> list) {
        for (int16_t* f : list) ok &= kit_field_bind_flag(w, first++, f);
    };
    if (name == "comm_parameters") {
        flags(0, {&b.cnf.com1, &b.cnf.com2, &b.cnf.com3, &b.cnf.com4, &b.cnf.link_direct, &b.cnf.link_modem,
                  &b.cnf.dial_tone, &b.cnf.dial_pulse});
        ok &= kit_field_bind_text(w, 8, b.cnf.modem_init, 64);
        ok &= kit_field_bind_text(w, 9, b.cnf.phone_number, 43);
    } else if (name == "tsr_parameters") {
        ok &= kit_field_bind_number(w, 0, &b.cnf.monitor_hours);
        flags(1, {&b.cnf.shutdown_on_runtime, &b.cnf.off_option_a, &b.cnf.shutdown_on_temperature});
        ok &= kit_field_bind_number(w, 4, &b.cnf.runtime_threshold);
        ok &= kit_field_bind_number(w, 5, &b.cnf.off_delay);
    } else if (name == "temperature_screen") {
        flags(0, {&b.celsius, &b.fahrenheit});
    } else if (name == "print_select") {
        flags(0, {&b.lpt[0], &b.lpt[1], &b.lpt[2], &b.lpt[3]});
        ok &= kit_field_bind_text(w, 4, b.pcx_name, 8);
    } else if (name == "macro_screen") {
        ok &= kit_field_bind_text(w, 0, b.macro, 159);
        ok &= kit_field_bind_text(w, 1, b.macro_name, 8);
    } else if (name == "load_session_screen" || name == "save_session_screen") {
        ok &= kit_field_bind_text(w, 0, b.session, 8);
    } else if (name == "bottom_screen") {
        ok &= kit_field_bind_text(w, 0, b.title, 0);
    }
    return ok;
}

// A transcript that fills the text window exactly: 16 lines, the cursor on the last.
std::string transcript_line(int k) { return "UPS> F   answer " + std::to_string(100 + k) + " of the session"; }

void fill_text_window(kit_editor* e) {
    std::string text;
    for (int k = 0; k < 16; ++k) text += transcript_line(k) + (k < 15 ? "\n" : "");
    kit_editor_insert(e, text.c_str(), int(text.size()));
}

// Code points before `pos`: the screen text holds the border as UTF-8.
int cells_before(const std::string& line, size_t pos) {
    int n = 0;
    for (size_t i = 0; i < pos && i < line.size(); ++i) n += (uint8_t(line[i]) & 0xC0) != 0x80;
    return n;
}

// Where the window shows transcript line `k`: (row, column) of its first character.
std::pair<int, int> shown_at(const std::string& screen, int k) {
    std::string want = transcript_line(k), line;
    int row = 0;
    for (size_t at = 0; at <= screen.size(); ++row) {
        size_t end = std::min(screen.find('\n', at), screen.size());
        line = screen.substr(at, end - at);
        if (size_t pos = line.find(want); pos != std::string::npos) return {row, cells_before(line, pos)};
        at = end + 1;
    }
    return {-1, -1};
}

struct mode_case {
    const char* name;
    adapter_kind adapter;
    int driver;
};

class gridward_screens : public ::testing::TestWithParam<mode_case> {};

TEST_P(gridward_screens, load_bind_end_with_their_codes_and_are_drawn) {
    const mode_case mode = GetParam();
    std::filesystem::create_directories(snapshot_dir);
    std::string scenario = "wait 1s\n";
    for (const auto& s : screens) {
        scenario += s.marker[0] ? "wait-screen \"" + std::string(s.marker) + "\"\n" : "wait 1s\n";
        // Taken while the first run waits for its keys, so the cursor shows.
        scenario += std::string("wait 300ms\nsnapshot ") + snapshot_dir + "/" + mode.name + "-" + s.name + ".png\n";
        if (s.runs.empty()) scenario += "key f10\n";
        for (const auto& r : s.runs) scenario += r.keys + "\n";
    }
    scenario += "wait 1s\n";

    kit_pc k({mode.adapter, mode.driver});
    std::vector<std::string> missing, unbound, wrong;
    bool text_window_is_an_editor = false;
    std::pair<int, int> first_line, last_line;
    binding b;
    cnf_set_defaults(b.cnf);
    k.run(
        [&] {
            bool graphics = mode.driver == KIT_DRIVER_EGA_GRAPHICS;
            if (mode.driver == KIT_DRIVER_MONO_TEXT) map_mono_attributes();
            kit_enable_screen_files();
            kit_screen_file* f = kit_screen_file_open("C:\\GRIDWARD\\GRIDWARD.SCR", "CSVER 3.2");
            ASSERT_NE(f, nullptr);
            std::vector<kit_window*> w;
            for (const auto& s : screens) {
                w.push_back(kit_screen_load(f, s.name));
                if (!w.back()) missing.push_back(s.name);
            }
            kit_screen_file_close(f);
            if (!missing.empty()) return;
            if (graphics) draw_logo_top();
            for (size_t i = 0; i < screens.size(); ++i) {
                const screen_case& s = screens[i];
                if (!bind(w[i], s.name, b)) unbound.push_back(s.name);
                kit_window_paint(w[i], KIT_PAINT_ALL);
                if (graphics && s.name == std::string("background")) draw_logo_bottom();
                if (s.name == std::string("on_line_screen")) {
                    if (graphics) gridward::draw_text_view_frame();
                    kit_editor* e = kit_editor_of(w[i], 0);
                    text_window_is_an_editor = e != nullptr;
                    if (e) fill_text_window(e);
                    first_line = shown_at(k.screen(), 0);
                    last_line = shown_at(k.screen(), 15);
                }
                if (s.runs.empty()) crt::bioskey(0);  // the snapshot is taken
                for (const auto& r : s.runs) {
                    kit_form_set_cursor(w[i], 0);
                    int code = kit_window_run(w[i]);
                    if (code != r.code)
                        wrong.push_back(std::string(s.name) + " " + r.keys + " gave " + std::to_string(code));
                }
                if (i >= 2) kit_window_remove(w[i]);  // background and menu stay, as in the program
                if (graphics && s.name == std::string("on_line_screen")) redraw_desktop(w[0], w[1]);
            }
            for (kit_window* x : w) kit_window_destroy(x);
        },
        scenario);
    EXPECT_TRUE(missing.empty()) << ::testing::PrintToString(missing);
    EXPECT_TRUE(unbound.empty()) << ::testing::PrintToString(unbound);
    EXPECT_TRUE(wrong.empty()) << ::testing::PrintToString(wrong);
    // The text window fills the frame's inside: cells rows 4-19, columns 6-73.
    EXPECT_TRUE(text_window_is_an_editor);
    EXPECT_EQ(first_line, std::make_pair(4, 6));
    EXPECT_EQ(last_line, std::make_pair(19, 6));
    // COM3 picked: the port group changed, the link and dialling groups did not.
    EXPECT_EQ(b.cnf.com1, 0);
    EXPECT_EQ(b.cnf.com3, 1);
    EXPECT_EQ(b.cnf.link_direct, 1);
    EXPECT_EQ(b.cnf.dial_tone, 1);
}

INSTANTIATE_TEST_SUITE_P(modes, gridward_screens,
                         ::testing::Values(mode_case{"ega", adapter_kind::ega, KIT_DRIVER_EGA_GRAPHICS},
                                           mode_case{"color", adapter_kind::ega, KIT_DRIVER_COLOR_TEXT},
                                           mode_case{"mono", adapter_kind::mda, KIT_DRIVER_MONO_TEXT}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace pc::testing

// The session's terminal on its own: the key-wait hook against a far end that
// says what the test wants, the text window's key function, and the byte rules.
#include <gtest/gtest.h>

#include "pc/devices/line.h"
#include "pc/devices/line_sender.h"
#include "pc/kit/kit_editor.h"
#include "shell/session_terminal.h"
#include "tests/kit/kit_fixture.h"

namespace pc {
namespace {

using namespace gridward;

TEST(shell_session_terminal, the_character_byte_of_a_key) {
    struct row {
        // The high byte is the scan code and the low byte the character: 1E61h gives 61h, 'a'.
        // Scan codes 3Ah, 45h and 46h give 0 even with a character in the low byte, as 3A41h
        // shows.
        uint16_t key;
        uint8_t byte;
    };
    const row rows[] = {
        {0x1E61, 'a'}, {0x1C0D, 0x0D}, {0x0E08, 0x08}, {0x011B, 0x1B}, {0x3C00, 0},  // F2 has no character
        {0x3A00, 0},   {0x4500, 0},    {0x4600, 0},    {0x3A41, 0},    {0x4531, 0},  // the lock keys give 0
    };
    for (const row& r : rows) EXPECT_EQ(session_key_byte(r.key), r.byte) << std::hex << r.key;
}

// Line feed and backspace pass because the window acts on them. Other control bytes, the carriage
// return among them, and bytes from 80h up become 0; 7Fh still counts as a character.
TEST(shell_session_terminal, what_a_received_byte_becomes) {
    struct row {
        uint8_t in, shown;
    };
    const row rows[] = {{'A', 'A'}, {' ', ' '}, {'~', '~'}, {0x7F, 0x7F}, {0x0A, 0x0A}, {0x08, 0x08},
                        {0x0D, 0},  {0x00, 0},  {0x07, 0},  {0x1F, 0},    {0x80, 0},    {0xFF, 0}};
    for (const row& r : rows) EXPECT_EQ(session_shown_byte(r.in), r.shown) << int(r.in);
}

// Answers "G" with `reply` and keeps the time of every byte the PC sent.
struct scripted_far_end : devices::line_backend {
    // The lambda runs when tx delivers a byte, not here, so port_ may be null now; until a UART is
    // attached the bytes are dropped.
    explicit scripted_far_end(machine& m) : m_(m), tx(m, [this](uint8_t b, const devices::line_format& f) {
                                               if (port_) port_->receive(b, f);
                                           }) {}
    void transmit(uint8_t byte, const devices::line_format&) override {
        heard += char(byte);
        heard_at.push_back(double(m_.now()) / 1e9);
        // The reply is read at this moment, so a test must set it before it sends 'G'. With an
        // empty reply the far end only listens.
        if (byte == 'G')
            for (char c : reply) tx.send(uint8_t(c));
    }
    std::string describe() const override { return "scripted far end"; }
    machine& m_;
    std::string reply, heard;
    // Runs parallel to heard: entry i is the time, in machine seconds, of character i.
    std::vector<double> heard_at;
    devices::line_sender tx;
};

// The order of the members matters: far is built on the machine inside k, and port on ticks, so k
// and ticks must come first.
struct terminal_rig {
    testing::kit_pc k{{adapter_kind::ega, KIT_DRIVER_COLOR_TEXT, false, {}}};
    scripted_far_end far{k.t.pc().m};
    tick_counters ticks;
    serial_port port{ticks};
    port_config cfg{0, 0x3F8, 0, 1, 8, 1200};
    terminal_rig() {
        devices::uart* u = k.t.pc().com.port(0);
        u->connect(&far);
        far.attach(u);
    }
    // Members are destroyed in reverse order, far before k, so the UART must let go of far before
    // either goes.
    ~terminal_rig() { k.t.pc().com.port(0)->connect(nullptr); }
    // `body` gets an editor field shown in a window, on the open port.
    int run(std::function<void(kit_editor*)> body) {
        return k.run([this, body] {
            // The serial code's waits count timer ticks, so ticks must be stepped from interrupt
            // 1Ch before the port is opened and for as long as the body runs.
            far_ptr old = crt::getvect(0x1C);
            crt::setvect(0x1C, crt::interrupt_handler([this, old](crt::regs& r) {
                crt::chain_intr(old, r);
                tick_step(ticks);
            }));
            kit_window* w = testing::boxed_window(2, 2, 5, 40);
            kit_field_spec spec;
            spec.type = KIT_FIELD_EDITOR;
            spec.width = 40;
            spec.height = 5;
            kit_field_add(w, &spec);
            kit_window_paint(w, KIT_PAINT_ALL);
            port.serial_open(cfg);
            body(kit_editor_of(w, 0));
            port.serial_close(0);
            // Put back last, when nothing waits on ticks any more; the handler points into this
            // rig and must not outlast the program.
            crt::setvect(0x1C, old);
        }, "wait 30s\n");
    }
};

int line_length(kit_editor* e, int row) {
    kit_editor_start(e);
    // Asks for a column far beyond any line here; the cursor stops at the end of the row, so the
    // column read back is the length. This moves the editor's cursor.
    kit_editor_move(e, row, 1000);
    int r = 0, c = 0;
    kit_editor_cursor(e, &r, &c);
    return c;
}

TEST(shell_session_terminal, received_bytes_are_shown_one_a_call_with_the_substitutions) {
    terminal_rig rig;
    // The literal is split because a hex escape takes every hex digit after it: unsplit, 90h and F
    // would read as one number.
    rig.far.reply = "AB\rC\nD\bE\x90" "F";
    int lines = 0, first = 0, second = 0, calls_left = 0;
    long written = 0;
    std::string file;
    ASSERT_EQ(rig.run([&](kit_editor* e) {
        rig.port.serial_putc('G');
        // A time limit of 36 ticks, about two seconds, so that a lost byte fails the test instead
        // of hanging it. All ten bytes must be in before the hook is called ten times.
        rig.ticks.tick_counter = 36;
        while (rig.port.serial_rx_count() < int(rig.far.reply.size()) && rig.ticks.tick_counter) crt::relax();
        for (size_t i = 0; i < rig.far.reply.size(); ++i) session_hook(rig.port, e, ups_type_of(0), KIT_HOOK_WAIT);
        calls_left = rig.port.serial_rx_count();
        lines = kit_editor_lines(e);
        first = line_length(e, 0);
        second = line_length(e, 1);
        crt::FILE* f = crt::fopen("C:\\T.TXT", "wb");
        written = kit_editor_write(e, f);
        crt::fclose(f);
    }), 0);
    EXPECT_EQ(calls_left, 0) << "one character a call";
    EXPECT_EQ(lines, 2) << "the line feed started a line";
    EXPECT_EQ(first, 4) << "A, B, the CR as a NUL, C";
    EXPECT_EQ(second, 3) << "D erased by the backspace; E, 90h as a NUL, F";
    // The NULs standing for CR and 90h take a column in the window but are not written: A, B, C,
    // the line feed, E and F make 6.
    EXPECT_EQ(written, 6);
    EXPECT_EQ(rig.k.t.read_file("T.TXT"), "ABC\nEF");
}

TEST(shell_session_terminal, start_and_stop_send_the_bytes_of_the_type_paced_as_it_wants) {
    struct row {
        int type;
        const char* start;
        const char* stop;
        bool paced;
    };
    const row rows[] = {{1, "E1\r\r", "E0\rP999=\r", true}, {0, "\r", "PW\r", false}};
    for (const row& r : rows) {
        terminal_rig rig;
        size_t started = 0;
        ASSERT_EQ(rig.run([&](kit_editor* e) {
            EXPECT_EQ(session_hook(rig.port, e, ups_type_of(r.type), KIT_HOOK_START), KIT_NO_KEY);
            rig.port.wait_seconds(0.1);  // the last one on its way
            // Divides what was heard into start and stop bytes; without the wait before it, a late
            // start byte would be counted as a stop byte.
            started = rig.far.heard.size();
            EXPECT_EQ(session_hook(rig.port, e, ups_type_of(r.type), KIT_HOOK_STOP), KIT_NO_KEY);
        }), 0);
        EXPECT_EQ(rig.far.heard.substr(0, started), r.start) << r.type;
        EXPECT_EQ(rig.far.heard.substr(started), r.stop) << r.type;
        // Begins at the second stop byte, so the pause between start and stop is not taken for a
        // gap.
        for (size_t i = started + 1; i < rig.far.heard.size(); ++i) {
            double gap = rig.far.heard_at[i] - rig.far.heard_at[i - 1];
            // A tick lasts about 54.9 ms and a wait of two can begin just before one falls, so the
            // shortest paced gap is little over one tick. Unpaced, a ten-bit character at 1200
            // baud takes about 8.3 ms, well under 20 ms.
            if (r.paced) EXPECT_GT(gap, 0.054) << r.type << " at " << i;  // two ticks of 0.06 s
            else EXPECT_LT(gap, 0.02) << r.type << " at " << i;           // back to back at 1200 baud
        }
    }
}

TEST(shell_session_terminal, the_key_function_sends_characters_and_keeps_the_kit_keys) {
    terminal_rig rig;
    struct row {
        uint16_t key;
        // 1 means the key was dealt with here; 0 leaves it to the kit, as for Esc (011Bh) and F1
        // (3B00h). The cursor keys are dealt with but send nothing.
        int consumed;
        const char* sent;
    };
    const row rows[] = {
        {0x1E61, 1, "a"},   {0x1C0D, 1, "\r"}, {0x3C00, 1, ""}, {0x011B, 0, ""},
        {0x3B00, 0, ""},    {0x4700, 1, ""},   {0x4B00, 1, ""},  {0x4D00, 1, ""}, {0x4F00, 1, ""},
        {0x4604, 1, ""},    {0x4607, 1, ""},   {0x460B, 1, ""},  {0x4800, 1, ""}, {0x4900, 1, ""},
    };
    std::vector<int> consumed;
    std::vector<std::string> sent;
    ASSERT_EQ(rig.run([&](kit_editor* e) {
        for (const row& r : rows) {
            size_t before = rig.far.heard.size();
            consumed.push_back(session_key(rig.port, e, r.key));
            // Long enough for one character at 1200 baud to arrive, so that each byte is credited
            // to its own key.
            rig.port.wait_seconds(0.06);
            sent.push_back(rig.far.heard.substr(before));
        }
    }), 0);
    // Stops the test here if the run was cut short, since the loop below indexes both vectors by
    // row.
    ASSERT_EQ(sent.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(consumed[i], rows[i].consumed) << std::hex << rows[i].key;
        // F2 has no character: a NUL goes.
        std::string want = rows[i].key == 0x3C00 ? std::string(1, '\0') : rows[i].sent;
        EXPECT_EQ(sent[i], want) << std::hex << rows[i].key;
    }
}

}  // namespace
}  // namespace pc

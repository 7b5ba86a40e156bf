// A small resident program proves what a real one relies on: hooks that live on
// after it returns to the prompt, the multiplex interrupt, a far address other
// programs write through, keys stuffed into the BIOS buffer, timer work deferred
// while DOS is busy, and removal with every vector put back.
#include <gtest/gtest.h>

#include "pc/bios/bda.h"
#include "pc/crt/crt.h"
#include "pc/crt/stdio.h"
#include "pc/dos/dos.h"
#include "tests/support/test_pc.h"

namespace pc {
namespace {

using crt::regs;

constexpr uint8_t multiplex_id = 0xC7;
constexpr uint16_t signature = 0x5447;  // "GT"
constexpr uint16_t data_offset = 0x0B00;
constexpr uint16_t keep_paragraphs = 0xC0;

// The resident's data, in its own DOS memory.
namespace field {
constexpr uint16_t ticks = 0;         // dword
constexpr uint16_t stuff_request = 4; // byte: another program sets it
constexpr uint16_t work_in_tick = 5;  // word
constexpr uint16_t work_in_idle = 7;  // word
constexpr uint16_t refused_busy = 9;  // word
}  // namespace field

struct tsr_seen {
    uint16_t psp = 0;
    far_ptr before_1c, before_28, before_2f;
};

class resident : public dos::program {
public:
    explicit resident(tsr_seen& s) : seen_(s) {}

    int main(int argc, char** argv) override {
        if (argc > 1 && (std::string(argv[1]) == "/U" || std::string(argv[1]) == "/u")) return uninstall_other();
        psp_ = crt::psp();
        seen_.psp = psp_;
        regs r;
        r.ah = 0x34;
        crt::intdos(&r, &r);
        in_dos_ = far_ptr{r.es, r.bx};
        for (uint16_t i = 0; i < 16; ++i) crt::pokeb(psp_, uint16_t(data_offset + i), 0);
        old_1c_ = seen_.before_1c = crt::getvect(0x1C);
        old_28_ = seen_.before_28 = crt::getvect(0x28);
        old_2f_ = seen_.before_2f = crt::getvect(0x2F);
        crt::setvect(0x1C, crt::interrupt_handler([this](regs& rr) { tick(rr); }));
        crt::setvect(0x28, crt::interrupt_handler([this](regs& rr) { idle(rr); }));
        crt::setvect(0x2F, crt::interrupt_handler([this](regs& rr) { multiplex(rr); }));
        crt::printf("resident\n");
        crt::keep(0, keep_paragraphs);
    }

private:
    uint16_t word(uint16_t f) { return crt::peek(psp_, uint16_t(data_offset + f)); }
    void bump(uint16_t f) { crt::poke(psp_, uint16_t(data_offset + f), uint16_t(word(f) + 1)); }

    void tick(regs& r) {
        uint32_t t = word(field::ticks) | (uint32_t(word(field::ticks + 2)) << 16);
        ++t;
        crt::poke(psp_, data_offset + field::ticks, uint16_t(t));
        crt::poke(psp_, data_offset + field::ticks + 2, uint16_t(t >> 16));
        if (crt::peekb(psp_, data_offset + field::stuff_request)) {
            crt::pokeb(psp_, data_offset + field::stuff_request, 0);
            stuff("VER\r");
        }
        if (t % 18 == 0) {
            // Work that calls DOS may not interrupt DOS: leave it for INT 28h.
            if (crt::peekb(in_dos_.seg, in_dos_.off)) {
                bump(field::refused_busy);
                work_pending_ = true;
            } else {
                bump(field::work_in_tick);
            }
        }
        crt::chain_intr(old_1c_, r);
    }

    void idle(regs& r) {
        if (work_pending_) {
            work_pending_ = false;
            bump(field::work_in_idle);
        }
        crt::chain_intr(old_28_, r);
    }

    void multiplex(regs& r) {
        if (r.ah != multiplex_id) {
            crt::chain_intr(old_2f_, r);
            return;
        }
        if (r.al == 0x00) {
            r.al = 0xFF;
            r.bx = signature;
            r.es = psp_;
            r.di = data_offset;
        } else if (r.al == 0x01) {
            r.al = remove_self() ? 0x00 : 0x01;
        }
    }

    bool remove_self() {
        // Only when nobody has hooked over us.
        if (crt::getvect(0x1C).seg != psp_ || crt::getvect(0x28).seg != psp_ || crt::getvect(0x2F).seg != psp_)
            return false;
        crt::setvect(0x1C, old_1c_);
        crt::setvect(0x28, old_28_);
        crt::setvect(0x2F, old_2f_);
        crt::freemem(crt::peek(psp_, 0x2C));
        return crt::freemem(psp_) == 0;
    }

    int uninstall_other() {
        regs r;
        r.ax = uint16_t(multiplex_id << 8);
        crt::int86(0x2F, &r, &r);
        if (r.al != 0xFF) {
            crt::printf("not resident\n");
            return 1;
        }
        r.ax = uint16_t((multiplex_id << 8) | 0x01);
        crt::int86(0x2F, &r, &r);
        crt::printf(r.al == 0 ? "removed\n" : "cannot remove\n");
        return r.al;
    }

    void stuff(const char* text) {
        // Straight into the BIOS buffer, as a key macro does it.
        for (const char* p = text; *p; ++p) {
            uint16_t tail = crt::peek(bda::segment, bda::kbd_tail);
            uint16_t next = uint16_t(tail + 2 >= bda::kbd_buffer_end ? bda::kbd_buffer : tail + 2);
            if (next == crt::peek(bda::segment, bda::kbd_head)) return;
            uint8_t ch = uint8_t(*p);
            crt::poke(bda::segment, tail, uint16_t((ch == '\r' ? 0x1C00 : 0) | ch));
            crt::poke(bda::segment, bda::kbd_tail, next);
        }
    }

    tsr_seen& seen_;
    uint16_t psp_ = 0;
    far_ptr in_dos_, old_1c_, old_28_, old_2f_;
    bool work_pending_ = false;
};

// Finds the resident through INT 2Fh and asks it to type VER at the prompt.
int poke_main(int, char**) {
    regs r;
    r.ax = uint16_t(multiplex_id << 8);
    crt::int86(0x2F, &r, &r);
    if (r.al != 0xFF || r.bx != signature) {
        crt::printf("no resident\n");
        return 1;
    }
    regs other;
    other.ax = 0xC800;
    crt::int86(0x2F, &other, &other);
    crt::printf("found %04X, C8 %s\n", r.bx, other.al == 0 ? "free" : "taken");
    crt::pokeb(r.es, uint16_t(r.di + field::stuff_request), 1);
    return 0;
}

// Keeps the CPU busy outside DOS for a few seconds.
int busy_main(int, char**) {
    long start = crt::clock();
    while (crt::clock() - start < 73) crt::cpu_delay(1000);
    return 0;
}

struct tsr_fixture : ::testing::Test {
    testing::test_pc t;
    tsr_seen s;
    void SetUp() override {
        t.add_program("TSR", [this] { return std::unique_ptr<dos::program>(new resident(s)); }, 0x200);
        t.add_program("POKE", poke_main);
        t.add_program("BUSY", busy_main);
    }
    uint32_t field32(uint16_t f) { return t.pc().m.mem.read32(far_ptr{s.psp, uint16_t(data_offset + f)}.linear()); }
    uint16_t field16(uint16_t f) { return t.pc().m.mem.read16(far_ptr{s.psp, uint16_t(data_offset + f)}); }
};

TEST_F(tsr_fixture, hooks_live_on_at_the_prompt_and_timer_work_waits_for_dos_idle) {
    ASSERT_EQ(t.run("wait-prompt\ntype \"tsr\\r\"\nwait-prompt\nwait 10s\n"), 0) << t.failure();
    ASSERT_NE(s.psp, 0);
    // Ten seconds at the prompt: about 182 ticks counted after the program returned.
    EXPECT_GE(field32(field::ticks), 182u);
    EXPECT_LE(field32(field::ticks), 186u);
    // The prompt holds DOS busy: every tick's work was refused and done from INT 28h.
    EXPECT_EQ(field16(field::work_in_tick), 0);
    EXPECT_GE(field16(field::refused_busy), 9);
    EXPECT_GE(field16(field::work_in_idle), field16(field::refused_busy) - 1);
    EXPECT_NE(t.pc().k.run_at(s.psp), nullptr);
}

TEST_F(tsr_fixture, work_is_done_in_the_tick_while_a_program_runs_outside_dos) {
    ASSERT_EQ(t.run("wait-prompt\ntype \"tsr\\r\"\nwait-prompt\ntype \"busy\\r\"\nwait-prompt\n"), 0) << t.failure();
    EXPECT_GE(field16(field::work_in_tick), 3);
}

TEST_F(tsr_fixture, another_program_finds_it_and_writes_through_its_far_address) {
    ASSERT_EQ(t.run("wait-prompt\ntype \"tsr\\r\"\nwait-prompt\ntype \"poke\\r\"\n"
                    "wait-screen \"GridWard PC DOS Version\" 5s\nexpect-screen \"found 5447, C8 free\"\n"),
              0)
        << t.failure();
}

TEST_F(tsr_fixture, removal_restores_the_vectors_and_frees_its_memory) {
    ASSERT_EQ(t.run("wait-prompt\ntype \"tsr\\r\"\nwait-prompt\ntype \"tsr /u\\r\"\nwait-prompt\n"
                    "expect-screen \"removed\"\ntype \"poke\\r\"\nwait-prompt\nexpect-screen \"no resident\"\n"),
              0)
        << t.failure();
    machine& m = t.pc().m;
    EXPECT_EQ(m.get_vector(0x1C), s.before_1c);
    EXPECT_EQ(m.get_vector(0x28), s.before_28);
    EXPECT_EQ(m.get_vector(0x2F), s.before_2f);
    EXPECT_EQ(t.pc().k.run_at(s.psp), nullptr);
    EXPECT_EQ(t.pc().k.arena.owner_of(s.psp), 0);
    EXPECT_TRUE(t.pc().k.arena.valid());
}

}  // namespace
}  // namespace pc

// Program start: from a program file to its main and back, in steps. The program
// file names a registered program; DOS gives it an environment, a memory block
// with its PSP and a run, makes it the current program, runs its main and ends it.
#include <algorithm>

#include "pc/dos/dos.h"
#include "pc/dos/dos_internal.h"

namespace pc::dos {

namespace {
// A program file is a stub that names its program; anything longer is no program.
constexpr size_t stub_size_max = 512;
// Blocks DOS allocates for a program before the program owns them.
constexpr uint16_t dos_owner = 0x0008;

// The words of a command tail, as a DOS compiler's startup code splits them.
std::vector<std::string> split_tail(const std::string& tail) {
    std::vector<std::string> words;
    std::string word;
    bool quoted = false, any = false;
    for (char ch : tail) {
        if (ch == '"') {
            quoted = !quoted;
            any = true;
        } else if ((ch == ' ' || ch == '\t') && !quoted) {
            if (any) words.push_back(word);
            word.clear();
            any = false;
        } else {
            word += ch;
            any = true;
        }
    }
    if (any) words.push_back(word);
    return words;
}

// argv as the program's runtime hands it to main: its own path, then the words.
std::vector<std::string> arguments(const std::string& path, const std::string& tail) {
    std::vector<std::string> args{path};
    std::vector<std::string> words = split_tail(tail);
    args.insert(args.end(), words.begin(), words.end());
    return args;
}

// The name a memory block's owner goes by: the program file's, without extension.
std::string program_name(const std::string& path) {
    std::string name = path.substr(path.rfind('\\') + 1);
    return name.substr(0, name.find('.'));
}
}  // namespace

int kernel::exec(const std::string& dos_path, const std::string& tail, int& error) {
    return start(dos_path, tail, false, error);
}

int kernel::exec_shell(const std::string& dos_path, const std::string& tail, int& error) {
    return start(dos_path, tail, true, error);
}

int kernel::start(const std::string& dos_path, const std::string& tail, bool shell, int& error) {
    std::string canonical;
    const program_info* info = find_program(dos_path, canonical, error);
    if (!info) return -1;
    std::string path = "C:" + canonical;
    std::string own_tail = tail.substr(0, psp::tail_max);
    uint16_t parent = shell ? 0 : current_psp_;
    run* r = load(*info, path, parent, own_tail, error);
    if (!r) return -1;
    program_context was = make_current(r->psp);
    program_exit how = run_main(*r, arguments(path, own_tail));
    terminate(*r, how);
    restore(was);
    error = err_none;
    return how.status;
}

const program_info* kernel::find_program(const std::string& dos_path, std::string& canonical, int& error) {
    std::string contents, name;
    error = drive_.canonical(dos_path, cwd_, canonical);
    if (!error) error = drive_.read_start(canonical, stub_size_max, contents);
    if (error) return nullptr;
    const program_info* info = parse_stub(contents, name) ? programs_.find(name) : nullptr;
    if (!info) error = err_bad_format;
    return info;
}

run* kernel::load(const program_info& info, const std::string& path, uint16_t parent, const std::string& tail,
                  int& error) {
    uint16_t env = build_environment(parent ? machine_.mem.read16(lin(parent, psp::environment)) : 0, path, error);
    if (!env) return nullptr;
    uint16_t paras = std::max(info.image_paragraphs, min_image_paragraphs);
    uint16_t largest;
    uint16_t seg = arena.allocate(paras, dos_owner, error, largest);
    if (!seg) {
        arena.release(env);
        return nullptr;
    }
    arena.set_owner(seg, seg, program_name(path).c_str());
    arena.set_owner(env, seg);
    build_psp(seg, paras, parent, env, tail);
    return &add_run(info, seg, parent, path, paras);
}

uint16_t kernel::build_environment(uint16_t parent_env, const std::string& path, int& error) {
    std::string strings;
    if (parent_env) {
        uint32_t a = lin(parent_env, 0);
        for (uint32_t i = 0; i < 0x8000; ++i) {
            uint8_t ch = machine_.mem.read8(a + i);
            if (ch == 0 && (strings.empty() || strings.back() == 0)) break;
            strings += char(ch);
        }
    } else {
        strings = std::string("COMSPEC=C:\\COMMAND.COM") + '\0' + "PATH=" + '\0' + "PROMPT=$P$G" + '\0';
    }
    std::string block = strings + '\0' + std::string("\x01\x00", 2) + path + '\0';
    // Room for the shell's PATH and SET to grow into.
    uint16_t paras = uint16_t(std::max<size_t>((block.size() + 15) / 16, parent_env ? 1 : 32));
    uint16_t largest;
    uint16_t seg = arena.allocate(paras, dos_owner, error, largest);
    if (!seg) return 0;
    machine_.mem.fill(lin(seg, 0), 0, size_t(paras) * 16);
    machine_.mem.write_block(lin(seg, 0), block.data(), block.size());
    return seg;
}

void kernel::build_psp(uint16_t seg, uint16_t paragraphs, uint16_t parent, uint16_t env, const std::string& tail) {
    uint32_t p = lin(seg, 0);
    machine_.mem.fill(p, 0, psp::size);
    machine_.mem.write16(p + psp::int20, 0x20CD);
    machine_.mem.write16(p + psp::memory_top, uint16_t(seg + paragraphs));
    machine_.mem.write_far(p + psp::terminate_vector, machine_.get_vector(0x22));
    machine_.mem.write_far(p + psp::break_vector, machine_.get_vector(0x23));
    machine_.mem.write_far(p + psp::critical_vector, machine_.get_vector(0x24));
    machine_.mem.write16(p + psp::parent, parent ? parent : seg);
    inherit_handles(parent, seg);
    machine_.mem.write16(p + psp::environment, env);
    machine_.mem.write16(p + psp::handle_count, psp::handle_slots);
    machine_.mem.write_far(p + psp::handle_table, far_ptr{seg, psp::handles});
    machine_.mem.write16(p + psp::dos_call, 0x21CD);
    machine_.mem.write8(p + psp::dos_call + 2, 0xCB);
    machine_.mem.write8(p + psp::tail, uint8_t(tail.size()));
    machine_.mem.write_block(p + psp::tail + 1, tail.data(), tail.size());
    machine_.mem.write8(p + psp::tail + 1 + uint32_t(tail.size()), '\r');
}

run& kernel::add_run(const program_info& info, uint16_t seg, uint16_t parent, const std::string& path,
                     uint16_t paragraphs) {
    auto owned = std::make_unique<run>();
    run& r = *owned;
    r.psp = seg;
    r.parent = parent;
    r.path = path;
    r.code = code_area{far_ptr{seg, stub_area_offset}, stub_area_size, 0, seg};
    r.image_paragraphs = paragraphs;
    r.prog = info.make();
    for (int v = 0; v < 256; ++v) r.vectors_at_start.push_back(machine_.get_vector(uint8_t(v)));
    r.irq_mask_at_start = machine_.in(pic_mask_port);
    runs_.push_back(std::move(owned));
    return r;
}

kernel::program_context kernel::make_current(uint16_t psp_seg) {
    program_context was{current_psp_, dta_seg_, dta_off_};
    current_psp_ = psp_seg;
    dta_seg_ = psp_seg;
    dta_off_ = psp::default_dta;
    return was;
}

void kernel::restore(const program_context& was) {
    current_psp_ = was.psp;
    dta_seg_ = was.dta_seg;
    dta_off_ = was.dta_off;
}

program_exit kernel::run_main(run& r, std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The child is not inside DOS while it runs, though its EXEC call is.
    far_ptr busy{dos_data_segment, in_dos_offset};
    uint8_t saved_busy = machine_.mem.read8(busy);
    machine_.mem.write8(busy, 0);
    program_exit how{};
    {
        machine::running_as as(machine_, r.psp);
        try {
            how.status = uint8_t(r.prog->main(int(args.size()), argv.data()));
        } catch (const program_exit& e) {
            how = e;
        }
        run_exit_work(r, how);
    }
    machine_.mem.write8(busy, saved_busy);
    return how;
}

void kernel::run_exit_work(run& r, const program_exit& how) {
    // Ended by Ctrl-C or a critical-error abort, the program's own exit code never
    // runs: what its runtime still buffers is lost, as on DOS, and a failing device
    // is not asked about a second time.
    if (how.how != termination::normal && how.how != termination::stays_resident) return;
    try {
        // By index: a library's exit work may start another library's extension.
        for (size_t i = 0; i < r.extensions.size(); ++i) r.extensions[i]->at_exit();
    } catch (const program_exit&) {
        // An abort while the last buffers were written: the program ends anyway.
    }
}

}  // namespace pc::dos

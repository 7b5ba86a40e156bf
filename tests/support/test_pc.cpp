#include "tests/support/test_pc.h"

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "gwpc/programs.h"
#include "pc/script/runner.h"

namespace pc::testing {

namespace {
class function_program : public dos::program {
public:
    explicit function_program(std::function<int(int, char**)> fn) : fn_(std::move(fn)) {}
    int main(int argc, char** argv) override { return fn_(argc, argv); }

private:
    std::function<int(int, char**)> fn_;
};

int remove_entry(const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }
}  // namespace

test_pc::test_pc(std::function<void(pc_config&)> tweak) {
    char tmpl[] = "/tmp/gwpc_test_XXXXXX";
    root_ = ::mkdtemp(tmpl);
    ::mkdir((root_ + "/C").c_str(), 0755);
    pc_config cfg;
    cfg.drive_dir = root_ + "/C";
    cfg.time = time_mode::virtual_time;
    cfg.boot_clock = 1798070400;  // 2026-12-24 00:00:00
    if (tweak) tweak(cfg);
    pc_ = std::make_unique<computer>(cfg);
    install_system_programs(*pc_);
}

test_pc::~test_pc() {
    pc_.reset();
    ::nftw(root_.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

void test_pc::add_program(const std::string& name, std::function<int(int, char**)> main, uint16_t paragraphs) {
    add_program(
        name, [main] { return std::unique_ptr<dos::program>(new function_program(main)); }, paragraphs);
}

void test_pc::add_program(const std::string& name, std::function<std::unique_ptr<dos::program>()> make,
                          uint16_t paragraphs) {
    pc_->programs.add({name, name + ".EXE", paragraphs, std::move(make)});
}

int test_pc::run(const std::string& scenario, bool stop_at_end) {
    std::string error;
    if (!pc_->prepare_drive(error)) {
        failure_ = error;
        return -1;
    }
    script::runner r(*pc_, "test");
    if (!r.load(scenario, error)) {
        failure_ = error;
        return -1;
    }
    r.start(stop_at_end);
    int status = pc_->boot();
    failure_ = r.failure().empty() ? pc_->diagnostic() : r.failure();
    return status;
}

std::string test_pc::host(const std::string& relative) const { return root_ + "/C/" + relative; }

void test_pc::write_file(const std::string& relative, const std::string& contents) const {
    std::ofstream(host(relative), std::ios::binary) << contents;
}

std::string test_pc::read_file(const std::string& relative) const {
    std::ifstream in(host(relative), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool test_pc::exists(const std::string& relative) const {
    struct stat st {};
    return ::stat(host(relative).c_str(), &st) == 0;
}

}  // namespace pc::testing

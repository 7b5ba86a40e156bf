#pragma once
// A headless PC in virtual time on a fresh drive C: of its own, for tests: register
// programs, boot, drive it with a scenario, look at the drive and the screen.
#include <functional>
#include <memory>
#include <string>

#include "pc/boot/computer.h"

namespace pc::testing {

class test_pc {
public:
    // `tweak` may change the configuration before the PC is built.
    explicit test_pc(std::function<void(pc_config&)> tweak = {});
    ~test_pc();

    // A program whose main is `main`; each start of it runs `main` afresh.
    void add_program(const std::string& name, std::function<int(int, char**)> main, uint16_t paragraphs = 0x100);
    // A program of a class of its own (for state kept across handlers).
    void add_program(const std::string& name, std::function<std::unique_ptr<dos::program>()> make,
                     uint16_t paragraphs = 0x100);

    // Boots and runs the scenario; the PC's exit status. failure() says why a
    // scenario failed. Without `stop_at_end` the PC runs on after the scenario.
    int run(const std::string& scenario, bool stop_at_end = true);
    const std::string& failure() const { return failure_; }

    std::string host(const std::string& relative) const;  // path inside drive C:'s directory
    void write_file(const std::string& relative, const std::string& contents) const;
    std::string read_file(const std::string& relative) const;
    bool exists(const std::string& relative) const;

    computer& pc() { return *pc_; }
    const std::string& root() const { return root_; }

private:
    std::string root_;  // the temporary directory; drive C: is root_/C
    std::unique_ptr<computer> pc_;
    std::string failure_;
};

}  // namespace pc::testing

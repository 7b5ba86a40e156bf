// GRIDWARD.CNF at start-up: taken when it is 142 bytes, replaced otherwise.
#include <gtest/gtest.h>

#include "shell/config_file.h"
#include "tests/kit/kit_fixture.h"

namespace pc {
namespace {

TEST(shell_config, a_missing_or_wrong_sized_file_is_replaced_by_the_defaults_with_a_warning) {
    struct row {
        int size;  // -1: no file
        bool warned;
    };
    for (row r : {row{-1, true}, row{141, true}, row{143, true}, row{142, false}}) {
        testing::kit_pc k({adapter_kind::ega, KIT_DRIVER_COLOR_TEXT});
        ::mkdir(k.t.host("GRIDWARD").c_str(), 0755);
        if (r.size >= 0) k.t.write_file("GRIDWARD/GRIDWARD.CNF", std::string(size_t(r.size), '\x07'));
        gridward::messages msg;
        gridward::config_file file;
        cnf_record cnf{};
        bool warned = false;
        int loaded = -1;
        k.run([&] {
            crt::setvect(0x1C, crt::interrupt_handler([&](crt::regs&) {
                if (k.screen().find("WARNING: configuration changed.") != std::string::npos) warned = true;
            }));
            loaded = file.load("C:\\GRIDWARD\\GRIDWARD.CNF", cnf, msg);
            cnf.off_delay = 3;
            file.save(cnf);
            file.close();
        }, "wait 8s\n");
        EXPECT_EQ(loaded, 1);
        EXPECT_EQ(warned, r.warned) << r.size;
        std::string stored = k.t.read_file("GRIDWARD/GRIDWARD.CNF");
        ASSERT_EQ(stored.size(), 142u) << r.size;
        cnf_record back;
        cnf_decode(reinterpret_cast<const uint8_t*>(stored.data()), back);
        EXPECT_EQ(back.off_delay, 3);
        if (r.size == 142) {
            EXPECT_EQ(back.com1, 0x0707);  // whatever it held is taken as it is
        } else {
            EXPECT_EQ(back.com1, 1);
            EXPECT_EQ(back.runtime_threshold, 5);
        }
    }
}

}  // namespace
}  // namespace pc

#include "pc/boot/system_programs.h"

#include "macro/gwmacro.h"
#include "resident/monitor.h"
#include "pc/crt/stdio.h"

namespace pc {

namespace {
// Stands in for a program whose own code is not written yet: it says its name.
class named_only : public dos::program {
public:
    explicit named_only(const char* name) : name_(name) {}
    int main(int, char**) override {
        crt::printf("%s\n", name_);
        return 0;
    }

private:
    const char* name_;
};
}  // namespace

void register_system_programs(dos::program_registry& programs) {
    for (const char* name : {"GRIDWARD"}) {
        programs.add({name, std::string(name) + ".EXE", 0x1000, [name] { return std::make_unique<named_only>(name); }});
    }
    programs.add({"GWLOG", "GWLOG.EXE", 0x0400, gwlog::make_program});
    programs.add({"GWMACRO", "GWMACRO.EXE", 0x0400, gwmacro::make_program});
}

}  // namespace pc

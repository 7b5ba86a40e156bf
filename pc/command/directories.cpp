// The built-ins on directories: CD, MD, RD.
#include <string>

#include "pc/command/interpreter.h"
#include "pc/crt/crt.h"
#include "pc/dos/dos.h"

namespace pc::command {

// Hands each command's directory name to one DOS call through name_call and turns an error code
// into a message; CD without an argument prints the current directory instead.
void interpreter::cd(const std::string& arg) {
    if (arg.empty()) {
        out(current_directory() + "\r\n");
        return;
    }
    regs r;
    if (name_call(0x3B, 0, trim(arg), r)) out("Invalid directory\r\n");
}

void interpreter::md(const std::string& arg) {
    std::string name = trim(arg);
    if (name.empty()) {
        out("Required parameter missing\r\n");
        return;
    }
    regs r;
    if (name_call(0x39, 0, name, r)) out("Unable to create directory\r\n");
}

void interpreter::rd(const std::string& arg) {
    std::string name = trim(arg);
    if (name.empty()) {
        out("Required parameter missing\r\n");
        return;
    }
    regs r;
    int err = name_call(0x3A, 0, name, r);
    // This one error gets its own message with the name in it; other failures share the general
    // text below.
    if (err == dos::err_current_directory) out("Attempt to remove current directory - " + name + "\r\n");
    else if (err) out("Invalid path, not directory,\r\nor directory not empty\r\n");
}

}  // namespace pc::command

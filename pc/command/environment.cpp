// The run's environment block, and the built-ins that show and change it: PATH
// and SET.
#include <string>
#include <vector>

#include "pc/command/interpreter.h"
#include "pc/crt/crt.h"
#include "pc/dos/dos.h"

namespace pc::command {

// Reads and rewrites the environment block that the program's PSP points to. The block is a run of
// NUL-ended strings closed by an empty one. Nothing is cached: lookups and changes walk the block
// afresh, and a change rebuilds it whole from the entries kept.
std::vector<std::string> env_entries() {
    uint16_t env = crt::peek(crt::psp(), dos::psp::environment);
    std::vector<std::string> entries;
    uint16_t off = 0;
    while (crt::peekb(env, off)) {
        std::string entry;
        while (uint8_t ch = crt::peekb(env, off++)) entry += char(ch);
        entries.push_back(entry);
    }
    return entries;
}

std::string get_env(const std::string& name) {
    // The "=" in the key keeps PATH from matching a longer name such as PATHS.
    std::string key = upper(name) + "=";
    for (const std::string& e : env_entries())
        if (e.compare(0, key.size(), key) == 0) return e.substr(key.size());
    return {};
}

bool set_env(const std::string& name, const std::string& value) {
    uint16_t env = crt::peek(crt::psp(), dos::psp::environment);
    std::string key = upper(name) + "=";
    std::vector<std::string> entries;
    for (const std::string& e : env_entries())
        if (e.compare(0, key.size(), key) != 0) entries.push_back(e);
    // A changed name moves to the end of the block; with an empty value it is simply not put back.
    if (!value.empty()) entries.push_back(key + value);
    std::string block;
    for (const std::string& e : entries) block += e + '\0';
    block += '\0';
    // Our own path follows the strings: keep it.
    std::string tail = std::string("\x01\x00", 2) + crt::kernel().running()->path + '\0';
    size_t room = size_t(crt::kernel().arena.size_of(env)) * 16;
    // Checked before anything is written, so a refused change leaves the old block intact. The
    // room is in bytes: 32 paragraphs make 512.
    if (block.size() + tail.size() > room) {
        out("Out of environment space\r\n");
        return false;
    }
    crt::movedata_to(far_ptr{env, 0}, block.data(), uint16_t(block.size()));
    crt::movedata_to(far_ptr{env, uint16_t(block.size())}, tail.data(), uint16_t(tail.size()));
    return true;
}

void interpreter::path(const std::string& arg) {
    if (arg.empty()) {
        std::string p = get_env("PATH");
        out(p.empty() ? "No Path\r\n" : "PATH=" + p + "\r\n");
        return;
    }
    std::string value = trim(arg);
    if (!value.empty() && value[0] == '=') value = trim(value.substr(1));
    // "PATH ;" stores an empty value, which removes the name.
    set_env("PATH", value == ";" ? "" : upper(value));
}

void interpreter::set(const std::string& arg) {
    if (arg.empty()) {
        for (const std::string& e : env_entries()) out(e + "\r\n");
        return;
    }
    size_t eq = arg.find('=');
    if (eq == std::string::npos || trim(arg.substr(0, eq)).empty()) {
        out("Syntax error\r\n");
        return;
    }
    // Split at the first "=", so "A=b=c" sets A to "b=c". Blanks round the name go, those in the
    // value stay.
    set_env(trim(arg.substr(0, eq)), arg.substr(eq + 1));
}

}  // namespace pc::command

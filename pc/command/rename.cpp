// REN: files renamed in their own directory, one name or a pattern of them.
#include <algorithm>
#include <string>
#include <vector>

#include "pc/command/interpreter.h"
#include "pc/crt/crt.h"

namespace pc::command {

namespace {

// One of an 8.3 name's fields through the same field of the template: "?" keeps
// the character in its place, "*" the rest of the field, anything else is put in.
std::string field_by_template(const std::string& field, const std::string& pattern) {
    std::string made;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '*') {
            if (i < field.size()) made += field.substr(i);
            break;
        }
        if (pattern[i] == '?') {
            if (i < field.size()) made += field[i];
        } else {
            made += pattern[i];
        }
    }
    return made;
}

std::pair<std::string, std::string> name_and_extension(const std::string& n) {
    size_t dot = n.find('.');
    if (dot == std::string::npos) return {n, ""};
    return {n.substr(0, dot), n.substr(dot + 1)};
}

}  // namespace

std::string rename_by_template(const std::string& name, const std::string& pattern) {
    auto [base, ext] = name_and_extension(name);
    auto [base_pattern, ext_pattern] = name_and_extension(pattern);
    std::string made = field_by_template(base, base_pattern);
    std::string made_ext = field_by_template(ext, ext_pattern);
    return made_ext.empty() ? made : made + "." + made_ext;
}

void interpreter::ren(const std::string& arg) {
    std::vector<std::string> w = words_of(arg);
    if (w.size() < 2) {
        out("Required parameter missing\r\n");
        return;
    }
    if (w.size() > 2) {
        out("Too many parameters - " + w[2] + "\r\n");
        return;
    }
    // The new name has no drive or directory: a file stays where it is.
    if (w[1].find_first_of("\\:") != std::string::npos) {
        out("Invalid parameter\r\n");
        return;
    }
    size_t cut = w[0].find_last_of("\\:");
    std::string dir = cut == std::string::npos ? "" : w[0].substr(0, cut + 1);
    far_ptr dta = use_own_dta();
    regs r;
    r.cx = 0;
    std::vector<std::string> names;
    for (int err = name_call(0x4E, 0, w[0], r); !err; err = r.carry() ? r.ax : 0) {
        char name[14] = {};
        crt::movedata_from(name, dta + 30, 13);
        names.push_back(name);
        r.ah = 0x4F;
        crt::intdos(&r, &r);
    }
    bool refused = names.empty();
    for (const std::string& n : names) {
        std::string to = rename_by_template(n, upper(w[1]));
        far_ptr from_at = scratch(), to_at = scratch(0x80);
        std::string from = dir + n, target = dir + to;
        crt::movedata_to(from_at, from.c_str(), uint16_t(std::min<size_t>(from.size() + 1, 127)));
        crt::movedata_to(to_at, target.c_str(), uint16_t(std::min<size_t>(target.size() + 1, 127)));
        crt::pokeb(from_at.seg, uint16_t(from_at.off + 126), 0);
        crt::pokeb(to_at.seg, uint16_t(to_at.off + 126), 0);
        regs m;
        m.ah = 0x56;
        m.ds = from_at.seg;
        m.dx = from_at.off;
        m.es = to_at.seg;
        m.di = to_at.off;
        crt::intdos(&m, &m);
        if (m.carry()) refused = true;
    }
    if (refused) out("Duplicate file name or file not found\r\n");
}

}  // namespace pc::command

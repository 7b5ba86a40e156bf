// The prompt: PROMPT's text with its $ codes, and the PROMPT command that sets it.
#include <string>

#include "pc/command/interpreter.h"
#include "pc/crt/crt.h"

namespace pc::command {

std::string current_directory() {
    regs r;
    char buf[80] = {};
    far_ptr s = scratch(0x200);
    r.ah = 0x47;
    r.dl = 0;
    r.ds = s.seg;
    r.si = s.off;
    crt::intdos(&r, &r);
    crt::movedata_from(buf, s, 64);
    return std::string("C:\\") + buf;
}

std::string expand_prompt(const std::string& spec) {
    std::string shown;
    for (size_t i = 0; i < spec.size(); ++i) {
        if (spec[i] != '$' || i + 1 == spec.size()) {
            if (spec[i] != '$') shown += spec[i];
            continue;
        }
        switch (char c = spec[++i]; c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c) {
        case 'P': shown += current_directory(); break;
        case 'G': shown += '>'; break;
        case 'L': shown += '<'; break;
        case 'B': shown += '|'; break;
        case 'Q': shown += '='; break;
        case '$': shown += '$'; break;
        case 'N': shown += 'C'; break;
        case 'D': shown += date_text(); break;
        case 'T': shown += time_text(); break;
        case 'V': shown += version_text; break;
        case '_': shown += "\r\n"; break;
        case 'E': shown += '\x1B'; break;
        case 'H': shown += "\b \b"; break;  // takes back the character before
        default: break;                      // any other code shows nothing
        }
    }
    return shown;
}

std::string interpreter::prompt() const {
    // Without a PROMPT variable DOS shows the drive alone: "C>".
    std::string spec = get_env("PROMPT");
    return expand_prompt(spec.empty() ? "$N$G" : spec);
}

// PROMPT TEXT sets the prompt; PROMPT alone goes back to DOS's own.
void interpreter::prompt_command(const std::string& arg) {
    std::string text = arg;
    if (!text.empty() && text[0] == '=') text = text.substr(1);
    set_env("PROMPT", text);
}

}  // namespace pc::command

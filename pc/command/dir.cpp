// DIR: the entries that match, with their size, date and time, and the space
// left on the drive.
#include <cstdio>
#include <string>

#include "pc/command/interpreter.h"
#include "pc/crt/crt.h"
#include "pc/dos/dos.h"

namespace pc::command {

// Lists a directory through DOS's find first and find next. The argument is first widened to a
// pattern, then the heading is worked out from it, and each entry found is read from the DTA,
// printed and added to the totals before the next search call overwrites it. The free space comes
// from a separate call at the end.
void interpreter::dir(const std::string& arg) {
    std::string spec = trim(arg);
    regs r;
    if (spec.empty()) spec = "*.*";
    else if (name_call(0x43, 0, spec, r) == 0 && (r.cx & dos::attr_directory))
        spec += spec.back() == '\\' ? "*.*" : "\\*.*";
    else if (spec.back() == '\\')
        spec += "*.*";
    far_ptr dta = use_own_dta();
    std::string where = current_directory();
    size_t slash = spec.find_last_of("\\");
    if (slash != std::string::npos) {
        // With C:\DOCS current, "SUB\*.*" shows C:\DOCS\SUB, "\SUB\*.*" shows C:\SUB and "\*.*"
        // shows C:\.
        std::string d = upper(spec.substr(0, slash));
        where = d.empty() ? "C:\\" : d[0] == '\\' ? "C:" + d : (d.size() > 1 && d[1] == ':') ? d : where + (where.back() == '\\' ? "" : "\\") + d;
    }
    out("\r\n Volume in drive C has no label\r\n Directory of " + where + "\r\n\r\n");
    int files = 0;
    uint32_t bytes = 0;
    // The directory attribute in CX adds directories to the plain files found; it has to be set
    // before the call.
    int err = name_call(0x4E, 0, spec, (r.cx = dos::attr_directory, r));
    if (err) {
        out("File not found\r\n");
        return;
    }
    while (!err) {
        char name[14] = {};
        crt::movedata_from(name, dta + 30, 13);
        uint8_t attr = crt::peekb(dta.seg, uint16_t(dta.off + 21));
        uint16_t time = crt::peek(dta.seg, uint16_t(dta.off + 22));
        uint16_t date = crt::peek(dta.seg, uint16_t(dta.off + 24));
        uint32_t size = uint32_t(crt::peek(dta.seg, uint16_t(dta.off + 26))) |
                        (uint32_t(crt::peek(dta.seg, uint16_t(dta.off + 28))) << 16);
        std::string n = name, ext;
        // "." and ".." stay whole, as a split at the first dot would leave them no name.
        if (n != "." && n != ".." && n.find('.') != std::string::npos) {
            ext = n.substr(n.find('.') + 1);
            n = n.substr(0, n.find('.'));
        }
        char line[80];
        int hour = time >> 11;
        // The date holds years since 1980, so 20 gives (20 + 80) % 100, shown as 00. Hour 0 prints
        // as 12 with "a", hour 13 as 1 with "p".
        std::snprintf(line, sizeof line, "%-8s %-3s %13s %02d-%02d-%02d  %2d:%02d%c\r\n", n.c_str(), ext.c_str(),
                      (attr & dos::attr_directory) ? "<DIR>        " : std::to_string(size).c_str(),
                      (date >> 5) & 15, date & 31, ((date >> 9) + 80) % 100, hour % 12 ? hour % 12 : 12,
                      (time >> 5) & 63, hour < 12 ? 'a' : 'p');
        out(line);
        ++files;
        bytes += size;
        r.ah = 0x4F;
        crt::intdos(&r, &r);
        err = r.carry() ? r.ax : 0;
    }
    regs f;
    f.ah = 0x36;
    f.dl = 3;
    crt::intdos(&f, &f);
    // Sectors per cluster, free clusters and bytes per sector; widened first, as the product can
    // outgrow an int.
    uint64_t free_bytes = uint64_t(f.ax) * f.bx * f.cx;
    char summary[120];
    std::snprintf(summary, sizeof summary, "%9d file(s) %14lu bytes\r\n%24s%14llu bytes free\r\n", files,
                  (unsigned long)bytes, "", (unsigned long long)free_bytes);
    out(summary);
}

}  // namespace pc::command

// The serial devices COM1-COM4 and AUX (which is COM1): their bytes go through the
// BIOS's INT 14h one at a time, and a byte the BIOS gives up on is a critical
// error of the device, as a printer that is not ready is.
#include <cstdio>

#include "pc/dos/dos.h"
#include "pc/dos/dos_internal.h"

namespace pc::dos {

namespace {
constexpr uint8_t ctrl_z = 0x1A;
}

critical_action kernel::serial_error(const open_file& f, bool writing) {
    uint8_t info = critical_device | critical_ignore_allowed | critical_retry_allowed | critical_fail_allowed |
                   (writing ? critical_writing : 0);
    char name[9];
    std::snprintf(name, sizeof name, "%-8.8s", f.device.c_str());
    return critical_error(info, writing ? critical_write_fault : critical_read_fault, name);
}

int kernel::write_serial(open_file& f, far_ptr buf, uint16_t count, uint16_t& done) {
    while (done < count) {
        regs r;
        r.ah = 0x01;
        r.al = machine_.mem.read8(buf + done);
        r.dx = uint16_t(f.unit);
        machine_.interrupt(0x14, r);
        if (!(r.ah & com_timeout)) {
            ++done;
            continue;
        }
        critical_action action = serial_error(f, true);
        if (action == critical_fail) return err_write_fault;
        if (action == critical_ignore) ++done;  // the byte is dropped
    }
    return err_none;
}

int kernel::read_serial(open_file& f, far_ptr buf, uint16_t count, uint16_t& done) {
    // A character device is read as text: a Ctrl-Z ends the read (and is handed
    // over, so the reader sees its end of file). The line going quiet ends it too,
    // with what has come; only a read that gets nothing at all is the device's error.
    while (done < count) {
        regs r;
        r.ah = 0x02;
        r.dx = uint16_t(f.unit);
        machine_.interrupt(0x14, r);
        if (r.ah & com_timeout) {
            if (done) break;
            critical_action action = serial_error(f, false);
            if (action == critical_retry) continue;
            if (action == critical_fail) return err_read_fault;
            break;  // ignored: the read ends with what has come
        }
        machine_.mem.write8(buf + done++, r.al);
        if (r.al == ctrl_z) break;
    }
    return err_none;
}

}  // namespace pc::dos

// Drives, directories and names: the INT 21h functions that take a file's name
// rather than a handle, and directory searches in the DTA.
#include "pc/dos/dos.h"
#include "pc/dos/dos_internal.h"

namespace pc::dos {

// Gives the path without its drive letter, starting at the root's backslash and made absolute
// against cwd_. At most 128 bytes of the name are read from the program's memory. Only find first
// and true name let wildcards through.
int kernel::resolve(uint32_t name_addr, std::string& canonical, bool wildcards) {
    std::string name = machine_.mem.read_string(name_addr, 128);
    return drive_.canonical(name, cwd_, canonical, wildcards);
}

void kernel::select_disk_call(regs& r) {
    r.al = 3;  // drives A: to C:; only C: is there
}

void kernel::current_disk_call(regs& r) { r.al = 2; }

void kernel::set_dta_call(regs& r) {
    dta_seg_ = r.ds;
    dta_off_ = r.dx;
}

void kernel::get_dta_call(regs& r) {
    r.es = dta_seg_;
    r.bx = dta_off_;
}

void kernel::free_space_call(regs& r) {
    // AX times CX, 8 sectors of 512 bytes, makes the 4096-byte cluster counted here. BX holds 16
    // bits, so the count stops at FFFFh: 300 MB free is 76800 clusters, which would otherwise wrap
    // to 11264.
    uint64_t clusters = drive_.free_bytes() / 4096;
    r.ax = 8;
    r.bx = uint16_t(clusters > 0xFFFF ? 0xFFFF : clusters);
    r.cx = 512;
    r.dx = 0xFFFF;
}

void kernel::make_directory_call(regs& r) {
    std::string path;
    int err = resolve(far_ptr{r.ds, r.dx}.linear(), path);
    if (!err && names_a_device(path)) err = err_access_denied;
    if (!err) err = disk_error(drive_.make_directory(path));
    set_error(r, err);
}

void kernel::remove_directory_call(regs& r) {
    std::string path;
    int err = resolve(far_ptr{r.ds, r.dx}.linear(), path);
    if (!err) err = disk_error(drive_.remove_directory(path, cwd_));
    set_error(r, err);
}

void kernel::change_directory_call(regs& r) {
    std::string path;
    int err = resolve(far_ptr{r.ds, r.dx}.linear(), path);
    if (!err) {
        // cwd_ changes only once the whole check has passed. The length limit also bounds what 47h
        // later writes into a buffer whose size it is never told.
        if (path.size() <= drive::max_directory_path && drive_.is_directory(path)) cwd_ = path;
        else err = err_path_not_found;
    }
    set_error(r, err);
}

void kernel::current_directory_call(regs& r) {
    // The leading backslash is dropped: \GAMES is returned as GAMES, and the root as an empty
    // string.
    machine_.mem.write_string(far_ptr{r.ds, r.si}.linear(), cwd_.substr(1));
}

void kernel::delete_call(regs& r) {
    std::string path;
    int err = resolve(far_ptr{r.ds, r.dx}.linear(), path);
    if (!err) err = disk_error(drive_.remove(path));
    set_error(r, err);
}

void kernel::rename_call(regs& r) {
    std::string from, to;
    int err = resolve(far_ptr{r.ds, r.dx}.linear(), from);
    if (!err) err = resolve(far_ptr{r.es, r.di}.linear(), to);
    if (!err && names_a_device(to)) err = err_access_denied;
    if (!err) err = disk_error(drive_.rename(from, to));
    set_error(r, err);
}

void kernel::attributes_call(regs& r) {
    std::string path;
    int err = resolve(far_ptr{r.ds, r.dx}.linear(), path);
    if (!err && r.al == 1) {
        err = disk_error(drive_.set_attributes(path, uint8_t(r.cx)));
    } else if (!err) {
        uint8_t attributes = 0;
        // Reading changes nothing on the drive, so its error skips disk_error and the
        // write-protect prompt behind it.
        err = drive_.attributes(path, attributes);
        if (!err && r.al == 0) r.cx = attributes;
    }
    set_error(r, err);
}

void kernel::true_name_call(regs& r) {
    // The canonical full name, so that two spellings of one file compare equal.
    std::string path;
    int err = resolve(far_ptr{r.ds, r.si}.linear(), path, true);
    if (!err) machine_.mem.write_string(far_ptr{r.es, r.di}.linear(), "C:" + path);
    set_error(r, err);
}

void kernel::find_first_call(regs& r) {
    uint32_t dta = far_ptr{dta_seg_, dta_off_}.linear();
    auto search = std::make_unique<find_state>();
    search->attributes = uint8_t(r.cx);
    search->owner = current_psp_;
    std::string path;
    int err = resolve(far_ptr{r.ds, r.dx}.linear(), path, true);
    if (!err) {
        // \GAMES\*.SAV splits into \GAMES and *.SAV. For \*.SAV the cut is at 0, and the root has
        // to keep its backslash.
        size_t cut = path.rfind('\\');
        std::string dir = cut == 0 ? "\\" : path.substr(0, cut);
        err = drive_.list(dir, path.substr(cut + 1), search->entries);
        if (err == err_file_not_found) err = err_path_not_found;
    }
    // Stored even after an error, so that an earlier search in the same DTA is replaced, and
    // before next_found, which looks it up there.
    finds_[dta] = std::move(search);
    // Nothing found at all is "file not found"; at the end of a search, "no more files".
    if (!err) err = next_found(dta, err_file_not_found);
    if (err) finds_.erase(dta);  // a search that has ended holds nothing more
    set_error(r, err);
}

void kernel::find_next_call(regs& r) {
    uint32_t dta = far_ptr{dta_seg_, dta_off_}.linear();
    int err = finds_.contains(dta) ? next_found(dta, err_no_more_files) : err_no_more_files;
    if (err) finds_.erase(dta);
    set_error(r, err);
}

// The search must already be in finds_. Its position moves past skipped entries too, so the next
// call resumes after the last one looked at.
int kernel::next_found(uint32_t dta, int at_end) {
    find_state& search = *finds_.at(dta);
    for (;;) {
        if (search.next >= search.entries.size()) return at_end;
        const dir_entry& e = search.entries[search.next++];
        uint8_t special = e.attributes & (attr_hidden | attr_system | attr_directory);
        // Hidden, system and directory entries need their bits in the search's attributes; other
        // bits never exclude an entry. A hidden directory (12h) in a search for directories (10h)
        // leaves 02h and is skipped.
        if (special & ~search.attributes) continue;
        machine_.mem.write8(dta + 21, e.attributes);
        machine_.mem.write16(dta + 22, e.dos_time);
        machine_.mem.write16(dta + 24, e.dos_date);
        machine_.mem.write32(dta + 26, e.size);
        // Clears the whole name field first, so nothing of a longer previous name stays behind a
        // shorter one.
        machine_.mem.fill(dta + 30, 0, 13);
        machine_.mem.write_string(dta + 30, e.name);
        return err_none;
    }
}

}  // namespace pc::dos

// DOS path resolution from any bytes: a path and a current directory, resolved
// by drive C: on a small host tree with a file beside the drive and links that
// lead out. Whatever the path, nothing outside the drive's directory is read,
// listed or created.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "pc/dos/drive.h"

namespace {

struct tree {
    std::string base, root;
    tree() {
        char tmpl[] = "/tmp/gw_fuzz_path_XXXXXX";
        base = ::mkdtemp(tmpl);
        root = base + "/c";
        ::mkdir(root.c_str(), 0755);
        ::mkdir((root + "/GRIDWARD").c_str(), 0755);
        ::mkdir((base + "/c2").c_str(), 0755);
        std::ofstream(root + "/GRIDWARD/GW_DAT.TXT") << "inside";
        std::ofstream(base + "/SECRET.TXT") << "outside";
        std::ofstream(base + "/c2/SECRET.TXT") << "outside";
        (void)::symlink("..", (root + "/UP").c_str());
        (void)::symlink("../SECRET.TXT", (root + "/GRIDWARD/LINK.TXT").c_str());
        (void)::symlink(base.c_str(), (root + "/ABS").c_str());
        (void)::symlink("../c2", (root + "/C2").c_str());
    }
    // What lies outside the drive: only what was put there.
    int outside_entries() const {
        int n = 0;
        for (const std::string& d : {base, base + "/c2"}) {
            DIR* dir = ::opendir(d.c_str());
            if (!dir) continue;
            while (dirent* e = ::readdir(dir)) n += e->d_name[0] != '.';
            ::closedir(dir);
        }
        return n;
    }
};

const tree& the_tree() {
    static tree t;
    return t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const tree& t = the_tree();
    static const int outside = t.outside_entries();
    std::string_view in(reinterpret_cast<const char*>(data), size);
    size_t cut = in.find('\0');
    std::string_view path = in.substr(0, cut);
    std::string cwd_raw = cut == std::string_view::npos ? "\\GRIDWARD" : std::string(in.substr(cut + 1));

    pc::dos::drive d(t.root);
    std::string cwd;
    if (d.canonical(cwd_raw, "\\", cwd) != pc::dos::err_none || !d.is_directory(cwd)) cwd = "\\";
    for (bool wildcards : {false, true}) {
        std::string canonical;
        if (d.canonical(path, cwd, canonical, wildcards) != pc::dos::err_none) continue;
        if (canonical.empty() || canonical[0] != '\\') std::abort();
        std::vector<pc::dos::dir_entry> entries;
        d.list(canonical, "*.*", entries);
        for (const pc::dos::dir_entry& e : entries)
            if (e.name == "SECRET.TXT") std::abort();  // a listing outside the drive
        if (wildcards) continue;
        uint8_t attributes;
        d.attributes(canonical, attributes);
        pc::dos::drive::file f;
        if (d.open(canonical, pc::dos::file_access::read, f) == pc::dos::err_none) {
            uint8_t buf[16];
            uint16_t done = 0;
            d.read(f, buf, sizeof buf, done);
            if (std::string_view(reinterpret_cast<char*>(buf), done) == "outside") std::abort();
            d.close_unused(f);
        }
        std::string start;
        if (d.read_start(canonical, 16, start) == pc::dos::err_none && start == "outside") std::abort();
        // A create lands inside or nowhere; what it made goes again.
        if (!d.exists(canonical) && d.create(canonical, 0, f) == pc::dos::err_none) {
            d.close_unused(f);
            d.remove(canonical);
        }
        if (t.outside_entries() != outside) std::abort();  // created outside the drive
    }
    return 0;
}

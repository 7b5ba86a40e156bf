// NUT requests from any bytes: split with the NUT server's own bound and answered
// by a session as the server answers a client, in each state of what gwlog is
// known to say, with a users file. Every answer is whole lines of printable ASCII,
// each one of the protocol's forms, and a login never succeeds without the password.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include <strings.h>

#include <vector>

#include "nut/nut_session.h"
#include "nut/request_words.h"
#include "pc/net/line_splitter.h"

namespace {

nut::nut_users& users() {
    static nut::nut_users u = [] {
        char tmpl[] = "/tmp/gw_fuzz_nut_XXXXXX";
        int fd = ::mkstemp(tmpl);
        std::string text = "monuser secret1\n";
        (void)!::write(fd, text.data(), text.size());
        ::close(fd);
        nut::nut_users loaded;
        std::string error;
        if (!loaded.load(tmpl, error)) std::abort();
        ::unlink(tmpl);
        return loaded;
    }();
    return u;
}

bool one_of_the_forms(const std::string& line) {
    for (const char* start : {"ERR ", "OK", "VAR ", "TYPE ", "DESC ", "UPSDESC ", "NUMLOGINS ", "BEGIN LIST ",
                              "END LIST ", "UPS ", "CLIENT ", "RW ", "CMD ", "ENUM ", "RANGE ", "gwpc", "1.2",
                              "Commands: "})
        if (line.rfind(start, 0) == 0) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    nut::ups_view view;
    nut::nut_service service;
    service.view = &view;
    service.users = &users();
    service.version = "gwpc fuzz";
    view.variables = {{"ups.status", "OL"}, {"ups.alarm", "a \"quoted\" \\ text"}};
    nut::nut_session session(service, "127.0.0.1");
    pc::net::line_splitter lines(512);
    size_t requests = 0;
    auto check = [](const std::string& answer) {
        if (answer.empty()) return;
        if (answer.back() != '\n') std::abort();
        size_t at = 0;
        for (size_t nl; (nl = answer.find('\n', at)) != std::string::npos; at = nl + 1) {
            std::string line = answer.substr(at, nl - at);
            for (char c : line)
                if (c < 0x20 || c > 0x7E) std::abort();
            if (!one_of_the_forms(line)) std::abort();
        }
    };
    bool ended = false;
    std::string password;  // the one the session took
    lines.take(
        reinterpret_cast<const char*>(data), size,
        [&](const std::string& line) {
            if (ended) return;
            // Each request in turn meets each state of the data.
            view.state = nut::ups_view::data(requests++ % 3);
            std::string answer;
            ended = session.line(line, answer);
            check(answer);
            std::vector<std::string> words;
            if (answer != "OK\n" || !nut::split_request(line, words) || words.empty()) return;
            if (::strcasecmp(words[0].c_str(), "PASSWORD") == 0) password = words[1];
            if (::strcasecmp(words[0].c_str(), "LOGIN") == 0 && (password != "secret1" || service.logins.size() != 1))
                std::abort();
        },
        [&] {
            std::string answer;
            session.too_long(answer);
            check(answer);
        });
    // A login counts only with the users file's password, once.
    if (service.logins.size() > 1) std::abort();
    return 0;
}

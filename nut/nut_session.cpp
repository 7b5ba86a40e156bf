/*
 * Answers one NUT client's request lines from the state all sessions share in nut_service. A line
 * is split into words, the first word picks the command, and GET, LIST and LOGIN go on to methods
 * of their own. Those check the count of words first, then the UPS's name, then what the request
 * itself needs, so the first fault met is the one told. A login lives both in the session's flag
 * and in the shared list of logins, and the destructor takes it off that list, so the nut_service
 * must outlive its sessions.
 */
#include "nut/nut_session.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

#include "nut/request_words.h"

namespace nut {

namespace {

constexpr char ups_description[] = "Zolvan TORVALE UPS watched by gwlog";
constexpr char protocol_version[] = "1.2";
constexpr char help_text[] = "Commands: HELP VER NETVER GET LIST SET INSTCMD LOGIN LOGOUT USERNAME PASSWORD STARTTLS";

// The whole word, in any case: a NUL inside it is no end of it.
bool is(const std::string& word, const char* name) {
    // The sizes are compared first because strncasecmp stops at a NUL: "VER" with a NUL after it
    // has size 4, not 3, and so does not match.
    return word.size() == std::strlen(name) && ::strncasecmp(word.data(), name, word.size()) == 0;
}
bool ours(const std::string& ups) { return is(ups, ups_name); }
std::string err(const char* word) { return std::string("ERR ") + word + "\n"; }

}  // namespace

// Removes this session by its pointer; one that never logged in is not in the list, and nothing
// changes.
nut_session::~nut_session() {
    auto& l = service_.logins;
    l.erase(std::remove(l.begin(), l.end(), this), l.end());
}

void nut_session::too_long(std::string& answer) { answer = err("INVALID-ARGUMENT"); }

bool nut_session::line(const std::string& text, std::string& answer) {
    std::vector<std::string> words;
    if (!split_request(text, words)) {
        answer = err("INVALID-ARGUMENT");
        return false;
    }
    // The answer is left as the caller passed it.
    if (words.empty()) return false;  // a blank line asks nothing
    return this->answer(words, answer);
}

// Null means the data may be read; otherwise the caller puts the word after "ERR ".
const char* nut_session::unavailable() const {
    switch (service_.view->state) {
    case ups_view::data::no_resident: return "DRIVER-NOT-CONNECTED";
    case ups_view::data::stale: return "DATA-STALE";
    case ups_view::data::fresh: return nullptr;
    }
    return "DATA-STALE";
}

// The pointer is into the view's vector, which the server replaces after each look: use it within
// the one request and do not keep it.
const variable* nut_session::find(const std::string& name) const {
    for (const variable& v : service_.view->variables)
        if (is(name, v.name.c_str())) return &v;
    return nullptr;
}

bool nut_session::answer(const std::vector<std::string>& w, std::string& out) {
    const std::string& command = w[0];
    // The command word itself is not counted. VER, NETVER, HELP, STARTTLS and LOGOUT do not look
    // at the count, so extra words after them are ignored.
    size_t args = w.size() - 1;
    if (is(command, "VER")) {
        out = service_.version + "\n";
    } else if (is(command, "NETVER")) {
        out = std::string(protocol_version) + "\n";
    } else if (is(command, "HELP")) {
        out = std::string(help_text) + "\n";
    } else if (is(command, "STARTTLS")) {
        out = err("FEATURE-NOT-CONFIGURED");
    } else if (is(command, "USERNAME") || is(command, "PASSWORD")) {
        bool user = is(command, "USERNAME");
        // One path serves both commands through this reference. A refused empty word leaves the
        // flag unset, so the client may try again; an accepted one stays for the life of the
        // session, even if LOGIN later finds it wrong.
        bool& set = user ? username_set_ : password_set_;
        if (args != 1) {
            out = err("INVALID-ARGUMENT");
        } else if (set) {
            out = err(user ? "ALREADY-SET-USERNAME" : "ALREADY-SET-PASSWORD");
        } else if (w[1].empty()) {
            out = err(user ? "INVALID-USERNAME" : "INVALID-PASSWORD");
        } else {
            (user ? username_ : password_) = w[1];
            set = true;
            out = "OK\n";
        }
    } else if (is(command, "LOGIN")) {
        login(w, out);
    } else if (is(command, "LOGOUT")) {
        out = "OK Goodbye\n";
        // The one true return: it tells the caller that the conversation is over.
        return true;
    } else if (is(command, "PRIMARY") || is(command, "MASTER") || is(command, "FSD")) {
        // gwlog is the UPS's primary: no client may claim it or force its shutdown.
        if (args != 1) out = err("INVALID-ARGUMENT");
        else if (!ours(w[1])) out = err("UNKNOWN-UPS");
        else out = err("ACCESS-DENIED");
    } else if (is(command, "SET")) {
        // VAR, the UPS, the variable and its value make four.
        if (args != 4 || !is(w[1], "VAR")) out = err("INVALID-ARGUMENT");
        else if (!ours(w[2])) out = err("UNKNOWN-UPS");
        else out = err("ACCESS-DENIED");
    } else if (is(command, "INSTCMD")) {
        // The UPS and the command, with an optional value such as a delay.
        if (args < 2 || args > 3) out = err("INVALID-ARGUMENT");
        else if (!ours(w[1])) out = err("UNKNOWN-UPS");
        else out = err("ACCESS-DENIED");
    } else if (is(command, "GET")) {
        get(w, out);
    } else if (is(command, "LIST")) {
        list(w, out);
    } else {
        out = err("UNKNOWN-COMMAND");
    }
    return false;
}

// The user list is asked last, once a name and a password are both there. The view's state plays
// no part, so a client can log in while the data is stale.
void nut_session::login(const std::vector<std::string>& w, std::string& out) {
    if (w.size() != 2) out = err("INVALID-ARGUMENT");
    else if (logged_in_) out = err("ALREADY-LOGGED-IN");
    else if (!ours(w[1])) out = err("UNKNOWN-UPS");
    else if (!username_set_) out = err("USERNAME-REQUIRED");
    else if (!password_set_) out = err("PASSWORD-REQUIRED");
    else if (!service_.users || !service_.users->check(username_, password_)) out = err("ACCESS-DENIED");
    else {
        logged_in_ = true;
        service_.logins.push_back(this);
        out = "OK\n";
    }
}

void nut_session::get(const std::vector<std::string>& w, std::string& out) {
    if (w.size() < 2) {
        out = err("INVALID-ARGUMENT");
        return;
    }
    const std::string& what = w[1];
    // Counted after the kind of request: "GET VAR gridward ups.status" has 2. The check below is
    // what makes reading w[2] and w[3] valid.
    size_t args = w.size() - 2;
    bool one = is(what, "NUMLOGINS") || is(what, "UPSDESC");
    bool two = is(what, "VAR") || is(what, "TYPE") || is(what, "DESC") || is(what, "CMDDESC");
    if ((!one && !two) || args != (one ? 1u : 2u)) {
        out = err("INVALID-ARGUMENT");
        return;
    }
    const std::string& ups = w[2];
    if (!ours(ups)) {
        out = err("UNKNOWN-UPS");
        return;
    }
    // The kinds down to DESC need nothing from gwlog and so come before the question whether its
    // data may be read.
    if (is(what, "NUMLOGINS")) {
        out = "NUMLOGINS " + ups + " " + std::to_string(service_.logins.size()) + "\n";
    } else if (is(what, "UPSDESC")) {
        out = "UPSDESC " + ups + " " + quoted(ups_description) + "\n";
    } else if (is(what, "CMDDESC")) {
        out = err("CMD-NOT-SUPPORTED");  // there are no instant commands
    } else if (is(what, "DESC")) {
        const variable_info* info = find_variable_info(w[3]);
        if (!info) out = err("VAR-NOT-SUPPORTED");
        else out = "DESC " + ups + " " + w[3] + " " + quoted(info->description) + "\n";
    } else if (const char* why = unavailable()) {
        out = err(why);
    } else if (const variable* v = find(w[3]); !v) {
        out = err("VAR-NOT-SUPPORTED");
    } else if (is(what, "VAR")) {
        out = "VAR " + ups + " " + w[3] + " " + quoted(v->value) + "\n";
    } else {
        // Looked up by our own spelling of the name. A string size of 0, or no entry at all, gives
        // NUMBER.
        const variable_info* info = find_variable_info(v->name);
        int size = info ? info->string_size : 0;
        out = "TYPE " + ups + " " + w[3] + " " + (size ? "STRING:" + std::to_string(size) : std::string("NUMBER")) +
              "\n";
    }
}

void nut_session::list(const std::vector<std::string>& w, std::string& out) {
    if (w.size() < 2) {
        out = err("INVALID-ARGUMENT");
        return;
    }
    const std::string& what = w[1];
    size_t args = w.size() - 2;
    // The only list that takes no UPS name, so it is answered before the common checks.
    if (is(what, "UPS")) {
        if (args != 0) out = err("INVALID-ARGUMENT");
        else out = "BEGIN LIST UPS\nUPS " + std::string(ups_name) + " " + quoted(ups_description) + "\nEND LIST UPS\n";
        return;
    }
    bool one = is(what, "VAR") || is(what, "RW") || is(what, "CMD") || is(what, "CLIENT");
    bool two = is(what, "ENUM") || is(what, "RANGE");
    if ((!one && !two) || args != (one ? 1u : 2u)) {
        out = err("INVALID-ARGUMENT");
        return;
    }
    const std::string& ups = w[2];
    if (!ours(ups)) {
        out = err("UNKNOWN-UPS");
        return;
    }
    // The query as it was asked, in the client's own spelling of our names.
    std::string query = what + " " + ups;
    // Gathered before the BEGIN line is written, so an error replaces the whole answer and no list
    // is left half sent. RW and CMD add nothing to it and give an empty list.
    std::string body;
    if (is(what, "CLIENT")) {
        for (const nut_session* s : service_.logins) body += "CLIENT " + ups + " " + s->peer() + "\n";
    } else if (const char* why = unavailable()) {
        out = err(why);
        return;
    } else if (is(what, "VAR")) {
        for (const variable& v : service_.view->variables)
            body += "VAR " + ups + " " + v.name + " " + quoted(v.value) + "\n";
    } else if (two) {
        // No variable here is writable: a known one has no values or ranges to list.
        if (!find(w[3])) {
            out = err("VAR-NOT-SUPPORTED");
            return;
        }
        query += " " + w[3];
    }
    // BEGIN and END repeat the same query, with the variable's name for ENUM and RANGE.
    out = "BEGIN LIST " + query + "\n" + body + "END LIST " + query + "\n";
}

}  // namespace nut

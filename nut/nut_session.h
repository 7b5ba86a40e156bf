#pragma once
// One client of the NUT server: its requests, in NUT's network protocol, answered
// from what the UPS's watch knows now. Read-only: nothing a client sends reaches
// gwlog or the UPS. Answers never repeat what a client sent, except a UPS or
// variable name that matched one of ours.
#include <string>
#include <vector>

#include "nut/nut_users.h"
#include "nut/ups_variables.h"
#include "pc/net/line_server.h"

namespace nut {

// What gwlog is known to say now.
struct ups_view {
    enum class data { no_resident, stale, fresh };
    data state = data::no_resident;
    std::vector<variable> variables;  // when fresh
};

class nut_session;

// What the sessions share: the view, who may log in, who has.
struct nut_service {
    const ups_view* view = nullptr;
    const nut_users* users = nullptr;  // null: LOGIN is refused
    std::string version;               // VER's answer
    std::vector<const nut_session*> logins;
};

class nut_session : public pc::net::line_client {
public:
    nut_session(nut_service& service, std::string peer) : service_(service), peer_(std::move(peer)) {}
    ~nut_session() override;  // a login ends with its connection
    bool line(const std::string& text, std::string& answer) override;
    void too_long(std::string& answer) override;
    const std::string& peer() const { return peer_; }

private:
    bool answer(const std::vector<std::string>& words, std::string& out);
    void get(const std::vector<std::string>& words, std::string& out);
    void list(const std::vector<std::string>& words, std::string& out);
    void login(const std::vector<std::string>& words, std::string& out);
    // Empty when the UPS's data may be read; else the error word.
    const char* unavailable() const;
    const variable* find(const std::string& name) const;

    nut_service& service_;
    std::string peer_;
    std::string username_, password_;
    bool username_set_ = false, password_set_ = false, logged_in_ = false;
};

}  // namespace nut

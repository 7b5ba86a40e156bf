// A password-protected server: a viewer without the password is not let in,
// libvncclient (Debian's RFB client library) is with the right one and not with a
// wrong one, and the password shows neither on stderr nor in the trace; a file
// others may read is refused before anything listens.
#include <gtest/gtest.h>
#include <rfb/rfbclient.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "tests/vnc/gwpc_process.h"
#include "tests/vnc/rfb_client.h"

namespace pc {
namespace {

using testing::gwpc_process;

const char* typed_password = nullptr;
char* give_password(rfbClient*) { return strdup(typed_password); }
void quiet(const char*, ...) {}

// Whether libvncclient gets past the password and the server's init.
bool libvncclient_connects(int port, const char* password) {
    rfbClientLog = quiet;
    rfbClientErr = quiet;
    typed_password = password;
    rfbClient* client = rfbGetClient(8, 3, 4);
    std::free(client->serverHost);
    client->serverHost = strdup("127.0.0.1");
    client->serverPort = port;
    client->GetPassword = give_password;
    bool ok = rfbInitClient(client, nullptr, nullptr);  // frees the client when it fails
    if (ok) {
        std::free(client->frameBuffer);  // the cleanup leaves it
        rfbClientCleanup(client);
    }
    return ok;
}

std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(vnc_password, only_a_viewer_with_the_password_gets_in_and_it_is_never_shown) {
    gwpc_process pc;
    const std::string password = "Gr1dWrd7";
    std::string file = pc.dir + "/vnc_password";
    std::ofstream(file) << password << "\n";
    ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
    std::string why;
    ASSERT_TRUE(pc.start({"--vnc-password-file", file, "--trace", pc.dir + "/trace.txt"}, why)) << why;
    testing::rfb_client none;
    EXPECT_FALSE(none.connect(pc.port, why));
    EXPECT_EQ(why, "the server wants a password");
    EXPECT_FALSE(libvncclient_connects(pc.port, "wrong"));
    EXPECT_TRUE(libvncclient_connects(pc.port, password.c_str()));
    pc.send("type \"exit\\r\"\n");
    for (int i = 0; i < 500 && ::kill(pc.pid, 0) == 0; ++i) {
        int status;
        if (::waitpid(pc.pid, &status, WNOHANG) == pc.pid) pc.pid = -1;
        testing::pause_ms(10);
    }
    EXPECT_EQ(pc.stderr_text().find(password), std::string::npos) << pc.stderr_text();
    std::string trace = read_all(pc.dir + "/trace.txt");
    EXPECT_FALSE(trace.empty());
    EXPECT_EQ(trace.find(password), std::string::npos);
}

TEST(vnc_password, a_file_others_may_read_is_refused) {
    gwpc_process pc;
    std::string file = pc.dir + "/vnc_password";
    std::ofstream(file) << "Gr1dWrd7\n";
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
    std::string why;
    EXPECT_FALSE(pc.start({"--vnc-password-file", file}, why));
    EXPECT_NE(why.find("chmod 600"), std::string::npos) << why;
    EXPECT_EQ(why.find("Gr1dWrd7"), std::string::npos) << why;
    EXPECT_TRUE(testing::can_listen(pc.port)) << "it listened all the same";
}

}  // namespace
}  // namespace pc

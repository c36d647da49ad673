#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "core/net/http_client.h"
#include "support/engine_host.h"
#include "support/sim_process.h"

namespace t6::test {
namespace {

int Shell(const std::string& command) { return std::system(command.c_str()); }

// A TLS server (openssl s_server) with a certificate issued for another host name by a
// certificate authority of the test's own.
class TlsServer : public testing::Test {
 protected:
  void SetUp() override {
    const std::string d = folder.Path();
    ASSERT_EQ(Shell("cd " + d +
                    " && openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=t6-test-ca -keyout ca.key"
                    " -out ca.pem -addext basicConstraints=critical,CA:TRUE 2>/dev/null"
                    " && openssl req -newkey rsa:2048 -nodes -subj /CN=other.example -keyout server.key"
                    " -out server.csr 2>/dev/null"
                    " && printf 'subjectAltName=DNS:other.example\\n' > san.ext"
                    " && openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2"
                    " -extfile san.ext -out server.pem 2>/dev/null"),
              0);
    std::ofstream(d + "/image.bin", std::ios::binary) << std::string(150, 'x');
    port = 20000 + static_cast<int>(getpid() % 20000);
    // s_server serves files from its working folder.
    server = std::make_unique<ChildProcess>(
        "/bin/sh", std::vector<std::string>{"-c", "cd " + d + " && exec openssl s_server -quiet -WWW -accept 127.0.0.1:" +
                                                      std::to_string(port) + " -cert server.pem -key server.key"});
    url = "https://127.0.0.1:" + std::to_string(port) + "/image.bin";
    for (int i = 0; i < 100 && !Reachable(); ++i) usleep(50000);
  }

  HttpContext Trusting(const std::string& caFile) {
    HttpContext context;
    context.caFile = caFile;
    context.trace = &trace;
    return context;
  }

  bool Reachable() {
    CHttpClient client(kHttpUserAgent, Trusting(folder.Path() + "/ca.pem"));
    std::uint8_t buffer[8];
    std::uint32_t read = 0;
    return client.HttpGet(url, nullptr, buffer, sizeof buffer, read) == kHttpDone;
  }

  TempFolder folder;
  CapturedTrace trace;
  int port = 0;
  std::string url;
  std::unique_ptr<ChildProcess> server;
};

TEST_F(TlsServer, CertificateForAnotherHostIsAcceptedWhenItsChainVerifies) {
  CHttpClient client(kHttpUserAgent, Trusting(folder.Path() + "/ca.pem"));
  std::uint8_t buffer[200];
  std::uint32_t read = 0;
  ASSERT_EQ(client.HttpGet(url, nullptr, buffer, sizeof buffer, read), kHttpDone);
  EXPECT_EQ(read, 150u);

  CHttpClient stranger(kHttpUserAgent, Trusting("/dev/null"));
  EXPECT_EQ(stranger.HttpGet(url, nullptr, buffer, sizeof buffer, read), kHttpFailure) << "an unknown chain is refused";
}

}  // namespace
}  // namespace t6::test

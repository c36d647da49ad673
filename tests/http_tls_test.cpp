/*
 * Checks that HTTPS calls verify the server's certificate chain and host name, and that they
 * refuse a redirect to plain HTTP, against openssl s_server running as a child process. SetUp
 * makes a test certificate authority and a server certificate for other.example in a temporary
 * folder, writes the files s_server will serve, starts the server, and waits until a GET that
 * trusts the test authority succeeds. Trusting points the client at a CA file and resolves
 * other.example to this machine.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "core/net/http_client.h"
#include "support/engine_host.h"
#include "support/fault_server.h"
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
    // The CA certificate carries CA:TRUE so that it can sign. The server certificate names only
    // other.example, in both its subject and its subjectAltName, which is what the host-name check
    // in the test depends on.
    ASSERT_EQ(Shell("cd " + d +
                    " && openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=t6-test-ca -keyout ca.key"
                    " -out ca.pem -addext basicConstraints=critical,CA:TRUE 2>/dev/null"
                    " && openssl req -newkey rsa:2048 -nodes -subj /CN=other.example -keyout server.key"
                    " -out server.csr 2>/dev/null"
                    " && printf 'subjectAltName=DNS:other.example\\n' > san.ext"
                    " && openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2"
                    " -extfile san.ext -out server.pem 2>/dev/null"),
              0);
    plain = std::make_unique<FaultServer>(std::vector{WholeAnswer(200, "")});
    ASSERT_TRUE(plain->Valid());
    // s_server -HTTP serves files from its working folder, each a whole reply, head included.
    std::ofstream(d + "/image.bin", std::ios::binary) << "HTTP/1.0 200 OK\r\nContent-Length: 150\r\n\r\n"
                                                      << std::string(150, 'x');
    std::ofstream(d + "/redirect", std::ios::binary)
        << "HTTP/1.0 302 Found\r\nLocation: http://127.0.0.1:" << plain->Port() << "/image.bin\r\n\r\n";
    // The port comes from the process id, kept in the range 20000..39999. For example, pid 123456
    // gives 20000 + 3456 = 23456.
    port = 20000 + static_cast<int>(getpid() % 20000);
    server = std::make_unique<ChildProcess>(
        "/bin/sh", std::vector<std::string>{"-c", "cd " + d + " && exec openssl s_server -quiet -HTTP -accept 127.0.0.1:" +
                                                      std::to_string(port) + " -cert server.pem -key server.key"});
    url = "https://other.example:" + std::to_string(port) + "/image.bin";
    // Waits up to 100 × 50 ms = 5 s for s_server to answer. SetUp does not fail if it never does;
    // the tests' own checks do.
    for (int i = 0; i < 100 && !Reachable(); ++i) usleep(50000);
  }

  // other.example is this machine, for the client alone.
  HttpContext Trusting(const std::string& caFile) {
    HttpContext context;
    context.caFile = caFile;
    context.trace = &trace;
    context.resolve = {"other.example:" + std::to_string(port) + ":127.0.0.1"};
    return context;
  }

  bool Reachable() {
    HttpClient client(kHttpUserAgent, Trusting(folder.Path() + "/ca.pem"));
    std::uint8_t buffer[8];
    std::uint32_t read = 0;
    // An 8-byte buffer is enough here, because only the kHttpDone result matters.
    return client.HttpGet(url, nullptr, buffer, sizeof buffer, read) == kHttpDone;
  }

  TempFolder folder;
  CapturedTrace trace;
  int port = 0;
  std::string url;
  std::unique_ptr<ChildProcess> server;
  std::unique_ptr<FaultServer> plain;  // where the redirect points
};

TEST_F(TlsServer, TheChainAndTheHostNameAreVerified) {
  HttpClient client(kHttpUserAgent, Trusting(folder.Path() + "/ca.pem"));
  std::uint8_t buffer[200];
  std::uint32_t read = 0;
  ASSERT_EQ(client.HttpGet(url, nullptr, buffer, sizeof buffer, read), kHttpDone);
  // 150 is the Content-Length written into image.bin; everything after the head reaches the
  // buffer.
  EXPECT_EQ(read, 150u);

  const std::string otherHost = "https://127.0.0.1:" + std::to_string(port) + "/image.bin";
  // The same server, reached by address: its certificate names only other.example, so the name
  // check fails.
  EXPECT_EQ(client.HttpGet(otherHost, nullptr, buffer, sizeof buffer, read), kHttpFailure)
      << "a certificate for another host is refused";
  EXPECT_EQ(trace.lines.back(), "dwError = 60");

  // A CA file with no certificates trusts no chain, so even the correct server is refused.
  HttpClient stranger(kHttpUserAgent, Trusting("/dev/null"));
  EXPECT_EQ(stranger.HttpGet(url, nullptr, buffer, sizeof buffer, read), kHttpFailure) << "an unknown chain is refused";
}

TEST_F(TlsServer, ARedirectFromHttpsToHttpIsNotFollowed) {
  HttpClient client(kHttpUserAgent, Trusting(folder.Path() + "/ca.pem"));
  std::uint8_t buffer[200];
  std::uint32_t read = 0;
  EXPECT_EQ(client.HttpGet("https://other.example:" + std::to_string(port) + "/redirect", nullptr, buffer,
                           sizeof buffer, read),
            kHttpFailure);
  EXPECT_EQ(trace.lines.back(), "dwError = 1");
  // The plain server that the redirect points to received nothing.
  EXPECT_TRUE(plain->Requests().empty());
}

}  // namespace
}  // namespace t6::test

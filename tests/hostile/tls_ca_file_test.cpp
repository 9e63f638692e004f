// A CA file for sip-tls-verify that is missing, unreadable or holds no
// certificate ends qav-cli with its error line and status 3 before any SIP
// packet has left.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <utility>

#include "run_checks.h"
#include "temporary_directory.h"

namespace qav::hostile {
namespace {

using namespace std::chrono_literals;

TEST(TlsCaFile, AFileThatHoldsNoUsableCaEndsTheRunBeforeAnyPacket) {
  const int server = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(server, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(getsockname(server, reinterpret_cast<sockaddr*>(&address), &length), 0);

  const testing::TemporaryDirectory directory;
  const std::string key =
      directory.write("key.pem", "-----BEGIN PRIVATE KEY-----\nMC4CAQAwBQYDK2VwBCIEIA==\n-----END PRIVATE KEY-----\n");
  const std::string missing = directory.path("missing.pem");
  for (const auto& [file, message] :
       {std::pair{missing, "CA-Datei nicht gefunden: " + missing},
        std::pair{directory.path(), "CA-Datei kann nicht gelesen werden: " + directory.path() + " (Is a directory)"},
        std::pair{key, "CA-Datei enthält kein Zertifikat: " + key}}) {
    SCOPED_TRACE(file);
    std::vector<std::string> args = accountArguments(ntohs(address.sin_port), "5");
    args.insert(args.end(), {"--sip-tls-verify", "yes", "--sip-tls-ca-file", file});
    expectFailure(runCli({args, {}, 20s, "", {}}), message, 5s);
  }
  char byte = 0;
  EXPECT_LT(recv(server, &byte, 1, MSG_DONTWAIT), 0) << "a packet reached the server";
  close(server);
}

}  // namespace
}  // namespace qav::hostile

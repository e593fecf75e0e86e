/*
 * Drives the socket that carries handover messages between copies, using real Unix-domain sockets
 * in a temporary folder. The server greets a connection with the title and a newline, takes
 * messages made of a kind, a length and a payload, and answers a completed one with the number 1.
 * Tests of this traffic give the server to a ServingThread, talk to it as a client and then
 * compare the messages it gathered. The rest call the server or connect_handover directly, to look
 * at the socket file, at a shortage of descriptors and at peers that misbehave.
 */
#include "platform/handover_socket.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "socket_helpers.h"
#include "temp_folder.h"

namespace vantorelle::platform {
namespace {

using testing::header_bytes;
using testing::le_bytes;
using testing::RawClient;
using testing::ServingThread;
using ::vantorelle::testing::TempFolder;

// Server and client must be given the same title, since exchange() fails when the greeting is a
// different one.
constexpr const char* title = "com.example.app-siw";
const std::string greeting_line = std::string(title) + "\n";
const std::string answer_one = le_bytes(1, 8);

// Long enough that no connection a test watches is dropped for idleness by accident.
HandoverLimits patient_limits() {
  HandoverLimits limits;
  limits.idle_timeout = std::chrono::minutes(2);
  return limits;
}

// Gives null after recording the failure, so a test that calls the server itself has to check for
// null first.
std::unique_ptr<HandoverServer> listen_or_fail(const std::filesystem::path& path,
                                               HandoverLimits limits = patient_limits()) {
  auto server = HandoverServer::listen(path, title, limits);
  EXPECT_TRUE(server.ok()) << (server.ok() ? "" : server.message());
  return server.ok() ? std::move(*server) : nullptr;
}

// googletest builds a new fixture for each test, so tests do not share folder_ or the socket path
// inside it.
class HandoverSocketTest : public ::testing::Test {
 protected:
  std::filesystem::path socket_path() const { return folder_ / "com.example.app-sic"; }

  TempFolder folder_;
};

TEST_F(HandoverSocketTest, GreetsHandsEveryMessageOnAndAnswersOne) {
  ServingThread serving(listen_or_fail(socket_path()));
  // The length 23 is 7 + 1 + 8 + 1 + 6 and keeps both NULs, which a string made from the bare
  // literal would lose. Kinds that mean nothing to the payload parser are handed on and answered
  // too, because the socket layer does not interpret them.
  const HandoverMessage messages[] = {
      {1543, std::string("/home/u\0/opt/app\0--flag", 23)},
      {1543, ""},
      {1542, "/home/u|a|b"},
      {7, "any other kind"},
      {0xFFFFFFFFFFFFFFFFull, std::string(1000, 'x')},
  };
  for (const HandoverMessage& message : messages) {
    SCOPED_TRACE(message.kind);
    RawClient client(socket_path());
    ASSERT_TRUE(client.connected());
    // The greeting has to be read off first, or its bytes would be taken for the answer.
    EXPECT_EQ(client.read(greeting_line.size()), greeting_line);
    ASSERT_TRUE(client.send(encode_handover_message(message)));
    EXPECT_EQ(client.read(8), answer_one);
  }
  auto seen = serving.messages();
  // Stops here on a wrong count, since the loop below uses the same index for both lists.
  ASSERT_EQ(seen.size(), std::size(messages));
  for (std::size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].kind, messages[i].kind);
    EXPECT_EQ(seen[i].payload, messages[i].payload);
  }
}

TEST_F(HandoverSocketTest, EncodesKindAndLengthLittleEndian) {
  // Eight bytes of kind, four of length and two of payload make 14; the length counts the payload
  // alone. The literal is split before "ab" because a and b are hex digits and would otherwise be
  // read as part of the last escape.
  EXPECT_EQ(encode_handover_message({0x0102030405060708ull, "ab"}),
            std::string("\x08\x07\x06\x05\x04\x03\x02\x01\x02\x00\x00\x00"
                        "ab",
                        14));
}

TEST_F(HandoverSocketTest, TakesSeveralMessagesOnOneConnectionAndSlowSenders) {
  ServingThread serving(listen_or_fail(socket_path()));
  RawClient client(socket_path());
  ASSERT_EQ(client.read(greeting_line.size()), greeting_line);
  ASSERT_TRUE(client.send(encode_handover_message({1543, "first"})));
  EXPECT_EQ(client.read(8), answer_one);
  // Byte by byte, with pauses between: each turn of the server takes what is there.
  for (char byte : encode_handover_message({1542, "second"})) {
    ASSERT_TRUE(client.send(std::string(1, byte)));
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // The message went out in 18 sends, 8 + 4 + 6 bytes, and still gets a single answer.
  EXPECT_EQ(client.read(8), answer_one);
  auto seen = serving.messages();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].payload, "second");
}

TEST_F(HandoverSocketTest, PayloadCapIsInclusiveAndAnOversizedHeaderClosesWithoutAMessage) {
  ServingThread serving(listen_or_fail(socket_path()));
  constexpr std::uint32_t cap = 1024 * 1024;
  {
    RawClient client(socket_path());
    ASSERT_EQ(client.read(greeting_line.size()), greeting_line);
    // A payload of exactly 1048576 bytes still passes.
    ASSERT_TRUE(client.send(encode_handover_message({1543, std::string(cap, 'p')})));
    EXPECT_EQ(client.read(8), answer_one);
  }
  // One byte over the cap, and the largest length the field can hold. Adding the 12 header bytes
  // to the latter in 32 bits would wrap to 11 and look small.
  for (std::uint32_t length : {cap + 1, 0xFFFFFFFFu}) {
    SCOPED_TRACE(length);
    RawClient client(socket_path());
    ASSERT_EQ(client.read(greeting_line.size()), greeting_line);
    // No payload follows, so the server has to close on the strength of the length alone and not
    // after reading that much.
    ASSERT_TRUE(client.send(header_bytes(1543, length)));
    EXPECT_TRUE(client.sees_close());
  }
  auto seen = serving.messages();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].payload.size(), cap);
}

TEST_F(HandoverSocketTest, APeerThatLeavesMidMessageCausesNoMessage) {
  ServingThread serving(listen_or_fail(socket_path()));
  {
    RawClient client(socket_path());
    ASSERT_EQ(client.read(greeting_line.size()), greeting_line);
    // Three of ten promised bytes arrive, then the end of the block closes the connection. The
    // unfinished message must be dropped and the server must go on to serve the next client.
    ASSERT_TRUE(client.send(header_bytes(1543, 10) + "abc"));
  }
  RawClient next(socket_path());
  ASSERT_EQ(next.read(greeting_line.size()), greeting_line);
  ASSERT_TRUE(next.send(encode_handover_message({1543, "after"})));
  EXPECT_EQ(next.read(8), answer_one);
  auto seen = serving.messages();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].payload, "after");
}

TEST_F(HandoverSocketTest, SilentAndHalfFinishedClientsDoNotHoldUpAGenuineOne) {
  ServingThread serving(listen_or_fail(socket_path()));
  RawClient silent(socket_path());
  RawClient half(socket_path());
  // Four of 100 promised bytes, so the server is left with one client that said nothing and one
  // stuck in the middle of a message.
  ASSERT_TRUE(half.send(header_bytes(1543, 100) + "part"));

  auto connection = connect_handover(socket_path());
  // The result has two layers: an error when the attempt itself fails, and an empty optional when
  // nobody listens at the path. Both must be ruled out before the connection is used.
  ASSERT_TRUE(connection.ok() && connection->has_value());
  auto answer =
      (*connection)
          ->exchange(title, {1543, "genuine"}, std::chrono::milliseconds(testing::test_wait_ms));
  ASSERT_TRUE(answer.ok()) << answer.message();
  EXPECT_EQ(*answer, 1u);
  auto seen = serving.messages();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].payload, "genuine");
}

TEST_F(HandoverSocketTest, DropsIdleConnections) {
  HandoverLimits limits;
  // Short enough to run out during the test. Both clients must be dropped, so having sent part of
  // a message does not exempt a connection from the limit.
  limits.idle_timeout = std::chrono::milliseconds(30);
  ServingThread serving(listen_or_fail(socket_path(), limits));
  RawClient silent(socket_path());
  RawClient stalled(socket_path());
  ASSERT_TRUE(stalled.send(header_bytes(1543, 100) + "part"));
  EXPECT_TRUE(silent.sees_close());
  EXPECT_TRUE(stalled.sees_close());
  EXPECT_TRUE(serving.messages().empty());
}

TEST_F(HandoverSocketTest, AtTheConnectionCapTheOldestMakesRoom) {
  // With the patient limits a close seen below comes from the connection cap and not from
  // idleness.
  HandoverLimits limits = patient_limits();
  limits.max_connections = 2;
  ServingThread serving(listen_or_fail(socket_path(), limits));
  RawClient oldest(socket_path());
  // A greeting shows that the server has accepted this client. Waiting for it before the next one
  // connects settles which connection is the oldest.
  ASSERT_EQ(oldest.read(greeting_line.size()), greeting_line);
  RawClient younger(socket_path());
  ASSERT_EQ(younger.read(greeting_line.size()), greeting_line);

  RawClient genuine(socket_path());
  ASSERT_EQ(genuine.read(greeting_line.size()), greeting_line);
  ASSERT_TRUE(genuine.send(encode_handover_message({1543, "in"})));
  EXPECT_EQ(genuine.read(8), answer_one);
  // The third connection exceeds the cap of two, so the first is closed while the new one is
  // served.
  EXPECT_TRUE(oldest.sees_close());
  ASSERT_EQ(serving.messages().size(), 1u);
}

TEST_F(HandoverSocketTest, AnswersNoPeerOfAnotherUser) {
  // Only a privileged process can switch to another user with setuid, which the child below has to
  // do.
  if (::geteuid() != 0)
    GTEST_SKIP() << "needs root to connect as another user";
  const passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  ServingThread serving(listen_or_fail(socket_path()));
  // Open the way to the socket, as a careless folder would: only the peer check is left.
  ASSERT_EQ(::chmod(folder_.path().c_str(), 0711), 0);
  // Mode 0711 on the folder lets others pass through it and 0666 lets them connect, so file
  // permissions no longer keep the child out.
  ASSERT_EQ(::chmod(socket_path().c_str(), 0666), 0);

  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child gives up its group before its user, because setgid would be refused once root is
  // gone. It leaves through _exit so that it runs neither the test framework's ending nor the
  // destructors of objects copied from the parent.
  if (child == 0) {
    // Exit codes: 0 closed unanswered, 1 greeted or answered, 2 could not connect as nobody.
    if (::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0)
      ::_exit(2);
    int fd = testing::connect_raw(socket_path());
    if (fd < 0)
      ::_exit(2);
    std::string message = encode_handover_message({1543, "/tmp\0/bin/x"});
    (void)!::send(fd, message.data(), message.size(), MSG_NOSIGNAL);
    pollfd entry{fd, POLLIN, 0};
    char byte = 0;
    // A poll that times out counts as answered, so a connection merely left open does not pass.
    // Once poll reports the socket, recv gives 0 for a close or -1 for a reset, and both count as
    // unanswered; a single greeting byte gives 1 and fails the test.
    bool answered = ::poll(&entry, 1, testing::test_wait_ms) != 1 || ::recv(fd, &byte, 1, 0) > 0;
    ::_exit(answered ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(serving.messages().empty());
}

TEST_F(HandoverSocketTest, OutOfDescriptorsTheListenerRestsInsteadOfSpinning) {
  // The descriptor limit belongs to the process, so it is lowered in a child and the test program
  // keeps its own.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Exit codes: 0 rested and then served, 1 kept the loop busy, 2 never served, 3 set-up failed.
    auto server = HandoverServer::listen(socket_path(), title, patient_limits());
    // The connection has to be made while descriptors are still available. The kernel queues it
    // without an accept, so it is waiting when serve_ready runs.
    int client = server.ok() ? testing::connect_raw(socket_path()) : -1;
    rlimit limit{};
    if (client < 0 || ::getrlimit(RLIMIT_NOFILE, &limit) != 0)
      ::_exit(3);
    // Only the soft limit drops to 0. The hard limit stays, which is what allows the child to
    // raise the soft one again. Descriptors already open go on working, but accept cannot get a
    // new one.
    rlimit none{0, limit.rlim_max};
    ::setrlimit(RLIMIT_NOFILE, &none);
    auto ignore = [](const HandoverMessage&) {};
    (*server)->serve_ready(ignore);
    // Back before polling: poll(2) refuses more descriptors than the limit.
    ::setrlimit(RLIMIT_NOFILE, &limit);
    pollfd watch{(*server)->watch_fd(), POLLIN, 0};
    // The client is still queued, which would make a plain listening socket readable at once. Any
    // result but 0 means that a main loop waiting on this descriptor would be woken again without
    // a pause.
    if (::poll(&watch, 1, 0) != 0)
      ::_exit(1);
    char byte = 0;
    // Each turn waits at most 50 ms, so the server has about five seconds to recover. The first
    // byte of the greeting is proof enough that the client was accepted.
    for (int turn = 0; turn < 100; ++turn) {
      ::poll(&watch, 1, 50);
      (*server)->serve_ready(ignore);
      if (::recv(client, &byte, 1, MSG_DONTWAIT) == 1)
        ::_exit(0);
    }
    ::_exit(2);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(HandoverSocketTest, ReplacesWhatALostCopyLeftAtTheSocketPath) {
  struct Case {
    const char* name;
    // An ASSERT inside such a function leaves only that function, and the test goes on with the
    // failure recorded.
    void (*plant)(const std::filesystem::path& path);
  };
  const Case cases[] = {
      {"a socket file nobody listens on",
       [](const std::filesystem::path& path) {
         int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         // The address was zeroed and the last byte is left out of the copy, so the path stays
         // terminated.
         std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
         // bind creates the file, and closing the descriptor does not remove it. What remains is a
         // socket file that refuses connections.
         ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
         ::close(fd);
       }},
      {"a regular file", [](const std::filesystem::path& path) { std::ofstream(path) << "x"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.plant(socket_path());
    auto before = connect_handover(socket_path());
    ASSERT_TRUE(before.ok());
    // Neither leftover is an error to the caller; it is the same as finding no running copy.
    EXPECT_FALSE(before->has_value());

    auto server = listen_or_fail(socket_path());
    ASSERT_NE(server, nullptr);
    struct stat info {};
    // lstat does not follow links, so this looks at what stands at the path itself. The leftover
    // must have been replaced by a real socket that only its owner can use.
    ASSERT_EQ(::lstat(socket_path().c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    auto after = connect_handover(socket_path());
    ASSERT_TRUE(after.ok());
    EXPECT_TRUE(after->has_value());
    // Closing removes the socket file, which also clears the path for the next case.
    server->close();
    EXPECT_FALSE(std::filesystem::exists(socket_path()));
  }
}

TEST_F(HandoverSocketTest, ClosingLeavesAFileItDidNotBind) {
  auto server = listen_or_fail(socket_path());
  ASSERT_NE(server, nullptr);
  // The server's own file is swapped for a foreign one at the same path. Closing must leave that
  // one alone, so having once bound the path is not reason enough to delete what is there now.
  std::filesystem::remove(socket_path());
  std::ofstream(socket_path()) << "someone else's";
  server->close();
  EXPECT_TRUE(server->closed());
  EXPECT_TRUE(std::filesystem::exists(socket_path()));
  server->close();  // a second close does nothing
}

TEST_F(HandoverSocketTest, ConnectFindsNothingWithoutARunningCopy) {
  auto missing = connect_handover(socket_path());
  ASSERT_TRUE(missing.ok());
  EXPECT_FALSE(missing->has_value());
  // A name of 120 characters does not fit the 108 bytes Linux has for a socket path. That must be
  // an error on both sides, because a shortened path would name a different file and an empty
  // result would claim that no copy runs.
  EXPECT_FALSE(connect_handover(folder_ / std::string(120, 'n')).ok());
  EXPECT_FALSE(HandoverServer::listen(folder_ / std::string(120, 'n'), title).ok());
}

// A bare listening socket stands in for a running copy whose main loop does not serve.
class FakeRunningCopy {
 public:
  explicit FakeRunningCopy(const std::filesystem::path& path) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    EXPECT_EQ(::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    // Listening is enough for a client's connect to succeed, since the kernel queues the
    // connection until someone accepts it.
    EXPECT_EQ(::listen(fd_, 4), 0);
  }
  ~FakeRunningCopy() { ::close(fd_); }
  // Accepts one peer and writes `bytes` to it, then keeps it open.
  void accept_and_write(const std::string& bytes) {
    // Blocks until a client is queued, so the client must connect before this is called.
    peer_ = ::accept(fd_, nullptr, nullptr);
    (void)!::write(peer_, bytes.data(), bytes.size());
  }
  void close_peer() { ::close(peer_); }

 private:
  int fd_ = -1;
  int peer_ = -1;
};

TEST_F(HandoverSocketTest, ExchangeFailsOnSilenceAWrongGreetingOrAClose) {
  struct Case {
    const char* name;
    void (*act)(FakeRunningCopy& copy);
  };
  const Case cases[] = {
      {"never accepted", [](FakeRunningCopy&) {}},
      {"greeted but never answered",
       [](FakeRunningCopy& copy) { copy.accept_and_write(greeting_line); }},
      {"a wrong greeting",
       [](FakeRunningCopy& copy) { copy.accept_and_write("com.other.app-siw\n"); }},
      {"closed after the greeting",
       [](FakeRunningCopy& copy) {
         copy.accept_and_write(greeting_line);
         copy.close_peer();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The copy from the previous case leaves its file behind, and bind fails on a path that
    // exists.
    std::filesystem::remove(socket_path());
    FakeRunningCopy copy(socket_path());
    auto connection = connect_handover(socket_path());
    ASSERT_TRUE(connection.ok() && connection->has_value());
    c.act(copy);
    // The two silent cases can end only by this limit, so it is kept short.
    auto answer = (*connection)->exchange(title, {1543, "x"}, std::chrono::milliseconds(50));
    EXPECT_FALSE(answer.ok());
  }
}

}  // namespace
}  // namespace vantorelle::platform

// The back-end under abuse, over real sockets on loopback: bodies over the limit in every
// framing, broken HTTP, slow and idle clients holding connections, per-address connection limits,
// hostile texts and tickets, and many clients writing at once.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <thread>

#include "backend_test_support.h"

namespace qm::backend::testing {
namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point begin) {
  return std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
}

// A plain TCP connection for bytes no HTTP library would send.
class Raw {
 public:
  // Binds to the given loopback address with port 0, so the system picks the port and the server
  // sees the connection come from that address. Nothing is thrown on failure; the outcome of
  // connect is kept for Connected().
  explicit Raw(int port, const char* from = "127.0.0.1") {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, from, &local.sin_addr);
    bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(static_cast<std::uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&server), sizeof server) == 0;
  }
  ~Raw() { close(fd_); }
  // The destructor closes the descriptor, so a copy would close the same number twice, perhaps
  // after another connection had been given it.
  Raw(const Raw&) = delete;
  Raw& operator=(const Raw&) = delete;

  [[nodiscard]] bool Connected() const { return connected_; }
  // Loops because send may take just a part of the bytes. MSG_NOSIGNAL turns a connection closed
  // by the server into a false result; without it SIGPIPE would end the whole test process.
  bool Send(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t sent = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (sent <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
  }
  // Sends without waiting; the bytes the socket took.
  std::size_t SendSome(std::string_view bytes) {
    // A full send buffer and a closed connection both give 0, and a partial send is not continued.
    // It touches only the descriptor, so one thread may call it while another reads.
    const ssize_t sent = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    return sent > 0 ? static_cast<std::size_t>(sent) : 0;
  }
  // One whole answer: status and body; status 0 when none came within the time.
  Answer Read(int timeoutMs = 5000) {
    // One deadline covers head and body together. When it passes, the answer keeps status 0 and
    // the bytes received so far stay in buffer_, so a later Read picks up where this one stopped.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    Answer answer;
    std::size_t headEnd;
    while ((headEnd = buffer_.find("\r\n\r\n")) == std::string::npos) {
      if (!Fill(deadline)) return answer;
    }
    std::size_t length = 0;
    const std::string head = buffer_.substr(0, headEnd);
    // 16 is the length of "Content-Length: ", and stoul stops at the line's end. Without the
    // header the length stays 0 and the answer has an empty body.
    if (const auto at = head.find("Content-Length: "); at != std::string::npos) {
      length = std::stoul(head.substr(at + 16));
    }
    while (buffer_.size() < headEnd + 4 + length) {
      if (!Fill(deadline)) return answer;
    }
    // The status line is "HTTP/1.1 413 ...", so the three digits start at position 9.
    answer.status = std::stoi(head.substr(9, 3));
    if (const auto at = head.find("Retry-After: "); at != std::string::npos) {
      // The head was cut before its final line break. If Retry-After is the last header, find
      // gives npos, the count becomes huge and substr simply takes the rest of the text.
      answer.retryAfter = head.substr(at + 13, head.find("\r\n", at) - at - 13);
    }
    // Parsing does not throw here; a body that is not JSON becomes a discarded value, which the
    // tests look for with is_discarded.
    answer.body = json::parse(buffer_.substr(headEnd + 4, length), nullptr, false);
    // Removes just this answer, the 4 bytes being the blank line after the head. Anything behind
    // it belongs to the next answer on the same connection.
    buffer_.erase(0, headEnd + 4 + length);
    return answer;
  }
  // True when the server has closed the connection within the time.
  bool ClosedWithin(int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Clock::now() < deadline) {
      pollfd wait{fd_, POLLIN, 0};
      // Waits in slices of 50 ms, so the deadline can be overrun by at most about that much.
      if (poll(&wait, 1, 50) <= 0) continue;
      char c[4096];
      const ssize_t got = recv(fd_, c, sizeof c, 0);
      // Zero means the server closed in the ordinary way; an error such as a reset counts as
      // closed too. Data that arrives before the close is kept for a later Read.
      if (got <= 0) return true;
      buffer_.append(c, static_cast<std::size_t>(got));
    }
    return false;
  }

 private:
  // Waits for bytes and takes them with a single recv. A passed deadline, a closed connection and
  // an error all give false, so callers cannot tell them apart.
  bool Fill(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // Must return before poll is called: a negative timeout would make poll wait without limit.
    if (left.count() <= 0) return false;
    pollfd wait{fd_, POLLIN, 0};
    if (poll(&wait, 1, static_cast<int>(left.count())) <= 0) return false;
    char chunk[16384];
    const ssize_t got = recv(fd_, chunk, sizeof chunk, 0);
    if (got <= 0) return false;
    buffer_.append(chunk, static_cast<std::size_t>(got));
    return true;
  }

  int fd_ = -1;
  bool connected_ = false;
  std::string buffer_;
};

// Writes a whole request by hand, with Content-Length taken from the body. An empty ticket leaves
// the header out altogether, which is how the tests send a request with no credentials.
std::string RawPost(const std::string& path, const std::string& body,
                    const std::string& ticket = {}) {
  std::string text = "POST " + path + " HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n";
  if (!ticket.empty()) text += "X-Authorization: " + ticket + "\r\n";
  return text + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Chunk sizes are written in hexadecimal. 32 characters are ample for the 16 digits of a 64-bit
// size.
std::string Hex(std::size_t n) {
  char text[32];
  std::snprintf(text, sizeof text, "%zx", n);
  return text;
}

// Limits that leave room for the crowds and timeouts short enough to wait for. The largest test
// keeps about 250 connections open from one address, under the 400 allowed, and the crowd test
// logs in from that address again and again, which the login setting of 0 has to permit.
class BackendAbuse : public BackendFixture {
 protected:
  void Configure(BackendConfig& config) override {
    config.maxConnections = 600;
    config.maxConnectionsPerAddress = 400;
    config.loginRateLimitRequests = 0;
    config.idleTimeoutSeconds = 2;
    config.requestTimeoutSeconds = 2;
  }
  int Port() const { return server_->Port(); }
};

TEST_F(BackendAbuse, BodiesOverTheLimitAreRefusedInEveryFramingBeforeTheyAreRead) {
  const Login player = LoginAs("big");
  const std::string head =
      "POST /Client/UpdateAvatarUrl HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
      "X-Authorization: " +
      player.ticket + "\r\n";
  // Nearly nothing of these bodies is sent, so the refusal has to come from the announced size
  // alone. The chunk size 40000000 is hexadecimal for 1,073,741,824 bytes, 1 GB.
  const struct {
    const char* name;
    std::string request;
  } cases[] = {
      {"a 1 GB claim", head + "Content-Length: 1073741824\r\n\r\n"},
      {"a 10 MB claim", head + "Content-Length: 10485760\r\n\r\n{\"ImageUrl\":\""},
      {"a 1 GB claim that expects 100-continue",
       head + "Content-Length: 1073741824\r\nExpect: 100-continue\r\n\r\n"},
      {"one 1 GB chunk", head + "Transfer-Encoding: chunked\r\n\r\n40000000\r\n{\"ImageUrl\":\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh connection for each case, since the server is expected to close it after the
    // refusal.
    Raw raw(Port());
    ASSERT_TRUE(raw.Send(c.request));
    const Answer answer = raw.Read();
    EXPECT_EQ(answer.status, 413);  // a 100 Continue would come first and fail this
    // The code in the JSON body is checked beside the HTTP status, so a bare 413 without the
    // back-end's own answer would fail.
    EXPECT_EQ(answer.ErrorCode(), 1071);
    EXPECT_TRUE(raw.ClosedWithin(1000));
  }
  // Many small chunks: refused once they pass the limit, long before 1 GB has gone out.
  Raw raw(Port());
  ASSERT_TRUE(raw.Send(head + "Transfer-Encoding: chunked\r\n\r\n"));
  // The size line is hexadecimal: 4000 is 16,384, the length of the data behind it.
  const std::string chunk = "4000\r\n" + std::string(0x4000, 'a') + "\r\n";
  std::size_t offered = 0;
  Answer answer;
  for (int i = 0; i < 65536 && answer.status == 0; ++i) {  // 65,536 chunks of 16 kB: 1 GB
    offered += raw.SendSome(chunk);
    // Looks for an answer after each eighth chunk, for 20 ms at most. A Read that runs out of time
    // leaves status 0 and the loop goes on sending.
    if (i % 8 == 7) answer = raw.Read(20);
  }
  // The answer may still be on its way when the loop ends, so one last Read waits the full time.
  if (answer.status == 0) answer = raw.Read();
  EXPECT_EQ(answer.status, 413);
  // The bound is 32 MB and not the body limit itself, because the socket buffers on both sides
  // take bytes the server has not read yet.
  EXPECT_LT(offered, 32u << 20) << "the server kept reading";
  // Nothing was stored, and the server still answers.
  const Answer profile =
      client_->Call("/Client/GetPlayerProfile", {{"ProfileConstraints", {{"ShowAvatarUrl", true}}}},
                    player.ticket);
  ASSERT_EQ(profile.status, 200);
  // The refused bodies named an avatar, so a stored AvatarUrl would mean part of one was used.
  EXPECT_FALSE(profile.Data()["PlayerProfile"].contains("AvatarUrl"));
}

TEST_F(BackendAbuse, ChunkedBodiesWithinTheLimitAreServed) {
  const Login player = LoginAs("chunky");
  const std::string body = R"({"ImageUrl":"E64D17,3BE617,1"})";
  Raw raw(Port());
  // The body is split after 5 bytes, inside the JSON, so it has to be joined before it is parsed:
  // 30 bytes make one chunk of 5 and one of 25, written as 19. The first chunk carries an
  // extension and the last is followed by a trailer, both of which HTTP allows and the server must
  // skip.
  ASSERT_TRUE(raw.Send(
      "POST /Client/UpdateAvatarUrl HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
      "X-Authorization: " +
      player.ticket +
      "\r\nTransfer-Encoding: chunked\r\n\r\n"
      "5;ext=1\r\n" +
      body.substr(0, 5) + "\r\n" + Hex(body.size() - 5) + "\r\n" + body.substr(5) +
      "\r\n0\r\nX-Trailer: 1\r\n\r\n"));
  const Answer stored = raw.Read();
  EXPECT_EQ(stored.status, 200) << stored.body.dump();
  // The same connection goes on with the next request.
  ASSERT_TRUE(raw.Send(RawPost("/Client/GetPlayerProfile",
                               R"({"ProfileConstraints":{"ShowAvatarUrl":true}})", player.ticket)));
  // This works only if the server consumed the first request to its last byte. A trailer left
  // unread would be taken for the start of this one.
  const Answer profile = raw.Read();
  ASSERT_EQ(profile.status, 200);
  EXPECT_EQ(profile.Data()["PlayerProfile"]["AvatarUrl"], "E64D17,3BE617,1");
}

TEST_F(BackendAbuse, BrokenHttpIsAnsweredWithAnEnvelopeAndTheConnectionClosed) {
  const std::string json = "Content-Type: application/json\r\n";
  // Each request breaks one rule of HTTP, apart from the last, which parses but names an unknown
  // path. That one is built with an explicit length, because a plain C string would end at the
  // NUL.
  const struct {
    const char* name;
    std::string request;
    int status;
  } cases[] = {
      {"no request line", "hello\r\n\r\n", 400},
      {"unknown version", "POST /Client/GetTime HTTP/9.9\r\n\r\n", 400},
      {"header without colon", "POST /Client/GetTime HTTP/1.1\r\nbroken header\r\n\r\n", 400},
      {"folded header", "POST /Client/GetTime HTTP/1.1\r\nA: b\r\n c\r\n\r\n", 400},
      {"length not a number",
       "POST /Client/GetTime HTTP/1.1\r\n" + json + "Content-Length: 1e3\r\n\r\n", 400},
      {"two lengths",
       "POST /Client/GetTime HTTP/1.1\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\n{}", 400},
      {"length and chunked",
       "POST /Client/GetTime HTTP/1.1\r\nContent-Length: 2\r\nTransfer-Encoding: chunked\r\n\r\n",
       400},
      {"gzip coding", "POST /Client/GetTime HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\n", 501},
      {"chunk size not hex",
       "POST /Client/GetTime HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", 400},
      {"head over 16 kB",
       "POST /Client/GetTime HTTP/1.1\r\nX-Big: " + std::string(20000, 'a') + "\r\n\r\n", 431},
      {"NUL in the path", std::string("POST /Client/Get\0Time HTTP/1.1\r\n\r\n", 35), 404},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Raw raw(Port());
    ASSERT_TRUE(raw.Send(c.request));
    const Answer answer = raw.Read();
    EXPECT_EQ(answer.status, c.status);
    // Even a request that could not be parsed has to be answered in JSON with an errorCode, so a
    // client can handle all failures in the same way.
    EXPECT_FALSE(answer.body.is_discarded());
    EXPECT_TRUE(answer.body.contains("errorCode"));
    // The 404 request was understood, so its connection may stay open. After the others the start
    // of a next request is in doubt, and the connection has to be closed.
    if (c.status != 404) {
      EXPECT_TRUE(raw.ClosedWithin(1000));
    }
  }
  // A new login on another connection shows that none of the cases upset the server as a whole.
  const Login after = LoginAs("still-served");
  EXPECT_EQ(client_->Call("/Client/GetTime", json::object(), after.ticket).status, 200);
}

TEST_F(BackendAbuse, SlowAndIdleClientsDoNotStarveANormalOne) {
  const Login player = LoginAs("normal");
  // 200 clients that send a byte now and then (slowloris) and 50 that sit idle after a request.
  std::vector<std::unique_ptr<Raw>> slow;
  for (int i = 0; i < 200; ++i) {
    slow.push_back(std::make_unique<Raw>(Port()));
    // Only the request line is sent. The blank line that would end the head does not follow, so
    // the server keeps waiting for more.
    ASSERT_TRUE(slow.back()->Send("POST /Client/GetTime HTTP/1.1\r\n"));
  }
  std::vector<std::unique_ptr<Raw>> idle;
  for (int i = 0; i < 50; ++i) {
    idle.push_back(std::make_unique<Raw>(Port()));
    ASSERT_TRUE(idle.back()->Send(RawPost("/Client/GetTime", "{}", player.ticket)));
    // Reading the answer makes sure the connection is admitted and served before it is left idle.
    ASSERT_EQ(idle.back()->Read().status, 200);
  }
  std::atomic<bool> stop{false};
  // One more byte each 200 ms keeps these connections from ever looking idle, so they can be ended
  // only by a limit counted from the first byte. Once the server has closed one, SendSome just
  // returns 0.
  std::thread dribble([&] {
    while (!stop) {
      for (auto& s : slow) s->SendSome("X");
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  });
  std::vector<double> waits;
  ApiClient normal(Port());
  const auto begin = Clock::now();
  // 1.5 s is shorter than the server's 2 s timeouts, so a client that had to wait for the others
  // to be dropped would show up in the measured times.
  while (MsSince(begin) < 1500) {
    const auto start = Clock::now();
    EXPECT_EQ(normal.Call("/Client/GetTime", json::object(), player.ticket).status, 200);
    waits.push_back(MsSince(start));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Sorted so that the middle element is the median and the last the worst. The median has the
  // tight bound; the worst may reach 1 s, since a single delay can come from a busy machine.
  std::sort(waits.begin(), waits.end());
  ASSERT_FALSE(waits.empty());
  // A starved client waits for the others' timeouts (seconds); a served one for its own answer.
  EXPECT_LT(waits[waits.size() / 2], 100.0);
  EXPECT_LT(waits.back(), 1000.0);
  // The slow ones run out of time (2 s from their first byte) and are told so; the idle ones
  // are closed after 2 s without a request.
  EXPECT_EQ(slow.front()->Read(3000).status, 408);
  EXPECT_TRUE(slow.back()->ClosedWithin(3000));
  EXPECT_TRUE(idle.front()->ClosedWithin(3000));
  // The thread uses the connections in slow, so it has to be joined before that vector goes out of
  // scope.
  stop = true;
  dribble.join();
}

TEST_F(BackendAbuse, HostileTextsAreStoredExactlyOrRefusedClearly) {
  // Ids: any text is a custom id, kept byte for byte (SQL is never built from it).
  const std::string ids[] = {"x'); DROP TABLE players;--", std::string("nul\0inside", 10),
                             std::string(10'000, 'i'), "\xF0\x9F\x90\x8C snail"};
  // Collects the player ids; as many different ones as there are custom ids means no two texts
  // were taken for the same player.
  std::set<std::string> playFabIds;
  for (const std::string& id : ids) {
    const Answer first = client_->Post("/Client/LoginWithCustomID",
                                       json{{"CustomId", id}, {"CreateAccount", true}}.dump());
    ASSERT_EQ(first.status, 200) << first.body.dump();
    // Without CreateAccount the login succeeds only if the id is found as it was stored, so a
    // changed or shortened id would fail here.
    const Answer again = client_->Post("/Client/LoginWithCustomID", json{{"CustomId", id}}.dump());
    ASSERT_EQ(again.status, 200);
    EXPECT_EQ(again.Data()["PlayFabId"], first.Data()["PlayFabId"]);
    playFabIds.insert(first.Data()["PlayFabId"].get<std::string>());
  }
  EXPECT_EQ(playFabIds.size(), std::size(ids));
  // "nul" is what remains of the second id when it is cut at its NUL. It must be unknown, which
  // shows the stored id was not cut.
  EXPECT_EQ(client_->Post("/Client/LoginWithCustomID", R"({"CustomId":"nul"})").ErrorCode(), 1001);

  const Login player = LoginAs("texts");
  // A NUL is refused in a display name but stored in an avatar, and SQL in a name is plain text.
  // The requests share one player and run in order, which the read-back at the end depends on.
  const struct {
    const char* name;
    const char* path;
    std::string body;
    int errorCode;  // 0: answered 200
  } cases[] = {
      {"SQL in a name", "/Client/UpdateUserTitleDisplayName", R"({"DisplayName":"Bob'); DROP--"})",
       0},
      {"10 kB name", "/Client/UpdateUserTitleDisplayName",
       json{{"DisplayName", std::string(10'000, 'n')}}.dump(), 1000},
      {"NUL in a name", "/Client/UpdateUserTitleDisplayName", R"({"DisplayName":"ab\u0000cd"})",
       1000},
      {"bad UTF-8 in a name", "/Client/UpdateUserTitleDisplayName",
       "{\"DisplayName\":\"ab\xFF\xFE"
       "cd\"}",
       1000},
      {"bad UTF-8 in an id", "/Client/LoginWithCustomID",
       "{\"CustomId\":\"\xC0\xAF\",\"CreateAccount\":true}", 1000},
      {"lone surrogate", "/Client/LoginWithCustomID",
       R"({"CustomId":"\uD800","CreateAccount":true})", 1000},
      {"NUL in an avatar", "/Client/UpdateAvatarUrl", R"({"ImageUrl":"E64D17\u0000,3BE617,1"})", 0},
      {"10 kB statistic name", "/Client/GetLeaderboard",
       json{{"StatisticName", std::string(10'000, 's')}, {"StartPosition", 0}}.dump(), 1195},
      {"SQL in a statistic name", "/Client/GetLeaderboard",
       R"({"StatisticName":"x' OR 1=1 --","StartPosition":0})", 1195},
      {"id of the wrong type", "/Client/LoginWithCustomID",
       R"({"CustomId":5,"CreateAccount":true})", 1000},
      {"flag of the wrong type", "/Client/LoginWithCustomID",
       R"({"CustomId":"a","CreateAccount":"yes"})", 1000},
      {"statistics as an object", "/Client/UpdatePlayerStatistics",
       R"({"Statistics":{"StatisticName":"DailyLeaderboard"}})", 1000},
      {"value as a text", "/Client/UpdatePlayerStatistics",
       R"({"Statistics":[{"StatisticName":"DailyLeaderboard","Value":"9"}]})", 1000},
      {"count as a flag", "/Client/GetLeaderboard",
       R"({"StatisticName":"DailyLeaderboard","StartPosition":0,"MaxResultsCount":true})", 1000},
      {"constraints as a list", "/Client/GetPlayerProfile", R"({"ProfileConstraints":[true]})",
       1000},
      {"nested 10,000 deep", "/Client/GetTime", std::string(10'000, '[') + std::string(10'000, ']'),
       1000},
      {"a body that is a string", "/Client/GetTime", R"("{}")", 1000},
      {"an empty body", "/Client/GetTime", "", 1000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Answer answer = client_->Post(c.path, c.body, player.ticket);
    // Checked first, because the error code can be read only from a body that is valid JSON.
    ASSERT_FALSE(answer.body.is_discarded());
    EXPECT_EQ(answer.ErrorCode(), c.errorCode) << answer.body.dump();
    if (c.errorCode == 0) {
      EXPECT_EQ(answer.status, 200);
    }
  }
  // What was taken reads back exactly.
  const Answer profile =
      client_->Call("/Client/GetPlayerProfile",
                    {{"ProfileConstraints", {{"ShowDisplayName", true}, {"ShowAvatarUrl", true}}}},
                    player.ticket);
  // Still the name from the first case, so none of the refused names after it replaced it. The
  // avatar is compared with an explicit length of 16, NUL included.
  EXPECT_EQ(profile.Data()["PlayerProfile"]["DisplayName"], "Bob'); DROP--");
  EXPECT_EQ(profile.Data()["PlayerProfile"]["AvatarUrl"], std::string("E64D17\0,3BE617,1", 16));
}

TEST_F(BackendAbuse, ForgedTicketsAndKeysAreRefused) {
  const Login player = LoginAs("owner");
  std::string flipped = player.ticket;
  // Replaces the last character with one that is sure to differ: an A becomes B, anything else
  // becomes A.
  flipped.back() = flipped.back() == 'A' ? 'B' : 'A';
  // Besides the altered ticket there are the bare player id, the id with 64 zeros in place of the
  // secret part, an overlong text and a piece of SQL. All get the same code, 1074, so the answer
  // does not tell how close a guess was.
  const std::string tickets[] = {flipped, player.playFabId,
                                 player.playFabId + "-" + std::string(64, '0'),
                                 std::string(10'000, 'T'),

                                 "x' OR '1'='1"};
  for (const std::string& ticket : tickets) {
    EXPECT_EQ(client_->Call("/Client/GetTime", json::object(), ticket).ErrorCode(), 1074)
        << ticket.substr(0, 40);
  }
  const json ban = {{"Bans", {{{"PlayFabId", player.playFabId}}}}};
  // (Blanks around a header's value are not part of it, in HTTP: a padded key is the key.)
  const std::string keys[] = {std::string(kAdminKey).substr(1), std::string(kAdminKey) + "x",
                              "x' OR '1'='1", std::string(10'000, 'k'), player.ticket};
  for (const std::string& key : keys) {
    EXPECT_EQ(Admin("/Admin/BanUsers", ban, key).ErrorCode(), 1089) << key.substr(0, 40);
  }
  Raw noKey(Port());
  // RawPost without a ticket sends no credential header at all, a different path from sending a
  // wrong one.
  ASSERT_TRUE(noKey.Send(RawPost("/Server/BanUsers", ban.dump())));
  EXPECT_EQ(noKey.Read().ErrorCode(), 1089);
  // None of it banned anyone, and the real ticket still works.
  EXPECT_EQ(client_->Call("/Client/GetTime", json::object(), player.ticket).status, 200);
}

// Linux reports the process's resident memory in /proc as a line such as "VmRSS:   1234 kB". stol
// skips the blanks and stops before the unit; without such a line the result is 0.
long ResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

TEST_F(BackendAbuse, TwoHundredClientsLoggingInAndPostingGetNoErrorAnswer) {
  // QM_BACKEND_ABUSE_SECONDS lengthens the run (a minute, say); the test command keeps it short.
  const char* seconds = std::getenv("QM_BACKEND_ABUSE_SECONDS");
  // At least one second: atof turns a text that is not a number into 0, and max lifts that to 1.
  const double runMs = 1000.0 * (seconds != nullptr ? std::max(1.0, std::atof(seconds)) : 6.0);
  constexpr int kClients = 200;
  std::atomic<int> errors{0};
  std::atomic<int> calls{0};
  // Both vectors have their full size before the threads start, and each thread writes just its
  // own element, so they need no lock. They are read only after the joins.
  std::vector<int> last(kClients, 0);
  std::vector<std::string> ids(kClients);
  std::atomic<long> residentAtQuarter{0};
  const auto begin = Clock::now();
  std::vector<std::thread> clients;
  for (int c = 0; c < kClients; ++c) {
    clients.emplace_back([&, c] {
      ApiClient own(Port());
      std::string ticket;
      for (int k = 0; MsSince(begin) < runMs; ++k) {
        // Logs in again on each tenth round, starting with the first, so logins and posts from
        // many clients keep overlapping.
        if (k % 10 == 0) {
          const Answer login =
              own.Call("/Client/LoginWithCustomID",
                       {{"CustomId", "crowd-" + std::to_string(c)}, {"CreateAccount", true}});
          ++calls;
          if (login.status != 200) {
            ++errors;
            continue;
          }
          ticket = login.Data()["SessionTicket"];
          ids[static_cast<std::size_t>(c)] = login.Data()["PlayFabId"];
        }
        // The posted value is the round number, which only grows within a client. Its last
        // accepted value is therefore also its highest.
        const Answer post = own.Call(
            "/Client/UpdatePlayerStatistics",
            {{"Statistics", {{{"StatisticName", "AllTimeLeaderboard"}, {"Value", k}}}}}, ticket);
        ++calls;
        if (post.status != 200)
          ++errors;
        else
          last[static_cast<std::size_t>(c)] = k;
        // Client 0 alone takes the sample, once, in its first round after a quarter of the time.
        // By then the connections and caches of the start-up are part of the figure.
        if (c == 0 && residentAtQuarter == 0 && MsSince(begin) > runMs / 4)
          residentAtQuarter = ResidentKb();
      }
    });
  }
  for (std::thread& t : clients) t.join();
  EXPECT_EQ(errors.load(), 0) << "of " << calls.load() << " calls";
  // More than two calls per client on average; without this, a run in which hardly anything was
  // sent would count as free of errors.
  EXPECT_GT(calls.load(), kClients * 2);
  // Memory stays flat from the first quarter on: no growth with the number of calls. Under
  // AddressSanitizer freed memory is held back (its quarantine, 256 MB by default) before it is
  // reused, so resident memory grows with the calls made up to that much.
#if defined(__SANITIZE_ADDRESS__)
  constexpr long kHeldBackKb = 256 * 1024;
#else
  constexpr long kHeldBackKb = 0;
#endif
  // 64 MB of growth is allowed for noise, beyond whatever the sanitizer holds back.
  EXPECT_LT(ResidentKb() - residentAtQuarter.load(), 64 * 1024 + kHeldBackKb);
  // Every answered post is on the board.
  const Login reader = LoginAs("crowd-reader");
  std::map<std::string, int> board;
  // Two pages of 100, starting at 0 and 100, cover the 200 clients. The reader posts no score of
  // its own, so it takes no place on the board.
  for (int start = 0; start < kClients; start += 100) {
    const Answer page = client_->Call("/Client/GetLeaderboard",
                                      {{"StatisticName", "AllTimeLeaderboard"},
                                       {"StartPosition", start},
                                       {"MaxResultsCount", 100}},
                                      reader.ticket);
    for (const json& row : page.Data()["Leaderboard"]) board[row["PlayFabId"]] = row["StatValue"];
  }
  for (int c = 0; c < kClients; ++c) {
    const std::string& id = ids[static_cast<std::size_t>(c)];
    // An empty id means this client did not log in even once, so there is no row to compare.
    if (!id.empty()) {
      EXPECT_EQ(board[id], last[static_cast<std::size_t>(c)]) << c;
    }
  }
}

// Limits small enough to reach by hand: three connections and two logins for one address.
class BackendAddressLimits : public BackendFixture {
 protected:
  void Configure(BackendConfig& config) override {
    config.maxConnectionsPerAddress = 3;
    config.loginRateLimitRequests = 2;
  }
};

TEST_F(BackendAddressLimits, ConnectionsAndLoginsPerAddressAreThrottled) {
  const int port = server_->Port();
  const std::string login =
      RawPost("/Client/LoginWithCustomID", R"({"CustomId":"a","CreateAccount":true})");
  client_.reset();  // the fixture's own client would take one of the three places
  std::vector<std::unique_ptr<Raw>> held;
  for (int i = 0; i < 3; ++i) {
    held.push_back(std::make_unique<Raw>(port));
    ASSERT_TRUE(held.back()->Send(RawPost("/Client/GetTime", "{}")));
    // The request has no ticket, so 1074 is the expected answer. Receiving it proves the server
    // has admitted the connection, so the three places are taken before the fourth is tried.
    ASSERT_EQ(held.back()->Read().ErrorCode(), 1074) << i;  // admitted and answered
  }
  Raw fourth(port);
  // Nothing is sent on this connection; the refusal has to come on connecting, without waiting for
  // a request.
  const Answer refused = fourth.Read();
  EXPECT_EQ(refused.status, 429);
  EXPECT_EQ(refused.ErrorCode(), 1199);
  EXPECT_EQ(refused.retryAfter, "1");
  EXPECT_TRUE(fourth.ClosedWithin(1000));
  // A place that is given up is free again.
  held.pop_back();
  // The server notices the closed connection on its own time, so the freed place may not be there
  // at once.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  Raw again(port);
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(again.Send(login));
    EXPECT_EQ(again.Read().status, 200) << i;
  }
  // The address has used up its logins; another address is served in full.
  ASSERT_TRUE(again.Send(login));
  const Answer throttled = again.Read();
  EXPECT_EQ(throttled.status, 429);
  EXPECT_EQ(throttled.ErrorCode(), 1199);
  Raw other(port, "127.0.0.2");
  ASSERT_TRUE(other.Connected());
  ASSERT_TRUE(other.Send(login));
  EXPECT_EQ(other.Read().status, 200);
}

}  // namespace
}  // namespace qm::backend::testing

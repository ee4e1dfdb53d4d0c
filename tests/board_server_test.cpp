// The world board server run as its own program and spoken to over HTTP, as the game's client and
// a stranger on the internet would: the protocol, refusals of bad input, races, restarts and crashes.
// The suite runs against both stores: the SQLite file and a private redis-server.
#include <atomic>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <httplib.h>
#include <latch>
#include <nlohmann/json.hpp>
#include <regex>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "support/scratch_files.hpp"
#include "support/server_processes.hpp"

namespace {

using nlohmann::json;
using Rows = std::vector<std::pair<std::string, int64_t>>;

const std::string BOARD = ZELMOR_BOARD_BIN;
// Whole-body values: tests compare a reply with these by equality, so an extra field would fail
// the test too. They arrive with status 200, which claim() expects of a refusal as much as of a
// success.
const json TAKEN = {{"taken", true}}, INVALID = {{"invalid", true}}, UNNAMED = {{"unnamed", true}};

enum class Store { SQLITE, REDIS };

struct Reply {
    int status = 0; // 0: no answer at all
    json body;      // discarded when the body is not JSON
    // Empty when the answer carried no Retry-After header.
    std::string retry_after;
};

// A failed transport leaves status 0 and a null body. The third argument of parse turns exceptions
// off, so a body that is not JSON comes back as a discarded value. Calling value() on either kind
// of body throws, because neither is an object, and that fails the test which expected an answer.
Reply reply_of(const httplib::Result& r) {
    Reply out;
    if (!r) return out;
    out.status = r->status;
    out.body = json::parse(r->body, nullptr, false);
    out.retry_after = r->get_header_value("Retry-After");
    return out;
}

// Anything but an array, such as the null that an absent "top" yields, gives no rows. A row that
// lacks a field gets "" or -1 in its place, so it cannot match an expected row.
Rows rows_of(const json& top) {
    Rows rows;
    if (top.is_array())
        for (const auto& r : top) rows.emplace_back(r.value("name", ""), r.value("score", int64_t(-1)));
    return rows;
}

// Joins the raw bytes of every regular file below dir, so one find() covers the store's files and
// the logs together.
std::string read_all_files(const std::string& dir) {
    std::string all;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
        if (e.is_regular_file()) all += test::read_file(e.path().string());
    return all;
}

// A client on its own keep-alive connection; the game's client sends this header with every request.
class Http {
public:
    explicit Http(int port) : client_("127.0.0.1", port) {
        // With both timeouts set, a server that hangs turns into a Reply with status 0 instead of
        // blocking the suite.
        client_.set_connection_timeout(5);
        client_.set_read_timeout(10);
        client_.set_default_headers({{"Content-Type", "application/json"}});
    }
    Reply post(const std::string& path, const std::string& body) {
        return reply_of(client_.Post(path.c_str(), body, "application/json"));
    }
    // For well-formed bodies. The overload taking a string sends its bytes untouched, which the
    // tests of broken JSON and invalid UTF-8 need, since dump() throws on invalid UTF-8.
    Reply post(const std::string& path, const json& body) { return post(path, body.dump()); }
    Reply get(const std::string& path) { return reply_of(client_.Get(path.c_str())); }

private:
    httplib::Client client_;
};

class BoardServer : public ::testing::TestWithParam<Store> {
protected:
    // Each test gets its own directory and, for Redis, its own server. GTEST_SKIP returns from
    // here before start(), yet TearDown still runs, so stop_board() must cope with a null board_.
    void SetUp() override {
        if (GetParam() == Store::REDIS) {
            if (test::find_program("redis-server").empty())
                GTEST_SKIP() << "redis-server is not installed: the Redis store is not tested";
            redis_ = std::make_unique<test::RedisProcess>(dir_.path());
        }
        start();
    }

    // Used both for the server and for the --remove command, so the two work on the same store. It
    // depends on redis_, which must therefore be set before the first start(). The same directory
    // on every call is what lets a restarted server find its earlier data.
    std::vector<std::string> store_args() const {
        if (redis_) return {"--store", redis_->url()};
        return {"--db", dir_.file("board.sqlite")};
    }

    // Every server a test started must end cleanly: exit 0 also says the sanitizers found nothing.
    void TearDown() override { stop_board(); }

    // Can be called at any point and more than once. A process that a test has already stopped or
    // killed is not signalled again, so only a server still running is held to exit status 0 here.
    // The log is printed when that check fails.
    void stop_board() {
        http_.reset();
        if (board_ && board_->process().running()) {
            EXPECT_EQ(board_->process().stop(SIGTERM), 0) << test::read_file(log_file());
        }
        board_.reset();
    }

    // Also restarts the server in the middle of a test, on the same store but with a new port and
    // client. The default switches the rate limit off, as all requests come from one address; a
    // caller's own list replaces that default. A failed assertion returns from start() only, and
    // when SetUp called it, gtest then leaves out the test body.
    void start(std::vector<std::string> extra = {"--rate-limit", "0"}) {
        stop_board();
        auto args = store_args();
        // The plain protocol, as a private board speaks it (ranked runs have their own suite).
        args.insert(args.end(), {"--port", "0", "--threads", "4", "--trust-scores"});
        args.insert(args.end(), extra.begin(), extra.end());
        board_ = std::make_unique<test::BoardProcess>(BOARD, args, log_file());
        ASSERT_GT(board_->port(), 0) << "no listening line; the log says:\n" << test::read_file(log_file());
        http_ = std::make_unique<Http>(board_->port());
    }

    std::string log_file() const { return dir_.file("board.log"); }
    int port() const { return board_->port(); }
    Http& http() { return *http_; }

    // An empty secret is left out of the body rather than sent as "". Passing a secret makes this
    // either a repeated claim by the holder or a rename, depending on whether the name is free.
    json claim(const std::string& name, const std::string& secret = "", const std::string& game = "zelmor",
               bool tester = false) {
        json body = {{"name", name}, {"game", game}};
        if (tester) body["test"] = 1;
        if (!secret.empty()) body["secret"] = secret;
        Reply r = http().post("/name", body);
        EXPECT_EQ(r.status, 200) << body.dump();
        return r.body;
    }

    // Claims a free name and returns its secret.
    std::string holder(const std::string& name, const std::string& game = "zelmor", bool tester = false) {
        json r = claim(name, "", game, tester);
        EXPECT_EQ(r.value("name", ""), name) << r.dump();
        return r.value("secret", "");
    }

    // The secret is always sent, even when empty. Because a lower run never replaces the best,
    // tests submit 0 to read a player's current rank and best without changing them.
    Reply score(const std::string& name, const std::string& secret, int64_t score, const std::string& game = "zelmor",
                int limit = 5) {
        return http().post("/score?limit=" + std::to_string(limit),
                           json{{"game", game}, {"name", name}, {"secret", secret}, {"score", score}});
    }

    // Checks for status 200 as well, so an empty result means the board has no listed rows and not
    // that the request was refused.
    Rows top(const std::string& game = "zelmor", int limit = 100) {
        Reply r = http().get("/top?game=" + game + "&limit=" + std::to_string(limit));
        EXPECT_EQ(r.status, 200);
        return rows_of(r.body["top"]);
    }

    // Members are destroyed in reverse order: the client first, then the board, then Redis, and
    // the directory holding their files last. Keep this order when adding members.
    test::TempDir dir_;
    std::unique_ptr<test::RedisProcess> redis_;
    std::unique_ptr<test::BoardProcess> board_;
    std::unique_ptr<Http> http_;
};

TEST_P(BoardServer, ANameHasOneHolderPerBoard) {
    json first = claim("ABC");
    std::string secret = first.value("secret", "");
    EXPECT_EQ(first.value("name", ""), "ABC");
    // The form of a version 4 UUID: the third group starts with 4 and the fourth with 8, 9, a or
    // b.
    EXPECT_TRUE(
        std::regex_match(secret, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
        << secret;
    std::string other = holder("XYZ");
    EXPECT_NE(other, secret);

    EXPECT_EQ(claim("ABC"), TAKEN);
    EXPECT_EQ(claim("ABC", other), TAKEN) << "another holder's secret";
    EXPECT_EQ(claim("ABC", "00000000-0000-4000-8000-000000000000"), TAKEN) << "a secret nobody holds";
    EXPECT_EQ(claim("ABC", secret), (json{{"name", "ABC"}, {"secret", secret}})) << "the holder claims again";

    // Another board: the name is free there, and this board's secret means nothing there.
    json elsewhere = claim("ABC", secret, "zelmor-test");
    EXPECT_EQ(elsewhere.value("name", ""), "ABC");
    // The fallback is the very secret that must not come back, so a reply without a "secret" field
    // fails here too.
    EXPECT_NE(elsewhere.value("secret", secret), secret);
    EXPECT_EQ(score("ABC", secret, 10, "zelmor-test").body, UNNAMED);
    // An unknown board reads as an empty one with status 200, not as an error.
    EXPECT_EQ(top("never-seen"), Rows{});
}

TEST_P(BoardServer, NamesOutsideThreeToEightOfAToZAndDigitsAreInvalid) {
    // The names are too short, too long, in lower case, or hold a character outside the set. The
    // literal with bytes c3 80 is split because B and C are hex digits and would otherwise be
    // taken into the escape. It is three characters but four bytes.
    for (std::string name : {"AB", "ABCDEFGHI", "abc", "Abc", "AB C", "ABC-", "ABC\n",
                             "\xc3\x80"
                             "BC",
                             "", "ZZ"})
        EXPECT_EQ(claim(name), INVALID) << name;
    // Both ends of the length range, three and eight, and a name of digits alone are accepted.
    for (std::string name : {"ZZ9", "ABCDEFGH", "007"}) EXPECT_FALSE(holder(name).empty()) << name;
}

TEST_P(BoardServer, AFreeNameClaimedWithAHoldersSecretRenamesThem) {
    std::string secret = holder("OLD");
    ASSERT_EQ(score("OLD", secret, 300).body.value("rank", 0), 1);
    // A rename answers with the same secret, so the client goes on using the one it has.
    EXPECT_EQ(claim("NEW", secret), (json{{"name", "NEW"}, {"secret", secret}}));
    EXPECT_EQ(top(), (Rows{{"NEW", 300}})) << "the best run goes with the new name";
    EXPECT_EQ(score("OLD", secret, 999).body, UNNAMED);
    // A run of 100 under the new name still reports 300, so the best has moved with the holder and
    // was not just copied into the listing.
    Reply r = score("NEW", secret, 100);
    EXPECT_EQ(r.body.value("best", 0), 300);

    std::string stranger = holder("OLD"); // the old name is free again
    EXPECT_NE(stranger, secret);
    EXPECT_EQ(claim("NEW", stranger), TAKEN);
}

TEST_P(BoardServer, AScoreNeedsTheNamesSecretAndNeverLowersTheBest) {
    std::string secret = holder("ACE");
    // A wrong secret, an empty one, an unknown name and an unknown board all get the same answer,
    // so the reply does not tell which part was wrong.
    EXPECT_EQ(score("ACE", "wrong", 10).body, UNNAMED);
    EXPECT_EQ(score("ACE", "", 10).body, UNNAMED);
    EXPECT_EQ(score("NOBODY", secret, 10).body, UNNAMED);
    EXPECT_EQ(score("ACE", secret, 10, "never-seen").body, UNNAMED);
    EXPECT_EQ(top(), Rows{}) << "a holder without a score is not listed";

    Reply r = score("ACE", secret, 500);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body.value("ok", false), true);
    EXPECT_EQ(r.body.value("rank", 0), 1);
    EXPECT_EQ(rows_of(r.body["top"]), (Rows{{"ACE", 500}}));
    r = score("ACE", secret, 200);
    EXPECT_EQ(r.body.value("ok", false), true) << "a lower run is accepted";
    // The reply gives the kept best, 500, and not the 200 just sent.
    EXPECT_EQ(r.body.value("best", 0), 500);
    EXPECT_EQ(rows_of(r.body["top"]), (Rows{{"ACE", 500}}));
    EXPECT_EQ(top(), (Rows{{"ACE", 500}}));
}

TEST_P(BoardServer, RanksGoBestFirstAndEqualRunsByWhoReachedThemFirst) {
    std::map<std::string, std::string> secrets;
    for (auto [name, points] :
         std::vector<std::pair<std::string, int64_t>>{{"AAA", 100}, {"BBB", 300}, {"CCC", 100}, {"DDD", 200}}) {
        // The order of this loop matters: AAA reaches 100 before CCC does, and that alone puts AAA
        // ahead in the expected listing.
        secrets[name] = holder(name);
        EXPECT_EQ(score(name, secrets[name], points).body.value("ok", false), true);
    }
    EXPECT_EQ(top(), (Rows{{"BBB", 300}, {"DDD", 200}, {"AAA", 100}, {"CCC", 100}}));
    auto rank = [&](const std::string& name) { return score(name, secrets[name], 0).body.value("rank", 0); };
    EXPECT_EQ(rank("AAA"), 3);
    EXPECT_EQ(rank("CCC"), 4);

    // CCC rises from 100 to 300 and ties with BBB, who was there earlier, so CCC comes second and
    // passes DDD and AAA.
    EXPECT_EQ(score("CCC", secrets["CCC"], 300).body.value("rank", 0), 2) << "BBB reached 300 first";
    EXPECT_EQ(score("BBB", secrets["BBB"], 300).body.value("rank", 0), 1) << "equalling one's best keeps one's place";
    // With a limit of 2 the rows hold only BBB and CCC, yet DDD with 200 is still told its rank of
    // 3. The rank does not depend on the rows returned.
    Reply r = score("DDD", secrets["DDD"], 0, "zelmor", 2);
    EXPECT_EQ(rows_of(r.body["top"]), (Rows{{"BBB", 300}, {"CCC", 300}}));
    EXPECT_EQ(r.body.value("rank", 0), 3);
}

TEST_P(BoardServer, TestersAreRankedButNeverListed) {
    std::string player = holder("PLAYER");
    score("PLAYER", player, 500);
    std::string tester = holder("ZZTOP", "zelmor", true);
    Reply r = score("ZZTOP", tester, 900);
    EXPECT_EQ(r.body.value("ok", false), true);
    // A tester's rank counts the players above it: nobody has more than 900, so it is 1, although
    // the rows in the same reply leave the tester out.
    EXPECT_EQ(r.body.value("rank", 0), 1) << "ranked where it would stand";
    EXPECT_EQ(rows_of(r.body["top"]), (Rows{{"PLAYER", 500}}));
    EXPECT_EQ(score("PLAYER", player, 0).body.value("rank", 0), 1) << "testers do not push players down";

    // "test" as a boolean means the same; a tester below the players is ranked after them.
    json low = http().post("/name", json{{"name", "ZZLOW"}, {"game", "zelmor"}, {"test", true}}).body;
    // Only PLAYER with 500 stands above 100, which gives rank 2. If ZZTOP's 900 counted as well,
    // it would be 3.
    EXPECT_EQ(score("ZZLOW", low.value("secret", ""), 100).body.value("rank", 0), 2);
    EXPECT_EQ(top(), (Rows{{"PLAYER", 500}}));
}

TEST_P(BoardServer, BadInputIsA4xxWithAReasonAndChangesNothing) {
    std::string secret = holder("ACE");
    score("ACE", secret, 500);
    const Rows before = top();
    // Takes a json value so that its type survives into the body: "900" stays a string and 900.0
    // is written with its decimal point, which makes it a float and not an integer.
    auto with_score = [&](json value) {
        return json{{"game", "zelmor"}, {"name", "ACE"}, {"secret", secret}, {"score", value}}.dump();
    };
    struct Case {
        std::string method, path, body;
        int status;
    };
    // BAD is a valid and free name, and 900 would beat ACE's 500, so a request accepted by mistake
    // would leave a trace that the checks after the loop can find. The long game key has 33
    // characters. A known path with the wrong method gives 405, an unknown path 404.
    const std::vector<Case> cases = {
        {"POST", "/name", "not json", 400},
        {"POST", "/name", "", 400},
        {"POST", "/name", "[\"BAD\", \"zelmor\"]", 400},
        {"POST", "/name", "\"BAD\"", 400},
        {"POST", "/name", "{\"name\": \"BAD\", \"game\": \"zel\xff\"}", 400},
        {"POST", "/name", R"({"game": "zelmor"})", 400},
        {"POST", "/name", R"({"name": 123, "game": "zelmor"})", 400},
        {"POST", "/name", R"({"name": ["BAD"], "game": "zelmor"})", 400},
        {"POST", "/name", R"({"name": "BAD"})", 400},
        {"POST", "/name", R"({"name": "BAD", "game": "Zelmor"})", 400},
        {"POST", "/name", R"({"name": "BAD", "game": "../zelmor"})", 400},
        {"POST", "/name", R"({"name": "BAD", "game": "zel mor"})", 400},
        {"POST", "/name", R"({"name": "BAD", "game": "zelmor\u0000"})", 400},
        {"POST", "/name", R"({"name": "BAD", "game": ""})", 400},
        {"POST", "/name", R"({"name": "BAD", "game": "abcdefghijklmnopqrstuvwxyz0123456"})", 400},
        {"POST", "/name", R"({"name": "BAD", "game": 7})", 400},
        {"POST", "/name", R"({"name": "BAD", "game": "zelmor", "test": "yes"})", 400},
        {"POST", "/name", R"({"name": "BAD", "game": "zelmor", "test": 1.5})", 400},
        {"POST", "/name", R"({"name": "BAD", "game": "zelmor", "secret": 42})", 400},
        {"POST", "/score", with_score("900"), 400},
        {"POST", "/score", with_score(900.5), 400},
        {"POST", "/score", with_score(900.0), 400},
        {"POST", "/score", with_score(-1), 400},
        {"POST", "/score", with_score(1'000'000'000'001), 400},
        {"POST", "/score", with_score(true), 400},
        {"POST", "/score", with_score(nullptr), 400},
        {"POST", "/score", R"({"game": "zelmor", "name": "ACE", "secret": "x", "score": 1e30})", 400},
        {"POST", "/score", R"({"game": "zelmor", "name": "ACE", "secret": "x", "score": 99999999999999999999999})",
         400},
        {"POST", "/score", R"({"game": "zelmor", "name": "ACE", "score": 900})", 400},
        {"POST", "/score", json{{"game", "zelmor"}, {"name", "ACE"}, {"secret", 1}, {"score", 900}}.dump(), 400},
        {"POST", "/score", json{{"game", "zelmor"}, {"secret", secret}, {"score", 900}}.dump(), 400},
        {"POST", "/score", json{{"game", "ZELMOR"}, {"name", "ACE"}, {"secret", secret}, {"score", 900}}.dump(), 400},
        {"POST", "/score", json{{"name", "ACE"}, {"secret", secret}, {"score", 900}}.dump(), 400},
        {"POST", "/score?limit=five", with_score(900), 400},
        {"POST", "/score?limit=5.5", with_score(900), 400},
        {"POST", "/score", "{\"game\": \"zelmor\", \"name\": \"ACE\", \"score\": 900,", 400},
        {"GET", "/top", "", 400},
        {"GET", "/top?game=", "", 400},
        {"GET", "/top?game=Zelmor", "", 400},
        {"GET", "/top?game=zelmor%00", "", 400},
        {"GET", "/top?game=zelmor%27%3B--", "", 400},
        {"GET", "/top?game=zelmor&limit=", "", 400},
        {"GET", "/top?game=zelmor&limit=0x10", "", 400},
        {"GET", "/nowhere", "", 404},
        {"GET", "/name", "", 405},
        {"POST", "/health", "{}", 405},
    };
    for (const auto& c : cases) {
        Reply r = c.method == "GET" ? http().get(c.path) : http().post(c.path, c.body);
        EXPECT_EQ(r.status, c.status) << c.method << " " << c.path << " " << c.body;
        // The tests run left to right: contains() is only asked of an object, and the field is
        // only read once it is known to exist. Every refusal, 404 and 405 included, must carry a
        // text under "error".
        EXPECT_TRUE(r.body.is_object() && r.body.contains("error") && r.body["error"].is_string())
            << c.method << " " << c.path << " " << c.body << " -> " << r.body.dump();
    }
    EXPECT_EQ(top(), before);
    EXPECT_EQ(score("ACE", secret, 0).body.value("best", 0), 500);
    EXPECT_FALSE(holder("BAD").empty()) << "no refused request claimed the name";
}

TEST_P(BoardServer, BodiesOverFourKiBAre413AndFourKiBIsFine) {
    std::string secret = holder("ACE");
    std::string body = json{{"game", "zelmor"}, {"name", "ACE"}, {"secret", secret}, {"score", 700}}.dump();
    // JSON allows spaces after the value, so padding changes the size and nothing else. This body
    // is exactly 4096 bytes and must be accepted.
    std::string exactly = body + std::string(4096 - body.size(), ' ');
    EXPECT_EQ(http().post("/score", exactly).body.value("best", 0), 700);

    // One byte more than the largest body that is accepted, with the same valid JSON inside.
    std::string over = body + std::string(4097 - body.size(), ' ');
    // The name is far too long as well, but the size decides first: the answer is 413 and not a
    // verdict on the name.
    Reply r = http().post("/score", json{{"game", "zelmor"}, {"name", std::string(5000, 'A')}}.dump());
    EXPECT_EQ(r.status, 413);
    EXPECT_TRUE(r.body.contains("error"));
    EXPECT_EQ(http().post("/score", over).status, 413);
    // Sent in chunks, and with curl's "Expect: 100-continue", the limit is the same.
    for (std::string extra : {"Transfer-Encoding: chunked\r\n", "Content-Length: 5000\r\nExpect: 100-continue\r\n"}) {
        // A raw socket gives full control over the headers and over which bytes are sent at all.
        int s = test::connect_local(port());
        ASSERT_GE(s, 0);
        std::string head = "POST /score HTTP/1.1\r\nHost: x\r\n" + extra + "\r\n";
        // The chunk size is in hex: 1388 is 5000, matching the spaces that follow. The chunk of
        // size 0 ends the body.
        std::string chunk = "1388\r\n" + std::string(5000, ' ') + "\r\n0\r\n\r\n";
        bool chunked = extra.starts_with("Transfer");
        // In the Expect case only the headers go out. The server has to refuse on the declared
        // length of 5000, without first asking for the body.
        std::string all = head + (chunked ? chunk : "");
        // MSG_NOSIGNAL makes a connection closed by the server show up as a failed send instead of
        // a SIGPIPE that would kill the test program.
        ASSERT_EQ(::send(s, all.data(), all.size(), MSG_NOSIGNAL), ssize_t(all.size()));
        char buf[512] = {};
        // One byte is held back so that the zeroed buffer always ends in a null and can be read as
        // a string below.
        ssize_t n = ::recv(s, buf, sizeof buf - 1, 0);
        ::close(s);
        EXPECT_TRUE(n > 0 && std::string(buf).starts_with("HTTP/1.1 413")) << extra << buf;
    }
    EXPECT_EQ(score("ACE", secret, 0).body.value("best", 0), 700);
}

TEST_P(BoardServer, LimitsAreClampedToOneToAHundred) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            Http mine(port());
            // The eight threads share out 0 to 100 in steps of 8: thread 0 takes 0, 8, 16 and so
            // on. That makes 101 players, one more than the highest limit, named P1000 to P1100
            // with scores equal to i.
            for (int i = t; i < 101; i += 8) {
                std::string name = "P" + std::to_string(1000 + i);
                json c = mine.post("/name", json{{"name", name}, {"game", "zelmor"}}).body;
                mine.post("/score",
                          json{{"game", "zelmor"}, {"name", name}, {"secret", c.value("secret", "")}, {"score", i}});
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(top("zelmor", 1000).size(), 100u);
    EXPECT_EQ(top("zelmor", 100).size(), 100u);
    // A limit of 0 is raised to 1, which shows the best player only: P1100 with 100 points.
    EXPECT_EQ(top("zelmor", 0), (Rows{{"P1100", 100}}));
    EXPECT_EQ(top("zelmor", -5).size(), 1u);
    EXPECT_EQ(top("zelmor", 3), (Rows{{"P1100", 100}, {"P1099", 99}, {"P1098", 98}}));
    EXPECT_EQ(rows_of(http().get("/top?game=zelmor").body["top"]).size(), 20u) << "no limit: 20";
    // A whole number too large for 64 bits is clamped to 100 like any other large limit, and not
    // refused as text would be.
    EXPECT_EQ(rows_of(http().get("/top?game=zelmor&limit=99999999999999999999999").body["top"]).size(), 100u);
    std::string secret = holder("ONE");
    // The limit on /score is clamped in the same way, here from 500 to 100.
    EXPECT_EQ(rows_of(score("ONE", secret, 5, "zelmor", 500).body["top"]).size(), 100u);
}

TEST_P(BoardServer, TheRateLimitCountsNameAndScoreTogetherPerAddress) {
    // Restarts the server with a limit of 3 in place of the default 0. Nothing has been sent to it
    // before this, so the count starts fresh.
    start({"--rate-limit", "3"});
    std::string secret = holder("ACE");
    EXPECT_EQ(score("ACE", secret, 10).status, 200);
    // This is the third request that counts, after the claim and the first score. A claim that
    // ends in "taken" uses up the allowance as well, so the next request gets the 429.
    EXPECT_EQ(claim("ACE"), TAKEN);
    Reply r = score("ACE", secret, 20);
    EXPECT_EQ(r.status, 429);
    EXPECT_TRUE(r.body.contains("error"));
    // atoi gives 0 for an empty string, so a missing header fails this check too.
    EXPECT_GE(std::atoi(r.retry_after.c_str()), 1) << r.retry_after;
    EXPECT_EQ(http().post("/name", json{{"name", "BBB"}, {"game", "zelmor"}}).status, 429);
    EXPECT_EQ(top(), (Rows{{"ACE", 10}})) << "reads are not limited, and the refused score was not kept";
}

TEST_P(BoardServer, OfTwentyFourRacingClaimsExactlyOneWins) {
    constexpr int N = 24;
    std::vector<json> replies(N);
    // The latch opens only when all N threads have arrived, so its count must equal the number of
    // threads; with fewer arrivals everyone would wait forever.
    std::latch go(N);
    std::vector<std::thread> threads;
    for (int i = 0; i < N; ++i)
        threads.emplace_back([&, i] {
            Http mine(port());
            mine.get("/health"); // connected before the start
            go.arrive_and_wait();
            // Each thread writes only its own slot, and the slots are read after the joins, so no
            // lock is needed.
            replies[i] = mine.post("/name", json{{"name", "RACE"}, {"game", "zelmor"}}).body;
        });
    for (auto& t : threads) t.join();
    int won = 0, taken = 0;
    std::string secret;
    for (const auto& r : replies) {
        if (r.contains("secret")) {
            ++won;
            secret = r["secret"];
        }
        if (r == TAKEN) ++taken;
    }
    EXPECT_EQ(won, 1);
    // One winner and 23 refusals add up to all 24 threads, which rules out any other answer, such
    // as an error or a lost connection.
    EXPECT_EQ(taken, N - 1);
    // Shows that the secret handed to the winner is the one that was really stored.
    EXPECT_EQ(score("RACE", secret, 1).body.value("ok", false), true);
}

TEST_P(BoardServer, RacingSubmitsOfOnePlayerKeepTheMaximum) {
    constexpr int N = 24, RUNS = 20;
    std::string secret = holder("ACE");
    // Each round rises over the last, so that most are new bests written while others are read; within
    // a round the runs neither rise nor fall.
    auto run = [](int i, int k) { return int64_t(1000 + k * 100 + (i * 37 + k * 11) % 97); };
    // The remainder is at most 96, less than the 100 between rounds, so any run of a round beats
    // all runs of earlier rounds. The highest is in the last round, k = 19, at i = 10: 1000 + 1900
    // + (370 + 209) % 97 = 2994.
    int64_t highest = 0;
    for (int i = 0; i < N; ++i)
        for (int k = 0; k < RUNS; ++k) highest = std::max(highest, run(i, k));
    std::latch go(N);
    std::vector<std::vector<json>> replies(N);
    std::vector<std::thread> threads;
    for (int i = 0; i < N; ++i)
        threads.emplace_back([&, i] {
            Http mine(port());
            mine.get("/health");
            go.arrive_and_wait();
            for (int k = 0; k < RUNS; ++k)
                replies[i].push_back(
                    mine.post("/score",
                              json{{"game", "zelmor"}, {"name", "ACE"}, {"secret", secret}, {"score", run(i, k)}})
                        .body);
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(top(), (Rows{{"ACE", highest}}));
    // Alone on the board, every answer ranks the player first, with the best that its rows show.
    int inconsistent = 0;
    for (const auto& mine : replies)
        for (const auto& r : mine) {
            Rows rows = rows_of(r["top"]);
            // Rank, best and rows have to describe one and the same moment. If the server read
            // them at different times, another thread's new best could slip in between and the row
            // would differ from "best".
            bool one_state = r.value("rank", 0) == 1 && rows.size() == 1 && rows[0].second == r.value("best", 0);
            // Prints only the first three mismatches in full and counts the rest, since there can
            // be up to 480.
            if (!one_state && inconsistent++ < 3) ADD_FAILURE() << r.dump();
        }
    EXPECT_EQ(inconsistent, 0) << "of " << N * RUNS;
}

TEST_P(BoardServer, ARestartKeepsTheBoard) {
    std::string secret = holder("ACE");
    score("ACE", secret, 640);
    std::string tester = holder("ZZTEST", "zelmor", true);
    score("ZZTEST", tester, 9000);
    EXPECT_EQ(board_->process().stop(SIGTERM), 0) << "SIGTERM ends it cleanly";
    start();
    // ZZTEST holds 9000 points but is missing here, so the mark of a tester has survived the
    // restart along with the scores.
    EXPECT_EQ(top(), (Rows{{"ACE", 640}}));
    EXPECT_EQ(claim("ACE"), TAKEN);
    EXPECT_EQ(score("ACE", secret, 10).body.value("best", 0), 640) << "the secret still holds the name";
    EXPECT_EQ(score("ZZTEST", tester, 10).body.value("rank", 0), 1) << "still a tester";
    EXPECT_EQ(board_->process().stop(SIGINT), 0) << "so does SIGINT";
}

TEST_P(BoardServer, KillNineAfterAnAnswerLosesNothing) {
    std::string secret = holder("ACE");
    ASSERT_EQ(score("ACE", secret, 321).status, 200);
    std::string renamed = holder("OLD");
    ASSERT_EQ(claim("NEW", renamed).value("name", ""), "NEW");
    // SIGKILL cannot be caught, so the server gets no chance to write anything on its way out.
    // Whatever survives was handed over before the answers were sent.
    board_->process().stop(SIGKILL);
    if (redis_) {
        // With Redis the board holds nothing itself: Redis must keep it through its own crash.
        redis_->kill_hard();
        redis_->start_again();
    }
    start();
    EXPECT_EQ(top(), (Rows{{"ACE", 321}}));
    EXPECT_EQ(score("ACE", secret, 0).body.value("best", 0), 321);
    EXPECT_EQ(claim("NEW"), TAKEN);
    // The rename must have survived as a whole: NEW is taken, and OLD is free to claim.
    EXPECT_FALSE(holder("OLD").empty());
    // SQLite keeps this file next to the database while a connection is open in WAL mode, and
    // normally deletes it when the last one closes cleanly. The check therefore needs the server
    // to be running.
    if (!redis_) { EXPECT_TRUE(std::filesystem::exists(dir_.file("board.sqlite-wal"))) << "the journal is a WAL"; }
}

TEST_P(BoardServer, SecretsAreNeitherStoredNorLoggedInTheClear) {
    std::vector<std::string> secrets;
    for (std::string name : {"ACE", "BEE", "ZZCAT"}) secrets.push_back(holder(name, "zelmor", name.starts_with("ZZ")));
    // This call and the next two send a secret along each path that accepts one: a score, a
    // repeated claim by the holder, and a rename from BEE to DOG.
    score("ACE", secrets[0], 10);
    claim("BEE", secrets[1]);
    claim("DOG", secrets[1]);
    std::string stored = read_all_files(dir_.path());
    for (const auto& s : secrets) EXPECT_EQ(stored.find(s), std::string::npos) << s;

    // The server is stopped before its log is read, so that the log is complete.
    EXPECT_EQ(board_->process().stop(SIGTERM), 0);
    std::string log = test::read_file(log_file());
    for (const auto& s : secrets) EXPECT_EQ(log.find(s), std::string::npos) << s;
    EXPECT_EQ(log.find("\"name\""), std::string::npos) << "no body is logged";
    // The score was sent to /score?limit=5, but the expected log line has the bare path before the
    // status: the query is not logged.
    EXPECT_TRUE(std::regex_search(log, std::regex("\\n\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z "
                                                  "127\\.0\\.0\\.1 POST /score 200 [0-9.]+ms\\n")))
        << log;
    // Searched a second time because shutting down can still change the files, for example when
    // SQLite moves its journal into the database.
    for (const auto& s : secrets) EXPECT_EQ(read_all_files(dir_.path()).find(s), std::string::npos) << s;
}

TEST_P(BoardServer, HealthNamesTheStore) {
    Reply r = http().get("/health");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, (json{{"ok", true}, {"store", GetParam() == Store::REDIS ? "redis" : "sqlite"}}));
}

// zelmor-board run as a command to its end: its exit status, standard output and standard error.
struct Ran {
    int status = -1;
    std::string out, err;
};

// Reads standard output to its end before waiting for the exit status. The first empty line ends
// the reading, so output after a blank line would not be seen.
Ran run_board(const std::vector<std::string>& args, const std::string& err_file) {
    std::vector<std::string> argv{BOARD};
    argv.insert(argv.end(), args.begin(), args.end());
    // Tests pass the same file for several runs. Removing it first keeps an earlier run's messages
    // out of this result.
    std::filesystem::remove(err_file);
    test::ChildProcess p(argv, err_file);
    Ran r;
    for (std::string line; !(line = p.read_line(std::chrono::seconds(20))).empty();) r.out += line + "\n";
    r.status = p.wait(std::chrono::seconds(20));
    r.err = test::read_file(err_file);
    return r;
}

TEST_P(BoardServer, TheOperatorRemovesANameWithItsRunAndItsSecretWhileTheServerRuns) {
    auto remove = [&](const std::string& name, const std::string& game = "zelmor") {
        auto args = store_args();
        args.insert(args.end(), {"--remove", name, "--game", game});
        return run_board(args, dir_.file("remove.err"));
    };
    const std::string ace = holder("ACE"), bee = holder("BEE"), cat = holder("CAT");
    holder("ZZBEE", "zelmor", true);
    holder("BEE", "zelmor-test");
    score("ACE", ace, 640);
    score("BEE", bee, 900);
    score("CAT", cat, 300);
    // A holder claimed by an older server, which kept no secret in the player's own hash.
    if (redis_) { ASSERT_EQ(redis_->command("HDEL zb:{zelmor}:player:BEE secret"), ":1"); }
    // BEE's own submits race the removal: none may leave anything of BEE behind.
    std::atomic<bool> racing{true};
    std::vector<std::thread> racers;
    for (int i = 0; i < 3; ++i)
        racers.emplace_back([&, i] {
            Http h(port());
            // Each racer starts one point apart and rises by 3: 1000, 1003 and so on, then 1001,
            // 1004, then 1002, 1005. No two submits carry the same score, and all of them beat
            // BEE's 900.
            for (int64_t s = 1000 + i; racing; s += 3)
                h.post("/score?limit=5", json{{"game", "zelmor"}, {"name", "BEE"}, {"secret", bee}, {"score", s}});
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const Ran removed = remove("BEE");
    // Cleared only after the removal has finished, so submits arrive before, during and after it.
    // Those that come after must not bring the player back.
    racing = false;
    for (auto& t : racers) t.join();
    EXPECT_EQ(removed.status, 0) << removed.err;
    // The best run depends on how far the racers got, so the text is checked only up to the
    // number.
    EXPECT_NE(removed.out.find("removed BEE from zelmor (best run "), std::string::npos) << removed.out;

    // BEE had at least 900 points and would be listed first if any part of the run were left.
    EXPECT_EQ(top(), (Rows{{"ACE", 640}, {"CAT", 300}}));
    EXPECT_EQ(score("CAT", cat, 1).body.value("rank", 0), 2) << "the ranks behind close up";
    EXPECT_EQ(score("BEE", bee, 5000).body, UNNAMED) << "the old secret holds nothing";
    // The claim succeeds, but as a newcomer's with a new secret. The fallback is bee itself, so a
    // reply without a secret fails too.
    EXPECT_NE(claim("BEA", bee).value("secret", bee), bee) << "nor renames anyone";
    const std::string newcomer = holder("BEE");
    EXPECT_EQ(claim("BEE", bee), TAKEN) << "nor wins the name back";
    EXPECT_EQ(score("BEE", newcomer, 10).body.value("rank", 0), 3);
    EXPECT_EQ(claim("BEE", "", "zelmor-test"), TAKEN) << "another board's BEE stays";

    const Ran tester = remove("ZZBEE");
    EXPECT_EQ(tester.status, 0) << tester.err;
    EXPECT_NE(tester.out.find("removed ZZBEE (a tester) from zelmor (no run)"), std::string::npos) << tester.out;
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* says;
    };
    // Status 1 means that there was nobody to remove, and status 2 that the command line was
    // wrong. In both cases the reason goes to standard error and standard output stays empty.
    const std::vector<Case> cases = {
        {{"--remove", "ZZBEE", "--game", "zelmor"}, 1, "nobody holds ZZBEE on zelmor"},
        {{"--remove", "ACE", "--game", "elsewhere"}, 1, "nobody holds ACE on elsewhere"},
        {{"--remove", "ACE"}, 2, "--game KEY"},
        {{"--game", "zelmor"}, 2, "--game goes with --remove"},
        {{"--remove", "ace", "--game", "zelmor"}, 2, "--remove wants a name"},
        {{"--remove", "ACE", "--game", "Zel mor"}, 2, "--game wants a board's key"},
    };
    for (const Case& c : cases) {
        // Uses the first two arguments as the label, so each case needs at least two.
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        auto args = store_args();
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Ran r = run_board(args, dir_.file("remove.err"));
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
    if (!redis_) {
        // A mistyped database path must be reported as a failure; opening it the usual way could
        // create an empty database there.
        const Ran r = run_board({"--db", dir_.file("typo.sqlite"), "--remove", "ACE", "--game", "zelmor"},
                                dir_.file("remove.err"));
        EXPECT_EQ(r.status, 1);
        EXPECT_FALSE(std::filesystem::exists(dir_.file("typo.sqlite"))) << "no board is made for it";
    }
    // The failed commands have changed nothing: ACE, though named in several of them, still has
    // its run.
    EXPECT_EQ(top(), (Rows{{"ACE", 640}, {"CAT", 300}, {"BEE", 10}}));
}

// Runs every TEST_P once per store. The function supplies the last part of the test's name, which
// must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Stores, BoardServer, ::testing::Values(Store::SQLITE, Store::REDIS),
                         [](const auto& info) { return info.param == Store::REDIS ? "Redis" : "Sqlite"; });

// Several boards on one Redis: what one server knows, all know.
class RedisBoards : public ::testing::Test {
protected:
    void SetUp() override {
        if (test::find_program("redis-server").empty()) GTEST_SKIP() << "redis-server is not installed";
        redis_ = std::make_unique<test::RedisProcess>(dir_.path());
    }
    // Starts one more server on the shared Redis, with its own port and its own log file named
    // after it. Assertions that return early need a void function, so this one only uses EXPECT,
    // and the callers assert the port before they connect.
    std::unique_ptr<test::BoardProcess> board(const std::string& name, const std::string& rate_limit = "0") {
        auto b =
            std::make_unique<test::BoardProcess>(BOARD,
                                                 std::vector<std::string>{"--store", redis_->url(), "--port", "0",
                                                                          "--rate-limit", rate_limit, "--trust-scores"},
                                                 dir_.file(name + ".log"));
        EXPECT_GT(b->port(), 0) << test::read_file(dir_.file(name + ".log"));
        return b;
    }
    test::TempDir dir_;
    std::unique_ptr<test::RedisProcess> redis_;
};

TEST_F(RedisBoards, TwoServersShareOneClientsRateLimit) {
    auto a = board("a", "4"), b = board("b", "4");
    ASSERT_GT(a->port(), 0);
    ASSERT_GT(b->port(), 0);
    Http to_a(a->port()), to_b(b->port());
    auto claim = [](Http& h, const std::string& name) {
        return h.post("/name", json{{"name", name}, {"game", "zelmor"}});
    };
    // The claims alternate, so each server sees only two of the four. Refusing the fifth at either
    // server is possible only if they count together.
    EXPECT_EQ(claim(to_a, "ACE").status, 200);
    EXPECT_EQ(claim(to_b, "BEE").status, 200);
    EXPECT_EQ(claim(to_a, "CAT").status, 200);
    EXPECT_EQ(claim(to_b, "DOG").status, 200);
    for (Http* h : {&to_a, &to_b}) {
        Reply over = claim(*h, "EEL");
        EXPECT_EQ(over.status, 429);
        EXPECT_GE(std::atoi(over.retry_after.c_str()), 1) << over.retry_after;
    }
    // One small key for the client, gone once its bucket would be full again (within the minute).
    const std::string ttl = redis_->command("PTTL zb:rate:127.0.0.1");
    // Redis marks an integer reply with a colon, which the checks below skip. PTTL gives -1 for a
    // key without an expiry and -2 for a missing key, so requiring more than 0 rules out both.
    ASSERT_TRUE(ttl.starts_with(":")) << ttl;
    EXPECT_GT(std::atoll(ttl.c_str() + 1), 0) << ttl;
    EXPECT_LE(std::atoll(ttl.c_str() + 1), 60'000) << ttl;
    EXPECT_EQ(a->process().stop(SIGTERM), 0);
    EXPECT_EQ(b->process().stop(SIGTERM), 0);
}

TEST_F(RedisBoards, HealthIsA503WhileRedisRefusesWrites) {
    auto b = board("board");
    ASSERT_GT(b->port(), 0);
    Http http(b->port());
    ASSERT_EQ(http.get("/health").status, 200);
    struct Case {
        const char* what;
        std::string spoil, mend;
    };
    // Three states in which Redis still answers but takes no writes: it demands a replica and has
    // none, its memory limit is one byte, or it follows a master at a port picked as free and is
    // read-only meanwhile. Each entry pairs the command that causes the state with the one that
    // ends it.
    const std::vector<Case> cases = {
        {"too few replicas", "CONFIG SET min-replicas-to-write 1", "CONFIG SET min-replicas-to-write 0"},
        {"its memory full", "CONFIG SET maxmemory 1", "CONFIG SET maxmemory 0"},
        {"a read-only replica", "REPLICAOF 127.0.0.1 " + std::to_string(test::free_port()), "REPLICAOF NO ONE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(redis_->command(c.spoil), "+OK");
        EXPECT_EQ(redis_->command("PING"), "+PONG") << "it still answers";
        // PING has just succeeded, so a health check that only asked whether Redis answers would
        // wrongly report 200 here.
        EXPECT_EQ(http.get("/health").status, 503);
        EXPECT_EQ(http.post("/name", json{{"name", "ACE"}, {"game", "zelmor"}}).status, 503);
        // Must succeed before the next case begins, or the 503 there could come from this one.
        ASSERT_EQ(redis_->command(c.mend), "+OK");
        // The same server recovers by itself once Redis takes writes again, without a restart.
        EXPECT_EQ(http.get("/health").status, 200);
    }
    EXPECT_EQ(b->process().stop(SIGTERM), 0);
}

} // namespace

// The world board's client against the real server: claiming, submitting with the quiet
// re-claim, reading with the throttle, the two addresses and the one-request guard. Also the
// name rules, the choice of board and replies of the wrong shape, as tables.
#include <array>
#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <thread>

#include "engine/app.hpp"
#include "engine/http_client.hpp"
#include "game/board/board_reply.hpp"
#include "game/board/leaderboard.hpp"
#include "support/board_server.hpp"

using zelmor::BoardRow;
using zelmor::Leaderboard;
using zelmor::testing::BoardServer;
using zelmor::testing::closed_port_url;

namespace {

const char* const DUMMY_SECRET = "0f0e0d0c-0b0a-4908-8706-050403020100";

class BoardClient : public ::testing::Test {
protected:
    ::test::TempDir data;
    BoardServer server;
    std::unique_ptr<eng::App> app;

    void SetUp() override {
        if (!server.running()) GTEST_SKIP() << server.error();
        eng::Options o;
        o.headless = true;
        o.fixed_fps = 60;
        o.user_data = data.path();
        app = std::make_unique<eng::App>(o);
        app->tree().set_root(std::make_unique<eng::Node>("root"));
    }

    Leaderboard* client(const std::string& board = "zelmor-test") {
        auto* b = app->tree().root()->make_child<Leaderboard>(app->http());
        b->hosts = {server.url(), server.url()};
        b->game_key = board;
        return b;
    }

    // Frames at about eight times real speed until the condition holds (or 15 s of real time).
    template <class Pred> bool step_until(Pred pred) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (!pred()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            app->step_frame(1.0 / 60);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    // Runs one of the client's operations to its end.
    template <class T> T finish(eng::Co<T> work) {
        std::optional<T> out;
        app->tree().start(
            [](eng::Co<T> w, std::optional<T>* o) -> eng::Task { *o = co_await w; }(std::move(work), &out));
        EXPECT_TRUE(step_until([&] { return out.has_value(); })) << "the request did not end";
        return out.value_or(T{});
    }

    std::uint64_t sent() const { return app->http().started_count(); }
};

struct Heard {
    std::vector<std::pair<bool, std::string>> names;
    std::vector<std::vector<BoardRow>> tops;
    std::vector<int> ranks;
    int renewed = 0;
    explicit Heard(Leaderboard* b) {
        b->name_result.connect([this](bool ok, const std::string& r) { names.emplace_back(ok, r); });
        b->top_result.connect([this](const std::vector<BoardRow>& rows) { tops.push_back(rows); });
        b->score_result.connect([this](int rank, const std::vector<BoardRow>&) { ranks.push_back(rank); });
        b->secret_renewed.connect([this] { ++renewed; });
    }
};

bool lists(const std::vector<BoardRow>& rows, const std::string& name) {
    for (const BoardRow& r : rows)
        if (r.name == name) return true;
    return false;
}

TEST_F(BoardClient, ClaimGivesTheCleanedNameAndASecret) {
    Leaderboard* b = client();
    Heard heard(b);
    EXPECT_EQ(finish(b->claiming("Zel-mor 1", false)), Leaderboard::Claim::OK);
    EXPECT_EQ(b->player_name, "ZELMOR1");
    EXPECT_EQ(b->secret.size(), 36u) << "the server's secret is a UUID";
    EXPECT_TRUE(b->has_name());
    EXPECT_EQ(b->last_error, "");
    ASSERT_EQ(heard.names.size(), 1u);
    EXPECT_EQ(heard.names[0], std::make_pair(true, std::string("ZELMOR1")));

    // The holder of the secret may claim its own name again; anyone else finds it taken.
    const std::string secret = b->secret;
    EXPECT_EQ(finish(b->claiming("ZELMOR1", true)), Leaderboard::Claim::OK);
    EXPECT_EQ(b->player_name, "ZELMOR1");
    Leaderboard* other = client();
    Heard other_heard(other);
    EXPECT_EQ(finish(other->claiming("ZELMOR1", false)), Leaderboard::Claim::TAKEN);
    EXPECT_EQ(other->last_error, "NOME GIÀ PRESO");
    EXPECT_FALSE(other->has_name());
    EXPECT_EQ(other_heard.names.back(), std::make_pair(false, std::string("NOME GIÀ PRESO")));
}

TEST_F(BoardClient, AFailedClaimKeepsNameAndSecret) {
    Leaderboard* b = client();
    b->player_name = "VECCHIO";
    b->secret = DUMMY_SECRET;
    Heard heard(b);
    const auto before = sent();
    EXPECT_EQ(finish(b->claiming("ab", false)), Leaderboard::Claim::INVALID);
    EXPECT_EQ(sent(), before) << "an invalid name is not sent";
    EXPECT_EQ(heard.names.back(), std::make_pair(false, std::string("NOME NON VALIDO")));
    EXPECT_EQ(b->player_name, "VECCHIO");
    EXPECT_EQ(b->secret, DUMMY_SECRET);
    // Quiet: the message is kept, nobody is told.
    EXPECT_EQ(finish(b->claiming("?!", true)), Leaderboard::Claim::INVALID);
    EXPECT_EQ(heard.names.size(), 1u);
    EXPECT_EQ(b->last_error, "NOME NON VALIDO");
}

TEST_F(BoardClient, SubmitsAreRankedByTheBestRun) {
    Leaderboard* b = client();
    Heard heard(b);
    finish(b->claiming("PRIMO", false));
    ASSERT_TRUE(b->has_name());
    EXPECT_TRUE(finish(b->submitting(4242)));
    EXPECT_EQ(b->last_rank, 1);
    ASSERT_EQ(b->rows.size(), 1u);
    EXPECT_EQ(b->rows[0], (BoardRow{"PRIMO", 4242}));
    EXPECT_TRUE(finish(b->submitting(999)));
    EXPECT_EQ(b->last_rank, 1);
    EXPECT_EQ(b->rows[0].score, 4242) << "a lower score does not replace the best";
    EXPECT_EQ(heard.ranks, (std::vector<int>{1, 1}));

    // A score of 0 (and a client without a name) sends nothing.
    const auto before = sent();
    EXPECT_FALSE(finish(b->submitting(0)));
    Leaderboard* nameless = client();
    EXPECT_FALSE(finish(nameless->submitting(500)));
    EXPECT_EQ(sent(), before);
}

TEST_F(BoardClient, ALostNameIsTakenBackQuietlyUnderANewSecret) {
    Leaderboard* b = client("zelmor-probe-lost");
    b->player_name = "MAINATO2";
    b->secret = DUMMY_SECRET; // a board that has never seen the name
    Heard heard(b);
    EXPECT_TRUE(finish(b->submitting(1234)));
    EXPECT_EQ(b->player_name, "MAINATO2");
    EXPECT_NE(b->secret, DUMMY_SECRET);
    EXPECT_EQ(b->secret.size(), 36u);
    EXPECT_EQ(heard.renewed, 1) << "the holder is told to store the renewed secret";
    EXPECT_TRUE(heard.names.empty()) << "a quiet re-claim tells nobody";
    EXPECT_EQ(heard.ranks, (std::vector<int>{1}));
    EXPECT_TRUE(lists(b->rows, "MAINATO2"));
}

TEST_F(BoardClient, ANameTakenBySomeoneElseIsOnlyReported) {
    Leaderboard* holder = client("zelmor-probe-taken");
    finish(holder->claiming("ALTRUI2", false));
    ASSERT_TRUE(finish(holder->submitting(50)));

    Leaderboard* poser = client("zelmor-probe-taken");
    poser->player_name = "ALTRUI2";
    poser->secret = DUMMY_SECRET;
    Heard heard(poser);
    const auto before = sent();
    EXPECT_FALSE(finish(poser->submitting(9999)));
    EXPECT_EQ(sent() - before, 2u) << "one score and one claim; the score is not sent again";
    ASSERT_EQ(heard.names.size(), 1u);
    EXPECT_EQ(heard.names[0], std::make_pair(false, std::string("IL NOME NON È PIÙ TUO, SCEGLINE UN ALTRO")));
    EXPECT_TRUE(heard.ranks.empty());
    EXPECT_EQ(heard.renewed, 0);
    EXPECT_EQ(poser->player_name, "ALTRUI2");
    EXPECT_EQ(poser->secret, DUMMY_SECRET);

    finish(holder->fetching_top(10, true));
    ASSERT_EQ(holder->rows.size(), 1u);
    EXPECT_EQ(holder->rows[0], (BoardRow{"ALTRUI2", 50}));
}

TEST_F(BoardClient, TestersAreRankedButNeverListed) {
    Leaderboard* b = client("zelmor-probe-testers");
    finish(b->claiming("ZZDALGIOCO", false));
    EXPECT_EQ(b->player_name, "ZZDALGIO") << "cut to eight characters";
    EXPECT_TRUE(finish(b->submitting(777777)));
    EXPECT_GE(b->last_rank, 1);
    finish(b->fetching_top(10, true));
    EXPECT_FALSE(lists(b->rows, "ZZDALGIO"));
}

TEST_F(BoardClient, UnforcedReadsAreThrottledForTwentySeconds) {
    Leaderboard* b = client();
    finish(b->claiming("LETTORE", false));
    finish(b->submitting(10));
    Heard heard(b);
    auto before = sent();
    EXPECT_TRUE(finish(b->fetching_top(20, false)));
    EXPECT_EQ(sent() - before, 1u);
    ASSERT_EQ(b->rows.size(), 1u);
    // Within 20 s: nothing is sent, the cached rows are told again.
    b->rows.push_back({"CACHE", 1});
    EXPECT_FALSE(finish(b->fetching_top(20, false)));
    EXPECT_EQ(sent() - before, 1u);
    ASSERT_EQ(heard.tops.size(), 2u);
    EXPECT_EQ(heard.tops[1].size(), 2u);
    // Forced, it goes at once.
    EXPECT_TRUE(finish(b->fetching_top(20, true)));
    EXPECT_EQ(sent() - before, 2u);
    EXPECT_EQ(b->rows.size(), 1u);
    // And after 20 s of game time, unforced too.
    const double from = b->now();
    for (int i = 0; b->now() - from < Leaderboard::READ_EVERY; ++i) app->step_frame(1.0 / 60);
    EXPECT_TRUE(finish(b->fetching_top(20, false)));
    EXPECT_EQ(sent() - before, 3u);
}

TEST_F(BoardClient, TheAddressThatAnsweredIsTriedFirst) {
    Leaderboard* b = client();
    b->hosts = {closed_port_url(), server.url()};
    auto before = sent();
    EXPECT_TRUE(finish(b->fetching_top(5, true)));
    EXPECT_EQ(sent() - before, 2u) << "the primary, then the fallback";
    EXPECT_EQ(b->_host, 1);
    before = sent();
    EXPECT_TRUE(finish(b->fetching_top(5, true)));
    EXPECT_EQ(sent() - before, 1u) << "the fallback first now";

    // Neither answers: the claim says so, the read tells the cached rows.
    b->hosts = {closed_port_url(), closed_port_url()};
    Heard heard(b);
    EXPECT_EQ(finish(b->claiming("NESSUNO", false)), Leaderboard::Claim::UNREACHABLE);
    EXPECT_EQ(heard.names.back(), std::make_pair(false, std::string("SERVER NON RAGGIUNGIBILE")));
    b->rows = {{"VECCHIA", 3}};
    EXPECT_FALSE(finish(b->fetching_top(5, true)));
    EXPECT_EQ(heard.tops.back(), (std::vector<BoardRow>{{"VECCHIA", 3}}));
}

// The secret is a credential: a request carrying it goes to the address that gave it and to no
// other, even when that one does not answer. Reads still try both.
TEST_F(BoardClient, TheSecretGoesOnlyToTheAddressThatGaveIt) {
    Leaderboard* b = client();
    b->hosts = {server.url(), closed_port_url()};
    ASSERT_EQ(finish(b->claiming("SEGRETO", true)), Leaderboard::Claim::OK);
    EXPECT_EQ(b->_secret_host, 0);

    // The primary goes away; whoever listens at the fallback must not get the secret.
    b->hosts = {closed_port_url(), server.url()};
    auto before = sent();
    EXPECT_FALSE(finish(b->submitting(100)));
    EXPECT_EQ(sent() - before, 1u) << "the score with its secret, at the primary alone";
    before = sent();
    EXPECT_EQ(finish(b->claiming("SEGRETO", true)), Leaderboard::Claim::UNREACHABLE);
    EXPECT_EQ(sent() - before, 1u) << "a claim carrying the secret, likewise";
    before = sent();
    EXPECT_TRUE(finish(b->fetching_top(5, true)));
    EXPECT_EQ(sent() - before, 2u) << "a read has no secret and tries both";
    before = sent();
    EXPECT_FALSE(finish(b->submitting(100)));
    EXPECT_EQ(sent() - before, 1u) << "the read's answer did not move the secret";

    // A name first claimed at the fallback has its secret there.
    b->player_name.clear();
    b->secret.clear();
    ASSERT_EQ(finish(b->claiming("ALTROVE", true)), Leaderboard::Claim::OK);
    EXPECT_EQ(b->_secret_host, 1);
    before = sent();
    EXPECT_TRUE(finish(b->submitting(50)));
    EXPECT_EQ(sent() - before, 1u);
}

// A board the player names is the only one asked; one the client cannot use asks none.
TEST_F(BoardClient, ANamedBoardIsTheOnlyOne) {
    const std::string closed = closed_port_url();
    setenv("ZELMOR_BOARD_URL", (closed + "/").c_str(), 1);
    auto* b = app->tree().root()->make_child<Leaderboard>(app->http());
    EXPECT_EQ(b->hosts, (std::array<std::string, 2>{closed, ""}));
    auto before = sent();
    EXPECT_EQ(finish(b->claiming("NOMINATO", true)), Leaderboard::Claim::UNREACHABLE);
    EXPECT_EQ(sent() - before, 1u) << "never the build's fallback";

    setenv("ZELMOR_BOARD_URL", "https://board.example.org:7779", 1);
    b = app->tree().root()->make_child<Leaderboard>(app->http());
    unsetenv("ZELMOR_BOARD_URL");
    EXPECT_EQ(b->hosts, (std::array<std::string, 2>{"", ""}));
    b->player_name = "NOMINATO";
    b->secret = DUMMY_SECRET;
    before = sent();
    EXPECT_EQ(finish(b->claiming("NOMINATO", true)), Leaderboard::Claim::UNREACHABLE);
    EXPECT_FALSE(finish(b->submitting(10)));
    EXPECT_FALSE(finish(b->fetching_top(5, true)));
    EXPECT_EQ(sent(), before) << "nothing sent anywhere";
}

TEST_F(BoardClient, ARequestWhileOneIsOutSendsNothing) {
    Leaderboard* b = client();
    Heard heard(b);
    b->fetch_top(100, true);
    EXPECT_TRUE(b->_busy);
    const auto before = sent();
    b->claim("SECONDO");
    b->fetch_top(10, true);
    b->player_name = "SECONDO";
    b->secret = DUMMY_SECRET;
    b->submit(100);
    EXPECT_EQ(sent(), before);
    ASSERT_EQ(heard.names.size(), 1u);
    EXPECT_EQ(heard.names[0], std::make_pair(false, std::string("SERVER NON RAGGIUNGIBILE")));
    EXPECT_EQ(heard.tops.size(), 1u) << "the second read told the cached rows at once";
    EXPECT_TRUE(step_until([&] { return !b->_busy; }));
    EXPECT_EQ(heard.tops.size(), 2u);
}

} // namespace

// ---- without a server

TEST(BoardNames, CleanAndValid) {
    struct Case {
        const char* raw;
        const char* clean;
        bool valid; // of the raw text as it is
    } cases[] = {
        {"ab-c 12?x", "ABC12X", false},
        {"abcdefghij", "ABCDEFGH", false},
        {"AB", "AB", false},
        {"abc", "ABC", false},
        {"ABC", "ABC", true},
        {"ZZ9", "ZZ9", true},
        {"ABCDEFGH", "ABCDEFGH", true},
        {"ABCDEFGHI", "ABCDEFGH", false},
        {"ÀBC", "BC", false},
        {"", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Leaderboard::clean(c.raw), c.clean) << c.raw;
        EXPECT_EQ(Leaderboard::is_valid(c.raw), c.valid) << c.raw;
    }
    EXPECT_TRUE(Leaderboard::is_tester("ZZTOP"));
    EXPECT_TRUE(Leaderboard::is_tester("ZZ9"));
    EXPECT_FALSE(Leaderboard::is_tester("AZZ"));
    EXPECT_FALSE(Leaderboard::is_tester("Z"));
}

TEST(BoardChoice, EnvKey) {
    using Args = std::vector<std::string>;
    struct Case {
        Args args;
        bool development;
        const char* model;
        const char* key;
    } cases[] = {
        {{}, false, "ThinkPad X1", "zelmor"},
        {{}, true, "ThinkPad X1", "zelmor-test"},
        {{"menu"}, false, "ThinkPad X1", "zelmor-test"},
        {{"realboard"}, true, "ThinkPad X1", "zelmor"},
        {{"menu", "realboard"}, false, "Android SDK built for x86", "zelmor"},
        {{}, false, "Android SDK built for x86", "zelmor-test"},
        {{}, false, "iPhone Simulator", "zelmor-test"},
        {{}, false, "Generic Emulator", "zelmor-test"},
    };
    for (const Case& c : cases) EXPECT_EQ(Leaderboard::env_key(c.args, c.development, c.model), c.key) << c.model;
}

TEST(BoardChoice, TheAddresses) {
    struct Case {
        const char* named;
        const char* primary; // nullptr: refused, no address at all
    } cases[] = {
        {"http://board.example.org:7779", "http://board.example.org:7779"},
        {"http://board.example.org:7779//", "http://board.example.org:7779"},
        {"HTTP://10.0.0.2/zelmor/", "HTTP://10.0.0.2/zelmor"},
        {"http://[::1]:7779", "http://[::1]:7779"},
        {"https://board.example.org", nullptr},
        {"board.example.org:7779", nullptr},
        {"ftp://board.example.org", nullptr},
        {"http://", nullptr},
        {"http://:7779", nullptr},
        {"http://board.example.org:", nullptr},
        {"http://board.example.org:0", nullptr},
        {"http://board.example.org:65536", nullptr},
        {"http://board.example.org:77x9", nullptr},
        {"http://user:password@board.example.org", nullptr},
        {"http://board.example.org/?x=1", nullptr},
        {"http://board example.org", nullptr},
        {"http://board.example.org/\r\nX-Injected: 1", nullptr},
        {"http://[::1", nullptr},
        {"http://[::1]x", nullptr},
    };
    for (const Case& c : cases) {
        const Leaderboard::Addresses a = Leaderboard::choose_addresses(c.named);
        EXPECT_EQ(a.hosts[0], c.primary ? c.primary : "") << c.named;
        EXPECT_EQ(a.hosts[1], "") << c.named << ": a named board has no fallback";
        EXPECT_EQ(a.problem.empty(), c.primary != nullptr) << c.named;
    }
    const Leaderboard::Addresses built = Leaderboard::choose_addresses("");
    EXPECT_FALSE(built.hosts[0].empty());
    EXPECT_FALSE(built.hosts[1].empty()) << "the build's own two";
    EXPECT_TRUE(built.problem.empty());
}

TEST(BoardReplies, WrongShapesCountAsMissing) {
    using zelmor::board_reply::object;
    namespace reply = zelmor::board_reply;
    EXPECT_FALSE(object("[1,2]"));
    EXPECT_FALSE(object("\"ok\""));
    EXPECT_FALSE(object("{\"ok\":"));
    EXPECT_FALSE(object(""));
    // Nesting deep enough to exhaust the stack when copied or freed is refused unparsed.
    EXPECT_FALSE(object("{\"top\":" + std::string(200000, '[') + std::string(200000, ']') + "}"));
    EXPECT_TRUE(object(R"({"top":[{"name":"[{[","score":1}]})")) << "brackets inside texts do not count";
    ASSERT_TRUE(object("{}"));

    struct Flag {
        const char* body;
        bool set;
    } flags[] = {
        {R"({"ok":true})", true},   {R"({"ok":1})", true},   {R"({"ok":0.5})", true}, {R"({"ok":"yes"})", true},
        {R"({"ok":false})", false}, {R"({"ok":0})", false},  {R"({"ok":""})", false}, {R"({"ok":null})", false},
        {R"({"ok":[1]})", false},   {R"({"ok":{}})", false}, {R"({})", false},
    };
    for (const Flag& f : flags) EXPECT_EQ(reply::flag(*object(f.body), "ok"), f.set) << f.body;

    EXPECT_EQ(reply::rank(*object(R"({"rank":7})")), 7);
    EXPECT_EQ(reply::rank(*object(R"({"rank":7.9})")), 7);
    EXPECT_EQ(reply::rank(*object(R"({"rank":"7"})")), 0);
    EXPECT_EQ(reply::rank(*object(R"({"rank":1e300})")), 0);
    EXPECT_EQ(reply::name(*object(R"({"name":"ABC"})")), "ABC");
    EXPECT_EQ(reply::name(*object(R"({"name":42})")), "");
    EXPECT_EQ(reply::name(*object(("{\"name\":\"" + std::string(10000, 'A') + "\"}").c_str())), "");
    EXPECT_EQ(reply::secret(*object(R"({"secret":"ab\ncd"})")), "");
    EXPECT_EQ(reply::secret(*object(R"({"secret":["x"]})")), "");

    const auto rows = reply::rows(
        *object(R"({"top":[{"name":"UNO","score":10},7,{"name":"a\nb","score":"9"},{"score":3.7},{"name":"X"}]})"),
        100);
    EXPECT_EQ(rows, (std::vector<BoardRow>{{"UNO", 10}, {"", 0}, {"", 0}, {"", 3}, {"X", 0}}));
    EXPECT_TRUE(reply::rows(*object(R"({"top":{"name":"UNO"}})"), 100).empty());
    EXPECT_EQ(reply::rows(*object(R"({"top":[{},{},{},{},{},{}]})"), 5).size(), 5u) << "no more than asked for";
    // A secret from a damaged settings file still makes a body.
    EXPECT_NO_THROW((void)reply::encode({{"secret", std::string("\xff\xfe")}}));
}

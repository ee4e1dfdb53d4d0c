// zelmor-board as a program: its command line and exit codes, the files it makes, and clients that
// misbehave (silent, trickling or too many connections).
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <httplib.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "support/scratch_files.hpp"
#include "support/server_processes.hpp"

namespace {

// Runs the board's executable as a child process and judges it from outside, by its exit status,
// standard error, files on disk and raw sockets. Runs that should end by themselves go through the
// fixture's run(), which waits for the exit and hands back the status with the error text. Runs
// that should keep serving are held in a test::BoardProcess, started with "--port 0" so that the
// system picks a free port, which port() then reports. Databases, logs and captured errors go in
// the fixture's temporary directory, and gtest builds a new fixture for each test, so no test sees
// another's files.
const std::string BOARD = ZELMOR_BOARD_BIN;

class BoardProgram : public ::testing::Test {
protected:
    // Runs zelmor-board to its end; the exit status and what it wrote on standard error.
    std::pair<int, std::string> run(const std::vector<std::string>& args, std::string* out = nullptr,
                                    const std::vector<std::string>& env = {}) {
        std::vector<std::string> argv{BOARD};
        argv.insert(argv.end(), args.begin(), args.end());
        // The counter gives each run its own file, so a test that calls run() in a loop reads back
        // only the errors of the latest call.
        std::string err_file = dir_.file("stderr-" + std::to_string(runs_++));
        test::ChildProcess p(argv, err_file, env);
        // Standard output is read before the wait; the newline is put back because read_line
        // returns the text without it.
        std::string line, all;
        while (!(line = p.read_line(std::chrono::seconds(10))).empty()) all += line + "\n";
        // Replaced, not appended to, so one string can serve several runs, as with --help and then
        // --version.
        if (out) *out = all;
        int status = p.wait(std::chrono::seconds(10));
        return {status, test::read_file(err_file)};
    }
    test::TempDir dir_;
    int runs_ = 0;
};

// Exit 2 is kept for arguments that are wrong in themselves; a store or an address that fails at
// run time gives 1. The cases include values just past a limit, such as port 65536 when the
// highest is 65535, and --db together with --store.
TEST_F(BoardProgram, ABadCommandLineIsOneLineAndTheUsageWithExit2) {
    const std::vector<std::vector<std::string>> bad = {
        {"--bogus"},
        {"--port"},
        {"--port", "http"},
        {"--port", "65536"},
        {"--port", "-1"},
        {"--threads", "0"},
        {"--rate-limit", "-1"},
        {"--rate-limit", "ten"},
        {"--store", "mysql://x:1"},
        {"--store", "redis://:6379"},
        {"--store", "redis://h:port"},
        {"--store", "redis://h:1/x"},
        {"--db", ""},
        {"--db", "a.sqlite", "--store", "redis://127.0.0.1:6379"},
        {"extra"},
    };
    for (const auto& args : bad) {
        auto [status, err] = run(args);
        EXPECT_EQ(status, 2) << args[0];
        EXPECT_TRUE(err.starts_with("zelmor-board: ")) << err;
        // The leading newline in the searched text requires the usage to start on a line of its
        // own, after the message.
        EXPECT_NE(err.find("\nusage: zelmor-board"), std::string::npos) << err;
    }
    std::string out;
    // Help that was asked for goes to standard output with exit 0, unlike the usage printed after
    // a mistake.
    EXPECT_EQ(run({"--help"}, &out).first, 0);
    EXPECT_TRUE(out.starts_with("usage: zelmor-board")) << out;
    EXPECT_EQ(run({"--version"}, &out).first, 0);
    EXPECT_TRUE(out.starts_with("zelmor-board 0.")) << out;
}

TEST_F(BoardProgram, AStoreThatCannotBeOpenedIsOneLineAndExit1) {
    // This file exists and can be read, so the refusal has to come from its contents.
    test::write_file(dir_.file("not-a-database"), "these are not the pages of a database, just text");
    const std::vector<std::vector<std::string>> cases = {
        {"--db", dir_.file("missing/board.sqlite")},
        {"--db", dir_.file("not-a-database")},
        {"--db", dir_.path()},
        {"--store", "redis://127.0.0.1:" + std::to_string(test::free_port())},
    };
    for (auto args : cases) {
        // Port 0 rules out a busy port as the reason for the failure.
        args.insert(args.end(), {"--port", "0"});
        auto [status, err] = run(args);
        EXPECT_EQ(status, 1) << args[1];
        EXPECT_TRUE(err.starts_with("zelmor-board: cannot open the store: ")) << err;
        // Exactly one newline: no usage follows here, unlike after a bad command line.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
    // This board stays up and holds its port while the second one tries it; the second has its own
    // database, so only the port can clash.
    test::BoardProcess first(BOARD, {"--db", dir_.file("a.sqlite"), "--port", "0"}, dir_.file("a.log"));
    auto [status, err] = run({"--db", dir_.file("b.sqlite"), "--port", std::to_string(first.port())});
    EXPECT_EQ(status, 1) << "a port in use";
    EXPECT_NE(err.find("cannot listen on 127.0.0.1:" + std::to_string(first.port())), std::string::npos) << err;
}

TEST_F(BoardProgram, AnAddressItCannotListenOnSaysWhyAndMakesNoFile) {
    // 192.0.2.1 is kept for documentation: no machine has it.
    for (std::string address : {"999.1.2.3", "no-such-host.invalid", "192.0.2.1", "127.0.0.1 "}) {
        // Without --db the board would go under XDG_DATA_HOME, which points at a directory that
        // does not exist yet, so any trace of it shows that a failed start left files behind.
        auto [status, err] = run({"--listen", address, "--port", "0"}, nullptr, {"XDG_DATA_HOME=" + dir_.file("data")});
        EXPECT_EQ(status, 1) << address;
        auto said = "zelmor-board: cannot listen on " + address + ":0: ";
        // More than five characters must follow the prefix, so an empty reason with just its
        // newline does not pass.
        EXPECT_TRUE(err.starts_with(said) && err.size() > said.size() + 5) << err;
        EXPECT_FALSE(std::filesystem::exists(dir_.file("data"))) << address << ": the default board was made";
    }
}

TEST_F(BoardProgram, TheDefaultBoardFileIsOwnerOnlyUnderXdgDataHome) {
    test::BoardProcess board(BOARD, {"--port", "0"}, dir_.file("board.log"), {"XDG_DATA_HOME=" + dir_.path()});
    ASSERT_GT(board.port(), 0);
    EXPECT_EQ(board.listening_line(), "listening on 127.0.0.1:" + std::to_string(board.port()));
    EXPECT_EQ(test::permissions(dir_.file("zelmor-board")), 0700);
    EXPECT_EQ(test::permissions(dir_.file("zelmor-board/board.sqlite")), 0600);
    EXPECT_EQ(board.process().stop(SIGTERM), 0);
}

TEST_F(BoardProgram, IdleAndSlowClientsDoNotStarveTheOthers) {
    // One worker, and more silent and trickling connections than workers could ever wait on.
    test::BoardProcess board(BOARD, {"--db", dir_.file("b.sqlite"), "--port", "0", "--threads", "1"},
                             dir_.file("board.log"));
    ASSERT_GT(board.port(), 0);
    std::vector<int> sockets;
    for (int i = 0; i < 40; ++i) sockets.push_back(test::connect_local(board.port()));
    for (int i = 0; i < 10; ++i) {
        int s = test::connect_local(board.port());
        // The headers are complete but the body is 4 bytes of the 40 announced. The five rounds
        // below add one byte each, reaching 9, so the request stays unfinished throughout.
        std::string part = "POST /name HTTP/1.1\r\nHost: x\r\nContent-Length: 40\r\n\r\n{\"na";
        ::send(s, part.data(), part.size(), MSG_NOSIGNAL);
        sockets.push_back(s);
    }
    httplib::Client client("127.0.0.1", board.port());
    client.set_read_timeout(2); // a worker held by any of them for its time-outs would take 5 s or more
    for (int i = 0; i < 5; ++i) {
        auto r = client.Get("/health");
        ASSERT_TRUE(r) << "no answer within 2 s";
        EXPECT_EQ(r->status, 200);
        // MSG_NOSIGNAL matters here: writing to a connection the server has already closed would
        // otherwise raise SIGPIPE and end the test program.
        for (int s : sockets) ::send(s, "m", 1, MSG_NOSIGNAL); // keep trickling
    }
    // The sockets are closed only after this, so the stop happens with the clients still holding
    // their ends open.
    EXPECT_EQ(board.process().stop(SIGTERM), 0) << "and they do not hold up the end";
    for (int s : sockets) ::close(s);
}

TEST_F(BoardProgram, ConnectionsOverTheCapPerAddressGet503) {
    test::BoardProcess board(BOARD, {"--db", dir_.file("b.sqlite"), "--port", "0"}, dir_.file("board.log"));
    ASSERT_GT(board.port(), 0);
    // Opened all at once, well within the time the server gives a silent connection.
    std::vector<int> held;
    for (int i = 0; i < 600; ++i) {
        held.push_back(test::connect_local(board.port()));
        ASSERT_GE(held.back(), 0);
    }
    std::string refused;
    std::vector<pollfd> polls;
    for (int s : held) polls.push_back({s, POLLIN, 0});
    // Returns as soon as one socket has something to read, or after 2 s. None of these connections
    // sent a request, so an answer on one can only be a refusal.
    ASSERT_GT(::poll(polls.data(), polls.size(), 2000), 0) << "no connection was refused";
    int answered = 0;
    for (const auto& p : polls) {
        if (!(p.revents & POLLIN)) continue;
        ++answered;
        char buf[256] = {};
        // Keeps the first text received; the byte left out of the length keeps the buffer
        // zero-terminated.
        if (::recv(p.fd, buf, sizeof buf - 1, MSG_DONTWAIT) > 0 && refused.empty()) refused = buf;
    }
    EXPECT_LT(answered, 600) << "the first ones are let in";
    EXPECT_TRUE(refused.starts_with("HTTP/1.1 503")) << "no connection was refused";
    EXPECT_NE(refused.find("{\"error\": "), std::string::npos) << refused;
    for (int s : held) ::close(s);
    httplib::Client client("127.0.0.1", board.port());
    // Up to 50 tries with 20 ms between them, about a second in all, for the freed places to be
    // noticed.
    for (int i = 0; i < 50; ++i) { // the closed ones are counted off as the server notices them
        auto r = client.Get("/health");
        if (r && r->status == 200) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Asked once more outside the loop, so running out of tries fails the test.
    auto r = client.Get("/health");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(board.process().stop(SIGTERM), 0);
}

} // namespace

// The Debian packages, made by CPack from this build: three of them with the right contents and
// dependencies, clean for lintian, hardened programs, a service unit systemd accepts and confines,
// and, unpacked into a throwaway root, a server that runs as its unit starts it and a game that runs.
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <httplib.h>
#include <map>
#include <regex>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>

#include "support/scratch_files.hpp"
#include "support/server_processes.hpp"

namespace fs = std::filesystem;

namespace {

// Set by the build. It is part of each package's file name and of the exact version of zelmor-data
// that the game must depend on.
const std::string VERSION = ZELMOR_VERSION;
// Paths as on an installed system. The tests put the throwaway root before them, or a dot to match
// dpkg-deb's listing.
const std::string UNIT = "/lib/systemd/system/zelmor-board.service";
const std::string DEFAULTS = "/etc/default/zelmor-board";

// Single quotes keep the shell from splitting or expanding the word; s must not contain one
// itself.
std::string shell_word(const std::string& s) { return "'" + s + "'"; }

// Runs a shell command with both output streams in `log`; its exit status.
int run(const std::string& command, const std::string& log) {
    // The redirections bind to the last command of an && chain, so a command that needs all its
    // output caught goes in parentheses. With /dev/null as input, a program that asks a question
    // gets end of file and cannot hang the test.
    const std::string full = command + " >" + shell_word(log) + " 2>&1 </dev/null";
    const int status = std::system(full.c_str());
    // -1 covers both a shell that could not be started and one ended by a signal, so comparing
    // with 0 catches every failure.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Splits on any run of white space, newlines included, and knows no quoting. Empty text gives no
// words.
std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// KEY=VALUE lines as systemd reads an EnvironmentFile= (comments, blank lines, one pair of quotes).
std::map<std::string, std::string> environment_file(const std::string& path) {
    std::map<std::string, std::string> vars;
    std::istringstream in(test::read_file(path));
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string value = line.substr(eq + 1);
        // Strips one matching pair only: "a b" in quotes becomes a b. The length check keeps a
        // lone quote from counting as both ends.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        // A later line for the same key replaces the earlier one.
        vars[line.substr(0, eq)] = value;
    }
    return vars;
}

// Every value of a key in the unit's [Service] section, in order.
std::vector<std::string> unit_values(const std::string& unit, const std::string& key) {
    std::vector<std::string> values;
    std::istringstream in(unit);
    // The equals sign is part of the match, so asking for Environment does not pick up
    // EnvironmentFile= lines.
    for (std::string line; std::getline(in, line);)
        if (line.starts_with(key + "=")) values.push_back(line.substr(key.size() + 1));
    return values;
}

// Builds and unpacks the packages once for the whole suite, as that is the slow part; the tests
// then look at the .deb files in out_ and at the unpacked tree in root_.
class Packages : public ::testing::Test {
protected:
    // Keeps the outcome in status_ and log_ and asserts nothing here; SetUp reports it in each
    // test.
    static void SetUpTestSuite() {
        scratch_ = new test::TempDir;
        // Nothing is built in this case and status_ stays at -1, which SetUp does not reach
        // because it skips first.
        if (!ZELMOR_HARDENED) return;
        const std::string log = scratch_->file("cpack.log");
        out_ = scratch_->file("out");
        root_ = scratch_->file("root");
        fs::create_directories(root_);
        // Run from the build directory, where CPack looks for its configuration by default.
        status_ = run("cd " + shell_word(ZELMOR_BUILD_DIR) + " && " + shell_word(ZELMOR_CPACK_COMMAND) + " -G DEB -B " +
                          shell_word(out_),
                      log);
        // Read now, because the unpacking below writes over the same file.
        log_ = test::read_file(log);
        arch_ = words(output_of("dpkg --print-architecture")).at(0);
        // -x only extracts the files: no maintainer script runs, no dependency is checked and the
        // machine's package database is left alone. All packages share one root, so the programs
        // find the data beside them.
        for (const auto& deb : debs())
            if (run("dpkg-deb -x " + shell_word(deb) + " " + shell_word(root_), log) != 0) log_ += test::read_file(log);
    }
    static void TearDownTestSuite() {
        delete scratch_;
        scratch_ = nullptr;
    }
    // The skip has to come before the status check, or a build that makes no packages would fail
    // instead of skipping.
    void SetUp() override {
        if (!ZELMOR_HARDENED) GTEST_SKIP() << "the packages are made from an optimised build without sanitizers";
        ASSERT_EQ(status_, 0) << log_;
    }

    static std::vector<std::string> debs() {
        std::vector<std::string> found;
        for (const auto& name : test::list_dir(out_))
            if (name.ends_with(".deb")) found.push_back(out_ + "/" + name);
        return found;
    }
    // Debian's naming: package, version and architecture joined by underscores. The data package
    // has the architecture all.
    static std::string deb(const std::string& package, const std::string& arch) {
        return out_ + "/" + package + "_" + VERSION + "_" + arch + ".deb";
    }
    // Returns both output streams together and drops the exit status, so callers judge by the
    // text. The file is reused by the next call.
    static std::string output_of(const std::string& command) {
        const std::string log = scratch_->file("output.log");
        run(command, log);
        return test::read_file(log);
    }
    // Joined as strings on purpose: the / of std::filesystem would drop root_ when the right side
    // is an absolute path.
    static std::string in_root(const std::string& path) { return root_ + path; }

    // Static because GoogleTest makes a new fixture object for each test, while the built packages
    // have to outlast them all.
    static inline test::TempDir* scratch_ = nullptr;
    static inline int status_ = -1;
    static inline std::string log_, out_, root_, arch_;
};

TEST_F(Packages, TheGameItsDataAndTheServerEachGetAPackageWithOnlyTheirOwnDependencies) {
    struct Case {
        std::string package, arch;
        std::vector<std::string> files;
        std::vector<std::string> depends, must_not_depend;
    };
    // Used both ways: the server must depend on these and the game must not.
    const std::vector<std::string> server_libraries = {"libsqlite3", "libhiredis", "libssl", "libcpp-httplib"};
    // The files are written as dpkg-deb -c lists them, with a leading dot, and a symbolic link as
    // name -> target.
    const std::vector<Case> cases = {
        {"zelmor",
         arch_,
         {"./usr/games/zelmor", "./usr/share/applications/org.zelmor.Zelmor.desktop",
          "./usr/share/icons/hicolor/16x16/apps/org.zelmor.Zelmor.png", "./usr/share/man/man6/zelmor.6.gz",
          "./usr/share/doc/zelmor/copyright"},
         {"zelmor-data (= " + VERSION + ")", "libsdl2"},
         server_libraries},
        {"zelmor-data",
         "all",
         {"./usr/share/zelmor/vehicles/bus.png", "./usr/share/zelmor/locale/en/LC_MESSAGES/zelmor.mo",
          // Debian's copy of the font, not a second one.
          "./usr/share/zelmor/fonts/RobotoCondensed-Bold.ttf -> "
          "../../fonts/truetype/roboto/unhinted/RobotoCondensed-Bold.ttf",
          "./usr/share/doc/zelmor-data/copyright"},
         {"fonts-roboto-unhinted"},
         {"libc6"}},
        {"zelmor-board",
         arch_,
         {"./usr/bin/zelmor-board", "." + UNIT, "." + DEFAULTS, "./usr/share/man/man1/zelmor-board.1.gz",
          "./usr/share/doc/zelmor-board/copyright"},
         server_libraries,
         {"libsdl2", "libfreetype", "libcurl"}},
    };
    // Also catches a package too many, which the loop below would not look for.
    EXPECT_EQ(debs().size(), cases.size()) << output_of("ls " + shell_word(out_));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.package);
        const std::string file = deb(c.package, c.arch);
        ASSERT_TRUE(fs::is_regular_file(file)) << output_of("ls " + shell_word(out_));
        const std::string contents = output_of("dpkg-deb -c " + shell_word(file));
        // The space before and the newline after make the whole name match, so a longer path with
        // the same beginning does not pass.
        for (const auto& f : c.files) EXPECT_NE(contents.find(" " + f + "\n"), std::string::npos) << f;
        const std::string depends = output_of("dpkg-deb -f " + shell_word(file) + " Depends");
        // A partial match, so that library names with a version suffix and version limits in the
        // field are accepted.
        for (const auto& d : c.depends) EXPECT_NE(depends.find(d), std::string::npos) << d << " in " << depends;
        for (const auto& d : c.must_not_depend) EXPECT_EQ(depends.find(d), std::string::npos) << d << " in " << depends;
    }
    // The options file may carry a secret: root's alone.
    EXPECT_EQ(fs::status(in_root(DEFAULTS)).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    // As a conffile, the administrator's edits are not silently overwritten by an upgrade.
    EXPECT_NE(output_of("dpkg-deb -I " + shell_word(deb("zelmor-board", arch_)) + " conffiles").find(DEFAULTS),
              std::string::npos);
}

TEST_F(Packages, LintianFindsNoErrorOrWarning) {
    // The *.deb stays outside the quotes for the shell to expand.
    const std::string report = output_of("lintian --pedantic " + shell_word(out_) + "/*.deb");
    std::istringstream in(report);
    std::string complaints;
    // Counts errors, warnings and the pedantic tags that --pedantic turns on; other lines, such as
    // notes, pass.
    for (std::string line; std::getline(in, line);)
        if (line.starts_with("E: ") || line.starts_with("W: ") || line.starts_with("P: ")) complaints += line + "\n";
    EXPECT_EQ(complaints, "") << report;
}

TEST_F(Packages, TheProgramsAreBuiltWithDebiansHardening) {
    for (const std::string program : {"/usr/games/zelmor", "/usr/bin/zelmor-board"}) {
        SCOPED_TRACE(program);
        const std::string dynamic = output_of("readelf -d " + shell_word(in_root(program)));
        // All symbols are resolved at load time, which lets the loader make the whole relocation
        // table read-only, together with the GNU_RELRO segment checked below.
        EXPECT_NE(dynamic.find("BIND_NOW"), std::string::npos) << dynamic;
        // Position independent, so the program itself can be loaded at a random address.
        EXPECT_NE(dynamic.find("PIE"), std::string::npos) << dynamic;
        EXPECT_NE(output_of("readelf -l " + shell_word(in_root(program))).find("GNU_RELRO"), std::string::npos);
        // Fortified calls go through the C library's checking variants.
        EXPECT_NE(output_of("readelf --dyn-syms -W " + shell_word(in_root(program))).find("_chk@"), std::string::npos);
    }
}

TEST_F(Packages, TheServiceUnitVerifiesAndIsConfined) {
    // The throwaway root has no systemd of its own: it borrows the machine's targets, and its
    // manual pages are where `man` looks.
    std::error_code ec;
    // With an error code, a machine without this directory gives an empty loop and no exception.
    // Files that came from the packages are kept.
    for (const auto& entry : fs::directory_iterator("/lib/systemd/system", ec))
        if (entry.path().extension() == ".target")
            fs::copy(entry.path(), in_root("/lib/systemd/system/") + entry.path().filename().string(),
                     fs::copy_options::skip_existing, ec);
    const std::string env = "MANPATH=" + shell_word(in_root("/usr/share/man")) + " ";
    const std::string log = scratch_->file("verify.log");
    EXPECT_EQ(run(env + "systemd-analyze verify --root=" + shell_word(root_) + " " + UNIT, log), 0)
        << test::read_file(log);
    // The exit status alone is not enough: a remark that leaves it at 0 still fails here.
    EXPECT_EQ(test::read_file(log), "") << "systemd-analyze verify complains";

    // Offline, the rating comes from the unit file in the root, with no need for the service to be
    // loaded.
    const std::string security = scratch_->file("security.log");
    ASSERT_EQ(
        run("systemd-analyze security --offline=yes --root=" + shell_word(root_) + " zelmor-board.service", security),
        0)
        << test::read_file(security);
    std::smatch m;
    // Needs a name of its own: the match results point into this string and are read after the
    // search.
    const std::string report = test::read_file(security);
    ASSERT_TRUE(std::regex_search(report, m, std::regex("Overall exposure level for zelmor-board.service: ([0-9.]+)")))
        << report;
    const double exposure = std::stod(m[1]);
    // Puts the figure in the test report, so a rise below the limit can still be seen.
    RecordProperty("exposure", m[1].str());
    std::printf("systemd-analyze security: exposure %.1f of 10\n", exposure);
    // systemd calls up to 1.9 "OK"; an unconfined service is at 9.6.
    EXPECT_LT(exposure, 2.0) << report;
}

TEST_F(Packages, TheInstalledServerRunsAsItsUnitStartsItWithTheBoardInTheStateDirectory) {
    // What systemd would do: a clean environment with the unit's variables and its options file,
    // the state directory made, ExecStart's words with $VAR split into the variable's words. Every
    // absolute path is taken inside the throwaway root; the port is a free one.
    const std::string unit = test::read_file(in_root(UNIT));
    const auto exec = unit_values(unit, "ExecStart");
    // The command line is built from exec[0], so a second ExecStart would go untested.
    ASSERT_EQ(exec.size(), 1u) << unit;
    auto vars = environment_file(in_root(DEFAULTS));
    for (const auto& assignment : unit_values(unit, "Environment")) {
        auto eq = assignment.find('=');
        ASSERT_NE(eq, std::string::npos) << assignment;
        std::string value = assignment.substr(eq + 1);
        // /usr/x becomes the root's own /usr/x; other values pass as they are.
        vars[assignment.substr(0, eq)] = value.starts_with("/") ? in_root(value) : value;
    }
    const auto state = unit_values(unit, "StateDirectory");
    // Ties the unit to the fixed directory name used on the next lines.
    ASSERT_EQ(state, std::vector<std::string>{"zelmor-board"});
    const std::string state_dir = in_root("/var/lib/zelmor-board");
    fs::create_directories(state_dir);
    // Owner only, whatever the umask of the test run.
    fs::permissions(state_dir, fs::perms::owner_all);

    // The program started is env: -i empties the environment, the NAME=value words fill it, and
    // the first word after them is the command to run.
    std::vector<std::string> argv = {"-i"};
    for (const auto& [name, value] : vars) argv.push_back(name + "=" + value);
    for (const auto& word : words(exec[0])) {
        if (word.starts_with("$")) {
            // A variable may add several arguments or none: an unknown or empty one splits into no
            // words and leaves no empty argument behind.
            for (const auto& w : words(vars[word.substr(1)])) argv.push_back(w);
        } else argv.push_back(word.starts_with("/") ? in_root(word) : word);
    }
    // Port 0 lets the system choose a free one, so the test does not clash with a server already
    // running.
    argv.insert(argv.end(), {"--port", "0"});

    const std::string log = scratch_->file("board.log");
    test::BoardProcess board("/usr/bin/env", argv, log);
    ASSERT_GT(board.port(), 0) << board.listening_line() << test::read_file(log);
    // As installed, the server must be reachable from this machine only.
    EXPECT_TRUE(board.listening_line().starts_with("listening on 127.0.0.1:")) << board.listening_line();
    httplib::Client client("127.0.0.1", board.port());
    auto health = client.Get("/health");
    ASSERT_TRUE(health) << test::read_file(log);
    EXPECT_EQ(health->status, 200) << health->body;
    // Claiming a name makes the server write to its board, where the health check alone might not.
    auto claim = client.Post("/name", R"({"name": "PACKAGE", "game": "zelmor"})", "application/json");
    ASSERT_TRUE(claim);
    EXPECT_NE(claim->body.find("\"secret\""), std::string::npos) << claim->body;
    // The web build, when this build has one, is served from the data package by default.
    if (fs::exists(in_root("/usr/share/zelmor/web/index.html"))) {
        auto page = client.Get("/");
        ASSERT_TRUE(page);
        EXPECT_EQ(page->status, 200);
    }
    // SIGTERM is what systemd sends to stop a service by default, and the server has to answer it
    // with a clean exit status of 0.
    EXPECT_EQ(board.process().stop(SIGTERM), 0) << test::read_file(log);

    const std::string db = state_dir + "/board.sqlite";
    ASSERT_TRUE(fs::is_regular_file(db)) << test::list_dir(state_dir).size() << " entries in the state directory";
    // Masks out the owner's bits: whatever they are, group and others must have none.
    EXPECT_EQ(fs::status(db).permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
}

TEST_F(Packages, TheInstalledGameRunsFromThePackagesWithNoWarning) {
    // zelmor-data links to the font of fonts-roboto-unhinted: the throwaway root gets it from the
    // machine, as an install would from the dependency.
    const std::string font = "/usr/share/fonts/truetype/roboto/unhinted/RobotoCondensed-Bold.ttf";
    ASSERT_TRUE(fs::is_regular_file(font)) << "fonts-roboto-unhinted is not installed (tools/setup-deps installs it)";
    // The package's link is relative: from /usr/share/zelmor/fonts two levels up is /usr/share, so
    // it resolves inside the root, and the font must be there.
    fs::create_directories(fs::path(in_root(font)).parent_path());
    std::error_code ec;
    fs::create_symlink(font, in_root(font), ec);

    const std::string home = scratch_->file("home"), out = scratch_->file("game.out");
    fs::create_directories(home);
    const std::string err = scratch_->file("game.err");
    // The parentheses keep the game's errors in their own file, apart from the output that run()
    // collects. Dropping the two variables and using an empty home keeps the developer's own
    // assets and saved data out, so the game has only what the packages installed.
    const std::string command =
        "(cd " + shell_word(home) + " && env -u ZELMOR_ASSETS -u XDG_DATA_HOME HOME=" + shell_word(home) + " " +
        shell_word(in_root("/usr/games/zelmor")) + " --headless --quit-after 120 2>" + shell_word(err) + ")";
    ASSERT_EQ(run(command, out), 0) << test::read_file(out) << test::read_file(err);
    // A warning does not change the exit status, so it is looked for in the text.
    EXPECT_EQ(test::read_file(err).find("ATTENZIONE"), std::string::npos) << test::read_file(err);
}

} // namespace

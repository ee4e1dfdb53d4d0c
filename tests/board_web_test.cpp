// zelmor-board as the game's host: the browser build's files beside the API on one origin, with
// the types, encodings, caching and isolation headers a browser needs, and nothing outside the
// folder reachable whatever the request says.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "static_files.hpp"
#include "support/scratch_files.hpp"
#include "support/server_processes.hpp"

namespace {

namespace fs = std::filesystem;
const std::string BOARD = ZELMOR_BOARD_BIN;

// Takes the data with its length, so NUL bytes are written too. The stream is a temporary, closed
// at the end of the statement, so the file is complete before anything loads it.
void write(const std::string& path, const std::string& data) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << data;
}

// A site as the web build makes it, a secret beside it (outside), and links that point out.
class WebSite : public ::testing::Test {
protected:
    void SetUp() override {
        write(site() + "/index.html", "<!DOCTYPE html><title>ZELMOR</title>");
        // The length 8 is needed because the literal starts with a NUL; without it the string
        // would come out empty.
        write(site() + "/zelmor.wasm", std::string("\0asm\1\0\0\0", 8) + "plain wasm");
        // The copies are not really compressed. Each holds its own readable text, so the body
        // shows which file was sent.
        write(site() + "/zelmor.wasm.gz", "gzip copy");
        write(site() + "/zelmor.wasm.br", "brotli copy");
        write(site() + "/zelmor.js", "var Module;");
        write(site() + "/zelmor.js.gz", "old gzip copy");
        // The .js copy is from an earlier build: older than its file.
        fs::last_write_time(site() + "/zelmor.js.gz",
                            fs::last_write_time(site() + "/zelmor.js") - std::chrono::hours(1));
        write(site() + "/frames/f001.0123abcd.jpg", "jpeg");
        write(site() + "/manifest.webmanifest", "{}");
        write(dir_.file("secret.txt"), "SECRET");
        fs::create_symlink(dir_.file("secret.txt"), site() + "/link.txt");
        // This link leads to the folder that holds the site itself, so a loader that followed it
        // would find the secret and could also go round in circles.
        fs::create_directory_symlink(dir_.path(), site() + "/up");
    }
    std::string site() const { return dir_.file("site"); }

    // Gives null when the folder is refused, with the reason put in the test's output. Tests
    // therefore assert the pointer before they use it.
    std::unique_ptr<board::StaticFiles> load(const board::StaticFiles::Limits& limits = {}) {
        std::string error;
        auto files = board::StaticFiles::load(site(), error, limits);
        EXPECT_TRUE(files) << error;
        return files;
    }
    // Calls answer() directly with no socket between, so the path arrives byte for byte as
    // written: no client tidies it and no library decodes its escapes.
    static httplib::Response ask(const board::StaticFiles& files, const std::string& path,
                                 const httplib::Headers& headers = {}) {
        httplib::Request req;
        req.method = "GET";
        req.path = path;
        req.headers = headers;
        httplib::Response res;
        files.answer(req, res);
        return res;
    }
    // The whole body a content provider would send.
    static std::string body_of(httplib::Response& res) {
        std::string out;
        // A reply carries its body either as a string or through a provider that is called for
        // ranges of it. Tests need not know which one a file uses.
        if (!res.content_provider_) return res.body;
        httplib::DataSink sink;
        sink.write = [&out](const char* d, size_t n) {
            out.append(d, n);
            return true;
        };
        // The provider may hand over less than it was asked for, so the offset moves by what was
        // really appended. A call that adds nothing ends the loop, which would otherwise never
        // finish.
        for (size_t at = 0; at < res.content_length_;) {
            const size_t before = out.size();
            res.content_provider_(at, res.content_length_ - at, sink);
            at += out.size() - before;
            if (out.size() == before) break;
        }
        return out;
    }

    test::TempDir dir_;
};

TEST_F(WebSite, FilesGoOutWithTheirTypesAndTheHeadersThreadsNeed) {
    auto files = load();
    ASSERT_TRUE(files);
    const struct {
        const char* path;
        const char* type;
    } cases[] = {
        {"/", "text/html; charset=utf-8"},
        {"/index.html", "text/html; charset=utf-8"},
        {"/zelmor.wasm", "application/wasm"},
        {"/zelmor.js", "text/javascript; charset=utf-8"},
        {"/manifest.webmanifest", "application/manifest+json"},
        {"/frames/f001.0123abcd.jpg", "image/jpeg"},
    };
    for (const auto& c : cases) {
        auto res = ask(*files, c.path);
        EXPECT_EQ(res.status, 200) << c.path;
        EXPECT_EQ(res.get_header_value("Content-Type"), c.type) << c.path;
        // Browsers allow shared memory, and so WebAssembly threads, only on a page isolated by
        // this header and the next. They are checked on every type, not just on the page.
        EXPECT_EQ(res.get_header_value("Cross-Origin-Opener-Policy"), "same-origin") << c.path;
        EXPECT_EQ(res.get_header_value("Cross-Origin-Embedder-Policy"), "require-corp") << c.path;
        EXPECT_FALSE(res.get_header_value("ETag").empty()) << c.path;
    }
    auto wasm = ask(*files, "/zelmor.wasm");
    EXPECT_EQ(body_of(wasm), std::string("\0asm\1\0\0\0", 8) + "plain wasm");
    // Only a name that carries its contents' hash is kept for long.
    EXPECT_EQ(ask(*files, "/frames/f001.0123abcd.jpg").get_header_value("Cache-Control"),
              "public, max-age=31536000, immutable");
    // no-cache lets a browser keep the file but makes it ask again before each use. A new build
    // under the same name is then seen at once, and an unchanged one costs only a 304.
    EXPECT_EQ(ask(*files, "/zelmor.wasm").get_header_value("Cache-Control"), "no-cache");
}

TEST_F(WebSite, TheCompressedCopyIsChosenByAcceptEncoding) {
    auto files = load();
    ASSERT_TRUE(files);
    const struct {
        const char* path;
        const char* accept;
        const char* encoding;
        const char* body;
    } cases[] = {
        {"/zelmor.wasm", "", "", "plain wasm"},
        {"/zelmor.wasm", "gzip", "gzip", "gzip copy"},
        {"/zelmor.wasm", "gzip, deflate, br", "br", "brotli copy"},
        {"/zelmor.wasm", "br;q=0, gzip", "gzip", "gzip copy"},
        {"/zelmor.wasm", "gzip;q=0.0, identity", "", "plain wasm"},
        {"/zelmor.wasm", "*", "br", "brotli copy"},
        {"/zelmor.js", "gzip", "", "var Module;"}, // its copy is stale
    };
    for (const auto& c : cases) {
        auto res = ask(*files, c.path, {{"Accept-Encoding", c.accept}});
        EXPECT_EQ(res.get_header_value("Content-Encoding"), c.encoding) << c.path << " " << c.accept;
        // Only the end is compared because the plain module starts with eight binary bytes before
        // its text.
        EXPECT_TRUE(body_of(res).ends_with(c.body)) << c.path << " " << c.accept;
    }
    // The plain reply needs this header as well, or a shared cache could hand one client's form to
    // another that asked differently.
    EXPECT_EQ(ask(*files, "/zelmor.wasm").get_header_value("Vary"), "Accept-Encoding");
    // The copies are not files of their own.
    EXPECT_EQ(ask(*files, "/zelmor.wasm.gz").status, 404);
}

TEST_F(WebSite, AClientThatHasTheFileGetsNotModified) {
    auto files = load();
    ASSERT_TRUE(files);
    const std::string plain = ask(*files, "/zelmor.wasm").get_header_value("ETag");
    const std::string gz = ask(*files, "/zelmor.wasm", {{"Accept-Encoding", "gzip"}}).get_header_value("ETag");
    EXPECT_NE(plain, gz); // two representations, two tags
    EXPECT_EQ(ask(*files, "/zelmor.wasm", {{"If-None-Match", plain}}).status, 304);
    EXPECT_EQ(ask(*files, "/zelmor.wasm", {{"If-None-Match", gz}, {"Accept-Encoding", "gzip"}}).status, 304);
    // The tag belongs to the gzip form, but without Accept-Encoding the plain form is chosen. The
    // tags differ, so the whole file is sent and the client is not told to reuse bytes in the
    // wrong encoding.
    EXPECT_EQ(ask(*files, "/zelmor.wasm", {{"If-None-Match", gz}}).status, 200);
    EXPECT_EQ(ask(*files, "/zelmor.wasm", {{"If-None-Match", "\"something-else\""}}).status, 200);
}

TEST_F(WebSite, NothingOutsideTheFolderIsReached) {
    auto files = load();
    ASSERT_TRUE(files);
    // As the library hands over the path (escapes decoded), and as a client might send it.
    for (const char* path : {"/link.txt", "/up/secret.txt", "/../secret.txt", "/./index.html", "/frames/../index.html",
                             "/..", "/index.html/..", "/%2e%2e/secret.txt", "\\..\\secret.txt", "secret.txt", "",
                             "/site/../secret.txt", "//secret.txt"}) {
        auto res = ask(*files, path);
        EXPECT_EQ(res.status, 404) << path;
        EXPECT_EQ(body_of(res).find("SECRET"), std::string::npos) << path;
    }
    // Read as a C string this would be /index.html, which exists. The 404 shows that the bytes
    // after the name count too.
    std::string with_nul = "/index.html";
    with_nul += '\0';
    EXPECT_EQ(ask(*files, with_nul).status, 404);
    EXPECT_EQ(ask(*files, "/" + std::string(2000, 'a')).status, 404);
}

TEST_F(WebSite, AFolderOverItsLimitsIsRefusedWithAReason) {
    std::string error;
    // A limit left out of the braces keeps its default, so each call tests one bound. The site has
    // eight regular files of its own, well over 3.
    EXPECT_FALSE(board::StaticFiles::load(site(), error, {.max_files = 3}));
    EXPECT_NE(error.find("more than 3 files"), std::string::npos) << error;
    // Only index.html breaks this one: it has 36 bytes, while the next largest, zelmor.wasm, has 8
    // + 10 = 18.
    EXPECT_FALSE(board::StaticFiles::load(site(), error, {.max_file_bytes = 20}));
    EXPECT_NE(error.find("over 20 bytes"), std::string::npos) << error;
    // No single file reaches 40 bytes, so the sum must be what counts: index.html and zelmor.wasm
    // alone make 36 + 18 = 54.
    EXPECT_FALSE(board::StaticFiles::load(site(), error, {.max_total_bytes = 40}));
    EXPECT_NE(error.find("is over 40 bytes"), std::string::npos) << error;
    EXPECT_FALSE(board::StaticFiles::load(dir_.file("missing"), error));
    EXPECT_NE(error.find("not a folder"), std::string::npos) << error;
}

// The real program: what a browser and a hostile client see on the wire.
class WebBoard : public WebSite {
protected:
    // The caller owns the process and has to keep the pointer for as long as it sends requests.
    // Every board started here uses the same database file in the test's folder.
    std::unique_ptr<test::BoardProcess> start(std::vector<std::string> extra) {
        std::vector<std::string> args{"--port", "0", "--db", dir_.file("board.sqlite")};
        args.insert(args.end(), extra.begin(), extra.end());
        return std::make_unique<test::BoardProcess>(BOARD, args, dir_.file("board.log"));
    }
    // One request as raw bytes, the path exactly as given; the whole reply.
    static std::string raw(int port, const std::string& target) {
        // Written over a bare socket because an HTTP client may rewrite or escape the target
        // before sending it. Any failure gives an empty reply, which then fails the caller's check
        // of the status line.
        const int fd = test::connect_local(port);
        if (fd < 0) return "";
        const std::string req = "GET " + target + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
        if (::send(fd, req.data(), req.size(), 0) != ssize_t(req.size())) {
            ::close(fd);
            return "";
        }
        std::string reply;
        char buf[4096];
        // The request asks for the connection to be closed, so the server's close ends the loop
        // with a 0 from recv; no length has to be parsed. An error, -1, ends it too.
        for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) reply.append(buf, size_t(n));
        ::close(fd);
        return reply;
    }
};

TEST_F(WebBoard, ServesTheGameAndTheApiOnOneOrigin) {
    auto board = start({"--web", site()});
    httplib::Client c("127.0.0.1", board->port());
    auto page = c.Get("/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("ZELMOR"), std::string::npos);
    EXPECT_EQ(page->get_header_value("Cross-Origin-Embedder-Policy"), "require-corp");
    // HEAD returns the headers alone, so the type can be checked without fetching the module.
    auto wasm = c.Head("/zelmor.wasm");
    ASSERT_TRUE(wasm);
    EXPECT_EQ(wasm->get_header_value("Content-Type"), "application/wasm");
    auto top = c.Get("/top?game=zelmor&limit=3");
    ASSERT_TRUE(top);
    EXPECT_EQ(top->status, 200);
    EXPECT_EQ(top->get_header_value("Content-Type"), "application/json");
    // The API's own rules still hold: a GET where it wants a POST, and a miss, answer in JSON.
    auto wrong = c.Get("/score");
    ASSERT_TRUE(wrong);
    EXPECT_EQ(wrong->status, 405);
    // A path that is neither a file nor an API route falls through to the API's JSON error, not to
    // a page of the site.
    auto miss = c.Get("/nothing-here");
    ASSERT_TRUE(miss);
    EXPECT_EQ(miss->status, 404);
    EXPECT_NE(miss->body.find("\"error\""), std::string::npos) << miss->body;

    // These go through the server's own decoding, unlike the direct calls to answer(). The last is
    // escaped twice: %252f decodes once to %2f, and a second decoding would turn it into a slash.
    for (const char* target :
         {"/../secret.txt", "/%2e%2e/secret.txt", "/%2E%2E%2Fsecret.txt", "/up/secret.txt", "/link.txt",
          "/frames/..%2f..%2fsecret.txt", "/index.html%00", "/%5c..%5csecret.txt", "/..%252fsecret.txt"}) {
        const std::string reply = raw(board->port(), target);
        // Any 4xx will do, since a malformed target may be turned down by the HTTP library before
        // the file lookup sees it.
        EXPECT_TRUE(reply.starts_with("HTTP/1.1 4")) << target << "\n" << reply.substr(0, 80);
        EXPECT_EQ(reply.find("SECRET"), std::string::npos) << target;
    }
}

TEST_F(WebBoard, TheGameIsLeftOutOnRequestAndAMissingFolderStopsTheStart) {
    auto board = start({"--no-web"});
    httplib::Client c("127.0.0.1", board->port());
    auto page = c.Get("/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 404);

    // It gets a database of its own because the first board is still running on board.sqlite.
    test::ChildProcess bad({BOARD, "--port", "0", "--db", dir_.file("b2.sqlite"), "--web", dir_.file("missing")},
                           dir_.file("bad.err"));
    EXPECT_EQ(bad.wait(std::chrono::seconds(10)), 1);
    EXPECT_NE(test::read_file(dir_.file("bad.err")).find("cannot serve the game"), std::string::npos);
    test::ChildProcess both({BOARD, "--web", site(), "--no-web"}, dir_.file("both.err"));
    // Asking for a folder and for no folder contradict each other, a command-line error with
    // status 2, while a folder that is missing gives 1.
    EXPECT_EQ(both.wait(std::chrono::seconds(10)), 2);
}

} // namespace

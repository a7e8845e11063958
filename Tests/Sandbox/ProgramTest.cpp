// kestrin-sandbox as it is run by hand and by scripts.
#include <curl/curl.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>

#include "Tests/Sandbox/SandboxFixture.h"
#include "Tests/Support/TemporaryFolder.h"

namespace kestrin::sandbox {
namespace {

using testing::HasSubstr;
using testing::StartsWith;

// The program in a process of its own, its standard output readable line by line.
class Running {
 public:
    explicit Running(std::vector<std::string> words) {
        words.insert(words.begin(), KESTRIN_SANDBOX_PROGRAM);
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
        process_ = ::fork();
        if (process_ == 0) {
            ::dup2(ends[1], STDOUT_FILENO);
            ::dup2(ends[1], STDERR_FILENO);
            std::vector<char*> arguments;
            for (auto& word : words) arguments.push_back(word.data());
            arguments.push_back(nullptr);
            ::execv(arguments[0], arguments.data());
            ::_exit(127);
        }
        ::close(ends[1]);
        output_ = ::fdopen(ends[0], "r");
    }
    ~Running() {
        if (process_ > 0) end(SIGKILL);
        std::fclose(output_);
    }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

    // The next line of output, without its line feed; "" at the end.
    std::string line() {
        std::string line;
        for (int c; (c = std::fgetc(output_)) != EOF && c != '\n';) line += static_cast<char>(c);
        return line;
    }
    // Everything up to an empty line.
    std::string paragraph() {
        std::string text;
        for (auto next = line(); !next.empty(); next = line()) text += next + "\n";
        return text;
    }

    void signal(int number) const { ::kill(process_, number); }

    // The exit status, of which there must be one.
    int end() {
        int status = 0;
        ::waitpid(std::exchange(process_, 0), &status, 0);
        EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        return WEXITSTATUS(status);
    }
    int end(int number) {
        signal(number);
        int status = 0;
        ::waitpid(std::exchange(process_, 0), &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    }

 private:
    pid_t process_ = 0;
    FILE* output_ = nullptr;
};

size_t append(char* bytes, size_t size, size_t count, void* target) {
    static_cast<std::string*>(target)->append(bytes, size * count);
    return size * count;
}

// The status of a request without a token, and the body of its reply.
long request(const std::string& method, const std::string& url, const std::string& body = {},
             std::string* reply = nullptr) {
    auto* handle = curl_easy_init();
    std::string ignored;
    long status = 0;
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_PROXY, "");
    curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, method.c_str());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, append);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, reply != nullptr ? reply : &ignored);
    if (!body.empty()) curl_easy_setopt(handle, CURLOPT_COPYPOSTFIELDS, body.c_str());
    curl_easy_perform(handle);
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(handle);
    return status;
}

// Of "export NAME=value" lines.
std::map<std::string, std::string> exported(const std::string& text) {
    std::map<std::string, std::string> environment;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_THAT(line, StartsWith("export "));
        const auto equals = line.find('=');
        environment[line.substr(7, equals - 7)] = line.substr(equals + 1);
    }
    return environment;
}

class ProgramTest : public testing::Test {
 protected:
    std::string at(const char* name) const { return (folder / name).string(); }

    TemporaryFolder folder;
};

TEST_F(ProgramTest, PrintsItsAddressAndTheEnvironmentOfAClient) {
    Running program({"--env-file", at("env")});

    EXPECT_THAT(program.line(), StartsWith("App Store Connect is at http://127.0.0.1:"));
    EXPECT_EQ(program.line(), "");
    const auto printed = program.paragraph();
    const auto environment = exported(printed);

    EXPECT_EQ(folder.read("env"), printed) << "the file is there before the lines are";
    EXPECT_EQ(request("GET", environment.at("KESTRIN_SANDBOX_ROOT") + "/v1/apps"), 401);
    const auto key = environment.at("ASC_PRIVATE_KEY");
    EXPECT_THAT(key, HasSubstr("AuthKey_" + environment.at("ASC_KEY_ID") + ".p8"));
    EXPECT_TRUE(std::filesystem::exists(key));
    EXPECT_FALSE(environment.at("ASC_ISSUER_ID").empty());
    EXPECT_EQ(program.end(SIGTERM), 0);
    EXPECT_FALSE(std::filesystem::exists(key)) << "a key that opens nothing any more";
}

TEST_F(ProgramTest, SavesItsStateWhenAskedAndAtTheEnd) {
    Running program({"--state-file", at("state"), "--env-file", at("env")});
    program.paragraph();
    const auto root = exported(program.paragraph()).at("KESTRIN_SANDBOX_ROOT");
    EXPECT_FALSE(folder.has("state"));

    program.signal(SIGUSR1);
    EXPECT_EQ(program.line(), "The state is in " + at("state") + ".");
    EXPECT_THAT(folder.read("state"), HasSubstr("Tide Notes"));
    EXPECT_EQ(request("DELETE", root + "/sandbox/resources/apps?id=1234567890"), 204);
    EXPECT_EQ(program.end(SIGINT), 0);

    EXPECT_EQ(folder.read("state").find("Tide Notes"), std::string::npos);
    EXPECT_THAT(folder.read("state"), HasSubstr("Lighthouse"));
}

TEST_F(ProgramTest, BeginsWithAStateThatItSaved) {
    EXPECT_EQ(Running({"--state-file", at("state"), "--", "true"}).end(), 0);
    EXPECT_EQ(Running({"--load", at("state"), "--state-file", at("again"), "--", "true"}).end(), 0);
    EXPECT_EQ(folder.read("again"), folder.read("state"));
}

TEST_F(ProgramTest, WritesALineForEveryRequest) {
    Running program({"--log-file", at("log"), "--fault", "GET /v1/builds=drop-before"});
    program.paragraph();
    const auto root = exported(program.paragraph()).at("KESTRIN_SANDBOX_ROOT");
    request("GET", root + "/v1/apps?limit=1");
    request("DELETE", root + "/v1/appAssetLibraryPlacements/7");
    request("GET", root + "/v1/builds");
    EXPECT_EQ(folder.read("log"),
              "GET /v1/apps?limit=1 401\n"
              "DELETE /v1/appAssetLibraryPlacements/7 401\n"
              "GET /v1/builds - (GET /v1/builds=drop-before)\n");
}

TEST_F(ProgramTest, RunsACommandWithTheEnvironmentAndEndsWithItsStatus) {
    const auto script = "echo \"$KESTRIN_SANDBOX_ROOT\"; test -f \"$ASC_PRIVATE_KEY\" && exit 42";
    Running program({"--", "sh", "-c", script});
    EXPECT_THAT(program.line(), StartsWith("http://127.0.0.1:")) << "and nothing else is printed";
    EXPECT_EQ(program.end(), 42);
    EXPECT_EQ(Running({"--", "sh", "-c", "kill -9 $$"}).end(), 128 + 9);
    Running interrupted({"--", "sh", "-c", "echo on; exec sleep 1000"});
    EXPECT_EQ(interrupted.line(), "on");
    EXPECT_EQ(interrupted.end(SIGTERM), 128 + SIGTERM);
}

TEST_F(ProgramTest, TakesAKeyOfTheCaller) {
    const auto pair = KeyPair::generate();
    folder.write("my key.p8", pair.privateKeyPEM);
    const auto script = "printf '%s/%s/' \"$ASC_KEY_ID\" \"$ASC_ISSUER_ID\"; cat \"$ASC_PRIVATE_KEY\"";
    Running program(
        {"--private-key", at("my key.p8"), "--key-id", "MINE", "--issuer-id", "", "--", "sh", "-c", script});
    EXPECT_EQ(program.line(), "MINE//-----BEGIN PRIVATE KEY-----");
}

TEST_F(ProgramTest, TellsWhyItDoesNotStart) {
    Running usage({"--colour"});
    EXPECT_EQ(usage.line(), "kestrin-sandbox: there is no option \"--colour\". See --help.");
    EXPECT_EQ(usage.end(), 2);
    folder.write("no.p8", "no key");
    for (const auto& words : {std::vector<std::string>{"--load", at("missing")},
                              {"--private-key", at("missing")},
                              {"--private-key", at("no.p8")},
                              {"--log-file", at("missing/log")},
                              {"--env-file", at("missing/env")},
                              {"--", at("missing-command")}}) {
        SCOPED_TRACE(words.front());
        Running program(words);
        EXPECT_THAT(program.line(), StartsWith("kestrin-sandbox: "));
        EXPECT_EQ(program.end(), 1);
    }
}

}  // namespace
}  // namespace kestrin::sandbox

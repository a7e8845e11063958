#include "ASCKit/Credentials/EnvironmentCredentials.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "Tests/ASCKit/ClientOutcome.h"
#include "Tests/Support/TemporaryFolder.h"

namespace kestrin {
namespace {

// Puts the process into a folder and back.
class WorkingFolder {
 public:
    explicit WorkingFolder(const std::filesystem::path& folder) { std::filesystem::current_path(folder); }
    ~WorkingFolder() { std::filesystem::current_path(before_); }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

 private:
    std::filesystem::path before_ = std::filesystem::current_path();
};

struct EnvironmentCredentialsTest : testing::Test {
    TemporaryFolder home;
    std::map<std::string, std::string> environment{{"HOME", home.path()},
                                                   {"ASC_KEY_ID", "ABC123"},
                                                   {"ASC_ISSUER_ID", "issuer"},
                                                   {"ASC_PRIVATE_KEY", "~/key.p8"}};

    std::string outcome() {
        return outcomeOf([&] { return EnvironmentCredentials::load(environment).privateKeyPEM; });
    }
    std::string unreadable(const std::string& relative) {
        return "unreadablePrivateKey " + (home.path() / relative).string();
    }
};

TEST_F(EnvironmentCredentialsTest, ReadsATeamKey) {
    home.write("key.p8", "PEM");
    EXPECT_EQ(EnvironmentCredentials::load(environment),
              (APIKeyCredential{"ABC123", APIKeyKind::team("issuer"), "PEM"}));
}

TEST_F(EnvironmentCredentialsTest, WithoutAnIssuerTheKeyIsAnIndividualOne) {
    home.write("key.p8", "PEM");
    environment["ASC_ISSUER_ID"] = "";
    EXPECT_EQ(EnvironmentCredentials::load(environment).kind, APIKeyKind::individual());
    environment.erase("ASC_ISSUER_ID");
    EXPECT_EQ(EnvironmentCredentials::load(environment).kind, APIKeyKind::individual());
}

TEST_F(EnvironmentCredentialsTest, TheKeyIdentifierIsRequired) {
    environment["ASC_KEY_ID"] = "";
    EXPECT_EQ(outcome(), "missingEnvironment ASC_KEY_ID");
    environment.erase("ASC_KEY_ID");
    EXPECT_EQ(outcome(), "missingEnvironment ASC_KEY_ID");
}

TEST_F(EnvironmentCredentialsTest, WithoutAPathTheKeyLiesInTheHomeFolder) {
    home.write(".appstoreconnect/AuthKey_ABC123.p8", "at home");
    environment.erase("ASC_PRIVATE_KEY");
    EXPECT_EQ(outcome(), "ok at home");

    environment["ASC_KEY_ID"] = "OTHER";
    EXPECT_EQ(outcome(), unreadable(".appstoreconnect/AuthKey_OTHER.p8"));
}

TEST_F(EnvironmentCredentialsTest, APathMayBeAbsoluteRelativeOrStartAtHome) {
    home.write("sub/key.p8", "PEM");
    const WorkingFolder inside(home / "sub");

    for (const auto& path : {(home / "sub/key.p8").string(), std::string("key.p8"), std::string("./key.p8"),
                             std::string("../sub/key.p8"), std::string("~/sub/key.p8")}) {
        SCOPED_TRACE(path);
        environment["ASC_PRIVATE_KEY"] = path;
        EXPECT_EQ(outcome(), "ok PEM");
    }
}

TEST_F(EnvironmentCredentialsTest, TheErrorNamesTheWholePath) {
    const WorkingFolder inside(home.path());
    environment["ASC_PRIVATE_KEY"] = "none.p8";
    EXPECT_EQ(outcome(), unreadable("none.p8"));
    environment["ASC_PRIVATE_KEY"] = "~/none.p8";
    EXPECT_EQ(outcome(), unreadable("none.p8"));
    environment["ASC_PRIVATE_KEY"] = "~other/none.p8";  // somebody else's home isn't meant
    EXPECT_EQ(outcome(), unreadable("~other/none.p8"));
}

TEST_F(EnvironmentCredentialsTest, AKeyInThePlaceOfItsPathIsNoPathAndIsNotRepeated) {
    const WorkingFolder inside(home.path());
    const std::string base64(184, 'M');
    for (const auto& key : {"-----BEGIN PRIVATE KEY-----\n" + base64 + "\n-----END PRIVATE KEY-----\n",
                            std::string("-----BEGIN EC PRIVATE KEY----- MIG"), base64, base64 + "==\n"}) {
        SCOPED_TRACE(key);
        environment["ASC_PRIVATE_KEY"] = key;
        EXPECT_EQ(outcome(),
                  "unreadablePrivateKey ASC_PRIVATE_KEY, which holds the key itself instead of its path");
    }
}

TEST_F(EnvironmentCredentialsTest, APathThatReadsLikeAKeyIsAPathWhenAFileIsThere) {
    const WorkingFolder inside(home.path());
    environment["ASC_PRIVATE_KEY"] = "PRIVATE KEY " + std::string(120, 'M');
    home.write(environment["ASC_PRIVATE_KEY"], "PEM");
    EXPECT_EQ(outcome(), "ok PEM");
}

TEST_F(EnvironmentCredentialsTest, AnEmptyPathIsTheWorkingFolder) {
    const WorkingFolder inside(home.path());
    environment["ASC_PRIVATE_KEY"] = "";
    EXPECT_TRUE(outcome().starts_with("unreadablePrivateKey " + home.path().string()));
}

TEST_F(EnvironmentCredentialsTest, WhatIsNoFileCannotBeRead) {
    std::filesystem::create_directory(home / "folder");
    mkfifo((home / "pipe").c_str(), 0600);
    std::filesystem::create_symlink("nowhere", home / "link");
    home.write("file", "");
    for (const char* name : {"folder", "pipe", "link", "file/key.p8"}) {
        SCOPED_TRACE(name);
        environment["ASC_PRIVATE_KEY"] = std::string("~/") + name;
        EXPECT_EQ(outcome(), unreadable(name));
    }
    environment["ASC_PRIVATE_KEY"] = "/dev/zero";
    EXPECT_EQ(outcome(), "unreadablePrivateKey /dev/zero");
    environment["ASC_PRIVATE_KEY"] = std::string("~/a\0b", 5);
    EXPECT_TRUE(outcome().starts_with("unreadablePrivateKey "));
}

TEST_F(EnvironmentCredentialsTest, AFileOfUpToAMebibytePassesWhateverItHolds) {
    home.write("key.p8", "");
    EXPECT_EQ(outcome(), "ok ");
    home.write("key.p8", std::string("a\0b", 3));
    EXPECT_EQ(outcome(), "ok " + std::string("a\0b", 3));
    home.write("key.p8",
               "a\xFF"
               "b");
    EXPECT_EQ(outcome(), "ok a\uFFFDb");
    home.write("key.p8", std::string(1 << 20, 'x'));
    EXPECT_EQ(outcome().size(), 3u + (1u << 20));
    home.write("key.p8", std::string((1 << 20) + 1, 'x'));
    EXPECT_EQ(outcome(), unreadable("key.p8"));
}

TEST_F(EnvironmentCredentialsTest, WithoutHOMETheAccountTellsTheHomeFolder) {
    for (const char* value : {"", "absent"}) {
        environment["HOME"] = value;
        if (*value) environment.erase("HOME");
        environment["ASC_PRIVATE_KEY"] = "~/kestrin-test-there-is-no-such-key.p8";
        const auto reported = outcome();
        EXPECT_TRUE(reported.starts_with("unreadablePrivateKey /")) << reported;
        EXPECT_TRUE(reported.ends_with("/kestrin-test-there-is-no-such-key.p8")) << reported;
    }
}

}  // namespace
}  // namespace kestrin

#include "ASCKit/Credentials/KeychainCredentialStore.h"

#include <gtest/gtest.h>

#include <iostream>

#include "ASCKit/ASCError.h"
#include "Tests/ASCKeychain/KeyRingSession.h"

namespace kestrin {
namespace {

// "none", the text, or the status of the failure.
template <class Call>
std::string outcomeOf(Call&& call) {
    try {
        const std::optional<std::string> text = call();
        return text ? "ok " + *text : "none";
    } catch (const ASCError& error) {
        const auto* keychain = error.as<ASCError::Keychain>();
        return keychain ? std::to_string(keychain->status) : error.errorDescription();
    }
}

struct KeychainCredentialStoreTest : testing::Test {
    static void SetUpTestSuite() { session = new KeyRingSession(KeyRingSession::Serving::keyRing); }
    static void TearDownTestSuite() {
        delete session;
        session = nullptr;
    }
    void TearDown() override {
        for (const char* keyID : {"KEY1", "KEY2"}) store.deletePrivateKey(keyID);
    }
    std::string read(const char* keyID) {
        return outcomeOf([&] { return store.privateKeyPEM(keyID); });
    }

    static inline KeyRingSession* session = nullptr;
    KeychainCredentialStore store;
    const std::string service = KeychainCredentialStore::kDefaultService;
};

TEST_F(KeychainCredentialStoreTest, HasItsOwnService) {
    EXPECT_EQ(store.service(), "com.brennoway.kestrin.apikey");
}

TEST_F(KeychainCredentialStoreTest, WhatWasNeverSavedIsAbsent) {
    EXPECT_EQ(read("KEY1"), "none");
}

TEST_F(KeychainCredentialStoreTest, ReadsWhatWasSaved) {
    const std::string pem = "-----BEGIN PRIVATE KEY-----\nMIG é\n-----END PRIVATE KEY-----\n";
    store.savePrivateKeyPEM(pem, "KEY1");
    EXPECT_EQ(read("KEY1"), "ok " + pem);
    EXPECT_EQ(KeychainCredentialStore().privateKeyPEM("KEY1"), pem);
}

TEST_F(KeychainCredentialStoreTest, AnEmptyTextIsATextToo) {
    store.savePrivateKeyPEM("", "KEY1");
    EXPECT_EQ(read("KEY1"), "ok ");
}

TEST_F(KeychainCredentialStoreTest, BytesThatAreNoTextComeBackRepaired) {
    store.savePrivateKeyPEM("a\xFF", "KEY1");
    EXPECT_EQ(read("KEY1"), "ok a\uFFFD");
}

TEST_F(KeychainCredentialStoreTest, KeysAndServicesAreApart) {
    KeychainCredentialStore other("com.example.other");
    store.savePrivateKeyPEM("one", "KEY1");
    store.savePrivateKeyPEM("two", "KEY2");
    other.savePrivateKeyPEM("three", "KEY1");

    EXPECT_EQ(read("KEY1"), "ok one");
    EXPECT_EQ(read("KEY2"), "ok two");
    EXPECT_EQ(other.privateKeyPEM("KEY1"), "three");

    other.deletePrivateKey("KEY1");
    EXPECT_EQ(read("KEY1"), "ok one");
}

TEST_F(KeychainCredentialStoreTest, ANewItemGetsItsLabel) {
    store.savePrivateKeyPEM("one", "KEY1");
    EXPECT_EQ(session->label(service, "KEY1"), "App Store Connect API key KEY1");
}

TEST_F(KeychainCredentialStoreTest, SavingAgainReplacesTheTextAndKeepsTheLabel) {
    store.savePrivateKeyPEM("one", "KEY1");
    session->setLabel(service, "KEY1", "My key");

    store.savePrivateKeyPEM("two", "KEY1");

    EXPECT_EQ(read("KEY1"), "ok two");
    EXPECT_EQ(session->label(service, "KEY1"), "My key");  // of one item: a second would be an error
}

TEST_F(KeychainCredentialStoreTest, DeletingTwiceIsNoFailure) {
    store.savePrivateKeyPEM("one", "KEY1");
    store.deletePrivateKey("KEY1");
    EXPECT_EQ(read("KEY1"), "none");
    EXPECT_NO_THROW(store.deletePrivateKey("KEY1"));
    EXPECT_EQ(session->label(service, "KEY1"), std::nullopt);
}

// A process talks to one bus for as long as it lives, so each of these has a process of its own, started anew.
struct KeychainFailureDeathTest : testing::Test {
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }

    // What every operation comes to.
    static std::string outcomes() {
        KeychainCredentialStore store;
        const auto read = outcomeOf([&] { return store.privateKeyPEM("KEY1"); });
        const auto save = outcomeOf([&] { return store.savePrivateKeyPEM("one", "KEY1"), std::nullopt; });
        const auto remove = outcomeOf([&] { return store.deletePrivateKey("KEY1"), std::nullopt; });
        return read + " " + save + " " + remove + ".";
    }

    [[noreturn]] static void exitWith(const std::string& text) {
        std::cerr << text;
        std::_Exit(0);
    }
};

TEST_F(KeychainFailureDeathTest, WithoutABusThereIsNoKeyRing) {
    EXPECT_EXIT(
        {
            setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nowhere/bus", 1);
            exitWith(outcomes());
        },
        testing::ExitedWithCode(0), "-25291 -25291 -25291\\.");
}

std::string outcomesOfABusThatServesNothing() {
    const KeyRingSession session(KeyRingSession::Serving::nothing);
    return KeychainFailureDeathTest::outcomes();
}

TEST_F(KeychainFailureDeathTest, ABusThatServesNoKeyRingIsTheSame) {
    EXPECT_EXIT(exitWith(outcomesOfABusThatServesNothing()), testing::ExitedWithCode(0),
                "-25291 -25291 -25291\\.");
}

std::string outcomesOfALockedKeyRing() {
    KeyRingSession session(KeyRingSession::Serving::keyRing);
    KeychainCredentialStore().savePrivateKeyPEM("one", "KEY1");
    session.lock();
    return KeychainFailureDeathTest::outcomes();
}

TEST_F(KeychainFailureDeathTest, ALockedKeyRingThatNobodyCanOpenIsAFailure) {
    EXPECT_EXIT(exitWith(outcomesOfALockedKeyRing()), testing::ExitedWithCode(0), "-128 -128 -128\\.");
}

}  // namespace
}  // namespace kestrin

#include "ASCKit/Credentials/JWTSigner.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <algorithm>

#include "ASCKit/ASCClient.h"
#include "Tests/ASCKit/ClientOutcome.h"
#include "Tests/ASCKit/TestKeys.h"
#include "Tests/Support/TestCredential.h"

namespace kestrin {
namespace {

using namespace std::chrono_literals;
using testing::HasSubstr;
using testing::Not;

const std::chrono::sys_seconds kNow{1'800'000'000s};

std::string decodedBase64URL(std::string text) {
    std::replace(text.begin(), text.end(), '-', '+');
    std::replace(text.begin(), text.end(), '_', '/');
    const auto padding = (4 - text.size() % 4) % 4;
    text.append(padding, '=');
    std::string bytes(text.size() / 4 * 3, '\0');
    EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                    reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    bytes.erase(bytes.size() - std::min(bytes.size(), padding));
    return bytes;
}

struct Token {
    std::string message, header, payload, signature;
};

Token takenApart(const std::string& token) {
    const auto first = token.find('.');
    const auto second = token.find('.', first + 1);
    return {token.substr(0, second), decodedBase64URL(token.substr(0, first)),
            decodedBase64URL(token.substr(first + 1, second - first - 1)),
            decodedBase64URL(token.substr(second + 1))};
}

Token signedBy(const APIKeyCredential& credential, std::chrono::system_clock::time_point at = kNow,
               Seconds lifetime = 1140s) {
    return takenApart(JWTSigner(credential).token(at, lifetime));
}

TEST(JWTSigner, ATeamKeysTokenNamesItsIssuer) {
    const auto token = signedBy(testCredential(APIKeyKind::team("57246542-96fe-1a63-e053-0824d011072a")));
    EXPECT_EQ(token.header, R"({"alg":"ES256","kid":"TESTKEY123","typ":"JWT"})");
    EXPECT_EQ(token.payload, R"({"aud":"appstoreconnect-v1","exp":1800001140,"iat":1800000000,)"
                             R"("iss":"57246542-96fe-1a63-e053-0824d011072a"})");
}

TEST(JWTSigner, AnIndividualKeysTokenSpeaksForItsUser) {
    const auto token = signedBy(testCredential(APIKeyKind::individual()));
    EXPECT_EQ(token.payload,
              R"({"aud":"appstoreconnect-v1","exp":1800001140,"iat":1800000000,"sub":"user"})");
}

TEST(JWTSigner, SlashesAndLettersBeyondASCIIAreWrittenAsTheyAre) {
    auto credential = testCredential(APIKeyKind::team("a/b é \"c\""));
    credential.keyID = "k/1";
    const auto token = signedBy(credential);
    EXPECT_EQ(token.header, R"({"alg":"ES256","kid":"k/1","typ":"JWT"})");
    EXPECT_THAT(token.payload, HasSubstr(R"("iss":"a/b é \"c\"")"));
}

TEST(JWTSigner, SignsHeaderAndPayloadForWhoeverHasThePublicKey) {
    const auto token = signedBy(testCredential());
    const auto key = testkeys::publicKeyFrom(kTestPublicKey);
    EXPECT_TRUE(testkeys::verifies(key, token.message, token.signature));
    EXPECT_FALSE(testkeys::verifies(key, token.message + "x", token.signature));
    EXPECT_FALSE(testkeys::verifies(testkeys::p256(), token.message, token.signature));
}

TEST(JWTSigner, TheSignatureIsAlways64Bytes) {
    // Of 600 pairs of numbers about 4 start with a byte of zero.
    const JWTSigner signer(testCredential());
    const auto key = testkeys::publicKeyFrom(kTestPublicKey);
    for (int i = 0; i < 600; ++i) {
        const auto token = takenApart(signer.token(kNow + i * 1s, 1140s));
        ASSERT_EQ(token.signature.size(), 64u);
        ASSERT_TRUE(testkeys::verifies(key, token.message, token.signature));
    }
}

TEST(JWTSigner, NoTokenHoldsACharacterThatAnAddressWouldEscape) {
    const JWTSigner signer(testCredential());
    for (int i = 0; i < 200; ++i) {
        const auto token = signer.token(kNow + i * 1s, 1140s);
        ASSERT_EQ(token.find_first_of("=+/\n"), token.npos);
        ASSERT_EQ(std::count(token.begin(), token.end(), '.'), 2);
    }
}

TEST(JWTSigner, TimesAreWholeSecondsAndTheLifetimeHasACeiling) {
    struct Row {
        const char* when;
        std::chrono::system_clock::time_point issuedAt;
        Seconds lifetime;
        const char* times;
    };
    const std::chrono::system_clock::time_point epoch;
    const Row rows[] = {
        {"within the ceiling", kNow, 1140s, R"("exp":1800001140,"iat":1800000000)"},
        {"at the ceiling", kNow, 1200s, R"("exp":1800001200,"iat":1800000000)"},
        {"over it", kNow, 3600s, R"("exp":1800001200,"iat":1800000000)"},
        {"a fraction of a lifetime is dropped", kNow, Seconds(9.9), R"("exp":1800000009,"iat":1800000000)"},
        {"a fraction of the time is dropped", kNow + 999ms, 10s, R"("exp":1800000010,"iat":1800000000)"},
        {"before 1970 too, toward zero", epoch - 1500ms, 10s, R"("exp":9,"iat":-1)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.when);
        EXPECT_THAT(signedBy(testCredential(), row.issuedAt, row.lifetime).payload, HasSubstr(row.times));
    }
}

std::string outcomeOfKey(const std::string& pem) {
    return outcomeOf([&] {
        const auto token = signedBy({"KEY", APIKeyKind::individual(), pem});
        EXPECT_EQ(token.signature.size(), 64u);
    });
}

TEST(JWTSigner, TakesAP256KeyInEveryFormThatOpenSSLReads) {
    const auto key = testkeys::p256();
    std::string withCRLF = testkeys::pkcs8(key);
    for (std::size_t at = 0; (at = withCRLF.find('\n', at)) != withCRLF.npos; at += 2)
        withCRLF.replace(at, 1, "\r\n");
    const struct {
        const char* when;
        std::string pem;
    } rows[] = {
        {"PKCS#8, as App Store Connect gives it", testkeys::pkcs8(key)},
        {"the same without the last line feed",
         testkeys::pkcs8(key).substr(0, testkeys::pkcs8(key).size() - 1)},
        {"the same with other line ends", withCRLF},
        {"text around it", "My key\n\n" + testkeys::pkcs8(key) + "\nfrom 2026\n"},
        {"SEC 1", testkeys::traditional(key)},
        {"SEC 1 behind its parameters", testkeys::parametersAndKey(key)},
        {"SEC 1 without the public part", testkeys::withoutPublicPart(key)},
        {"the curve as numbers", testkeys::withExplicitParameters(key)},
        {"behind a certificate's place", testkeys::publicKey(key) + testkeys::pkcs8(key)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.when);
        const auto token = signedBy({"KEY", APIKeyKind::individual(), row.pem});
        EXPECT_TRUE(testkeys::verifies(key, token.message, token.signature));
    }
}

TEST(JWTSigner, RefusesEverythingElse) {
    const auto key = testkeys::p256();
    const auto pem = testkeys::pkcs8(key);
    std::string wrongLetters = pem;
    wrongLetters.replace(40, 4, "****");
    const struct {
        const char* when;
        std::string pem;
    } rows[] = {
        {"nothing", ""},
        {"text", "not a key"},
        {"NULs", std::string(4096, '\0')},
        {"a key behind NULs on its line", std::string(3, '\0') + pem},
        {"bytes", "\x30\x81\x87\x02\x01"},
        {"half a key", pem.substr(0, pem.size() / 2)},
        {"letters that aren't base64", wrongLetters},
        {"the marks alone", "-----BEGIN PRIVATE KEY-----\n-----END PRIVATE KEY-----\n"},
        {"a public key", testkeys::publicKey(key)},
        {"an encrypted key", testkeys::encryptedPKCS8(key)},
        {"a key encrypted in the old way", testkeys::encryptedTraditional(key)},
        {"P-384", testkeys::pkcs8(testkeys::onCurve("P-384"))},
        {"another curve of 256 bits", testkeys::pkcs8(testkeys::onCurve("secp256k1"))},
        {"RSA", testkeys::pkcs8(testkeys::rsa())},
        {"RSA in the old form", testkeys::traditional(testkeys::rsa())},
        {"Ed25519", testkeys::pkcs8(testkeys::ed25519())},
        {"zero as the private number", testkeys::withPrivateNumber(std::string(32, '\0'))},
        {"a private number beyond the curve", testkeys::withPrivateNumber(std::string(32, '\xFF'))},
        {"a megabyte of a line", "-----BEGIN PRIVATE KEY-----\n" + std::string(1 << 20, 'A')},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.when);
        EXPECT_EQ(outcomeOfKey(row.pem), "invalidPrivateKey");
    }
}

TEST(JWTSigner, AClientOfACredentialParsesItsKeyAtOnce) {
    EXPECT_NO_THROW(ASCClient{testCredential()});
    EXPECT_EQ(outcomeOf([] {
                  ASCClient(APIKeyCredential{"KEY", APIKeyKind::individual(), "x"});
              }),
              "invalidPrivateKey");
}

TEST(JWTSigner, TheErrorTellsNothingOfTheKey) {
    try {
        JWTSigner({"KEY", APIKeyKind::individual(), "-----BEGIN PRIVATE KEY-----\nsecretsecret\n"});
        FAIL();
    } catch (const ASCError& error) {
        EXPECT_THAT(error.errorDescription(), Not(HasSubstr("secret")));
    }
}

RC_GTEST_PROP(JWTSigner, TakesAnyBytesWithoutHarm, (std::string bytes)) {
    const auto text = *rc::gen::element<std::string>("", "-----BEGIN PRIVATE KEY-----\n",
                                                     "-----BEGIN EC PRIVATE KEY-----\n") +
                      bytes + *rc::gen::element<std::string>("", "\n-----END PRIVATE KEY-----\n");
    RC_ASSERT(outcomeOfKey(text) == "invalidPrivateKey");
}

}  // namespace
}  // namespace kestrin

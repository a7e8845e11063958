// An API key that was made for the tests and opens nothing.
#pragma once

#include "ASCKit/Credentials/APIKeyCredential.h"

namespace kestrin {

inline constexpr const char* kTestPrivateKey =
    "-----BEGIN PRIVATE KEY-----\n"
    "MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgdMewkEQwU4VSd/7m\n"
    "GrN90Q6KcQ8CBnYV003jbqd8gGKhRANCAASoUKp64Rl6b0CfFii5SeDt2JZn55BA\n"
    "g04KtrZ6mENpRXWgxgJuQw+GZEgQ1/yrBQq1whSgkptda/Bxb1REJG1Z\n"
    "-----END PRIVATE KEY-----\n";
inline constexpr const char* kTestPublicKey =
    "-----BEGIN PUBLIC KEY-----\n"
    "MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAEqFCqeuEZem9AnxYouUng7diWZ+eQ\n"
    "QINOCra2ephDaUV1oMYCbkMPhmRIENf8qwUKtcIUoJKbXWvwcW9URCRtWQ==\n"
    "-----END PUBLIC KEY-----\n";

inline APIKeyCredential testCredential(APIKeyKind kind = APIKeyKind::team("issuer-1")) {
    return {"TESTKEY123", std::move(kind), kTestPrivateKey};
}

}  // namespace kestrin

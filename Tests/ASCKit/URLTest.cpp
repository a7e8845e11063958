#include "ASCKit/URL.h"

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

namespace kestrin {
namespace {

TEST(URL, IsKeptAsItWasWritten) {
    for (const char* text : {
             "https://api.example.test/v1/apps?filter%5BbundleId%5D=a.b&limit=1",
             "HTTPS://API.Example.Test:443/A/../b//c",
             "https://api.example.test/v1/apps?filter[bundleId]=a.b",
             "https://[::1]:8080/v1",
             "http://127.0.0.1:1/",
             "/v1/apps?cursor=Mg.AMh1YrE",
             "?cursor=2",
             "v1/apps",
             "mailto:someone@example.test",
             "https://example.test/a#part",
             "https://example.test:/",
         }) {
        SCOPED_TRACE(text);
        const auto url = URL::parse(text);
        ASSERT_TRUE(url);
        EXPECT_EQ(url->absoluteString(), text);
    }
}

TEST(URL, RefusesWhatIsNoAddress) {
    struct Row {
        const char* when;
        std::string text;
    };
    const Row rows[] = {
        {"nothing", ""},
        {"a blank", "https://example.test/a b"},
        {"a line feed", "https://example.test/a\nb"},
        {"a NUL", std::string("https://example.test/a\0b", 24)},
        {"a letter beyond ASCII", "https://example.test/é"},
        {"a character that must be escaped", "https://example.test/a|b"},
        {"braces", "https://example.test/{w}x{h}"},
        {"a backslash, which some read as a slash", "https://example.test\\@other.test/"},
        {"a percent sign alone", "https://example.test/100%"},
        {"an escape of one digit", "https://example.test/%4"},
        {"an escape that isn't hexadecimal", "https://example.test/%4g"},
        {"no host", "https:///v1/apps"},
        {"a port without a host", "https://:443/"},
        {"a port that is no number", "https://example.test:http/"},
        {"a port that is too large", "https://example.test:65536/"},
        {"a bracket that isn't closed", "https://[::1/"},
        {"brackets with nothing in them", "https://[]/"},
        {"a host name in brackets", "https://[name]/"},
        {"brackets within a host", "https://a[b]c/"},
        {"a second number sign", "https://example.test/#a#b"},
        {"a scheme that starts with a digit", "1http://example.test/"},
        {"a scheme without letters", "://example.test/"},
        {"a colon in the first segment", "1:2"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.when);
        EXPECT_FALSE(URL::parse(row.text));
    }
}

TEST(URL, PathIsWhatStandsBetweenHostAndQuery) {
    struct Row {
        const char* text;
        const char* path;
    };
    const Row rows[] = {
        {"https://example.test/v1/apps?a=/b#/c", "/v1/apps"},
        {"https://example.test", ""},
        {"https://example.test?a=b", ""},
        {"https://example.test/a%20b", "/a%20b"},
        {"/v1/apps?x=1", "/v1/apps"},
        {"v1/apps", "v1/apps"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(URL::parse(row.text).value().path(), row.path);
    }
}

TEST(URL, OriginIsSchemeHostAndPort) {
    struct Row {
        const char* text;
        std::optional<URL::Origin> origin;
    };
    const Row rows[] = {
        {"https://Example.TEST/v1", URL::Origin{"https", "example.test", 443}},
        {"HTTP://example.test", URL::Origin{"http", "example.test", 80}},
        {"https://example.test:8443?x", URL::Origin{"https", "example.test", 8443}},
        {"https://example.test:/", URL::Origin{"https", "example.test", 443}},
        {"http://[::1]:81/", URL::Origin{"http", "[::1]", 81}},
        {"ftp://example.test/", std::nullopt},
        {"file://example.test/etc", std::nullopt},
        {"//example.test/v1", std::nullopt},
        {"/v1/apps", std::nullopt},
        {"https:example.test", std::nullopt},
        {"https://user@example.test/", std::nullopt},
        {"https://user:word@example.test/", std::nullopt},
        {"https://example.test@other.test/", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(URL::parse(row.text).value().origin(), row.origin);
    }
}

RC_GTEST_PROP(URL, TakesAnyBytesWithoutHarm, (const std::string& bytes)) {
    const auto url = URL::parse(bytes);
    if (!url) return;
    RC_ASSERT(url->absoluteString() == bytes);
    RC_ASSERT(bytes.find(url->path()) != std::string::npos);
    url->origin();
}

}  // namespace
}  // namespace kestrin

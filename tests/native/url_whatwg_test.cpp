// The URL subset and the form encoding: hand-checked cases for the texts the
// sign-in depends on, then a differential run against Node's WHATWG URL and
// URLSearchParams over a corpus of request targets and absolute URLs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>

#include "support/url.hpp"

namespace corvane {
namespace {

constexpr std::string_view kListenerBase = "http://localhost:8888";

struct ParseCase {
  std::string input;
  std::string expected;  // the href, or "error: <text>"
};

TEST(UrlParse, AbsoluteUrlsAndTheirFaults) {
  const std::vector<ParseCase> cases = {
      {"https://accounts.spotify.com/authorize", "https://accounts.spotify.com/authorize"},
      {"https://accounts.spotify.com", "https://accounts.spotify.com/"},
      {"HTTPS://Accounts.Example.COM:443/x", "https://accounts.example.com/x"},
      {"http://127.0.0.1:8888/callback", "http://127.0.0.1:8888/callback"},
      {"https://127.0.0.1:4443/api/token", "https://127.0.0.1:4443/api/token"},
      {"  https://a.example/\t\n  ", "https://a.example/"},
      {"http:host", "http://host/"},
      {"http://0x7f.1/", "http://127.0.0.1/"},
      {"http://[::1]:80/", "http://[::1]/"},
      {"http://[0:0:0:0:0:ffff:7f00:1]/", "http://[::ffff:7f00:1]/"},
      {"http://u:p@h/", "http://u:p@h/"},
      {"mailto:someone@example.com", "mailto:someone@example.com"},
      {"file:///C|/x/../y", "file:///C:/y"},
      {"", "error: relative URL without a base"},
      {"not a url", "error: relative URL without a base"},
      {"/authorize", "error: relative URL without a base"},
      {"https://", "error: empty host"},
      {"https://user@/", "error: empty host"},
      {"http://h:99999/", "error: invalid port number"},
      {"http://h:8a/", "error: invalid port number"},
      {"http://1.2.3.4.5/", "error: invalid IPv4 address"},
      {"http://256.0.0.1/", "error: invalid IPv4 address"},
      {"http://[::1/", "error: invalid IPv6 address"},
      {"http://[1:2:3]/", "error: invalid IPv6 address"},
      {"http://a%20b/", "error: invalid domain character"},
      {"http://a<b/", "error: invalid domain character"},
      // clang-format off: the literal is split only to end the hex escape.
      {"http://b\xC3\xBC" "cher.example/", "error: invalid international domain name"},
      // clang-format on
  };
  for (const auto& c : cases) {
    const auto url = parse_url(c.input);
    const std::string got = url ? url->href() : "error: " + url.error();
    EXPECT_EQ(got, c.expected) << "input: " << c.input;
  }
}

TEST(UrlParse, RequestTargetsAfterTheListenerBase) {
  const std::vector<ParseCase> cases = {
      {"/callback?code=abc&state=xyz", "http://localhost:8888/callback?code=abc&state=xyz"},
      {"/favicon.ico", "http://localhost:8888/favicon.ico"},
      {"?code=1", "http://localhost:8888/?code=1"},
      {"/a/../b/./c?x#frag", "http://localhost:8888/b/c?x#frag"},
      {"\\callback?q='\"<>", "http://localhost:8888/callback?q=%27%22%3C%3E"},
      {"/p\xC3\xA4th?\xC3\xA4", "http://localhost:8888/p%C3%A4th?%C3%A4"},
      {"@other.example/x?code=1", "http://localhost:8888@other.example/x?code=1"},
      // An absolute-form target runs into the port.
      {"http://127.0.0.1:8888/callback?code=1", "error: invalid port number"},
      {"callback", "error: invalid port number"},
      {"0/", "error: invalid port number"},
      {":1/", "error: invalid port number"},
      {"@", "error: empty host"},
  };
  for (const auto& c : cases) {
    const auto url = parse_url(std::string(kListenerBase) + c.input);
    const std::string got = url ? url->href() : "error: " + url.error();
    EXPECT_EQ(got, c.expected) << "target: " << c.input;
  }
}

TEST(FormEncoding, SerializesEveryByteOutsideTheUnreservedSet) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"AZaz09*-._", "AZaz09*-._"},
      {"a b", "a+b"},
      {"http://127.0.0.1:8888/callback", "http%3A%2F%2F127.0.0.1%3A8888%2Fcallback"},
      {"~!'()+&=%", "%7E%21%27%28%29%2B%26%3D%25"},
      {"\xC3\xA9\x01\x7F", "%C3%A9%01%7F"},
  };
  for (const auto& [text, encoded] : cases) EXPECT_EQ(form_encode(text), encoded) << text;
  EXPECT_EQ(form_serialize({{"a b", "c&d"}, {"e", ""}}), "a+b=c%26d&e=");
}

TEST(FormEncoding, ParsesPairsInOrder) {
  const std::vector<std::pair<std::string, FormPairs>> cases = {
      {"", {}},
      {"code=a+b%2Bc&state=x", {{"code", "a b+c"}, {"state", "x"}}},
      {"&&a&=b&c==d&", {{"a", ""}, {"", "b"}, {"c", "=d"}}},
      {"Code=1&code=2&code=3", {{"Code", "1"}, {"code", "2"}, {"code", "3"}}},
      {"x=%zz%4", {{"x", "%zz%4"}}},
      // Bytes that are not UTF-8: one U+FFFD per maximal bad sequence.
      {"x=%FF%C3%28%E2%82", {{"x", "\xEF\xBF\xBD\xEF\xBF\xBD(\xEF\xBF\xBD"}}},
      {"x=%ED%A0%80", {{"x", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}}},
  };
  for (const auto& [query, pairs] : cases) EXPECT_EQ(form_parse(query), pairs) << query;
}

// --- Differential run against Node -------------------------------------------

// clang-format off: the lists stay packed, many short texts to a line.
std::vector<std::string> fixed_targets() {
  return {
      "/callback?code=AQB-x_9.z&state=abc", "/callback?code=a+b&state=%41%42", "/favicon.ico", "/", "?", "#",
      "?code=1#state=2", "/callback?code=1&code=2", "/callback?Code=1", "/x?=&=&code", "/x?code=%",
      "/x?code=%2", "/x?code=%e9%FF%80", "/x?c%6Fde=1", "/x?code=1;state=2", "//double//slash?code=1",
      "/%2e%2E/x?code=1", "/a/.%2e/b", "/a/%2e./b", "\\a\\b?code=1", "/a b?c d", "/\x01\x7F?\x02",
      "/\xE2\x82\xAC?\xF0\x9F\x98\x80=\xC3\xA9", "/'\"<>`{}^|?'\"<>`{}^|#'\"<>`{}^|", "@h", "@h:1/?code=x",
      "@h:80/?code=x", "u@h", ":@h/", "@[::1]/", "@[::1", "@0x7f000001", "@1.2.3", "@1.2.3.4.5", "@a.b.1",
      "@a.1.b", "@%41.example", "@%00", "@a^b", "@h%2Fx", "\t/tab\n?\rcode=1", "http://x/", "https://x/",
      "0", "8", ":8888/", "5/", ".x", "?a=1&b=2&&c", "/?%26=%3D", "/?+=+", "/x#?code=1",
  };
}

std::vector<std::string> fixed_urls() {
  return {
      "https://accounts.spotify.com", "https://accounts.spotify.com/authorize?a=b", "HTTP://EXAMPLE.com:80",
      "https://127.0.0.1:443/", "https://[::ffff:1.2.3.4]/", "https://[1::]/", "https://[::]:1/",
      "https://[1:0:0:2:0:0:0:3]/", "https://[1:2:3:4:5:6:7:8]/", "https://[1:2:3:4:5:6:7:8:9]/", "https://[::1::]/",
      "https://[::1.2.3]/", "https://[::01.2.3.4]/", "http://0300.0xa8.0.1/", "http://0xffffffff/",
      "http://4294967296/", "http://09/", "http://0x/", "http://1.2.3.4./", "http://1.2.3.4../", "http://./",
      "ws://h:80/", "wss://h:443/", "ftp://h:21/", "foo://h:1/p?q#f", "foo:/p/../q", "foo://", "foo:///x",
      "foo://h^/", "foo://a b/", "foo:bar baz?q#f", "foo:/.//p", "file:/x", "file://localhost/x", "file://h/x",
      "file:C:/x/..", "file:///C:/../..", "file://C|/x", "sc:", "sc:\\x", "a1+-.:x", "1a:x", "http:",
      "http:/x", "http:\\\\x\\y", "http://user:pa:ss@h/", "http://@@h/", "http://a@b@c/", "http://h:/",
      "http://h:00080/", "http://h:65535/", "http://h:65536/", "https://ex\xC3\xA4mple.com/",
      "https://xn--nxasmq6b.example/", "   ", "http://[v1.x]/", "http://a.b:1:2/",
  };
}
// clang-format on

// Seeded pieces that exercise the parser's branches; every draw is valid UTF-8.
std::vector<std::string> random_targets(std::size_t count) {
  // clang-format off
  const std::vector<std::string> alphabet = {
      "/", "/", "?", "&", "=", "=", "+", "#", "%", "%2", "%2e", "%41", "%C3%A9", "%FF", "%E2%82", "code", "state",
      "Code", "a", "Z", "0", "9", ".", "..", "\\", "@", ":", "[", "]", "'", "\"", "<", ">", "`", "{", "}", "^",
      "|", " ", "\t", "~", "*", "\x01", "\x7F", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", ";", ",", "!"};
  // clang-format on
  std::mt19937 rng(20240917);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::uniform_int_distribution<int> length(1, 14);
  std::vector<std::string> targets;
  for (std::size_t i = 0; i < count; ++i) {
    std::string target = i % 3 == 0 ? "" : "/";
    for (int n = length(rng); n > 0; --n) target += alphabet[pick(rng)];
    targets.push_back(std::move(target));
  }
  return targets;
}

std::string run_node(const nlohmann::json& input) {
  const auto dir = std::filesystem::temp_directory_path();
  const auto in_path = dir / ("corvane-url-in-" + std::to_string(::getpid()) + ".json");
  std::ofstream(in_path) << input.dump();
  const std::string command =
      "node " + std::string(CORVANE_TEST_DIR) + "/native/signin/url_oracle.mjs " + in_path.string();
  std::string output;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char chunk[65536];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) output.append(chunk, n);
    ::pclose(pipe);
  }
  std::filesystem::remove(in_path);
  return output;
}

TEST(UrlDifferential, AgreesWithNode) {
  if (std::system("node --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "node is not on PATH";

  std::vector<std::string> urls;
  for (const auto& t : fixed_targets()) urls.push_back(std::string(kListenerBase) + t);
  for (const auto& t : random_targets(3000)) urls.push_back(std::string(kListenerBase) + t);
  for (const auto& u : fixed_urls()) urls.push_back(u);
  // Whole URLs of several schemes, for the accounts base URL setting.
  const std::vector<std::string> schemes = {"https://", "http:",      "HTTP:\\\\", "file://",
                                            "file:",    "wss://u:p@", "foo://"};
  const auto tails = random_targets(1600);
  for (std::size_t i = 0; i < tails.size(); ++i) {
    urls.push_back(schemes[i % schemes.size()] + (i % 2 ? "h.example" : "") + tails[i]);
  }

  // Raw form data is compared in ASCII only: Node's URLSearchParams mangles
  // raw non-ASCII characters, and a URL's query never holds any (the URL
  // parser has percent-encoded them).
  std::vector<std::string> queries;
  for (const auto& t : fixed_targets()) queries.push_back(t);
  for (const auto& t : random_targets(800)) queries.push_back(t);
  std::erase_if(queries, [](const std::string& q) {
    return q.starts_with("?") || std::any_of(q.begin(), q.end(), [](char c) { return c & 0x80; });
  });

  std::vector<FormPairs> forms = {
      {{"response_type", "code"}, {"redirect_uri", "http://127.0.0.1:8888/callback"}},
      {{"scope", "user-read-private streaming"}, {"a b", "~!*'()-._"}},
      {{"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\x01\x7F%+&="}},
  };

  // Where Node departs from the URL Standard, the Standard's answer is kept.
  const std::map<std::string, std::string> node_departures = {
      // ".." that empties a non-special path leaves one empty segment; Node
      // 20 leaves no path at all ("foo:"). Kept out of the compared corpus.
      {"foo:/..", "foo:/"},
  };
  for (const auto& [input, href] : node_departures) {
    const auto got = parse_url(input);
    EXPECT_EQ(got ? got->href() : got.error(), href);
  }

  nlohmann::json input = {{"urls", urls}, {"queries", queries}, {"forms", nlohmann::json::array()}};
  for (const auto& pairs : forms) input["forms"].push_back(pairs);
  const auto raw = run_node(input);
  ASSERT_FALSE(raw.empty()) << "the node oracle gave no output";
  const auto oracle = nlohmann::json::parse(raw);

  int compared = 0, outside_subset = 0;
  for (std::size_t i = 0; i < urls.size(); ++i) {
    const auto& want = oracle["urls"][i];
    const auto got = parse_url(urls[i]);
    if (!got && got.error() == "invalid international domain name") {
      ++outside_subset;
      continue;
    }
    ++compared;
    ASSERT_EQ(got.has_value(), want["ok"].get<bool>())
        << "input: " << urls[i] << "\nours: " << (got ? got->href() : got.error());
    if (!got) continue;
    EXPECT_EQ(got->href(), want["href"].get<std::string>()) << "input: " << urls[i];
    const auto pairs = form_parse(got->query.value_or(""));
    EXPECT_EQ(nlohmann::json(pairs), want["pairs"]) << "input: " << urls[i];
  }
  EXPECT_GT(compared, 4000);
  EXPECT_LT(outside_subset * 10, compared);

  for (std::size_t i = 0; i < queries.size(); ++i) {
    EXPECT_EQ(nlohmann::json(form_parse(queries[i])), oracle["queries"][i]) << "query: " << queries[i];
  }
  for (std::size_t i = 0; i < forms.size(); ++i) {
    EXPECT_EQ(form_serialize(forms[i]), oracle["forms"][i].get<std::string>());
  }
}

}  // namespace
}  // namespace corvane

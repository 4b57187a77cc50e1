// Reading the token endpoint's answer and writing the token result.
#include <gtest/gtest.h>

#include <type_traits>
#include <vector>

#include "signin/token.hpp"

namespace corvane::signin {
namespace {

// Runs hand-made HTTP answers through read_token_answer and turns the outcome back into text, so a
// token and a refusal can be compared in the same way. Later tests look at the refresh token's
// lifetime in its secret wrapper, and at write_token_result on tokens filled in by hand. No
// network is involved. This constant is a view, so the rows wrap it in std::string to fill their
// optional header.
constexpr std::string_view kJson = "application/json";

struct AnswerCase {
  std::string name;
  long status;
  // No value means that the answer had no Content-Type header, which the reader accepts; a header
  // that is present has to name JSON when the status is 200.
  std::optional<std::string> content_type;
  std::string body;
  std::string expected;  // the token result, or "error: <text>"
};

// The rows follow the order of the reader's checks. With status 200 the Content-Type comes first,
// then an empty body, then the JSON. Any other status in the table is read as an error answer
// without looking at the type: the 500 row with text/html fails on parsing, not on a type
// mismatch. The 201 row fails too, because its token body has no "error" member.
TEST(TokenAnswer, EachKindOfAnswerGivesItsResultOrText) {
  // A complete, valid body. The rows that reuse it with a wrong type or with status 201 can
  // therefore fail for that reason alone.
  const std::string full =
      R"({"access_token":"AT","token_type":"Bearer","expires_in":3600,"refresh_token":"RT","scope":"a b"})";
  // The shared start of the mismatch text. Each row adds the received header in quotes, with an
  // inner quote escaped and non-ASCII bytes shown as \x and two hex digits.
  const std::string mismatch = "error: Other error: Unexpected response Content-Type: ";
  // The written members keep one order whatever order they came in, and null counts as absent. The
  // token type is lower-cased beyond ASCII as well: C3 89 becomes C3 A9. A repeated member is
  // refused if the reader uses it, such as access_token, but passes if it is ignored, such as "x".
  // expires_in has to be a whole number that is not negative, so -1, 3600.5 and "3600" all fail.
  const std::vector<AnswerCase> cases = {
      {"all five members", 200, std::string(kJson), full,
       R"({"access_token":"AT","token_type":"bearer","expires_in":3600,"refresh_token":"RT","scope":"a b"})"},
      {"members in another order, extras dropped", 200, std::string(kJson),
       R"({"x":[1,{"y":2}],"scope":"s","expires_in":0,"token_type":"MAC","access_token":"A","z":null})",
       R"({"access_token":"A","token_type":"mac","expires_in":0,"scope":"s"})"},
      {"no expires_in, no refresh_token", 200, std::string(kJson), R"({"access_token":"A","token_type":"Bearer"})",
       R"({"access_token":"A","token_type":"bearer"})"},
      {"null members left out", 200, std::string(kJson),
       R"({"access_token":"A","token_type":"bearer","expires_in":null,"refresh_token":null,"scope":null})",
       R"({"access_token":"A","token_type":"bearer"})"},
      {"scope kept as received", 200, std::string(kJson),
       R"({"access_token":"A","token_type":"b","scope":"  two  blanks "})",
       R"({"access_token":"A","token_type":"b","scope":"  two  blanks "})"},
      {"non-ASCII token type lower-cased", 200, std::string(kJson),
       "{\"access_token\":\"A\",\"token_type\":\"\xC3\x89T\xC3\xA9\"}",
       "{\"access_token\":\"A\",\"token_type\":\"\xC3\xA9t\xC3\xA9\"}"},
      {"upper-case JSON type with a charset", 200, "APPLICATION/JSON; charset=UTF-8",
       R"({"access_token":"A","token_type":"Bearer"})", R"({"access_token":"A","token_type":"bearer"})"},
      {"no Content-Type at all", 200, std::nullopt, R"({"access_token":"A","token_type":"Bearer"})",
       R"({"access_token":"A","token_type":"bearer"})"},
      {"text/html", 200, "text/html", full, mismatch + "\"text/html\", should be `application/json`"},
      {"JSON type with a prefix", 200, "xapplication/json", full,
       mismatch + "\"xapplication/json\", should be `application/json`"},
      {"non-ASCII Content-Type", 200, "application/json\xE2\x82\xAC", full,
       mismatch + "\"application/json\\xe2\\x82\\xac\", should be `application/json`"},
      {"quote in Content-Type", 200, "text/\"x\"", full, mismatch + "\"text/\\\"x\\\"\", should be `application/json`"},
      {"Content-Type is checked before the body", 200, "text/plain", "",
       mismatch + "\"text/plain\", should be `application/json`"},
      {"200 with an empty body", 200, std::string(kJson), "",
       "error: Other error: Server returned empty response body"},
      {"200 not JSON", 200, std::string(kJson), "<html></html>", "error: Failed to parse server response"},
      {"200 trailing garbage", 200, std::string(kJson), R"({"access_token":"A","token_type":"b"} x)",
       "error: Failed to parse server response"},
      {"200 an array", 200, std::string(kJson), R"([{"access_token":"A","token_type":"b"}])",
       "error: Failed to parse server response"},
      {"200 no access_token", 200, std::string(kJson), R"({"token_type":"b"})",
       "error: Failed to parse server response"},
      {"200 no token_type", 200, std::string(kJson), R"({"access_token":"A"})",
       "error: Failed to parse server response"},
      {"200 access_token not a string", 200, std::string(kJson), R"({"access_token":1,"token_type":"b"})",
       "error: Failed to parse server response"},
      {"200 negative expires_in", 200, std::string(kJson), R"({"access_token":"A","token_type":"b","expires_in":-1})",
       "error: Failed to parse server response"},
      {"200 fractional expires_in", 200, std::string(kJson),
       R"({"access_token":"A","token_type":"b","expires_in":3600.5})", "error: Failed to parse server response"},
      {"200 expires_in as text", 200, std::string(kJson),
       R"({"access_token":"A","token_type":"b","expires_in":"3600"})", "error: Failed to parse server response"},
      {"200 refresh_token not a string", 200, std::string(kJson),
       R"({"access_token":"A","token_type":"b","refresh_token":false})", "error: Failed to parse server response"},
      {"200 a member given twice", 200, std::string(kJson),
       R"({"access_token":"A","token_type":"b","access_token":"B"})", "error: Failed to parse server response"},
      {"200 an ignored member given twice", 200, std::string(kJson),
       R"({"access_token":"A","token_type":"b","x":1,"x":2})", R"({"access_token":"A","token_type":"b"})"},
      {"400 JSON error", 400, std::string(kJson), R"({"error":"invalid_grant","error_description":"bad code"})",
       "error: Server returned error response"},
      {"401 JSON error with nulls", 401, std::nullopt, R"({"error":"x","error_description":null,"error_uri":null})",
       "error: Server returned error response"},
      {"400 empty body", 400, std::string(kJson), "", "error: Other error: Server returned empty error response"},
      {"500 HTML", 500, "text/html", "<html>oops</html>", "error: Failed to parse server response"},
      {"400 error not a string", 400, std::string(kJson), R"({"error":1})", "error: Failed to parse server response"},
      {"400 no error member", 400, std::string(kJson), R"({"message":"x"})", "error: Failed to parse server response"},
      {"400 error given twice", 400, std::string(kJson), R"({"error":"a","error":"b"})",
       "error: Failed to parse server response"},
      {"302 is read like any other status", 302, std::nullopt, "",
       "error: Other error: Server returned empty error response"},
      {"201 carrying a token is not a success", 201, std::string(kJson), full,
       "error: Failed to parse server response"},
  };
  for (const auto& c : cases) {
    const auto token = read_token_answer(HttpAnswer{c.status, c.content_type, c.body});
    // Rows that give a token check the reader and the writer together, since the token is compared
    // in its written form. The "error: " prefix keeps a refusal from being taken for a result.
    const std::string got = token ? write_token_result(*token).value() : "error: " + token.error();
    EXPECT_EQ(got, c.expected) << c.name;
  }
}

// The sign-in's token answer keeps the refresh token as the refresh and the
// store keep theirs: in a secret that is wiped when it goes (or is moved
// from), never in a plain string left in freed memory.
TEST(TokenAnswer, TheRefreshTokenIsKeptAsASecret) {
  // Checked when the test is compiled: changing the member to a plain string breaks the build
  // before any test runs.
  static_assert(std::is_same_v<decltype(TokenResponse::refresh_token), std::optional<support::SecretString>>);
  auto token = read_token_answer(HttpAnswer{
      200, std::string(kJson), R"({"access_token":"A","token_type":"Bearer","refresh_token":"RT-0123456789abcdef"})"});
  // ADD_FAILURE records the failure but does not leave the test, so the return is needed before
  // the token is dereferenced.
  if (!token) {
    ADD_FAILURE() << token.error();
    return;
  }
  // A reference, not a copy, so that the last check sees the same object the secret was moved out
  // of.
  std::optional<support::SecretString>& refresh = token->refresh_token;
  if (!refresh) {
    ADD_FAILURE() << "no refresh token read";
    return;
  }
  EXPECT_EQ(refresh->value(), "RT-0123456789abcdef");
  // Has to come before the move below, which empties the refresh token. The written result holds
  // the secret's text in the clear.
  EXPECT_EQ(write_token_result(*token).value(),
            R"({"access_token":"A","token_type":"bearer","refresh_token":"RT-0123456789abcdef"})");
  const support::SecretString taken(std::move(*refresh));
  EXPECT_EQ(taken.value(), "RT-0123456789abcdef");
  // Moving the contained value leaves the optional engaged, so it can still be asked for its
  // value, and that must now be empty.
  EXPECT_TRUE(refresh->value().empty());
}

TEST(TokenResult, EscapesOnlyQuotesBackslashesAndControls) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain", "\"plain\""},
      {"q\"b\\s/", "\"q\\\"b\\\\s/\""},
      {"\b\t\n\f\r", "\"\\b\\t\\n\\f\\r\""},
      {std::string("\x00\x01\x0b\x1f", 4), "\"\\u0000\\u0001\\u000b\\u001f\""},
      {"\x7F \xC3\xA9 \xE2\x80\xA8 \xF0\x9F\x98\x80", "\"\x7F \xC3\xA9 \xE2\x80\xA8 \xF0\x9F\x98\x80\""},
  };
  for (const auto& [text, written] : cases) {
    // The same text goes in as access token and as refresh token, so the plain string and the
    // secret are both held to the same escaping. The two members without a value must not appear
    // in the output.
    TokenResponse token{text, "bearer", std::nullopt, support::SecretString(text), std::nullopt};
    EXPECT_EQ(write_token_result(token),
              "{\"access_token\":" + written + ",\"token_type\":\"bearer\",\"refresh_token\":" + written + "}");
  }
  // The largest unsigned 64-bit number has to keep all its digits; passing through a double would
  // round it up to 18446744073709551616. An empty scope is still written, unlike a missing one.
  EXPECT_EQ(write_token_result({"a", "b", 18446744073709551615ull, std::nullopt, ""}),
            R"({"access_token":"a","token_type":"b","expires_in":18446744073709551615,"scope":""})");
  // The reader never gives text that is not UTF-8; the writer refuses it
  // with its own description rather than writing a broken answer.
  const auto broken = write_token_result({"\xFF", "b", std::nullopt, std::nullopt, std::nullopt});
  ASSERT_FALSE(broken);
  // Looks for part of the description, so the rest of the message may change. The byte FF cannot
  // occur in UTF-8 at all.
  EXPECT_NE(broken.error().find("invalid UTF-8"), std::string::npos) << broken.error();
}

}  // namespace
}  // namespace corvane::signin

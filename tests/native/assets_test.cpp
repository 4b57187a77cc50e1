// Path resolution, content types and the embedded page.
#include <gtest/gtest.h>

#include <optional>
#include <regex>

#include "assets/assets.hpp"
#include "assets/request_uri.hpp"

namespace corvane::assets {
namespace {

// Covers the way from a request to served bytes in two halves. resolve runs against a small table
// written here, so its fallback rules do not depend on the embedded files, while load works on the
// real ones. In between, request_path turns a full URI into a decoded path, which load takes as it
// is.
TEST(Resolve, FallsBackToTheStartPage) {
  const Entry table[] = {
      {"/index.html", 0, 0, 0}, {"/about.html", 0, 0, 0}, {"/docs/index.html", 0, 0, 0}, {"/favicon.svg", 0, 0, 0}};
  struct Case {
    std::string request, served;
  };
  const std::vector<Case> cases = {
      {"", "/index.html"},
      {"/", "/index.html"},
      {"/favicon.svg", "/favicon.svg"},
      {"/about", "/about.html"},
      {"/docs", "/docs/index.html"},
      {"/docs/", "/docs/index.html"},
      {"/missing", "/index.html"},
      {"/missing/", "/index.html"},
      {"/FAVICON.SVG", "/index.html"},
      {"/../etc/passwd", "/index.html"},
  };
  // Matching respects case, so "/FAVICON.SVG" falls back. "/about" finds its entry with ".html"
  // added, and "/docs" finds "/docs/index.html" with or without the last slash.
  for (const auto& c : cases) EXPECT_EQ(resolve(table, c.request), c.served) << c.request;
}

TEST(RequestPath, DecodesThePathOnceAndFallsBackOnBadEscapes) {
  struct Case {
    std::string uri;
    std::optional<std::string> path;
  };
  const std::vector<Case> cases = {
      {"corvane://app/index.html", "/index.html"},
      {"corvane://app", ""},
      {"corvane://app/", "/"},
      {"corvane://app/a%20b.js?v=%zz#frag%", "/a b.js"},
      // Decoded once: an escaped "%" stays a "%".
      {"corvane://app/%2541", "/%41"},
      {"corvane://app/%41", "/A"},
      {"corvane://app/d%C3%ADa", "/día"},
      {"corvane://app/%2e%2e/etc/passwd", "/../etc/passwd"},
      // A bad escape or a NUL byte: the start page, like any unknown path.
      {"corvane://app/%zz", "/"},
      {"corvane://app/a%", "/"},
      {"corvane://app/a%4", "/"},
      {"corvane://app/a%4g", "/"},
      {"corvane://app/a%00.html", "/"},
      {"corvane://app?x=1", ""},
      // Not the page's origin.
      {"corvane://app.evil/index.html", std::nullopt},
      {"corvane://app:80/index.html", std::nullopt},
      {"corvane://other/index.html", std::nullopt},
      {"corvane://x@app/index.html", std::nullopt},
      {"https://app/index.html", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(request_path(c.uri, "corvane://app"), c.path) << c.uri;

  // What the page is served for those paths: a double decoding would have served "/A".
  const std::pair<std::string_view, std::string_view> served[] = {
      {"corvane://app/%2566avicon.svg", "/index.html"},
      {"corvane://app/%66avicon.svg", "/favicon.svg"},
      {"corvane://app/%zz", "/index.html"},
  };
  // Traced: "%2566avicon.svg" decodes once to "%66avicon.svg", which names no asset, so the start
  // page is served. A second pass would turn it into "favicon.svg".
  for (const auto& [uri, path] : served) {
    const auto decoded = request_path(uri, "corvane://app");
    // FAIL leaves the test, so the dereference below is reached only with a value.
    if (!decoded) FAIL() << uri << " is no request for the page";
    EXPECT_EQ(load(*decoded)->path, path) << uri;
  }
}

TEST(ContentType, FollowsTheExtension) {
  EXPECT_EQ(content_type_for("/index.html"), "text/html");
  EXPECT_EQ(content_type_for("/assets/index-abc.css"), "text/css");
  EXPECT_EQ(content_type_for("/assets/index-abc.js"), "text/javascript");
  EXPECT_EQ(content_type_for("/favicon.svg"), "image/svg+xml");
  EXPECT_EQ(content_type_for("/Corvane-icono.png"), "image/png");
}

TEST(EmbeddedPage, StartPageNamesAssetsOfTheSameBuild) {
  auto index = load("/");
  ASSERT_TRUE(index.has_value()) << index.error();
  EXPECT_EQ(index->path, "/index.html");
  EXPECT_EQ(index->content_type, "text/html");
  EXPECT_NE(index->bytes.find("<div id=\"root\"></div>"), std::string::npos);

  // Every script and style sheet the document names is in the table, whole.
  const std::regex asset_ref(R"re((?:src|href)="(/assets/[^"]+)")re");
  int found = 0;
  for (std::sregex_iterator it(index->bytes.begin(), index->bytes.end(), asset_ref), end; it != end; ++it) {
    const std::string path = (*it)[1];
    auto asset = load(path);
    ASSERT_TRUE(asset.has_value()) << path;
    // load answers unknown paths with the start page, so having a value proves little. Only the
    // equal path shows that the asset itself was found.
    EXPECT_EQ(asset->path, path);
    EXPECT_FALSE(asset->bytes.empty());
    ++found;
  }
  // Without this count, a page in which the pattern matched nothing would pass the loop unnoticed.
  EXPECT_EQ(found, 2);
  EXPECT_TRUE(load("/favicon.svg").has_value());
  // A PNG file begins with the byte 0x89, so the readable letters start at offset 1.
  EXPECT_EQ(load("/Corvane-icono.png")->bytes.substr(1, 3), "PNG");
}

}  // namespace
}  // namespace corvane::assets

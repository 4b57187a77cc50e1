// The development page folder (CORVANE_PAGE_DIR): the embedded page's path rules,
// applied to a real folder, and nothing outside it ever served.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "assets/page_folder.hpp"

namespace corvane::assets {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh tree of real files and symbolic links in a temporary folder, which is
// deleted afterwards. The tests open the page folder in it and load requests, comparing the served
// path and bytes, or the exact error text, with what the tree holds. The last test goes through
// choose_page_folder, which takes the setting's value and whether it is allowed, and gives a
// folder, a notice or an error.
class PageFolderFiles : public ::testing::Test {
 protected:
  // root/page is the page folder; root/secret.txt and root/page2 lie beside it.
  void SetUp() override {
    char pattern[] = "/tmp/corvane-page-XXXXXX";
    // mkdtemp fills in the X's of the array in place, so the pattern must be writable. The path is
    // made canonical because root() is later compared with page_, and a linked /tmp would
    // otherwise make the two differ.
    root_ = fs::canonical(::mkdtemp(pattern));
    page_ = root_ / "page";
    write(page_ / "index.html", "<p>start</p>");
    write(page_ / "about.html", "about");
    write(page_ / "docs/index.html", "docs");
    write(page_ / "assets/app.js", "app();");
    write(page_ / "empty.css", "");
    write(root_ / "secret.txt", "secret");
    // A bare text prefix test would take root/page2/x.js for a file under root/page, since "page2"
    // starts with "page".
    write(root_ / "page2/x.js", "beside");
    // A relative target is resolved from the link's own folder: from page/assets,
    // "../../secret.txt" climbs to root/secret.txt.
    fs::create_symlink("app.js", page_ / "assets/in.js");
    fs::create_symlink("../../secret.txt", page_ / "assets/out.js");
    fs::create_symlink("../../page2/x.js", page_ / "assets/beside.js");
    // This link makes a loop: page/up is root, so page/up/page is the page folder again.
    fs::create_symlink(root_, page_ / "up");
  }
  // remove_all deletes links without following them, so the loop through page/up does no harm.
  void TearDown() override { fs::remove_all(root_); }

  static void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    // The unnamed stream closes at the end of the statement, so the text is on disk before a test
    // reads it.
    std::ofstream(file, std::ios::binary) << text;
  }

  fs::path root_, page_;
};

TEST_F(PageFolderFiles, ServesByTheEmbeddedPagesRulesAndNothingOutsideTheFolder) {
  const auto folder = PageFolder::open(page_);
  ASSERT_TRUE(folder) << folder.error();
  EXPECT_EQ(folder->root(), page_);
  struct Case {
    std::string request, served, bytes;
  };
  // A request that finds no file still succeeds with the start page, so the served path is what
  // tells a refusal from a hit.
  const std::vector<Case> cases = {
      {"", "/index.html", "<p>start</p>"},
      {"/", "/index.html", "<p>start</p>"},
      {"/about", "/about.html", "about"},
      {"/docs", "/docs/index.html", "docs"},
      {"/docs/", "/docs/index.html", "docs"},
      {"/assets/app.js", "/assets/app.js", "app();"},
      {"/empty.css", "/empty.css", ""},
      {"/missing", "/index.html", "<p>start</p>"},
      {"/ABOUT.html", "/index.html", "<p>start</p>"},
      // a link that stays inside is followed
      {"/assets/in.js", "/assets/in.js", "app();"},
      // out of the folder: dot segments, empty segments, links leading out
      {"/../secret.txt", "/index.html", "<p>start</p>"},
      {"/assets/../../secret.txt", "/index.html", "<p>start</p>"},
      {"/./about.html", "/index.html", "<p>start</p>"},
      {"//about.html", "/index.html", "<p>start</p>"},
      {"/assets/out.js", "/index.html", "<p>start</p>"},
      {"/assets/beside.js", "/index.html", "<p>start</p>"},  // page2 begins like page
      {"/up/secret.txt", "/index.html", "<p>start</p>"},
      // what counts is where a link ends: out and back in is a file of the folder
      {"/up/page/about.html", "/up/page/about.html", "about"},
  };
  for (const auto& c : cases) {
    const auto asset = folder->load(c.request);
    ASSERT_TRUE(asset) << c.request << ": " << asset.error();
    EXPECT_EQ(asset->path, c.served) << c.request;
    EXPECT_EQ(asset->bytes, c.bytes) << c.request;
  }
  EXPECT_EQ(folder->load("/assets/app.js")->content_type, "text/javascript");

  // Between a build's deletion and its new index.html, the start page is an error.
  fs::remove(page_ / "index.html");
  // The same folder object served "/" above, so this shows that load looks at the disk again for
  // each request.
  const auto gone = folder->load("/");
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error(), "the page folder " + page_.string() + " has no /index.html");
}

TEST_F(PageFolderFiles, OpensOnlyAFolderWithItsOwnIndexPage) {
  fs::create_directories(root_ / "no-index");
  fs::create_directories(root_ / "linked-index");
  // An index.html can be read through this link, but it ends in page, outside linked-index, so the
  // folder is refused.
  fs::create_symlink(page_ / "index.html", root_ / "linked-index/index.html");
  // The system's errors follow the path and a colon, so the empty path leaves a text that starts
  // with the colon.
  const std::vector<std::pair<fs::path, std::string>> refused = {
      {root_ / "missing", (root_ / "missing").string() + ": No such file or directory"},
      {root_ / "secret.txt", (root_ / "secret.txt").string() + " is not a folder"},
      {root_ / "no-index", (root_ / "no-index").string() + " has no index.html: build the page into it first"},
      {root_ / "linked-index", (root_ / "linked-index").string() + " has no index.html: build the page into it first"},
      {"", ": Invalid argument"},
  };
  for (const auto& [folder, text] : refused) {
    const auto opened = PageFolder::open(folder);
    ASSERT_FALSE(opened) << folder;
    EXPECT_EQ(opened.error(), text);
  }
}

TEST_F(PageFolderFiles, TheSettingIsServedOnlyWhereAllowedAndNeverFallsBackSilently) {
  const auto unset = choose_page_folder(nullptr, true);
  ASSERT_TRUE(unset);
  EXPECT_FALSE(unset->folder);
  EXPECT_EQ(unset->notice, "");

  // The path is the good one served below; only the false differs. The refusal is a success
  // without a folder, told through the notice.
  const auto refused = choose_page_folder(page_.c_str(), false);
  ASSERT_TRUE(refused);
  EXPECT_FALSE(refused->folder);
  EXPECT_NE(refused->notice.find("CORVANE_PAGE_DIR is ignored"), std::string::npos) << refused->notice;

  const auto served = choose_page_folder(page_.c_str(), true);
  ASSERT_TRUE(served);
  const std::optional<PageFolder>& folder = served->folder;
  // FAIL returns from the test, so the folder is not dereferenced when empty.
  if (!folder) FAIL() << "no folder";
  EXPECT_EQ(folder->root(), page_);
  EXPECT_NE(served->notice.find("development folder " + page_.string()), std::string::npos) << served->notice;

  // Where the setting is allowed, a bad folder is an error and not a result without a folder; the
  // text after the prefix is the one PageFolder::open gives for the same path.
  const auto missing = choose_page_folder((root_ / "missing").c_str(), true);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(),
            "CORVANE_PAGE_DIR cannot be served: " + (root_ / "missing").string() + ": No such file or directory");
}

}  // namespace
}  // namespace corvane::assets

/*
 * Checks the capability list. resolve_capabilities turns capability text into a map from command
 * name to its grants, and allowed looks up a command, a window name and whether the page is local.
 * The shipped file must grant a fixed set of commands, each once, to window main from local pages
 * only. Malformed text must give an error, and window names must match as globs.
 */
#include <gtest/gtest.h>

#include "shell/shell.hpp"

using namespace tw;

TEST(PermissionList, BuiltInListGrantsThePagesCallsToWindowMainOnly) {
  auto list = shell::resolve_capabilities(shell::capability_file_text());
  ASSERT_TRUE(list) << list.error().message;
  for (const char* granted : {"app.version", "updater.check", "updater.download_and_install", "app.name",
                              "window.inner_size", "resources.close"}) {
    // A grant needs all three: a local page, a window matching main, and a name that is not just a
    // prefix match, since main2 fails.
    EXPECT_TRUE(shell::allowed(*list, granted, "main", true)) << granted;
    EXPECT_FALSE(shell::allowed(*list, granted, "main", false)) << granted << " from a remote page";
    EXPECT_FALSE(shell::allowed(*list, granted, "other", true)) << granted << " from another window";
    EXPECT_FALSE(shell::allowed(*list, granted, "main2", true)) << granted;
  }
  // The empty name and an unknown name are refused just like the listed commands the file leaves
  // out.
  for (const char* refused : {"deep_link.get_current", "deep_link.register", "deep_link.is_registered",
                              "opener.open_url", "opener.open_path", "window_state.save", "window_state.restore",
                              "window_state.filename", "window.close", "window.set_size", "app.exit", "", "nope"}) {
    EXPECT_FALSE(shell::allowed(*list, refused, "main", true)) << refused;
  }
}

TEST(PermissionList, EveryCommandHasExactlyOneGrant) {
  auto list = shell::resolve_capabilities(shell::capability_file_text());
  ASSERT_TRUE(list);
  for (const auto& [name, grants] : *list) {
    ASSERT_EQ(grants.size(), 1u) << name;
    EXPECT_EQ(grants[0].window, "main") << name;
    EXPECT_TRUE(grants[0].local_only) << name;
  }
}

// Each text breaks a different rule: empty, not an object, no permissions, origin "any", or a
// permission that is not a string.
TEST(PermissionList, MalformedCapabilityFilesAreErrors) {
  for (const char* text : {"", "[]", R"({"windows": ["main"], "origin": "local"})",
                           R"({"windows": ["main"], "origin": "any", "permissions": []})",
                           R"({"windows": ["main"], "origin": "local", "permissions": [1]})"}) {
    EXPECT_FALSE(shell::resolve_capabilities(text)) << text;
  }
}

// The star matches any tail, including none (ma passes), and the match is anchored at the start
// (amain fails).
TEST(PermissionList, WindowPatternsAreGlobs) {
  auto list = shell::resolve_capabilities(R"({"windows": ["ma*"], "origin": "local", "permissions": ["x"]})");
  ASSERT_TRUE(list);
  EXPECT_TRUE(shell::allowed(*list, "x", "main", true));
  EXPECT_TRUE(shell::allowed(*list, "x", "ma", true));
  EXPECT_FALSE(shell::allowed(*list, "x", "amain", true));
}

#include <gtest/gtest.h>

#include "fake_app.hpp"
#include "shell/shell.hpp"

using namespace tw;

namespace {

enum class Effect { none, quit, browser };

struct Row {
  std::string address;
  fw::Decision decision;
  Effect effect;
};

}  // namespace

TEST(NavigationPolicy, TakesTheFirstMatchingRow) {
  const std::string d = shell::sign_in_suffix();  // ".<domain>"
  ASSERT_EQ(d.front(), '.');
  const std::string bare = d.substr(1);
  const Row rows[] = {
      // 1: quit
      {"tarnwick://quit", fw::Decision::refuse, Effect::quit},
      {"tarnwick://quit?x=1", fw::Decision::refuse, Effect::quit},
      {"tarnwick://quitting", fw::Decision::refuse, Effect::none},
      {"tarnwick://auth?code=x", fw::Decision::refuse, Effect::none},
      // 2: the sign-in authorize address goes to the browser, whatever the scheme
      {"https://proj" + d + "/auth/v1/authorize?provider=discord", fw::Decision::refuse, Effect::browser},
      {"https://proj" + d + ":8443/auth/v1/authorize", fw::Decision::refuse, Effect::browser},
      {"http://proj" + d + "/auth/v1/authorizeX", fw::Decision::refuse, Effect::browser},
      // other schemes on that address are refused without reaching the desktop's handler
      {"smb://proj" + d + "/auth/v1/authorize", fw::Decision::refuse, Effect::none},
      {"file://proj" + d + "/auth/v1/authorize", fw::Decision::refuse, Effect::none},
      // 3: always-allowed schemes
      {"about:blank", fw::Decision::allow, Effect::none},
      {"data:text/html,hi", fw::Decision::allow, Effect::none},
      {"blob:tarn://app/5f3c", fw::Decision::allow, Effect::none},
      {"tarn://app/index.html", fw::Decision::allow, Effect::none},
      {"tarn://app/shop?x#y", fw::Decision::allow, Effect::none},
      // a "%" that starts no escape is kept by the web view; the address is still parsed
      {"tarn://app/shop?off=50%", fw::Decision::allow, Effect::none},
      // 4: the local origin only, scheme and host: a web host named like it is another site
      {"http://app/", fw::Decision::refuse, Effect::browser},
      {"https://app:444/x", fw::Decision::refuse, Effect::browser},
      {"tarn://elsewhere/index.html", fw::Decision::refuse, Effect::none},
      // 5: pages of the sign-in service's hosts
      {"https://proj" + d + "/auth/v1/callback", fw::Decision::allow, Effect::none},
      {"https://PROJ" + d + ":9000/", fw::Decision::allow, Effect::none},
      // the bare domain is not under the suffix: another web address
      {"https://" + bare + "/", fw::Decision::refuse, Effect::browser},
      {"https://" + bare + "/auth/v1/authorize", fw::Decision::refuse, Effect::browser},
      {"https://evil" + bare + "/", fw::Decision::refuse, Effect::browser},
      // 6: the community service's login paths, plain prefixes, exact host
      {"https://discord.com/oauth2/authorize?client_id=1", fw::Decision::allow, Effect::none},
      {"https://discord.com/login", fw::Decision::allow, Effect::none},
      {"https://discord.com/login%", fw::Decision::allow, Effect::none},
      {"https://discord.com/loginx", fw::Decision::allow, Effect::none},
      {"https://discord.com:443/api/v10/users", fw::Decision::allow, Effect::none},
      {"https://discord.com/invite/abc", fw::Decision::refuse, Effect::browser},
      {"https://www.discord.com/login", fw::Decision::refuse, Effect::browser},
      {"https://discord.com/x?/login", fw::Decision::refuse, Effect::browser},
      // 7: other web addresses
      {"https://example.com/", fw::Decision::refuse, Effect::browser},
      {"http://127.0.0.1:8080/", fw::Decision::refuse, Effect::browser},
      {"https://example.com/100%/x?q=5%#f%", fw::Decision::refuse, Effect::browser},
      // 8: everything else
      {"mailto:someone@example.com", fw::Decision::refuse, Effect::none},
      {"file:///etc/passwd", fw::Decision::refuse, Effect::none},
      {"javascript:alert(1)", fw::Decision::refuse, Effect::none},
      {"ftp://example.com/", fw::Decision::refuse, Effect::none},
  };
  for (const Row& r : rows) {
    test::FakeApp app;
    auto url = fw::parse_url(r.address);
    ASSERT_TRUE(url) << r.address;
    EXPECT_EQ(shell::navigation_policy(app, *url), r.decision) << r.address;
    EXPECT_EQ(app.exits, r.effect == Effect::quit ? std::vector<int>{0} : std::vector<int>{}) << r.address;
    EXPECT_EQ(app.opened, r.effect == Effect::browser ? std::vector<std::string>{r.address} : std::vector<std::string>{})
        << r.address;
  }
}

TEST(NewWindowPolicy, WebAddressesGoToTheBrowserOthersNowhere) {
  struct Case {
    std::string address;
    bool browser;
  } cases[] = {
      {"https://example.com/page", true},
      {"http://app/index.html", true},
      {"mailto:a@b.c", false},
      {"tarn://app/index.html", false},
      {"about:blank", false},
  };
  for (const auto& c : cases) {
    test::FakeApp app;
    shell::new_window_policy(app, *fw::parse_url(c.address));
    EXPECT_EQ(app.opened.size(), c.browser ? 1u : 0u) << c.address;
    EXPECT_TRUE(app.exits.empty());
  }
}

/*
 * Tests the pieces an update goes through. parse_manifest reads the release document, release_for
 * picks one platform's entry, and compare_versions and is_newer order versions. verify_minisign
 * checks bytes against a signature and a public key, optionally holding the signature to the
 * manifest's version. fill_endpoint fills placeholders in the address. Signatures come from
 * tw::test::MinisignKey objects, and two of them act as different signers.
 */
#include <gtest/gtest.h>

#include "app_config.hpp"
#include "framework/update_logic.hpp"
#include "minisign_signer.hpp"

using namespace tw::fw;

namespace {
// Views the string's bytes as unsigned bytes without copying, so the string must outlive the span.
std::span<const std::uint8_t> bytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}
}  // namespace

TEST(UpdateManifest, ReadsVersionNotesDateAndPlatforms) {
  auto m = parse_manifest(R"({
    "version": "0.4.0", "notes": "Faster tables", "pub_date": "2026-12-01T10:00:00Z",
    "platforms": {
      "linux-x86_64": {"url": "https://example.com/a", "signature": "c2ln"},
      "linux-x86_64-appimage": {"url": "https://example.com/b", "signature": "c2lnMg=="},
      "windows-x86_64": {"url": "https://example.com/c.msi", "signature": "c2lnMw=="},
      "broken": {"url": 5}
    }})");
  ASSERT_TRUE(m) << m.error().message;
  EXPECT_EQ(m->version, "0.4.0");
  EXPECT_EQ(m->notes, "Faster tables");
  EXPECT_EQ(m->pub_date, "2026-12-01T10:00:00Z");
  // An entry whose url is not a string is dropped rather than failing the whole manifest.
  EXPECT_EQ(m->platforms.count("broken"), 0u);
  EXPECT_EQ(release_for(*m, "linux", "x86_64", "appimage")->url, "https://example.com/b");
  // With no deb-specific key, the plain target-arch entry serves deb, while appimage has its own
  // key.
  EXPECT_EQ(release_for(*m, "linux", "x86_64", "deb")->url, "https://example.com/a");
  EXPECT_EQ(release_for(*m, "windows", "x86_64", "msi")->url, "https://example.com/c.msi");
  EXPECT_FALSE(release_for(*m, "linux", "aarch64", "deb"));
}

TEST(UpdateManifest, RefusesDocumentsWithoutVersionOrPlatforms) {
  // Each text lacks something the parser needs: a JSON object, a version string that parses, or a
  // platforms object.
  for (const char* text : {"", "[]", R"({"platforms": {}})", R"({"version": "new", "platforms": {}})",
                           R"({"version": "1.0.0"})", R"({"version": 1, "platforms": {}})"})
    EXPECT_FALSE(parse_manifest(text)) << text;
}

TEST(Versions, CompareAsSemanticVersions) {
  // order is the sign of a against b. Numeric parts compare as numbers (10 beats 9), and a leading
  // v and +build are ignored. A pre-release ranks below its release, alphanumeric identifiers beat
  // numeric ones (alpha beats 1), and a longer identifier list wins when the rest is equal.
  struct Case {
    const char* a;
    const char* b;
    int order;
  } cases[] = {
      {"0.3.10", "0.3.9", 1}, {"0.4.0", "0.3.1", 1},     {"1.0.0", "0.99.99", 1},    {"0.3.1", "0.3.1", 0},
      {"v0.3.1", "0.3.1", 0}, {"0.3.1+build.7", "0.3.1", 0}, {"1.0.0-rc.1", "1.0.0", -1}, {"1.0.0-rc.2", "1.0.0-rc.10", -1},
      {"1.0.0-alpha", "1.0.0-1", 1}, {"1.0.0-alpha.1", "1.0.0-alpha", 1},
  };
  for (const auto& c : cases) {
    auto got = compare_versions(c.a, c.b);
    ASSERT_TRUE(got) << c.a << " " << c.b;
    EXPECT_EQ(*got, c.order) << c.a << " vs " << c.b;
  }
  // Refused forms: two or four parts, a leading zero, no digits, empty text, and an empty
  // pre-release after the dash.
  for (const char* bad : {"0.3", "0.3.1.2", "01.2.3", "x", "", "1.2.3-"}) EXPECT_FALSE(compare_versions(bad, "0.3.1")) << bad;
  EXPECT_TRUE(is_newer("0.3.2", "0.3.1"));
  EXPECT_FALSE(is_newer("0.3.1", "0.3.1"));
  // A version that cannot be parsed is never newer.
  EXPECT_FALSE(is_newer("garbage", "0.3.1"));
}

TEST(Minisign, AcceptsAGoodSignatureInBothForms) {
  tw::test::MinisignKey key;
  std::string payload = "#!/bin/sh\necho new build\n";
  EXPECT_TRUE(verify_minisign(bytes(payload), key.sign(bytes(payload)), key.public_key_file()));
  // sign with false as its second argument makes the second of the two forms named in the test;
  // verify_minisign accepts both.
  EXPECT_TRUE(verify_minisign(bytes(payload), key.sign(bytes(payload), false), key.public_key_file()));
}

TEST(Minisign, RefusesTamperingAndOtherKeys) {
  tw::test::MinisignKey key, other;
  std::string payload = "#!/bin/sh\necho new build\n";
  std::string sig = key.sign(bytes(payload));

  std::string changed = payload;
  // Flipping the low bit of one payload byte must make the check fail.
  changed[3] ^= 1;
  EXPECT_FALSE(verify_minisign(bytes(changed), sig, key.public_key_file())) << "tampered payload";

  // Flip one bit of the signature itself inside the signature file.
  std::string file(sig.size(), '\0');
  std::size_t len = 0;
  // Decoding the base64 signature gives the signature file text, whose second line is the
  // signature in base64. Byte 20 of that line therefore sits inside the signature, and swapping A
  // and B there changes it.
  sodium_base642bin(reinterpret_cast<unsigned char*>(file.data()), file.size(), sig.data(), sig.size(), nullptr, &len,
                    nullptr, sodium_base64_VARIANT_ORIGINAL);
  file.resize(len);
  auto second_line = file.find('\n') + 1;
  file[second_line + 20] = file[second_line + 20] == 'A' ? 'B' : 'A';
  EXPECT_FALSE(verify_minisign(bytes(payload), tw::test::b64(file), key.public_key_file())) << "tampered signature";

  // Another trusted comment breaks the global signature.
  std::string comment = file;
  auto trusted = comment.find("timestamp:");
  // Changing one letter of the trusted comment must fail, since the global signature covers that
  // comment.
  comment[trusted] = 'T';
  EXPECT_FALSE(verify_minisign(bytes(payload), tw::test::b64(comment), key.public_key_file())) << "tampered comment";

  EXPECT_FALSE(verify_minisign(bytes(payload), sig, other.public_key_file())) << "wrong key";
  EXPECT_FALSE(verify_minisign(bytes(payload), other.sign(bytes(payload)), key.public_key_file())) << "other signer";
  EXPECT_FALSE(verify_minisign(bytes(payload), "not base64!", key.public_key_file()));
  // Malformed signature text, and a key that is valid base64 but not a key, are both refusals.
  EXPECT_FALSE(verify_minisign(bytes(payload), sig, "bm9wZQ=="));
}

TEST(Minisign, ATrustedCommentNamingAVersionTiesTheSignatureToIt) {
  tw::test::MinisignKey key;
  std::string payload = "#!/bin/sh\necho 0.3.1\n";
  auto data = bytes(payload);
  struct Case {
    const char* trusted;
    const char* manifest_version;
    bool accepted;
  };
  // Without a version field any manifest version passes. A version field must equal the manifest's
  // version exactly and ends at whitespace. An empty value fails, a second differing version
  // fails, and the field name is case-sensitive.
  const Case cases[] = {
      {"timestamp:1700000000\tfile:update", "99.0.0", true},  // what releases signed so far
      {"version:0.3.1", "0.3.1", true},
      {"timestamp:1700000000\tfile:Tarn-Wick-Setup.exe\tversion:0.3.1", "0.3.1", true},
      {"version:0.3.1 build by ci", "0.3.1", true},
      {"version:0.3.1", "99.0.0", false},  // an old build offered as a newer one
      {"version:0.3.1", "0.3.10", false},
      {"version:0.3.1", "0.3.1-rc.1", false},
      {"version:", "0.3.1", false},
      {"version:0.3.1\tversion:99.0.0", "99.0.0", false},
      {"Version:0.3.1", "99.0.0", true},  // another field, not a version
  };
  for (const auto& c : cases) {
    Status s = verify_minisign(data, key.sign(data, true, c.trusted), key.public_key_file(), c.manifest_version);
    EXPECT_EQ(bool(s), c.accepted) << c.trusted << " / " << c.manifest_version << ": " << s.message();
    if (!c.accepted) {
      // Every version refusal gives a message beginning with the same phrase.
      EXPECT_EQ(s.message().rfind("the signature is for version ", 0), 0u) << s.message();
    }
  }
  // without a version to hold it to, the check is the signature alone
  EXPECT_TRUE(verify_minisign(data, key.sign(data, true, "version:0.3.1"), key.public_key_file()));
  // Versions are collected in order from every version: field, whether separated by tab or space.
  EXPECT_EQ(signed_versions("timestamp:1\tversion:1.2.3 version:4.5.6"),
            (std::vector<std::string>{"1.2.3", "4.5.6"}));
  EXPECT_TRUE(signed_versions("timestamp:1700000000\tfile:update").empty());
}

TEST(Minisign, TheBundledKeyIsAMinisignPublicKey) {
  // A signature from another key must fail on the key id, not on the key's form.
  tw::test::MinisignKey stranger;
  std::string payload = "x";
  // The failure must name the key id, which shows the bundled key text parsed as a key.
  auto s = verify_minisign(bytes(payload), stranger.sign(bytes(payload)), tw::config::UPDATE_PUBLIC_KEY);
  EXPECT_EQ(s.message(), "the signature was made with another key");
}

TEST(UpdateEndpoints, PlaceholdersAreFilledIn) {
  // Each placeholder is replaced at every occurrence, so target appears twice in the result.
  EXPECT_EQ(fill_endpoint("https://h/{{target}}/{{arch}}/{{current_version}}?kind={{bundle_type}}&again={{target}}",
                          "0.3.1", "linux", "x86_64", "bin"),
            "https://h/linux/x86_64/0.3.1?kind=bin&again=linux");
  // Addresses without placeholders, and unknown or broken ones, stay as they are.
  for (const char* plain : {"https://tarnwick.com/app/latest.json", "https://h/{{other}}/{{target", "https://h/{}"})
    EXPECT_EQ(fill_endpoint(plain, "0.3.1", "linux", "x86_64", "bin"), plain);
}

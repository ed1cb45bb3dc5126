/*
 * Edits the content security policy of one page. parse_policy splits the policy text into
 * directives, and replace_nonces swaps each placeholder token in the page for a fresh random
 * number. add_sources then adds those numbers and any hashes to a directive, and write_policy
 * joins the result back into text. The numbers that replace_nonces records in made are the ones
 * add_sources needs, so replace_nonces runs first.
 */
#include "bundle/page_policy.hpp"

#include <algorithm>

namespace tw::bundle {
namespace {

std::string_view trim(std::string_view s) {
  const char* ws = " \t\r\n\f";
  std::size_t a = s.find_first_not_of(ws);
  // A string of only white space trims to empty.
  if (a == std::string_view::npos) return {};
  std::size_t b = s.find_last_not_of(ws);
  return s.substr(a, b - a + 1);
}

}  // namespace

std::vector<Directive> parse_policy(std::string_view policy) {
  std::vector<Directive> out;
  std::size_t start = 0;
  // The <= bound lets the piece after the last ";" be read: for "a;b" the pieces are "a" and "b",
  // and then start passes the end.
  while (start <= policy.size()) {
    std::size_t end = policy.find(';', start);
    if (end == std::string_view::npos) end = policy.size();
    std::string_view directive = trim(policy.substr(start, end - start));
    start = end + 1;
    // Empty pieces from ";;" or a trailing ";" are dropped.
    if (directive.empty()) continue;
    Directive d;
    std::size_t w = 0;
    while (w <= directive.size()) {
      // Only spaces split words, and runs of spaces yield empty words that are skipped.
      std::size_t blank = directive.find(' ', w);
      if (blank == std::string_view::npos) blank = directive.size();
      std::string_view word = directive.substr(w, blank - w);
      w = blank + 1;
      if (word.empty()) continue;
      // The first word is the directive name; the rest are its sources, in order.
      if (d.name.empty()) {
        d.name = std::string(word);
      } else {
        d.sources.emplace_back(word);
      }
    }
    out.push_back(std::move(d));
  }
  return out;
}

bool replace_nonces(std::string& text, std::string_view token, const NonceSource& source,
                    std::vector<std::uint64_t>& made) {
  // An empty token, or a text without the token, leaves the text untouched and draws no nonce.
  if (token.empty()) return true;
  std::size_t at = text.find(token);
  if (at == std::string::npos) return true;
  std::string out;
  out.reserve(text.size());
  std::size_t from = 0;
  // Each occurrence draws its own number, so a page with two placeholders appends two numbers to
  // made, in text order.
  while (at != std::string::npos) {
    std::optional<std::uint64_t> nonce = source ? source() : std::nullopt;
    // A missing source counts as a failure. Numbers already pushed to made stay there, while text
    // is unchanged because the rebuilt copy is only assigned at the end.
    if (!nonce) return false;
    made.push_back(*nonce);
    out.append(text, from, at - from);
    out.append(std::to_string(*nonce));
    from = at + token.size();
    at = text.find(token, from);
  }
  out.append(text, from, std::string::npos);
  text = std::move(out);
  return true;
}

void add_sources(std::vector<Directive>& policy, std::string_view name, std::span<const std::uint64_t> nonces,
                 std::span<const std::string_view> hashes) {
  if (nonces.empty() && hashes.empty()) return;
  // Only the first directive with this name is extended; if there is none, a new directive is
  // appended at the end.
  auto it = std::find_if(policy.begin(), policy.end(), [&](const Directive& d) { return d.name == name; });
  if (it == policy.end()) {
    policy.push_back(Directive{std::string(name), {}});
    it = policy.end() - 1;
  }
  auto& sources = it->sources;
  // 'self' is added at most once, even when several calls add sources to the same directive.
  if (std::find(sources.begin(), sources.end(), "'self'") == sources.end()) sources.emplace_back("'self'");
  for (std::uint64_t n : nonces) sources.push_back("'nonce-" + std::to_string(n) + "'");
  for (std::string_view h : hashes) sources.emplace_back(h);
}

std::string write_policy(const std::vector<Directive>& policy) {
  std::string out;
  for (const Directive& d : policy) {
    // Example: {script-src 'self' 'nonce-7'} and {img-src} give "script-src 'self' 'nonce-7';
    // img-src".
    if (!out.empty()) out += "; ";
    out += d.name;
    for (const std::string& s : d.sources) {
      out += ' ';
      out += s;
    }
  }
  return out;
}

}  // namespace tw::bundle

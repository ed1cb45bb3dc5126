/*
 * Test doubles for the framework's application and window interfaces, so shell code can be driven
 * without a real window system. FakeApp owns every FakeWindow, made through create_window or add,
 * and finds them again by label. It records exit codes and opened URLs. Each FakeWindow records
 * its calls and evaluated scripts, so a test can check what was asked and in what order.
 */
#pragma once
// An application handle that records what the shell asks of it.
#include <memory>
#include <string>
#include <vector>

#include "framework/framework.hpp"

namespace tw::test {

struct FakeWindow : fw::Window {
  explicit FakeWindow(std::string l) : label_(std::move(l)) {}
  const std::string& label() const override { return label_; }
  bool unminimize() override { calls.push_back("unminimize"); return true; }
  bool focus() override { calls.push_back("focus"); return true; }
  // The script goes into both lists, so its order against focus and unminimize shows in calls.
  void eval(std::string_view script) override { scripts.emplace_back(script); calls.push_back("eval"); }
  std::string label_;
  std::vector<std::string> scripts;
  std::vector<std::string> calls;
};

struct FakeApp : fw::App {
  FakeApp() {
    bundle_.local_scheme = "tarn";
    bundle_.local_host = "app";
    bundle_.deep_link_schemes = {"tarnwick"};
  }
  fw::Window* window(std::string_view label) override {
    // The first window with a matching label wins, so an earlier duplicate hides a later one.
    for (auto& w : windows)
      if (w->label() == label) return w.get();
    return nullptr;
  }
  fw::Result<fw::Window*> create_window(fw::WindowConfig c) override {
    windows.push_back(std::make_unique<FakeWindow>(c.label));
    // The pointer stays valid when the vector grows, because only the unique_ptr moves.
    return static_cast<fw::Window*>(windows.back().get());
  }
  void exit(int code) override { exits.push_back(code); }
  bool open_url(std::string_view url) override { opened.emplace_back(url); return true; }
  fw::Status register_url_schemes() override { return {}; }
  // The handler is dropped, so no deep link ever reaches it through this fake.
  void on_deep_link(std::function<void(fw::App&, std::string_view)>) override {}
  const fw::Bundle& bundle() const override { return bundle_; }

  FakeWindow& add(const std::string& label) {
    windows.push_back(std::make_unique<FakeWindow>(label));
    return *windows.back();
  }

  fw::Bundle bundle_;
  std::vector<std::unique_ptr<FakeWindow>> windows;
  std::vector<int> exits;
  std::vector<std::string> opened;
};

}  // namespace tw::test

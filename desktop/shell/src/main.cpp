/*
 * Program entry: hands control to the shell, which never returns.
 */
#include "shell/shell.hpp"

namespace {
[[noreturn]] void shell_entry() { tw::shell::run_shell(); }
}  // namespace

int main() { shell_entry(); }

#pragma once

#include <expected>
#include <functional>
#include <string>

namespace stockrill {

// Runs `action` on a thread of its own each time the process receives an interrupt (Ctrl-C).
// The handler stays for the rest of the process and can be installed once; a second install fails.
// The error is a description for display.
std::expected<void, std::string> install_interrupt_handler(std::function<void()> action);

}  // namespace stockrill

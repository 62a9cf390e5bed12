#pragma once

#include <span>

#include "cli/command.hpp"

namespace stockrill {

// Every command of `stockrill`, in the order of the help.
std::span<const Command* const> command_list();

}  // namespace stockrill

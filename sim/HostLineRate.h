#pragma once
#include <optional>

// The rate the client set on a pseudo-terminal's slave (any rate, not only the classic
// ones); nothing where it cannot be read.
std::optional<unsigned> hostLineRate(int slaveFd);

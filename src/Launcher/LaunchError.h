#pragma once
// LaunchError: the one error value of the launcher. Only the launcher makes
// them and only the main window shows them.

#include <cstdint>

namespace Tesmar::Kavrilone {

enum LaunchErrorCode : int32_t {
    LaunchCannotConnect = 1,
    LaunchUnsupported = 3,
    LaunchLoginRefused = 4,
    LaunchNoPermission = 5,
};

struct LaunchError {
    explicit LaunchError(int32_t codeIn, int32_t valueIn = -1) : code(codeIn), value(valueIn) {}

    int32_t code;
    // For LaunchLoginRefused: the attempts left as the recorder said, or -1
    // without a count. -1 for every other code.
    int32_t value;
    // Set by a handler that takes charge of the error; a handled error
    // ends the launcher's reconnect loop.
    bool handled = false;
};

} // namespace Tesmar::Kavrilone

#pragma once

// Root may write into folders whose mode forbids it. The program under test
// runs without that power, as a user's copy would, so a read-only folder is
// read-only to it even when the tests run as root.
namespace PlainUser {

// For the child between fork and exec; does nothing where it may not.
void dropFileOverrides();

} // namespace PlainUser

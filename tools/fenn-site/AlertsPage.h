#pragma once

#include <string>

// The pairing page a phone opens from the QR code, and the page after the tap.
namespace AlertsPage {

// A page whose one button pairs this phone with `token` (POST /alerts).
std::string pairing(const std::string& token);
// The answer to the button.
std::string paired();
// For a missing or malformed token.
std::string invalid();

std::string escape(const std::string& text);

} // namespace AlertsPage

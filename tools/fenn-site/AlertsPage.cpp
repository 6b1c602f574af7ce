/*
 * Builds the HTML pages of phone pairing as complete strings. Each public page function passes its
 * content to page, which adds the shared head and inline style, so a page needs no further
 * requests. page inserts its argument unchanged, so text from outside must go through escape
 * first, as pairing does with the token.
 */
#include "AlertsPage.h"

namespace AlertsPage {

namespace {

std::string page(const std::string& body)
{
    return "<!doctype html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
           "<title>Phone alerts</title>"
           "<style>body{font-family:system-ui,sans-serif;background:#111;color:#eee;margin:2em}"
           "button{font-size:1.2em;padding:.6em 1.2em;border:0;border-radius:2em;background:#c6f432;color:#111}"
           "</style></head><body>\n"
           + body + "\n</body></html>\n";
}

} // namespace

// Replacing both kinds of quote lets the result stand in a quoted attribute as well as in plain
// text. Each input character is handled once, so the "&" of a replacement is not escaped again:
// "<&" gives "&lt;&amp;".
std::string escape(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

// Showing this page changes nothing. The token travels in the hidden field "d" and is counted when
// the button posts it to /alerts.
std::string pairing(const std::string& token)
{
    return page("<h1>Phone alerts</h1>\n"
                "<p>A line on this phone when a long job on your computer is done.</p>\n"
                "<form method=\"post\" action=\"/alerts\">"
                "<input type=\"hidden\" name=\"d\" value=\""
                + escape(token)
                + "\">"
                  "<button type=\"submit\">Turn on alerts</button></form>");
}

std::string paired()
{
    return page("<h1>Alerts are on</h1>\n<p>This phone now gets the lines your computer sends.</p>");
}

std::string invalid()
{
    return page("<h1>Not a pairing link</h1>\n<p>Scan the code in Varn Fenn again.</p>");
}

} // namespace AlertsPage

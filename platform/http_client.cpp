/*
 * Helpers shared by HTTP client implementations: one recognises the size-limit refusal by its
 * message text, one replaces or adds a header ignoring letter case, and one builds the request's
 * header list and then lets aboutToSend edit it.
 */
#include "platform/http_client.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace cw {

namespace {

// Equal only when both names have the same length and match letter by letter, ignoring case; the
// unsigned char cast keeps tolower defined for bytes above 127.
bool sameName(const std::string& a, const std::string& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

} // namespace

bool isReplyTooLarge(const HttpError& error) {
    // The wording of the client's refusal of a long reply.
    return std::string_view(error.what()).starts_with("reply body larger than");
}

void setHttpHeader(HttpHeaders& headers, const std::string& name, const std::string& value) {
    for (auto& [n, v] : headers)
        if (sameName(n, name)) {
            v = value;
            return;
        }
    headers.emplace_back(name, value);
}

HttpHeaders HttpClient::requestHeaders() const {
    // From comes first, so aboutToSend can replace it through setHttpHeader or add lines after it.
    HttpHeaders headers{{"From", localProgram}};
    if (aboutToSend)
        aboutToSend(headers);
    return headers;
}

} // namespace cw

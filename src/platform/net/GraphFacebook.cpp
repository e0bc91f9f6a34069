/*
 * Logs a player in to Facebook by the device flow and makes Graph requests with the token that
 * brings. init has to accept the settings before startLogin, which gets a code for the player to
 * enter and keeps the matching one for polling in code_. The caller then repeats pollLogin while
 * it answers Pending or SlowDown; success fills token_, which graphRequest needs. Failed exchanges
 * come back from these calls as error text, not as exceptions.
 */
#include "platform/net/GraphFacebook.h"

#include <algorithm>
#include <cstdlib>
#include <nlohmann/json.hpp>

namespace kestrova::net {

namespace {

using nlohmann::json;

// Graph error subcodes of the device login.
constexpr int kPending = 1349174;
constexpr int kSlowDown = 1349172;
constexpr int kExpired = 1349152;

// A variable that is set but empty counts as unset.
std::string setting(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

// Broken JSON, or JSON that is no object, becomes an empty object instead of an exception, so the
// look-ups that follow just find nothing.
json parseObject(const std::string& text) {
    json doc = json::parse(text, nullptr, false);
    return doc.is_object() ? doc : json::object();
}

// A member of another type counts as missing, since get would throw on it.
std::string text(const json& doc, const char* member) {
    const auto it = doc.find(member);
    return it != doc.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Takes whole numbers only: 5 is read, while 5.5 or a quoted 5 gives the fallback.
int number(const json& doc, const char* member, int fallback) {
    const auto it = doc.find(member);
    return it != doc.end() && it->is_number_integer() ? it->get<int>() : fallback;
}

// The "error" object of a Graph answer, described without any token.
std::string describeError(const json& doc, long status) {
    // Goes from the most telling to the least: the message, then the error's code, and the HTTP
    // status when there is no error object.
    const auto it = doc.find("error");
    if (it != doc.end() && it->is_object()) {
        std::string message = text(*it, "message");
        if (message.size() > 200) message.resize(200);
        return message.empty() ? "Graph error " + std::to_string(number(*it, "code", 0)) : message;
    }
    return "Graph answered with status " + std::to_string(status);
}

}  // namespace

FacebookSettings FacebookSettings::fromEnvironment() {
    FacebookSettings s;
    // Slashes at the end are dropped because each request puts its own between this address and
    // the path.
    s.graphUrl = setting("KESTROVA_FB_GRAPH_URL", KESTROVA_DEFAULT_FB_GRAPH_URL);
    while (!s.graphUrl.empty() && s.graphUrl.back() == '/') s.graphUrl.pop_back();
    s.appId = setting("KESTROVA_FB_APP_ID", KESTROVA_DEFAULT_FB_APP_ID);
    s.clientToken = setting("KESTROVA_FB_CLIENT_TOKEN", KESTROVA_DEFAULT_FB_CLIENT_TOKEN);
    return s;
}

// Works byte by byte, so a character of several bytes gives several escapes. A space, 0x20, splits
// into 2 and 0 and becomes %20, not a plus.
std::string formEncode(const std::string& value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Unsigned, so that a byte from 0x80 up gives a table index of 8 to 15 and not a negative one.
    for (unsigned char c : value) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '_' || c == '.' || c == '~';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

GraphFacebook::GraphFacebook(std::shared_ptr<HttpClient> http, FacebookSettings settings)
    : http_(std::move(http)), settings_(std::move(settings)) {}

bool GraphFacebook::init() {
    // rfind from position 0 tests for a prefix. Nothing is sent, so true only means that the
    // settings are filled in, not that the Graph accepts them.
    const bool web = settings_.graphUrl.rfind("https://", 0) == 0 || settings_.graphUrl.rfind("http://", 0) == 0;
    initialized_ = web && !settings_.appId.empty() && !settings_.clientToken.empty();
    return initialized_;
}

// Desktop builds send no app events: the device flow has no SDK to count them.
void GraphFacebook::activateApp() {}

// Expects a path without a leading slash and a form whose values are already encoded. An HttpError
// passes through to the caller, and both callers catch it.
HttpResponse GraphFacebook::post(const std::string& path, const std::string& form) {
    HttpRequest request;
    request.method = "POST";
    request.url = settings_.graphUrl + "/" + path;
    request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}, {"Accept", "application/json"}};
    request.body = form;
    request.timeoutMs = settings_.timeoutMs;
    return http_->perform(request);
}

std::optional<FacebookDeviceCode> GraphFacebook::startLogin(const std::vector<std::string>& permissions,
                                                            std::string& error) {
    // A new attempt drops the code of the one before, so after a failed start pollLogin has
    // nothing to ask about.
    code_.clear();
    if (!initialized_) {
        error = "Facebook is not initialised";
        return std::nullopt;
    }
    std::string scope;
    // Joined with commas, none before the first: a and b give a,b. The comma is then encoded with
    // the rest, as %2C.
    for (const auto& p : permissions) scope += (scope.empty() ? "" : ",") + p;
    try {
        const HttpResponse r = post("device/login", "access_token=" + formEncode(clientAccess()) + "&scope=" + formEncode(scope));
        const json doc = parseObject(r.body);
        FacebookDeviceCode code;
        code_ = text(doc, "code");
        code.userCode = text(doc, "user_code");
        code.verificationUri = text(doc, "verification_uri");
        // Used when the answer names no times: 420 seconds to live, 5 between polls. An interval
        // of 0 or less is raised to 1, so the caller is not told to poll without a pause.
        code.expiresInSeconds = number(doc, "expires_in", 420);
        code.intervalSeconds = std::max(1, number(doc, "interval", 5));
        // Dividing by 100 turns 200 to 299 into 2. A good status is not enough: the login cannot
        // go on without all three texts, so a code that came without the others is dropped.
        if (r.status / 100 != 2 || code_.empty() || code.userCode.empty() || code.verificationUri.empty()) {
            code_.clear();
            error = describeError(doc, r.status);
            return std::nullopt;
        }
        return code;
    } catch (const HttpError& e) {
        error = e.what();
        return std::nullopt;
    }
}

FacebookPollState GraphFacebook::pollLogin(std::string& error) {
    if (code_.empty()) {
        error = "no login is waiting";
        return FacebookPollState::Failed;
    }
    try {
        const HttpResponse r = post("device/login_status",
                                    "access_token=" + formEncode(clientAccess()) + "&code=" + formEncode(code_));
        const json doc = parseObject(r.body);
        const std::string access = text(doc, "access_token");
        if (r.status / 100 == 2 && !access.empty()) {
            // The code is spent; another poll fails at once instead of sending it again.
            code_.clear();
            // Whose token it is: the id comes from the Graph, asked with the token itself.
            FacebookAccessToken candidate{"", access};
            // graphRequest reads its token from token_, so the new one has to be in place before
            // the id can be asked for.
            std::swap(token_, candidate);
            const FacebookGraphResult me = graphRequest("me?fields=id");
            const json who = parseObject(me.rawResult);
            token_.userId = me.error.empty() ? text(who, "id") : std::string();
            // A token without a user is not kept, so token_ is either filled in both parts or
            // empty after this poll.
            if (token_.userId.empty()) {
                token_ = {};
                error = me.error.empty() ? "the Graph named no user for the token" : me.error;
                return FacebookPollState::Failed;
            }
            return FacebookPollState::LoggedIn;
        }
        const auto err = doc.find("error");
        // Waiting also arrives as a Graph error, so the subcode decides. The next two cases keep
        // code_ for another poll; every other answer ends this login.
        const int sub = err != doc.end() && err->is_object() ? number(*err, "error_subcode", 0) : 0;
        if (sub == kPending) return FacebookPollState::Pending;
        if (sub == kSlowDown) return FacebookPollState::SlowDown;
        code_.clear();
        error = describeError(doc, r.status);
        return sub == kExpired ? FacebookPollState::Expired : FacebookPollState::Denied;
    } catch (const HttpError& e) {
        // The code stays, so a poll lost to the network can be repeated although it reports
        // Failed.
        error = e.what();
        return FacebookPollState::Failed;
    }
}

FacebookGraphResult GraphFacebook::graphRequest(const std::string& query) {
    FacebookGraphResult result;
    if (token_.tokenString.empty()) {
        result.error = "not logged in to Facebook";
        return result;
    }
    HttpRequest request;
    // A leading slash is dropped, so /me and me lead to the same address.
    request.url = settings_.graphUrl + "/" + (query.rfind('/', 0) == 0 ? query.substr(1) : query);
    request.headers = {{"Authorization", "Bearer " + token_.tokenString}, {"Accept", "application/json"}};
    request.timeoutMs = settings_.timeoutMs;
    try {
        HttpResponse r = http_->perform(request);
        const json doc = parseObject(r.body);
        // An error object counts as a failure even under status 200. An answer that is no JSON
        // object has none, so under a good status its text is passed on unchanged.
        if (r.status / 100 != 2 || doc.contains("error")) {
            result.error = describeError(doc, r.status);
            return result;
        }
        result.rawResult = std::move(r.body);
    } catch (const HttpError& e) {
        result.error = e.what();
    }
    return result;
}

}  // namespace kestrova::net

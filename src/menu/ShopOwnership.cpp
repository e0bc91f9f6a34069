/*
 * Keeps the session's lists of owned packs in step with the backend and runs one purchase at a
 * time. fetch() and a successful buy() both end in take(), which replaces the two lists and then
 * calls the listeners in `changed`. A refused or unreadable purchase reports its failure and
 * fetches the lists again, while a failed request only reports.
 */
#include "menu/ShopOwnership.h"

#include <algorithm>

#include "account/ApiHandler.h"
#include "account/ApiRecords.h"
#include "platform/Log.h"
#include "session/GameManager.h"
#include "session/StaticStrings.h"

namespace kestrova {

namespace {

std::vector<int>& listOf(ShopOwnership::Kind kind) {
    auto& gm = GameManager::Instance();
    return kind == ShopOwnership::Kind::Chat ? gm.ownedChatPacks : gm.ownedEmojiPacks;
}

// Keeps only pack numbers from 0 to 63 and drops the rest, so 63 stays while 64 and -1 go. The
// check on the 64-bit value also makes the narrowing to int lossless.
std::vector<int> packs(const std::vector<std::int64_t>& from) {
    std::vector<int> out;
    for (std::int64_t p : from)
        if (p >= 0 && p < 64) out.push_back(static_cast<int>(p));
    return out;
}

}  // namespace

void ShopOwnership::start() { fetch(); }

bool ShopOwnership::owns(Kind kind, int pack) const {
    const auto& list = listOf(kind);
    return std::find(list.begin(), list.end(), pack) != list.end();
}

void ShopOwnership::fetch() {
    ApiHandler* api = ApiHandler::apiHandler.get();
    if (!api) return;
    const Ref<ShopOwnership> self = this;
    api->MakeRequest(
        ApiRequest{RequestType::shop, ApiType::GET, ""},
        [self](RequestType, const std::string& response, bool) {
            // An error answer is dropped here, so the lists keep what they held before.
            if (ShopOwnership* s = self.get(); s && !apiresponse::isErrorAnswer(response)) s->take(response);
        },
        [](const ApiFailure& f) { Log::warning("The owned packs could not be fetched: ", f.reason); });
}

void ShopOwnership::take(const std::string& response) {
    try {
        // Parsing comes before either list is assigned: an answer that does not map throws here
        // and leaves both lists as they were. The listeners are called in either case.
        const auto data = apiresponse::parseShopData(response);
        auto& gm = GameManager::Instance();
        gm.ownedChatPacks = packs(data.owned.chat);
        gm.ownedEmojiPacks = packs(data.owned.emoji);
    } catch (const apiresponse::MappingError& e) {
        Log::warning("The shop's answer did not map: ", e.what());
    }
    notify();
}

void ShopOwnership::buy(Kind kind, int pack, Bought done) {
    ApiHandler* api = ApiHandler::apiHandler.get();
    if (!api || buying_) {
        if (done) done(false, StaticStrings::ServerTimeOutMessage);
        return;
    }
    // Set before the request goes out, so a second buy() is turned away even if the answer is
    // quick. Both callbacks clear it again.
    buying_ = true;
    const std::string body = std::string(R"({"kind":")") + (kind == Kind::Chat ? "chat" : "emoji") +
                             R"(","pack":)" + std::to_string(pack) + "}";
    const Ref<ShopOwnership> self = this;
    api->MakeRequest(
        ApiRequest{RequestType::shopBuy, ApiType::POST, body},
        [self, done](RequestType, const std::string& response, bool) {
            ShopOwnership* s = self.get();
            if (!s) return;
            s->buying_ = false;
            if (apiresponse::isErrorAnswer(response)) {
                if (done) done(false, apiresponse::parseErrorMsg(response).error.reason);
                s->fetch();  // bought meanwhile on another device, say
                return;
            }
            try {
                const auto data = apiresponse::parseShopData(response);
                // The balance is stored before take() calls the listeners, so they already see the
                // coins left after the purchase.
                GameManager::Instance().coinsCount = data.user.coins;
            } catch (const apiresponse::MappingError& e) {
                Log::warning("A purchase's answer did not map: ", e.what());
                if (done) done(false, StaticStrings::ServerTimeOutMessage);
                s->fetch();
                return;
            }
            // The lists are updated before `done` runs, so a caller that redraws itself there
            // finds the pack owned.
            s->take(response);
            if (done) done(true, "");
        },
        [self, done](const ApiFailure& f) {
            Log::warning("A purchase failed: ", f.reason);
            if (ShopOwnership* s = self.get()) s->buying_ = false;
            if (done) done(false, StaticStrings::ServerTimeOutMessage);
        });
}

void ShopOwnership::notify() {
    for (const auto& f : changed) f();
}

}  // namespace kestrova

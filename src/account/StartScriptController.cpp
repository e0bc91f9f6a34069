#include "account/StartScriptController.h"

#include "account/ApiController.h"
#include "account/FacebookManager.h"
#include "platform/Engine.h"
#include "platform/Preferences.h"
#include "session/GameManager.h"
#include "session/StaticStrings.h"

namespace kestrova {

void StartScriptController::start() {
    if (facebookBonusText) facebookBonusText->text = std::to_string(StaticStrings::initCoinsCountFacebook);
    if (guestBonusText) guestBonusText->text = std::to_string(StaticStrings::initCoinsCountGuest);

    auto& gm = GameManager::Instance();
    FacebookManager* login = gm.facebookManager.get();
    ApiController* api = ApiController::instance.get();
    const Preferences& prefs = engine().prefs();
    // A route stored by a sign-in that never got its token leads to the
    // login canvas too: nothing would move on from the splash.
    if (!prefs.hasKey(StaticStrings::TokenKey) || !api) {
        // A device that can keep nothing says so before the player signs in.
        if (login) login->showLoginCanvas(prefs.unwritable().empty() ? "" : StaticStrings::PreferencesNotSavedMessage);
        return;
    }
    // The stored token is tried: the answer opens "MenuScene", or brings the
    // login canvas back with its reason (the token stays for the next start).
    if (login) {
        login->showLoading();
        if (prefs.getString(StaticStrings::LoggedTypeKey) == StaticStrings::LoggedTypeFacebook) login->fbInitCall();
    }
    gm.token = prefs.getString(StaticStrings::TokenKey);
    api->onFetchDetails();
}

}  // namespace kestrova

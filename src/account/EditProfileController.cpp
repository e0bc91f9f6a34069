/*
 * Lets the player pick a name and a picture, sends them to the backend, and changes the session
 * and the menu when the save is confirmed. Clicking a picture only changes the local choice. Save
 * and rename both go through send(), which keeps a copy of what it sent; afterUpdateProfile()
 * applies that copy, not the current state of the form. The saving_ flag allows one save at a
 * time, so the copy cannot be replaced while its answer is awaited.
 */
#include "account/EditProfileController.h"

#include "account/ApiController.h"
#include "account/FacebookManager.h"
#include "account/ProfilePictureController.h"
#include "account/StaticGameVariablesController.h"
#include "menu/WindowTransitionController.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "session/GameManager.h"
#include "session/StaticStrings.h"

namespace kestrova {

void EditProfileController::awake() {
    auto& gm = GameManager::Instance();
    gm.profileController = this;
    PlayerNameMain = gm.playerName;
    PlayerAvatarMain = gm.playerAvatar;
    staticController = StaticGameVariablesController::find();
}

void EditProfileController::findMenu() {
    // The menu registers its name and picture at its own start, which comes after this awake.
    auto& gm = GameManager::Instance();
    // Fills only the references still empty, so it can be called again at each point that needs
    // the menu.
    if (!PlayerNameMain) PlayerNameMain = gm.playerName;
    if (!PlayerAvatarMain) PlayerAvatarMain = gm.playerAvatar;
}

void EditProfileController::start() {
    auto& gm = GameManager::Instance();
    findMenu();
    // Read before the grid is built, because each cell compares its own value with it to decide
    // whether it starts selected. With "2" saved, the third table picture gets the green frame.
    avatarIndex = savedAvatar();
    if (changeName) changeName->setText(gm.nameMy);
    if (!gridView || !buttonTemplate) return;
    if (!gm.facebookAvatar.empty()) addButton(gm.facebookAvatar, kFacebookAvatar, avatarIndex == kFacebookAvatar);
    if (!staticController) return;
    for (std::size_t i = 0; i < staticController->avatars.size(); ++i) {
        const std::string value = std::to_string(i);
        addButton(staticController->avatars[i], value, value == avatarIndex);
    }
}

void EditProfileController::addButton(const std::string& sprite, const std::string& value, bool selected) {
    ProfilePictureController& cell = buttonTemplate(*gridView);
    if (cell.picture) cell.picture->sprite = sprite;
    if (!cell.frame) return;
    Image& frame = *cell.frame;
    frame.color = selected ? kSelected : kUnselected;
    Button* button = cell.node().get<Button>();
    if (!button) button = &cell.node().add<Button>();
    // The value is captured by copy because the parameter ends with this call. The frame is
    // captured by reference, so it must live as long as the button that holds this handler.
    button->onClick.add([this, value, &frame] { ClickButton(value, frame); });
    buttons.emplace_back(frame);
}

void EditProfileController::ClickButton(const std::string& value, Image& frame) {
    avatarIndex = value;
    // Resets all frames first and colours the chosen one last; that keeps a single selection
    // without remembering the previous one.
    for (auto& b : buttons)
        if (b) b->color = kUnselected;
    frame.color = kSelected;
}

void EditProfileController::onEnable() { clearStatus(); }

void EditProfileController::Save() { send(changeName ? changeName->text : std::string(), avatarIndex, saveStatus); }

void EditProfileController::rename(const std::string& name) { send(name, savedAvatar(), renameStatus); }

void EditProfileController::send(const std::string& name, const std::string& avatar, Ref<Text> status) {
    // Tested before anything is stored: a second request must not overwrite the name and avatar
    // that the running save will apply.
    if (saving_) return;
    // Has to come before saving_ is set, since clearStatus() does nothing during a save. It hides
    // both texts, so an old message in the other dialog goes too.
    clearStatus();
    status_ = std::move(status);
    sentName_ = name;
    sentAvatar_ = avatar;
    if (!ApiController::instance) {
        Log::warning("The profile cannot be saved: no account connection");
        showStatus(StaticStrings::ServerTimeOutMessage, kFailureColor);
        return;
    }
    saving_ = true;
    showStatus(kSavingMessage, kProgressColor);
    const Ref<EditProfileController> self = this;
    ApiController::instance->onUpdateProfile(
        sentName_, sentAvatar_,
        [self](bool ok) {
            EditProfileController* editor = self.get();
            if (!editor) return;
            // Cleared before clearStatus(), which would otherwise return at once and leave
            // "Saving..." on screen. On failure the text is left to the reason callback, so the
            // two callbacks may come in either order.
            editor->saving_ = false;
            if (ok) editor->clearStatus();
        },
        [self](const std::string& reason) {
            if (auto* editor = self.get()) editor->showStatus(reason, kFailureColor);
        });
}

void EditProfileController::showStatus(const std::string& text, Color color) {
    if (!status_) return;
    status_->text = text;
    status_->color = color;
    status_->node().setActive(true);
}

void EditProfileController::clearStatus() {
    if (saving_) return;
    for (const Ref<Text>& t : {saveStatus, renameStatus})
        if (t) t->node().setActive(false);
}

void EditProfileController::afterUpdateProfile() {
    auto& gm = GameManager::Instance();
    findMenu();
    // An empty name was not sent, so the backend kept the old one: so does the menu.
    if (!sentName_.empty()) {
        gm.nameMy = sentName_;
        if (PlayerNameMain) PlayerNameMain->text = sentName_;
    }
    if (changeName) changeName->setText(gm.nameMy);
    static const std::vector<std::string> kNoTable;
    const auto& avatars = staticController ? staticController->avatars : kNoTable;
    // The index the backend holds now: a later rename sends it again.
    if (!sentAvatar_.empty())
        gm.playerAvatarIndex = ApiController::avatarIndexOf(sentAvatar_, static_cast<int>(avatars.size()));

    const bool facebookRoute =
        engine().prefs().getString(StaticStrings::LoggedTypeKey) == StaticStrings::LoggedTypeFacebook;
    if (facebookRoute && sentAvatar_ == "0" && (gm.facebookManager || !gm.facebookAvatar.empty())) {
        // Avatar 0 of a Facebook player is the Facebook picture: the one
        // already downloaded shows at once, and Facebook is asked again (a
        // new picture replaces it when it arrives).
        if (!gm.facebookAvatar.empty()) {
            gm.avatarMy = gm.facebookAvatar;
            if (PlayerAvatarMain) PlayerAvatarMain->sprite = gm.facebookAvatar;
        }
        if (gm.facebookManager) gm.facebookManager->getMyProfilePicture(gm.facebookIDMy);
    } else {
        // An empty result means there is no avatar table to choose from; the session and the menu
        // then keep their present picture.
        const std::string sprite = avatarSpriteFor(sentAvatar_, avatars, gm.facebookAvatar);
        if (!sprite.empty()) {
            gm.avatarMy = sprite;
            if (PlayerAvatarMain) PlayerAvatarMain->sprite = sprite;
        }
    }
    // A rename can be confirmed while the editor is closed, so the window is hidden only if it is
    // showing. onSaved comes last, when listeners can already read the new name and picture from
    // the session.
    if (node().active()) hideWindow(node());
    onSaved();
}

std::string EditProfileController::savedAvatar() {
    const auto& gm = GameManager::Instance();
    // The Facebook picture counts as current when the session's avatar is the same sprite. Without
    // the empty test, two empty strings would match and give "fb" for a player who has no Facebook
    // picture.
    if (!gm.facebookAvatar.empty() && gm.avatarMy == gm.facebookAvatar) return kFacebookAvatar;
    return std::to_string(gm.playerAvatarIndex);
}

std::string EditProfileController::avatarSpriteFor(const std::string& value, const std::vector<std::string>& avatars,
                                                   const std::string& facebookAvatar) {
    // "fb" with no downloaded picture falls through to the table rule below. With ten entries, "3"
    // gives the fourth; an empty table gives an empty string, as there is no entry 0 to fall back
    // on.
    if (value == kFacebookAvatar && !facebookAvatar.empty()) return facebookAvatar;
    // The profile answers' rule: an index in the table, else entry 0.
    const int index = ApiController::avatarIndexOf(value, static_cast<int>(avatars.size()));
    return avatars.empty() ? std::string() : avatars[static_cast<std::size_t>(index)];
}

}  // namespace kestrova

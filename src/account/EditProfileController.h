#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/Behaviour.h"
#include "platform/Components.h"

namespace kestrova {

class ProfilePictureController;
class StaticGameVariablesController;

// The profile editor: the nick name and a picture from the avatar table, or
// the Facebook picture. A save goes to the backend; the session and the menu
// change only once the backend has confirmed it.
class EditProfileController : public Behaviour {
public:
    static constexpr Color kSelected{0, 255, 0, 255};
    static constexpr Color kUnselected{255, 255, 255, 255};
    // A save under way, and one that failed.
    static constexpr Color kProgressColor{226, 218, 255, 255};
    static constexpr Color kFailureColor{255, 110, 100, 255};
    static inline const std::string kSavingMessage = "Saving...";
    // The avatar value that stands for the Facebook picture.
    static constexpr const char* kFacebookAvatar = "fb";

    Ref<InputField> changeName;
    Ref<Node> gridView;
    // Makes one avatar button under the grid (the scene's button template).
    std::function<ProfilePictureController&(Node& grid)> buttonTemplate;
    std::string avatarIndex;
    Ref<Text> PlayerNameMain;
    Ref<Image> PlayerAvatarMain;
    Ref<StaticGameVariablesController> staticController;
    std::vector<Ref<Image>> buttons;
    // Where a save says that it is under way or why it failed: the editor's
    // text for Save, the change-name dialog's for rename.
    Ref<Text> saveStatus;
    Ref<Text> renameStatus;
    // A confirmed save (the menu closes its change-name dialog).
    Event<> onSaved;

    // Registers in the session; the menu's name and picture are found there.
    void awake() override;
    // The first showing builds the grid from the session's profile.
    void start() override;
    // Each showing starts without the last save's message.
    void onEnable() override;

    void ClickButton(const std::string& value, Image& frame);
    void Save();
    void afterUpdateProfile();
    // The menu's change-name dialog: saves a new nick name with the picture
    // the backend holds now, whether or not the editor was ever opened.
    void rename(const std::string& name);
    // A save is on its way; another one waits for its answer.
    bool saving() const { return saving_; }
    // Hides the messages of a save that is no longer under way.
    void clearStatus();

    // The avatar value the backend holds now: "fb" while the Facebook picture
    // is shown, else the avatar index.
    static std::string savedAvatar();
    // The picture an avatar value names: the Facebook picture for "fb", the
    // table entry for an index in the table, and entry 0 (with a log line)
    // for anything else, so an odd value never breaks a save.
    static std::string avatarSpriteFor(const std::string& value, const std::vector<std::string>& avatars,
                                       const std::string& facebookAvatar);

private:
    void findMenu();
    void send(const std::string& name, const std::string& avatar, Ref<Text> status);
    void showStatus(const std::string& text, Color color);
    void addButton(const std::string& sprite, const std::string& value, bool selected);

    // What the last save sent, applied when the backend confirms it.
    std::string sentName_;
    std::string sentAvatar_;
    Ref<Text> status_;
    bool saving_ = false;
};

}  // namespace kestrova

#pragma once
#include <string>

#include "platform/Behaviour.h"
#include "platform/Components.h"

namespace kestrova {

class GameConfigrationController;

// The room-code part of the private table screen: a friend's room code and
// the join button, usable once the code is long enough.
class EnterPrivateCodeDialogController : public Behaviour {
public:
    // Room codes are at least this long.
    static constexpr std::size_t kMinCodeLength = 8;

    // Screen objects supplied by the scene.
    Ref<InputField> inputField;
    Ref<Node> confirmationText;
    Ref<Button> joinButton;
    Ref<GameConfigrationController> GameConfiguration;
    Ref<Node> failedDialog;

    void awake() override;
    void onEnable() override;

    void onValueChanged();
    void JoinByRoomID();

    // The code as typed or pasted, without the white space around it.
    std::string code() const;
};

}  // namespace kestrova

/*
 * Sends a quick phrase or emoji to the match and shows it in the player's own bubble, and pages
 * through the two lists. Both send methods take the same path: the event goes out, the window
 * closes, the bubble's content is switched and its animation is played. Both lists share turn,
 * which changes the page number it is given by reference.
 */
#include "menu/ChatWindowController.h"

#include "account/StaticGameVariablesController.h"
#include "session/EventContent.h"
#include "session/GameManager.h"

namespace kestrova {

ChatWindowController::ChatWindowController() {
    // Without the statics the default counts stay and emojiSprites is empty.
    if (auto* statics = StaticGameVariablesController::find()) {
        emojiSprites = statics->emoji;
        emojiPerPack = statics->emojiPerPack;
        packsCount = statics->packsCount;
    }
}

void ChatWindowController::SendMessageEvent(const std::string& text) {
    auto& gm = GameManager::Instance();
    // The codec carries a phrase or a name that holds ";" (the emoticon ";D") whole.
    gm.sendEvent("175", joinFields({text, gm.nameMy}));
    close();
    // The bubble holds a text and a picture; one is hidden whenever the other is shown, or the
    // last message would stay visible beside the new one.
    if (myChatBubbleImage) myChatBubbleImage->setActive(false);
    if (myChatBubbleText) {
        myChatBubbleText->setActive(true);
        if (auto* label = myChatBubbleText->get<Text>()) label->text = text;
    }
    if (myChatBubble) myChatBubble->play("MessageBubbleAnimation");
}

void ChatWindowController::SendMessageEventEmoji(int index) {
    auto& gm = GameManager::Instance();
    gm.sendEvent("176", joinFields({std::to_string(index), gm.nameMy}));
    close();
    if (myChatBubbleImage) {
        myChatBubbleImage->setActive(true);
        // An index outside emojiSprites leaves the picture's sprite as it was.
        if (auto* picture = myChatBubbleImage->get<Image>();
            picture && index >= 0 && index < static_cast<int>(emojiSprites.size()))
            picture->sprite = emojiSprites[static_cast<std::size_t>(index)];
    }
    if (myChatBubbleText) myChatBubbleText->setActive(false);
    if (myChatBubble) myChatBubble->play("MessageBubbleAnimation");
}

void ChatWindowController::turnPhrasePage(int step) { turn(phrasePages, phrasePage_, step, phrasePageText.get()); }

void ChatWindowController::turnEmojiPage(int step) { turn(emojiPages, emojiPage_, step, emojiPageText.get()); }

void ChatWindowController::turn(std::vector<Ref<Node>>& pages, int& page, int step, Text* label) {
    const int n = static_cast<int>(pages.size());
    if (n == 0) return;
    // The second % keeps a negative step in range: from page 0 of 3, step -1 gives -1, then 2.
    page = ((page + step) % n + n) % n;
    for (int i = 0; i < n; ++i)
        if (pages[static_cast<std::size_t>(i)]) pages[static_cast<std::size_t>(i)]->setActive(i == page);
    if (!label) return;
    // Pages count from 0 inside and from 1 on the label.
    label->text = std::to_string(page + 1) + " / " + std::to_string(n);
    // One page needs no turning.
    if (Node* row = label->node().parent()) row->setActive(n > 1);
}

void ChatWindowController::close() {
    if (chatWindow) chatWindow->setActive(false);
    if (ChatButton) ChatButton->text = "CHAT";
}

}  // namespace kestrova

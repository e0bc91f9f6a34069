#pragma once
#include <string>
#include <vector>

#include "platform/Behaviour.h"
#include "platform/Components.h"

namespace kestrova {

// The match's quick chat: a tap on a phrase or an emoji sends it to the
// other players, closes the window and shows it in the local seat's own
// bubble. Offline nothing is sent; the bubble still shows.
class ChatWindowController : public Behaviour {
public:
    Ref<Node> gridView;             // parent of the phrase buttons
    Ref<Node> horizontalEmojiView;  // parent of the emoji buttons
    Ref<Text> ChatButton;           // the label of the button that opens the window
    Ref<Node> chatWindow;
    Ref<Animator> myChatBubble;
    Ref<Node> myChatBubbleText;
    Ref<Node> myChatBubbleImage;
    std::vector<std::string> emojiSprites;
    int emojiPerPack = 12;
    int packsCount = 6;
    // The lists are shown a page at a time, each with its "n / m" text.
    std::vector<Ref<Node>> phrasePages, emojiPages;
    Ref<Text> phrasePageText, emojiPageText;

    // Read at creation: the scene builds its buttons from these.
    ChatWindowController();
    void SendMessageEvent(const std::string& text);
    void SendMessageEventEmoji(int index);
    // Moves `step` pages on (wrapping); 0 shows the current page.
    void turnPhrasePage(int step);
    void turnEmojiPage(int step);
    int phrasePage() const { return phrasePage_; }
    int emojiPage() const { return emojiPage_; }

private:
    void close();
    static void turn(std::vector<Ref<Node>>& pages, int& page, int step, Text* label);

    int phrasePage_ = 0;
    int emojiPage_ = 0;
};

}  // namespace kestrova

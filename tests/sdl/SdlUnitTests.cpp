// Front-end tests that need no window: drawing goes to a software renderer on
// a memory surface, the game runs on the headless engine.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/headless/HeadlessEngine.h"
#include "platform/sdl/DesktopApp.h"
#include "platform/sdl/DesktopAudio.h"
#include "platform/sdl/SoundSynth.h"
#include "platform/sdl/DesktopDevice.h"
#include "platform/sdl/DesktopInput.h"
#include "platform/sdl/DesktopServices.h"
#include "platform/sdl/DisplayList.h"
#include "platform/sdl/FrameStats.h"
#include "platform/sdl/SceneRenderer.h"
#include "platform/sdl/Sha256.h"
#include "platform/sdl/SpriteArt.h"
#include "platform/sdl/SpriteCache.h"
#include "platform/sdl/TextEditing.h"
#include "platform/sdl/TextRenderer.h"
#include "rules/BoardData.h"

namespace kestrova::sdl {
namespace {

// No window and no loudspeaker: SDL's dummy drivers, unless the caller chose others.
const bool kDummyDrivers = [] {
    // The last argument 0 keeps a value the caller has already set. This initializer runs during
    // static initialization, before main() starts GoogleTest, so the drivers are chosen before a
    // test body can touch SDL.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    return true;
}();

// ---- Text editing -------------------------------------------------------

struct EditCase {
    const char* name;
    std::string start;
    // Byte offsets into start, not character counts. The text between them is the selection; equal
    // values mean there is none.
    std::size_t caret, anchor;
    std::string input;
    // Counted in characters, and 0 means no limit, as the "append" case shows by growing a text
    // under limit 0.
    std::size_t limit;
    std::string expected;
    // A byte offset again: "é" typed after "abcd" moves the caret from 4 to 6, although it uses up
    // one character of the limit.
    std::size_t expectedCaret;
};

// Each row starts a fresh TextEditState, inserts once and checks text, caret and selection. The
// caret has to end just behind what was really inserted, not behind what was offered, so rows cut
// by the limit expect a smaller caret than the input's length suggests.
TEST(TextEditing, InsertReplacesSelectionAndKeepsWithinLimitOnWholeCharacters) {
    // In the last limit row, "ééé" is six bytes and the selection 0 to 4 covers two characters.
    // One "é" stays, so limit 3 leaves room for two of "xyz": the text becomes "xyé" with the
    // caret at 2.
    const std::vector<EditCase> cases = {
        {"append", "ab", 2, 2, "c", 0, "abc", 3},
        {"insert in middle", "ac", 1, 1, "b", 0, "abc", 2},
        {"replace selection", "hello", 1, 4, "EY", 0, "hEYo", 3},
        {"limit cuts input", "abc", 3, 3, "defg", 5, "abcde", 5},
        {"limit full", "abcde", 5, 5, "x", 5, "abcde", 5},
        {"limit counts replaced selection as free", "abcde", 0, 5, "xyz", 5, "xyz", 3},
        // The limit counts characters: "é" (two bytes) and "😀" (four) are one each.
        {"a character is one of the limit", "abcd", 4, 4, "\xC3\xA9z", 5, "abcd\xC3\xA9", 6},
        {"emoji count once", "abc", 3, 3, "\xF0\x9F\x98\x80\xF0\x9F\x98\x80z", 5,
         "abc\xF0\x9F\x98\x80\xF0\x9F\x98\x80", 11},
        {"a selection frees its characters", "\xC3\xA9\xC3\xA9\xC3\xA9", 0, 4, "xyz", 3, "xy\xC3\xA9", 2},
        {"line breaks dropped", "", 0, 0, "a\nb\r\nc", 0, "abc", 3},
    };
    for (const auto& c : cases) {
        TextEditState ed{c.start, c.caret, c.anchor};
        ed.insert(c.input, c.limit);
        EXPECT_EQ(ed.text, c.expected) << c.name;
        EXPECT_EQ(ed.caret, c.expectedCaret) << c.name;
        // Insertion must bring anchor and caret together; a selection left standing would be
        // replaced by the next character typed.
        EXPECT_FALSE(ed.hasSelection()) << c.name;
    }
}

TEST(TextEditing, CaretMovesAndDeletesWholeCharacters) {
    // The characters start at bytes 0, 1 and 3 and the text ends at 7, so a step that moved by one
    // byte would land inside a character and show up in the checks below.
    TextEditState ed{"a\xC3\xA9\xF0\x9F\x98\x80", 0, 0};  // a, é, 😀
    ed.end(false);
    ed.backspace();
    EXPECT_EQ(ed.text, "a\xC3\xA9");
    // From byte 3 the caret goes back over both bytes of "é" to 1.
    ed.left(false);
    EXPECT_EQ(ed.caret, 1u);
    // With true the anchor stays at 1 while the caret moves on to 3, which selects "é";
    // deleteForward() then removes the selection rather than the character after the caret.
    ed.right(true);
    EXPECT_EQ(ed.selectedText(), "\xC3\xA9");
    ed.deleteForward();
    EXPECT_EQ(ed.text, "a");
    ed.selectAll();
    ed.insert("new", 0);
    EXPECT_EQ(ed.text, "new");
    ed.home(false);
    ed.deleteForward();
    EXPECT_EQ(ed.text, "ew");
    ed.text = "x";  // changed from elsewhere
    // Writing the fields directly skips the editing methods, so both offsets can point past the
    // text. clamp() pulls them back to its end, here from 9 to 1.
    ed.caret = ed.anchor = 9;
    ed.clamp();
    EXPECT_EQ(ed.caret, 1u);
    // One three-byte bullet stands for each character, not each byte: "pén" has four bytes but
    // gives three bullets.
    EXPECT_EQ(masked("p\xC3\xA9n"), "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2");
}

// ---- Command line --------------------------------------------------------

TEST(DesktopOptions, ParsesTheThreeOptionsAndRejectsBadOnes) {
    struct Case {
        std::vector<std::string> args;
        bool ok;
        std::string shot;
        // A run without the option reports -1, which keeps "never quit by itself" apart from a
        // given 0. That is why "0" is accepted while a given "-1" is refused.
        double quit;
        bool stats;
    };
    // The refused rows cover a negative number, a word, a number with trailing text, a value too
    // large for a double, an option with its value missing, an empty path and an unknown option.
    // Their last three fields are placeholders, since nothing is compared once parsing has failed.
    const std::vector<Case> cases = {
        {{}, true, "", -1, false},
        {{"--screenshot", "a.png", "--quit-after", "2.5", "--frame-stats"}, true, "a.png", 2.5, true},
        {{"--quit-after", "0"}, true, "", 0, false},
        {{"--quit-after", "-1"}, false, "", 0, false},
        {{"--quit-after", "soon"}, false, "", 0, false},
        {{"--quit-after", "3s"}, false, "", 0, false},
        {{"--quit-after", "1e999"}, false, "", 0, false},
        {{"--quit-after"}, false, "", 0, false},
        {{"--screenshot"}, false, "", 0, false},
        {{"--screenshot", ""}, false, "", 0, false},
        {{"--fullscreen"}, false, "", 0, false},
    };
    for (const auto& c : cases) {
        // Stands in for the program name, which takes the first place in argv as it does in a real
        // start.
        std::vector<std::string> storage{"kestrova"};
        storage.insert(storage.end(), c.args.begin(), c.args.end());
        std::vector<char*> argv;
        // The pointers lead into the strings of storage, so they are collected after the last
        // insertion; growing the vector later could move the strings and leave argv dangling.
        for (auto& s : storage) argv.push_back(s.data());
        const auto parsed = parseDesktopOptions(static_cast<int>(argv.size()), argv.data());
        std::string joined;
        for (auto& a : c.args) joined += a + " ";
        // An ASSERT, because the checks below read through the optional; a mismatch ends the test
        // here with the offending arguments in the message.
        ASSERT_EQ(parsed.has_value(), c.ok) << joined;
        if (!parsed) continue;
        EXPECT_EQ(parsed->screenshotPath, c.shot) << joined;
        EXPECT_EQ(parsed->quitAfterSeconds, c.quit) << joined;
        EXPECT_EQ(parsed->frameStats, c.stats) << joined;
    }
}

TEST(FrameStats, NearestRankPercentile) {
    // Nearest rank picks an element of the list instead of interpolating. For 100 values the 99th
    // percentile has rank 99, the value 99; for three values rank 2.97 rounds up to 3, the
    // largest, which also shows that unsorted input is handled. An empty list gives 0.
    std::vector<double> v;
    for (int i = 1; i <= 100; ++i) v.push_back(i);
    EXPECT_EQ(FrameStats::percentile(v, 99), 99);
    EXPECT_EQ(FrameStats::percentile({5, 1, 3}, 99), 5);
    EXPECT_EQ(FrameStats::percentile({}, 99), 0);
}

// ---- Device services ------------------------------------------------------

TEST(Sha256, KnownAnswers) {
    const auto abc = sha256("abc");
    // Sixty-four digits and the closing zero. Each snprintf writes two digits and a zero that the
    // next round overwrites, hence the size of 3.
    char hex[65] = {};
    for (int i = 0; i < 32; ++i) std::snprintf(hex + 2 * i, 3, "%02x", abc[i]);
    EXPECT_STREQ(hex, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // RFC 4231, test case 2, and a key longer than a block (test case 6).
    EXPECT_EQ(hmacSha256Hex("Jefe", "what do ya want for nothing?"),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
    // SHA-256 works on 64-byte blocks, so HMAC first hashes this 131-byte key down to 32 bytes;
    // the short key above takes the other path, where it is padded instead.
    EXPECT_EQ(hmacSha256Hex(std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First"),
              "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54");
}

TEST(DesktopDevice, IdIsAStableAppSpecificHashNeverTheRawMachineId) {
    const std::string dir = ::testing::TempDir();
    const std::string a = dir + "/machine-id-a", b = dir + "/machine-id-b";
    // The stream is a temporary that closes at the end of the statement, so the file is completely
    // written before a DesktopDevice is given its path.
    std::ofstream(a) << "4f1c2a9e0b7d4c3e8a6f5b2d1c0e9f87\n";
    std::ofstream(b) << "00000000000000000000000000000001\n";
    // Two devices share one file and the third has its own: the id has to depend on the file's
    // content and on nothing that differs between two objects.
    DesktopDevice first(a), again(a), other(b);
    const std::string id = first.uniqueId();
    EXPECT_EQ(id.size(), 32u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
    // Looks for the first eight digits as well as the whole value below, so an id that merely cut
    // or rearranged the tail of the machine id would fail too.
    EXPECT_EQ(id.find("4f1c2a9e"), std::string::npos);
    EXPECT_NE(id, "4f1c2a9e0b7d4c3e8a6f5b2d1c0e9f87");
    EXPECT_EQ(again.uniqueId(), id);
    EXPECT_NE(other.uniqueId(), id);
}

TEST(DesktopNumberLocale, ReadsTheEnvironmentWithoutChangingTheProcessLocale) {
    // LC_ALL outranks LC_NUMERIC and LANG, so setting it, here with overwriting on, makes the
    // expected mark independent of the machine the test runs on.
    setenv("LC_ALL", "C", 1);
    EXPECT_EQ(DesktopNumberLocale().decimalMark(), '.');
    // A null second argument asks for the current locale without setting one. A program starts in
    // "C", so another answer would mean that reading the decimal mark had switched the whole
    // process.
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    unsetenv("LC_ALL");
}

TEST(DesktopServices, WithoutAControllerVibrationShakesTheLocalDieAndShareShowsAToast) {
    HeadlessEngine headless;
    Presentation presentation;
    // The clock is a function fixed at 10.0, so "shakes for a while" can be tested as an end time
    // later than 10 without waiting.
    DesktopVibration vibration(presentation, [] { return 10.0; });
    vibration.vibrate();  // no engine yet: nothing to shake, and no crash
    EXPECT_FALSE(presentation.shaking);
    vibration.setEngine(&headless.engine());
    // The die joins the scene after setEngine(), so it has to be found when vibrate() runs and
    // cannot be remembered from the moment the engine was set.
    Node& die = headless.engine().sceneRoot().addChild("Dice_0");
    vibration.vibrate();
    EXPECT_EQ(presentation.shaking.get(), &die);
    EXPECT_GT(presentation.shakeUntil, 10.0);

    // Shares the Presentation with the vibration but writes its own fields, toast and toastUntil,
    // with the same fixed clock.
    DesktopShareSheet share(presentation, [] { return 10.0; });
    share.share("Kestrova", "Join me");
    EXPECT_FALSE(presentation.toast.empty());
    EXPECT_GT(presentation.toastUntil, 10.0);
}

TEST(Sound, EveryGameSoundIsMadeAudibleAndLoadsIntoTheMixer) {
    const char* names[] = {"step", "capture", "home", "dice_roll", "my_turn", "opponent_turn", "time_warning", "win",
                           "player_joined", "player_left"};
    for (const char* n : names) {
        const std::vector<std::int16_t> pcm = synthesizeSound(n);
        int peak = 0;
        // Widened to int before abs(), because the magnitude of -32768 does not fit in 16 bits.
        for (std::int16_t v : pcm) peak = std::max(peak, std::abs(static_cast<int>(v)));
        // Full scale is 32767, so the loudest sample must reach about a third of it.
        EXPECT_GT(peak, 10000) << n;
        EXPECT_LT(pcm.size(), static_cast<std::size_t>(kSampleRate * 6)) << n;
        // Made the same each time: what is heard does not depend on when it was made.
        EXPECT_EQ(synthesizeSound(n), pcm) << n;
    }
    // The roll fits the die's 0.6 s tumble.
    EXPECT_LE(synthesizeSound("dice_roll").size(), static_cast<std::size_t>(kSampleRate * 0.6));
    // An unknown name gives no samples instead of failing, which is what lets play() be called
    // with such a name further down.
    EXPECT_TRUE(synthesizeSound("no_such_sound").empty());

    DesktopAudio audio;  // the dummy driver in tests
    audio.stop("step");  // nothing made or opened yet: nothing to stop
    // Set before the device opens, so the volume must survive open() or at least be accepted
    // without a device.
    audio.setVolume(0);
    // Sounds are loaded by the time open() returns true; if it fails the rest of the test would
    // say nothing, hence the ASSERT.
    ASSERT_TRUE(audio.open());
    for (const char* n : names) EXPECT_TRUE(audio.loaded(n)) << n;
    EXPECT_FALSE(audio.loaded("no_such_sound"));
    audio.play("no_such_sound");  // ignored
    audio.play("step");
    audio.stop("step");
}

// ---- Drawing ---------------------------------------------------------------

// A 540 x 960 window's worth of pixels, drawn by the software renderer.
class Canvas : public ::testing::Test {
protected:
    // The order follows the dependencies: the renderer draws into the surface, the two caches make
    // their textures with the renderer, and the view holds on to both caches and the shared
    // Presentation.
    void SetUp() override {
        // This format puts alpha in the top byte, then red, green and blue. The tests that read
        // surface->pixels shift by 16, 8 and 0 accordingly, so a change here has to reach them as
        // well.
        surface = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
        renderer = SDL_CreateSoftwareRenderer(surface);
        ASSERT_NE(renderer, nullptr);
        sprites = std::make_unique<SpriteCache>(renderer);
        text = std::make_unique<TextRenderer>(renderer);
        view = std::make_unique<SceneRenderer>(renderer, *sprites, *text, presentation);
        view->setOutputSize(kW, kH);
    }
    // The reverse of SetUp(): the view goes before the caches it uses, the caches before the
    // renderer that owns their textures, and the surface last because the renderer draws into it.
    void TearDown() override {
        view.reset();
        text.reset();
        sprites.reset();
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }
    // Draws a whole frame at a fixed renderer time of 0, so differences between two calls come
    // from the scene, the Presentation or the engine's own clock.
    void draw() {
        view->render(headless.engine(), 0, true);
        // SDL may queue drawing commands; without the flush the tests could read pixels from
        // before this frame.
        SDL_RenderFlush(renderer);
    }
    // Reads the pixel under a design position. Design coordinates have their origin in the middle
    // of the screen with y growing downwards, so half the design size is added before scaling to
    // the canvas. The point must lie on the canvas, as there is no range check.
    SDL_Color pixel(Vec2 design) const {
        const float k = kW / kDesignWidth;
        const int x = static_cast<int>((design.x + kDesignWidth / 2) * k);
        const int y = static_cast<int>((design.y + kDesignHeight / 2) * k);
        // pitch is the length of a row in bytes; divided by the four bytes of a pixel it gives the
        // row step, which need not equal the width.
        const Uint32 p = static_cast<const Uint32*>(surface->pixels)[y * (surface->pitch / 4) + x];
        return {static_cast<Uint8>(p >> 16), static_cast<Uint8>(p >> 8), static_cast<Uint8>(p), 255};
    }
    // Adds an Image node directly under the scene root. The engine keeps the node and the caller
    // gets a reference; names may repeat, as the sparkle tests do.
    Node& picture(const std::string& name, const std::string& sprite, Vec2 at, Vec2 size) {
        Node& n = headless.engine().sceneRoot().addChild(name);
        n.position = at;
        n.size = size;
        n.add<Image>().sprite = sprite;
        return n;
    }

    static constexpr int kW = 540, kH = 960;
    // GoogleTest builds a new fixture for each test, so nodes, game time and presentation state do
    // not carry over from one test to the next.
    HeadlessEngine headless;
    // The link between the parts: tests and DesktopInput write what is pressed or focused here,
    // and the view was given the same object to draw from.
    Presentation presentation;
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<SpriteCache> sprites;
    std::unique_ptr<TextRenderer> text;
    std::unique_ptr<SceneRenderer> view;
};

// Compares each colour channel by itself and ignores alpha, which pixel() sets to 255 anyway.
bool near(SDL_Color c, int r, int g, int b, int tolerance) {
    return std::abs(c.r - r) <= tolerance && std::abs(c.g - g) <= tolerance && std::abs(c.b - b) <= tolerance;
}

// A name text of the longest nick name stays in its box (the menu header's,
// at this window's scale), shortened with an ellipsis; a short one is whole.
TEST_F(Canvas, ANameTextFitsItsBoxWithAnEllipsisWhereItMust) {
    const float k = kW / kDesignWidth;
    // Box and letter size are scaled like the drawing itself, so rounding to whole pixels is
    // tested at the size where it matters.
    const int boxW = static_cast<int>(320 * k), pixels = static_cast<int>(40 * k);
    std::string emoji;
    for (int i = 0; i < 20; ++i) emoji += "\xF0\x9F\x98\x80";
    struct Case {
        std::string name;
        bool whole;
    };
    for (const Case& c : {Case{std::string(20, 'W'), false}, Case{emoji, false}, Case{"Ada", true},
                          Case{"Grace Hopper", true}}) {
        TextRenderer::Style style;
        style.pixelSize = pixels;
        style.bold = true;
        style.align = Align::Left;
        style.ellipsis = true;
        const auto* block = text->get(c.name, style, boxW, static_cast<int>(70 * k));
        ASSERT_NE(block, nullptr) << c.name;
        // The block includes a drop shadow next to the letters, a fourteenth of the letter size
        // and at least one pixel, so the finished picture may exceed the box by that much.
        const int shadow = std::max(1, pixels / 14);
        EXPECT_LE(block->w, boxW + shadow) << c.name;
        if (c.whole) {
            // Whole, at most a little smaller (laid out word by word: a pixel or two of kerning apart).
            bool whole = false;
            // The renderer may have shrunk the name to fit, so each size from three quarters up to
            // the full one is tried; one whose measured width plus shadow matches the block within
            // two pixels shows that no letter was dropped.
            for (int px = pixels * 3 / 4; px <= pixels; ++px)
                whole |= std::abs(block->w - text->measure(c.name, px, true) - shadow) <= 2;
            EXPECT_TRUE(whole) << c.name << " is drawn whole";
        } else {
            // A lower bound as well, since a lone ellipsis would also pass the width check above.
            EXPECT_GT(block->w, boxW * 3 / 4) << c.name << ": shortened, not shrunk away";
        }
    }
}

TEST_F(Canvas, EverySpriteTheGameNamesHasArtAndTheAvatarsDiffer) {
    std::vector<std::string> names = {"board", "pawn_highlight", "dice_rolling", "dice_background", "dice_shadow",
                                      "dice_arrow", "home_lock", "crown", "avatar_frame", "clock_ring", "panel",
                                      "window", "button", "button_round", "bubble", "badge_prize", "coin",
                                      "left_room", "tip_panel", "background",
                                      // The table screen and the lobby.
                                      "mode_classic", "mode_quick", "mode_master", "icon_minus", "icon_plus",
                                      "icon_back", "icon_share", "button_red", "lobby_seat", "lobby_spinner",
                                      "lobby_vs", "room_code_panel"};
    // Each colour needs the single pawn and the picture for several pawns on one square.
    for (const char* c : {"yellow", "green", "red", "blue"}) {
        names.push_back(std::string("pawn_") + c);
        names.push_back(std::string("pawn_") + c + "_multiple");
    }
    for (int i = 1; i <= 6; ++i) names.push_back("dice_" + std::to_string(i));
    for (int i = 1; i <= 4; ++i) names.push_back("place_" + std::to_string(i));
    for (int i = 0; i < 16; ++i) names.push_back("avatar_" + std::to_string(i));
    // findSprite() returns null for a name without art. The renderer would still draw a plain box
    // for it, so a missing picture is caught here rather than by looking at the screen.
    for (const auto& n : names) EXPECT_NE(findSprite(n), nullptr) << n;

    // Each avatar drawn alone; no two pictures alike.
    std::set<std::vector<Uint32>> pictures;
    for (int i = 0; i < 16; ++i) {
        // Cleared to the same black each round; what shows through an avatar's transparent parts
        // would otherwise come from the one before and make equal pictures look different.
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        const auto& t = sprites->get("avatar_" + std::to_string(i), 80, 80, 1, 0);
        const SDL_Rect dst{0, 0, t.w, t.h};
        SDL_RenderCopy(renderer, t.texture, nullptr, &dst);
        SDL_RenderFlush(renderer);
        std::vector<Uint32> px;
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 80; ++x) px.push_back(static_cast<const Uint32*>(surface->pixels)[y * (surface->pitch / 4) + x]);
        // A set keeps equal pictures once, so a size of 16 at the end proves that each pair
        // differs without comparing the pairs one by one.
        pictures.insert(px);
    }
    EXPECT_EQ(pictures.size(), 16u);
}

TEST_F(Canvas, BoardYardsAreTheSlotColoursAtRotationZeroAndTurnWithTheNode) {
    Node& boardNode = picture("Board", "board", {0, 0}, {board::kBoardSize, board::kBoardSize});
    // A spot of a yard's rim, away from the court and pawn spots.
    auto rim = [](int slot) {
        // Goes from the yard's centre through its first spot and on to 2.4 times that distance.
        // With the centre at 100 and the spot at 110, the sample would lie at 124.
        const Vec2 c = board::yardCentre(slot);
        const Vec2 court = board::yardSpot(slot, 0);
        return Vec2{c.x + (court.x - c.x) * 2.4f, c.y + (court.y - c.y) * 2.4f};
    };
    struct Want {
        int r, g, b;
    };
    // Indexed by slot, in the same order as board::yardCentre(). The tolerance of 70 per channel
    // leaves room for shading but not for a neighbour's colour.
    const Want slots[4] = {{255, 163, 0}, {8, 174, 30}, {250, 12, 12}, {0, 86, 255}};
    draw();
    for (int s = 0; s < 4; ++s) {
        const SDL_Color c = pixel(rim(s));
        EXPECT_TRUE(near(c, slots[s].r, slots[s].g, slots[s].b, 70))
            << "slot " << s << " got " << int(c.r) << "," << int(c.g) << "," << int(c.b);
    }
    // Turned -90 degrees (clockwise), slot 0's yellow yard moves to the top left.
    boardNode.rotation = -90;
    draw();
    // rim() works from the board data and does not turn with the node. Slot 1's place on the
    // screen is therefore sampled again, and after the turn slot 0's yellow must be there.
    const SDL_Color c = pixel(rim(1));
    EXPECT_TRUE(near(c, 255, 163, 0, 70)) << int(c.r) << "," << int(c.g) << "," << int(c.b);
}

TEST_F(Canvas, FillAmountEmptiesClockwiseFromTheTop) {
    Node& ring = picture("Ring", "clock_ring", {0, 0}, {400, 400});
    auto onRing = [](float degreesClockwiseFromTop) {
        // Turns a clock angle into a design position on the ring: 0 gives (0, -180), the top, and
        // 90 gives (180, 0), the right. The radius of 180 lies just inside the picture's half size
        // of 200.
        const float a = degreesClockwiseFromTop * 3.14159265f / 180;
        return Vec2{180 * std::sin(a), -180 * std::cos(a)};
    };
    auto lit = [&](float deg) {
        const SDL_Color c = pixel(onRing(deg));
        // Green must also lead red by 40, so neither the dark screen nor a pale highlight counts
        // as ring.
        return c.g > 120 && c.g > c.r + 40;  // the ring's green
    };
    draw();
    // One sample in each quarter, none near a boundary, so a smooth edge cannot decide the result.
    for (float d : {10.0f, 100.0f, 190.0f, 280.0f}) EXPECT_TRUE(lit(d)) << d;
    // A quarter gone: the first quarter clockwise from the top is empty.
    ring.get<Image>()->setFill(0.75f);
    // At 0.75 the gap runs from 0 to 90 degrees: 45 lies in it, while 135 and 315 are on the part
    // that is left.
    draw();
    EXPECT_FALSE(lit(45));
    EXPECT_TRUE(lit(135));
    EXPECT_TRUE(lit(315));
    // At 0.25 the gap reaches 270 degrees, so 200 is now empty and 300 still lit. Together with
    // the step before, this fixes both the starting point and the direction.
    ring.get<Image>()->setFill(0.25f);
    draw();
    EXPECT_FALSE(lit(200));
    EXPECT_TRUE(lit(300));
}

TEST_F(Canvas, TintInactiveNodesAndUnknownSprites) {
    // A sprite without art is drawn as a box in the Image's colour, which gives this and later
    // tests a plain area whose pixels can be predicted.
    Node& box = picture("Box", "no_such_sprite", {-200, 0}, {200, 200});
    box.get<Image>()->color = {200, 40, 40, 255};
    Node& hidden = picture("Hidden", "no_such_sprite", {200, 0}, {200, 200});
    hidden.get<Image>()->color = {40, 200, 40, 255};
    hidden.setActive(false);
    Node& parent = headless.engine().sceneRoot().addChild("Parent");
    // The child itself stays active; it must vanish because its parent is inactive.
    parent.setActive(false);
    Node& child = parent.addChild("Child");
    child.position = {0, 400};
    child.size = {200, 200};
    child.add<Image>().sprite = "no_such_sprite";
    draw();
    // The box covers the screen at 85 percent: red comes to 200 * 0.85 + 30 * 0.15 = 174.5, where
    // 30 is the background's red.
    EXPECT_TRUE(near(pixel({-200, 0}), 200 * 0.85 + 30 * 0.15, 40, 40, 40));
    EXPECT_TRUE(near(pixel({200, 0}), 30, 18, 72, 4));  // the empty screen
    EXPECT_TRUE(near(pixel({0, 400}), 30, 18, 72, 4));
}

TEST_F(Canvas, ButtonsLookDisabledButPiecesDoNot) {
    Node& control = picture("Control", "no_such_sprite", {-200, 0}, {200, 200});
    control.add<Button>().interactable = false;
    // Also not interactable, but named like a playing piece and with its picture on a child node,
    // as opposed to the control above. A pawn that cannot be moved now must not look greyed out.
    Node& pawn = headless.engine().sceneRoot().addChild("Pawn_0_0");
    pawn.position = {200, 0};
    pawn.size = {200, 200};
    pawn.add<Button>().interactable = false;
    Node& top = pawn.addChild("Top");
    top.size = {200, 200};
    top.add<Image>().sprite = "no_such_sprite";
    draw();
    // A white box at 85 percent over the background's red of 30 comes to about 221, above the 210
    // asked of the pawn; the dimmed control has to fall below 160.
    const SDL_Color dim = pixel({-200, 0}), bright = pixel({200, 0});
    EXPECT_LT(dim.r, 160);
    EXPECT_GT(bright.r, 210);
}

TEST_F(Canvas, TextAndColourEmojiAreDrawn) {
    // The glyphs come from an installed font, so without it the test is skipped rather than
    // failed.
    if (!text->ready()) GTEST_SKIP() << "DejaVu Sans is not installed";
    Node& n = headless.engine().sceneRoot().addChild("Label");
    n.size = {900, 300};
    auto& t = n.add<Text>();
    t.text = "Hi \xF0\x9F\x98\x80\xF0\x9F\x98\x80";
    t.fontSize = 200;
    draw();
    // The two counts tell the parts apart: near-white pixels come from the letters, strong red and
    // green with little blue from the emoji. An emoji drawn as a plain white outline would leave
    // the second count low.
    int white = 0, yellow = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const Uint32 p = static_cast<const Uint32*>(surface->pixels)[y * (surface->pitch / 4) + x];
            const int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
            if (r > 230 && g > 230 && b > 230) ++white;
            if (r > 200 && g > 140 && b < 90) ++yellow;  // the emoji face
        }
    EXPECT_GT(white, 500);
    EXPECT_GT(yellow, 500);
}

TEST_F(Canvas, PressedButtonsAndAnimatorStatesChangeHowANodeIsDrawn) {
    Node& box = picture("Box", "no_such_sprite", {0, 0}, {400, 400});
    // Draws the scene and returns how many pixels the box covers and their mean red. The
    // background's red is 30, so 60 separates the two; with nothing covered the mean is 0 instead
    // of a division by zero.
    auto covered = [&] {
        draw();
        long n = 0, brightness = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const Uint32 p = static_cast<const Uint32*>(surface->pixels)[y * (surface->pitch / 4) + x];
                const int r = (p >> 16) & 255;
                if (r > 60) {
                    ++n;
                    brightness += r;
                }
            }
        return std::pair<long, long>{n, n ? brightness / n : 0};
    };
    const auto [plain, plainBrightness] = covered();
    // The later checks are shares of this area, so they mean something only if the box was drawn
    // at a fair size.
    ASSERT_GT(plain, 10000);

    box.add<Button>();
    presentation.pressed = &box;
    // Both fields are needed to show a held button: which node is pressed, and that the pointer is
    // still over it.
    presentation.pressedInside = true;
    const auto pressed = covered();
    EXPECT_LT(pressed.first, plain * 0.95);
    EXPECT_LT(pressed.second, plainBrightness);
    // Let go before the animator cases, which compare with the unpressed box.
    presentation.pressed = nullptr;

    auto& anim = box.add<Animator>();
    struct Case {
        const char* state;
        // Engine seconds since play(), as each case starts its state anew before advancing the
        // clock.
        double at;
        double minArea, maxArea;  // share of the plain area
        // Expects the mean red at least 20 below the plain box's, since a transparent box lets the
        // dark background through.
        bool faded;
    };
    const std::vector<Case> cases = {
        {"MessageBubbleAnimation", 0.03, 0.0, 0.5, false},  // popping in
        {"MessageBubbleAnimation", 1.2, 0.95, 1.05, false},  // staying
        {"MessageBubbleAnimation", 2.45, 0.95, 1.05, true},  // fading out
        {"ShowScreen", 0.05, 0.5, 0.95, true},               // sliding in, transparent
        {"ShowScreen", 1.0, 0.95, 1.05, false},              // in place once it has ended
    };
    for (const auto& c : cases) {
        anim.play(c.state);
        headless.advance(c.at);
        const auto [area, brightness] = covered();
        EXPECT_GE(area, plain * c.minArea) << c.state << " at " << c.at;
        EXPECT_LE(area, plain * c.maxArea) << c.state << " at " << c.at;
        if (c.faded) {
            EXPECT_LT(brightness, plainBrightness - 20) << c.state << " at " << c.at;
        }
        // Puts the box back for the next case: no state playing and the node active, whatever the
        // last state did to it.
        anim.stop();
        box.setActive(true);
    }
}

// Sparkles pulse on their own animator's clock: at the same moment, two at
// different paces are drawn at different sizes, two at the same pace alike.
TEST_F(Canvas, SparklesPulseEachAtItsAnimatorsPace) {
    // Counts the bright pixels in a strip 400 design units wide around the node, cut to the canvas
    // at both edges; the strip leaves room for a 150-unit sparkle to grow.
    auto area = [&](Node& n) {
        draw();
        long count = 0;
        const float k = kW / kDesignWidth;
        const int x0 = static_cast<int>((n.position.x - 200 + kDesignWidth / 2) * k);
        for (int y = 0; y < kH; ++y)
            for (int x = std::max(0, x0); x < std::min(kW, x0 + static_cast<int>(400 * k)); ++x) {
                const Uint32 p = static_cast<const Uint32*>(surface->pixels)[y * (surface->pitch / 4) + x];
                if (((p >> 16) & 255) > 60) ++count;
            }
        return count;
    };
    struct Sparkle {
        float speed;
        Node* node;
    };
    Sparkle sparkles[] = {{0.1f, nullptr}, {0.3f, nullptr}, {0.1f, nullptr}};
    float x = -300;
    for (auto& s : sparkles) {
        s.node = &picture("Sparkle", "no_such_sprite", {x, 0}, {150, 150});
        x += 300;
        auto& anim = s.node->add<Animator>();
        anim.speed = s.speed;
        anim.play("Menu_Effect");
    }
    // At speed 0.1 a pulse takes 3.2 s and at 0.3 about 1.07 s, so 0.8 s is 0.25 of the one and
    // 0.75 of the other, where the sizes differ most.
    headless.advance(0.8);  // a quarter pulse at the slow pace, three quarters at the fast one
    std::vector<long> areas;
    for (auto& s : sparkles) {
        // One sparkle shows at a time, so a neighbour cannot add to the count. The engine's clock
        // stands still between the draws, which makes the three areas belong to the same moment.
        for (auto& other : sparkles) other.node->setActive(other.node == s.node);
        areas.push_back(area(*s.node));
    }
    ASSERT_GT(areas[0], 1000);
    EXPECT_GT(areas[0], areas[1] * 1.05) << "the slow one at its largest, the fast one at its smallest";
    // One percent is allowed because the two stand at different places and their edges may round
    // to different pixels.
    EXPECT_NEAR(static_cast<double>(areas[0]), static_cast<double>(areas[2]), areas[0] * 0.01) << "the same pace";
}

// A still menu with its sparkles: they change on a grid of steps shared by
// all of them; between two steps a frame (a timer of the menu's) draws
// nothing, and the renderer asks for no frame before the next step.
TEST_F(Canvas, SparklesChangeOnlyOnTheirSharedStepsAndAskForNoFrameBetween) {
    for (float x : {-300.0f, 0.0f, 300.0f}) {
        auto& anim = picture("Sparkle", "no_such_sprite", {x, 0}, {150, 150}).add<Animator>();
        // Two paces on purpose: sparkles of different speed must still change at the same steps,
        // or the wait below would shrink.
        anim.speed = x < 0 ? 0.1f : 0.3f;
        anim.play("Menu_Effect");
    }
    headless.advance(0.5);
    // The renderer's time, separate from the engine's game time. Both have to advance by the same
    // amount, as they do from here on.
    double now = 10.01;
    ASSERT_FALSE(view->render(headless.engine(), now, true).empty());
    // nextChange() gives a span in seconds from now, not a point in time.
    const double wait = view->nextChange(now);
    EXPECT_GT(wait, 0.05) << "a sparkle alone asks for no frame at once";
    EXPECT_LT(wait, 0.2) << "but for its next step";
    // A frame before that step: the game time moved, nothing drawn changed.
    headless.advance(wait / 2);
    now += wait / 2;
    // With false the view may leave out what has not changed, and an empty list means nothing was
    // drawn. The full frame before is what it compares with.
    EXPECT_TRUE(view->render(headless.engine(), now, false).empty());
    // At the step they move, in their own areas only.
    headless.advance(wait / 2 + 0.001);
    // The extra millisecond puts the frame past the step, so rounding cannot leave it just short
    // of it.
    now += wait / 2 + 0.001;
    const auto changed = view->renderQuiet(headless.engine(), now, false);
    EXPECT_FALSE(changed.empty());
    long area = 0;
    for (const auto& r : changed) area += static_cast<long>(r.w) * r.h;
    EXPECT_LT(area, kW * kH / 2) << "only the sparkles' own areas";
}

// A frame that ran no game code draws only the sparkles again, without a
// walk of the scene. Step after step, everything that changed in the window
// (seen in the same scene drawn whole into a second one) lies in the
// rectangles it drew, also when a sparkle could not be drawn alone (one with
// a child showing, one hidden meanwhile); and every other step its list,
// drawn whole, is the very picture of a whole frame.
TEST_F(Canvas, AQuietFrameDrawsTheSparklesAloneAsAWholeFrameWould) {
    picture("Logo", "menu_logo", {0, 0}, {620, 420});
    std::vector<Node*> sparkles;
    // The second coordinate follows from the first: -300 gives -100, which is where the "Above"
    // picture is placed to overlap the first sparkle.
    for (float x : {-300.0f, -100.0f, 150.0f, 300.0f}) {
        Node& n = picture("Sparkle", "menu_sparkle", {x, x / 3}, {150, 150});
        auto& anim = n.add<Animator>();
        anim.speed = x < 0 ? 0.1f : 0.3f;
        anim.play("Menu_Effect");
        sparkles.push_back(&n);
    }
    picture("Above", "menu_sparkle", {-300, -100}, {60, 60});  // drawn over the first sparkle
    // The second canvas is the yardstick: it is drawn whole at each step, so comparing two of its
    // frames shows what really changed.
    SDL_Surface* wholeSurface = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* wholeRenderer = SDL_CreateSoftwareRenderer(wholeSurface);
    ASSERT_NE(wholeRenderer, nullptr);
    {
        // The block makes the second view and its caches go away before their renderer is
        // destroyed below.
        SpriteCache wholeSprites(wholeRenderer);
        TextRenderer wholeText(wholeRenderer);
        SceneRenderer whole(wholeRenderer, wholeSprites, wholeText, presentation);
        whole.setOutputSize(kW, kH);
        auto pixelsOf = [](SDL_Surface* s) {
            const auto* p = static_cast<const Uint32*>(s->pixels);
            // Copies the pixels, since the next frame overwrites the surface and the old picture
            // is still needed for comparison.
            return std::vector<Uint32>(p, p + kH * (s->pitch / 4));
        };
        double now = 20.01;
        headless.advance(0.5);
        // Both canvases start from a whole frame at the same moment; renderQuiet() builds on the
        // scene this call has walked.
        view->render(headless.engine(), now, true);
        whole.render(headless.engine(), now, true);
        SDL_RenderFlush(wholeRenderer);
        std::vector<Uint32> before = pixelsOf(wholeSurface);
        int drawn = 0;
        for (int step = 0; step < 40; ++step) {
            // From step 20 the second sparkle has a visible child and from step 30 the third one
            // is hidden, two states in which redrawing a sparkle by itself would not be enough.
            if (step == 20) sparkles[1]->addChild("Glint").add<Image>().sprite = "menu_sparkle";
            if (step == 30) sparkles[2]->setActive(false);
            const double wait = view->nextChange(now) + 0.001;
            headless.advance(wait);
            now += wait;
            // Odd steps have the list drawn whole and compare the full picture; even steps draw
            // the changed areas and have their size checked.
            const bool drawnWhole = step % 2 == 1;
            const auto changed = view->renderQuiet(headless.engine(), now, drawnWhole);
            whole.render(headless.engine(), now, true);
            SDL_RenderFlush(wholeRenderer);
            const std::vector<Uint32> after = pixelsOf(wholeSurface);
            if (drawnWhole) {
                SDL_RenderFlush(renderer);
                // SDL's software blitter may blend a picture a few steps of
                // 255 apart by what it was drawn with before (its run-length
                // form is dropped for good at a scaled or additive draw), and
                // the two windows drew their pictures differently often; a
                // picture misplaced or missing is far more.
                const std::vector<Uint32> mine = pixelsOf(surface);
                int off = 0;
                // Walks the three colour bytes and leaves out alpha; a channel counts as wrong
                // when it differs by more than 8 of 255.
                for (std::size_t i = 0; i < mine.size(); ++i)
                    for (int shift = 0; shift < 24; shift += 8)
                        off += std::abs(static_cast<int>((mine[i] >> shift) & 255) -
                                        static_cast<int>((after[i] >> shift) & 255)) > 8;
                EXPECT_EQ(off, 0) << "step " << step;
            }
            int left = 0;  // changed pixels outside what was drawn
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x) {
                    const std::size_t i = static_cast<std::size_t>(y * (wholeSurface->pitch / 4) + x);
                    // A pixel equal in both whole frames needs no redraw; each one that did change
                    // must lie in at least one returned rectangle, or it would stay stale in the
                    // window.
                    if (before[i] == after[i]) continue;
                    const SDL_Point p{x, y};
                    bool inside = false;
                    for (const SDL_Rect& r : changed) inside = inside || SDL_PointInRect(&p, &r);
                    left += !inside;
                }
            EXPECT_EQ(left, 0) << "step " << step;
            before = after;
            if (!changed.empty()) ++drawn;
            long area = 0;
            for (const auto& r : changed) area += static_cast<long>(r.w) * r.h;
            // The limit of a quarter of the window holds for the first 20 steps; after that the
            // child and the hidden sparkle may call for larger areas.
            if (step < 20 && !drawnWhole) {
                EXPECT_LT(area, kW * kH / 4) << "the sparkles' own areas, step " << step;
            }
        }
        // Guards against a run in which hardly anything moved, where the comparisons above would
        // pass without testing much.
        EXPECT_GT(drawn, 30);
    }
    SDL_DestroyRenderer(wholeRenderer);
    SDL_FreeSurface(wholeSurface);
}

TEST(DisplayList, ChangesCoverOnlyWhatMovedAppearedOrWent) {
    // Makes a 10 x 10 item at x. dst is where it is drawn and bounds the same area in whole
    // pixels; the clip is wide enough to cut nothing.
    auto item = [](int x, SDL_Texture* tex = nullptr) {
        DisplayList::Item i;
        i.kind = DisplayList::Item::Kind::Fill;
        i.texture = tex;
        i.dst = {static_cast<float>(x), 0, 10, 10};
        i.bounds = {x, 0, 10, 10};
        i.clip = {0, 0, 1000, 1000};
        return i;
    };
    const std::vector<DisplayList::Item> before = {item(0), item(100), item(200), item(300)};
    EXPECT_TRUE(DisplayList::changes(before, before).empty());

    auto moved = before;
    moved[1] = item(120);
    auto rects = DisplayList::changes(before, moved);
    long area = 0;
    bool oldPlace = false, newPlace = false;
    for (auto& r : rects) {
        area += static_cast<long>(r.w) * r.h;
        // The place left behind must be redrawn as well as the new one, or the item would be seen
        // twice.
        oldPlace |= r.x <= 100 && r.x + r.w >= 110;
        newPlace |= r.x <= 120 && r.x + r.w >= 130;
    }
    EXPECT_TRUE(oldPlace && newPlace);
    // The items at 100 to 110 and 120 to 130 span 30 x 10 = 300 pixels when merged, so one joint
    // rectangle is as good as two.
    EXPECT_LE(area, 300);  // nothing else

    auto two = before;
    two[0] = item(5);
    two[3] = item(305);
    rects = DisplayList::changes(before, two);
    EXPECT_EQ(rects.size(), 2u);  // two apart, the untouched middle not redrawn

    // Four clusters far apart, four changed items each (more rectangles than
    // a frame keeps): still four small areas, not one across the screen.
    std::vector<DisplayList::Item> spread, stepped;
    for (int cluster = 0; cluster < 4; ++cluster)
        for (int k = 0; k < 4; ++k) {
            // A cluster's items start one pixel apart and each moves by one, so the old and new
            // places together span 14 x 10 pixels, the size used in the limit below.
            spread.push_back(item(cluster * 250 + k));
            stepped.push_back(item(cluster * 250 + k + 1));
        }
    rects = DisplayList::changes(spread, stepped);
    EXPECT_EQ(rects.size(), 4u);
    area = 0;
    for (auto& r : rects) area += static_cast<long>(r.w) * r.h;
    EXPECT_LE(area, 4 * 14 * 10);

    auto added = before;
    // Inserted in the middle, which shifts the index of the two items behind it; the new item at
    // 150 must still be covered.
    added.insert(added.begin() + 2, item(150));
    rects = DisplayList::changes(before, added);
    ASSERT_FALSE(rects.empty());
    bool covers = false;
    for (auto& r : rects) covers |= r.x <= 150 && r.x + r.w >= 160;
    EXPECT_TRUE(covers);
}

// ---- Input -----------------------------------------------------------------

class Input : public Canvas {
protected:
    void SetUp() override {
        // The base comes first, because DesktopInput takes a reference to the view made there. Its
        // clock is fixed at 0.
        Canvas::SetUp();
        input = std::make_unique<DesktopInput>(headless.engine(), *view, presentation, [] { return 0.0; });
    }
    // Adds a 100 x 100 button, under the root unless a parent is given, and counts its clicks in
    // the caller's variable. The handler keeps the pointer, so that variable must outlive the last
    // click.
    Node& button(const std::string& name, Vec2 at, int* clicks, Node* parent = nullptr) {
        Node& n = (parent ? *parent : headless.engine().sceneRoot()).addChild(name);
        n.position = at;
        n.size = {100, 100};
        n.add<Button>().onClick.add([clicks] { ++*clicks; });
        return n;
    }
    std::unique_ptr<DesktopInput> input;
};

TEST_F(Input, NumberKeysChooseAmongHighlightedPawnsInPawnOrder) {
    int clicks[4] = {};
    for (int i = 0; i < 4; ++i) {
        Node& pawn = button("Pawn_0_" + std::to_string(i), {i * 120.0f, 0}, &clicks[i]);
        pawn.addChild("Highlight").setActive(i == 1 || i == 3);
    }
    int other = 0;
    // Highlighted too, but from another pawn group: it must neither be clicked nor be counted, or
    // key 3 would find a third pawn.
    button("Pawn_1_0", {0, 300}, &other).addChild("Highlight");
    // The digit is the position among the highlighted pawns 1 and 3, not the pawn's own number, so
    // 2 means pawn 3 and the keypad's 1 below means pawn 1.
    EXPECT_TRUE(input->key(SDLK_2, 0));
    EXPECT_FALSE(input->key(SDLK_3, 0));  // only two are highlighted
    EXPECT_TRUE(input->key(SDLK_KP_1, 0));
    // Clicks are counted after settle(), which lets the engine finish what the keys set off.
    headless.settle();
    EXPECT_EQ(clicks[0], 0);
    EXPECT_EQ(clicks[1], 1);
    EXPECT_EQ(clicks[2], 0);
    EXPECT_EQ(clicks[3], 1);
    EXPECT_EQ(other, 0);
}

TEST_F(Input, SpaceRollsOnlyAReadyDieAndEscapeTapsTheTopMostCloseOrBack) {
    int rolls = 0, back = 0, close = 0;
    Node& die = button("Dice_0", {0, 0}, &rolls);
    die.get<Button>()->interactable = false;
    // A key that has nothing to act on returns false, which tells the caller it was not used.
    EXPECT_FALSE(input->key(SDLK_SPACE, 0));
    die.get<Button>()->interactable = true;
    EXPECT_TRUE(input->key(SDLK_RETURN, 0));
    button("BackButton", {0, -800}, &back);
    Node& window = headless.engine().sceneRoot().addChild("Window");
    // Both buttons can be tapped now. The window was added after BackButton and so lies above it,
    // and Escape must take the upper one.
    button("CloseButton", {0, 0}, &close, &window);
    EXPECT_TRUE(input->key(SDLK_ESCAPE, 0));
    headless.settle();
    EXPECT_EQ(rolls, 1);
    EXPECT_EQ(close, 1);
    EXPECT_EQ(back, 0);
    // Hiding the window hides its close button with it, so the next Escape falls through to
    // BackButton.
    window.setActive(false);
    EXPECT_TRUE(input->key(SDLK_ESCAPE, 0));
    headless.settle();
    EXPECT_EQ(back, 1);
}

TEST_F(Input, ClickIsDownAndUpOnTheSameButtonThroughTheLetterbox) {
    // A window wider than the portrait screen: bars left and right.
    view->setOutputSize(1000, 960);
    int clicks = 0;
    button("Play", {0, 0}, &clicks);
    // Sends one left-button event in window pixels and lets the engine settle, so a click has been
    // delivered before the counter is read.
    auto mouse = [&](Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
        input->handle(e);
        headless.settle();
    };
    // The middle of the window is design position (0, 0), where the button sits. With a picture of
    // the fixture's 540 x 960 shape the bars are (1000 - 540) / 2 = 230 pixels wide, so x = 10
    // further down is on one.
    mouse(SDL_MOUSEBUTTONDOWN, 500, 480);
    EXPECT_EQ(presentation.pressed.get(), headless.engine().find("Play"));
    mouse(SDL_MOUSEBUTTONUP, 500, 480);
    EXPECT_EQ(clicks, 1);
    mouse(SDL_MOUSEBUTTONDOWN, 500, 480);
    mouse(SDL_MOUSEBUTTONUP, 500, 900);  // released elsewhere: no click
    EXPECT_EQ(clicks, 1);
    mouse(SDL_MOUSEBUTTONDOWN, 10, 480);  // on the bar
    mouse(SDL_MOUSEBUTTONUP, 10, 480);
    EXPECT_EQ(clicks, 1);
}

TEST_F(Input, TabFocusesFieldsAndTypingKeepsTheLimit) {
    Node& a = headless.engine().sceneRoot().addChild("Name");
    a.size = {400, 80};
    auto& name = a.add<InputField>();
    name.characterLimit = 4;
    Node& b = headless.engine().sceneRoot().addChild("Password");
    b.position = {0, 200};
    b.size = {400, 80};
    auto& password = b.add<InputField>();
    // Masking is a matter of display: the field's text keeps the typed characters, as checked
    // below.
    password.password = true;
    std::vector<std::string> changes;
    name.onValueChanged.add([&](const std::string& t) { changes.push_back(t); });

    EXPECT_FALSE(input->text("x"));  // nothing focused
    // With nothing focused Tab takes the first field; later it moves on, and with Shift it moves
    // back.
    input->key(SDLK_TAB, 0);
    EXPECT_EQ(presentation.focused.get(), &a);
    input->text("abc");
    // Three characters are held and the limit is 4, so "d" fits and "ef" is dropped.
    input->text("def");
    EXPECT_EQ(name.text, "abcd");
    input->key(SDLK_BACKSPACE, 0);
    EXPECT_EQ(name.text, "abc");
    // While a field has the focus the digit counts as used but does not change the text here,
    // because characters arrive separately through text().
    EXPECT_TRUE(input->key(SDLK_1, 0));  // typed, not a pawn choice
    input->key(SDLK_TAB, 0);
    EXPECT_EQ(presentation.focused.get(), &b);
    input->text("s3cret");
    EXPECT_EQ(password.text, "s3cret");
    input->key(SDLK_TAB, KMOD_SHIFT);
    EXPECT_EQ(presentation.focused.get(), &a);
    // One notification for each real change of the name: two insertions and the backspace. The key
    // 1, the focus changes and the typing in the other field add none.
    EXPECT_EQ(changes, (std::vector<std::string>{"abc", "abcd", "abc"}));
}

}  // namespace
}  // namespace kestrova::sdl

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/Components.h"
#include "platform/Pool.h"
#include "platform/headless/HeadlessEngine.h"

using namespace kestrova;

namespace {

struct Taken {
    unsigned char* at;
    std::size_t bytes;
    unsigned char mark;
};

// Every block still holds what was written over all of its bytes.
void expectIntact(const std::vector<Taken>& blocks) {
    for (const Taken& b : blocks)
        for (std::size_t i = 0; i < b.bytes; ++i)
            ASSERT_EQ(b.at[i], b.mark) << b.bytes << "-byte block, byte " << i;
}

}  // namespace

// Blocks of every size, the pool's largest and past it, several of each, some
// given back and taken again between others: each is aligned as the heap's
// own and none overlaps another.
TEST(Pool, BlocksOfEverySizeAreAlignedAndApart) {
    const std::size_t sizes[] = {1, 8, 15, 16, 17, 40, 100, 184, 511, 512, 2047, 2048, 2049, 5000};
    std::vector<Taken> blocks;
    unsigned char mark = 1;
    for (int round = 0; round < 3; ++round) {
        for (std::size_t size : sizes)
            for (int k = 0; k < 20; ++k) {
                auto* p = static_cast<unsigned char*>(pool::take(size));
                ASSERT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u) << size;
                std::memset(p, mark, size);
                blocks.push_back({p, size, mark++});
                if (mark == 0) mark = 1;
            }
        expectIntact(blocks);
        // Every third back, so the next round takes freed blocks among fresh ones.
        std::vector<Taken> kept;
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            if (i % 3 == 0)
                pool::give(blocks[i].at, blocks[i].bytes);
            else
                kept.push_back(blocks[i]);
        }
        blocks = std::move(kept);
    }
    expectIntact(blocks);
    for (const Taken& b : blocks) pool::give(b.at, b.bytes);
}

// Blocks taken on a worker and given back here (objects dropped by another
// thread than made them) join this thread's blocks: what is taken next is
// whole and apart, however the two threads' blocks mix.
TEST(Pool, BlocksGivenBackOnAnotherThreadAreTakenAgainWhole) {
    std::vector<Taken> fromWorker;
    std::thread([&] {
        for (unsigned char k = 0; k < 40; ++k) {
            auto* p = static_cast<unsigned char*>(pool::take(48));
            std::memset(p, 1, 48);
            fromWorker.push_back({p, 48, 1});
        }
    }).join();
    for (const Taken& b : fromWorker) pool::give(b.at, b.bytes);
    std::vector<Taken> mine;
    for (unsigned char k = 0; k < 100; ++k) {
        auto* p = static_cast<unsigned char*>(pool::take(48));
        std::memset(p, k + 1, 48);
        mine.push_back({p, 48, static_cast<unsigned char>(k + 1)});
    }
    expectIntact(mine);
    std::vector<unsigned char*> at;
    for (const Taken& b : mine) at.push_back(b.at);
    std::sort(at.begin(), at.end());
    EXPECT_EQ(std::adjacent_find(at.begin(), at.end()), at.end());
    for (const Taken& b : mine) pool::give(b.at, b.bytes);
}

// Scene objects built, destroyed and built again in the same room: references
// to the first ones read absent, the second ones keep their own state.
TEST(Pool, ASceneBuiltAgainInFreedRoomKeepsReferencesTrue) {
    HeadlessEngine h;
    Engine& e = h.engine();
    std::vector<Ref<Node>> before;
    std::vector<Ref<Text>> beforeTexts;
    for (int round = 0; round < 2; ++round) {
        Node& holder = e.sceneRoot().addChild("holder");
        std::vector<Ref<Text>> texts;
        for (int i = 0; i < 50; ++i) {
            Node& n = holder.addChild("n" + std::to_string(i));
            n.add<Image>().sprite = "sprite" + std::to_string(i);
            auto& t = n.add<Text>();
            t.text = "text" + std::to_string(round) + "." + std::to_string(i);
            texts.emplace_back(&t);
            if (i % 5 == 0) n.add<Button>();
            if (round == 0) before.emplace_back(&n);
        }
        if (round == 0) {
            beforeTexts = texts;
            e.destroy(holder);
            h.settle();
            continue;
        }
        for (const auto& r : before) EXPECT_FALSE(r);
        for (const auto& r : beforeTexts) EXPECT_FALSE(r);
        ASSERT_EQ(holder.children().size(), 50u);
        for (int i = 0; i < 50; ++i) {
            ASSERT_TRUE(texts[static_cast<std::size_t>(i)]);
            EXPECT_EQ(texts[static_cast<std::size_t>(i)]->text, "text1." + std::to_string(i));
            EXPECT_EQ(holder.children()[static_cast<std::size_t>(i)]->get<Image>()->sprite,
                      "sprite" + std::to_string(i));
            EXPECT_EQ(holder.children()[static_cast<std::size_t>(i)]->get<Button>() != nullptr, i % 5 == 0);
        }
    }
}

#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/Behaviour.h"

namespace kestrova {

// Which shop packs the account owns, as the backend says (users/shop), and
// buying one (users/shop/buy): the backend takes the price and records the
// pack in one step, so nothing shows "Owned" before it has accepted. Copies
// the lists into the session for the match's chat window.
class ShopOwnership : public Behaviour {
public:
    enum class Kind { Chat, Emoji };
    // `ok` false: nothing was bought; `reason` is what to show.
    using Bought = std::function<void(bool ok, const std::string& reason)>;

    void start() override;

    // Asks the backend again (the shop opening: bought on another device meanwhile).
    void fetch();
    bool owns(Kind kind, int pack) const;
    bool buying() const { return buying_; }
    void buy(Kind kind, int pack, Bought done);
    // Called after every change of the lists (the shop's items show it).
    std::vector<std::function<void()>> changed;

private:
    void take(const std::string& response);
    void notify();

    bool buying_ = false;
};

}  // namespace kestrova

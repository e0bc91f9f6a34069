#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::rules {

// The bot move table shared by every device of a match with bots: die values
// and pauses (seconds), read in order through the bot counter.
struct BotTable {
    std::vector<int> values;
    std::vector<float> delays;
    // Both lists non-empty and of one length: only such a table can drive a bot.
    bool usable() const { return !values.empty() && values.size() == delays.size(); }
};

// Reads the text form carried by event "173": die values 1..6 joined by ",",
// then ";", then pauses of zero or more seconds joined by "," (plain decimals
// with "." as the point). On anything else `out` is left empty and false returned.
bool parseBotTable(std::string_view text, BotTable& out);

// The same text form of a usable table, each pause in the fewest digits that
// read back to exactly the same float; "" for a table that is not usable.
std::string botTableText(const BotTable& table);

}  // namespace kestrova::rules

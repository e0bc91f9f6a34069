#include <napi.h>

#include <string>
#include <utility>
#include <vector>

#include "rules/BotTable.h"
#include "rules/FairDice.h"
#include "rules/LudoRules.h"
#include "rules/MatchReferee.h"

namespace {

using kestrova::MyGameMode;
namespace rules = kestrova::rules;

// The actions a relayed event can name.
enum Action : int { kRoll = 0, kMove = 1, kPass = 2, kLeave = 3, kFinish = 4 };

// One match as the server referees it. The requests that form a table carry
// no game mode, so the match is followed under every mode still possible: an
// action is accepted when some of them accept it, and the modes that refused
// it are dropped (a refused action changes nothing, so the others stay exact).
// After each accepted action the bot seats' turns are played at once from the
// bot move table, as every device plays them after their pauses, as long as a
// person still plays: what bots do among themselves after that changes no
// person's place, and may never end (a table without the values they need).
class Referee : public Napi::ObjectWrap<Referee> {
public:
    static Napi::Function define(Napi::Env env) {
        return DefineClass(env, "Referee",
                           {
                               InstanceMethod<&Referee::act>("act"),
                               InstanceMethod<&Referee::places>("places"),
                               InstanceMethod<&Referee::modes>("modes"),
                               InstanceMethod<&Referee::decided>("decided"),
                               InstanceMethod<&Referee::state>("state"),
                               InstanceMethod<&Referee::boards>("boards"),
                               InstanceMethod<&Referee::botSteps>("botSteps"),
                               InstanceMethod<&Referee::saveState>("saveState"),
                           });
    }

    // (seats, bots: boolean[], botTable: string, modes: number[]), or
    // (..., state: string): the match a saveState() text holds, in its mode.
    explicit Referee(const Napi::CallbackInfo& info) : Napi::ObjectWrap<Referee>(info) {
        if (info.Length() > 4 && info[4].IsString()) {
            auto restored = rules::MatchReferee::restoreState(info[4].As<Napi::String>().Utf8Value());
            if (!restored) {
                Napi::Error::New(info.Env(), "not a referee's state").ThrowAsJavaScriptException();
                return;
            }
            modes_.push_back(static_cast<int>(restored->mode()));
            candidates_.push_back(std::move(*restored));
            return;
        }
        const int seats = info[0].As<Napi::Number>().Int32Value();
        std::vector<bool> bots;
        const auto botList = info[1].As<Napi::Array>();
        for (std::uint32_t i = 0; i < botList.Length(); ++i) bots.push_back(botList.Get(i).ToBoolean().Value());
        rules::BotTable table;
        if (info[2].IsString()) rules::parseBotTable(info[2].As<Napi::String>().Utf8Value(), table);
        const auto modeList = info[3].As<Napi::Array>();
        for (std::uint32_t i = 0; i < modeList.Length(); ++i) {
            const int m = modeList.Get(i).As<Napi::Number>().Int32Value();
            if (m < 0 || m > 2) continue;
            const auto mode = static_cast<MyGameMode>(m);
            // Master and Quick both ask for a capture before a pawn enters home.
            candidates_.emplace_back(mode, seats, bots, table, mode != MyGameMode::Classic);
            modes_.push_back(m);
        }
        if (candidates_.empty()) Napi::Error::New(info.Env(), "no game mode to referee").ThrowAsJavaScriptException();
        for (std::size_t i = 0; i < candidates_.size(); ++i) {
            const BotSteps played = playBots(candidates_[i]);
            if (i == 0) botSteps_ = played;
        }
    }

private:
    static bool personPlaying(const rules::MatchReferee& r) {
        for (int s = 0; s < r.seats(); ++s)
            if (!r.isBot(s) && r.stillPlaying(s)) return true;
        return false;
    }

    // The bot steps a device shows after an action, counted so that the
    // server's turn clock can wait as long as the screens do.
    struct BotSteps {
        int rolls = 0, moves = 0, passes = 0;
        double pauses = 0;  // seconds of the table's pauses consumed
    };

    static BotSteps playBots(rules::MatchReferee& r) {
        BotSteps counted;
        if (!personPlaying(r)) return counted;
        const int before = r.botCounter();
        for (const rules::Outcome& o : r.playBots()) {
            if (!o.accepted) continue;
            if (o.pawn >= 0) ++counted.moves;
            else if (o.value > 0) ++counted.rolls;
            else ++counted.passes;
        }
        const auto& delays = r.botTable().delays;
        for (int c = before; c < r.botCounter() && !delays.empty(); ++c)
            counted.pauses += delays[static_cast<std::size_t>((c + 1) % static_cast<int>(delays.size()))];
        return counted;
    }

    static rules::Outcome apply(rules::MatchReferee& r, int action, int seat, int a, int b) {
        switch (action) {
            case kRoll: return r.roll(seat, a);
            case kMove: return r.move(seat, a, b);
            case kPass: return r.passTurn(seat);
            case kLeave: return r.leave(seat);
            default: return r.finish(seat);
        }
    }

    // act(action, seat, a, b) → null when accepted, else the reason.
    Napi::Value act(const Napi::CallbackInfo& info) {
        const int action = info[0].As<Napi::Number>().Int32Value();
        const int seat = info[1].As<Napi::Number>().Int32Value();
        const int a = info.Length() > 2 ? info[2].As<Napi::Number>().Int32Value() : 0;
        const int b = info.Length() > 3 ? info[3].As<Napi::Number>().Int32Value() : 0;
        botSteps_ = {};
        if (action < kRoll || action > kFinish) return Napi::String::New(info.Env(), "no such action");
        std::string firstReason;
        bool accepted = false;
        std::size_t kept = 0;
        for (std::size_t i = 0; i < candidates_.size(); ++i) {
            const rules::Outcome o = apply(candidates_[i], action, seat, a, b);
            accepted = accepted || o.accepted;
            if (!o.accepted && firstReason.empty()) firstReason = rules::refusalText(o);
            if (o.accepted && action != kFinish) {
                const BotSteps played = playBots(candidates_[i]);
                if (kept == 0) botSteps_ = played;
            }
            // A departure is a fact, not a claim: it tells nothing of the mode.
            if (!o.accepted && action != kLeave) continue;
            if (kept != i) {
                candidates_[kept] = std::move(candidates_[i]);
                modes_[kept] = modes_[i];
            }
            ++kept;
        }
        if (!accepted) return Napi::String::New(info.Env(), firstReason);
        candidates_.resize(kept);
        modes_.resize(kept);
        return info.Env().Null();
    }

    // Each seat's place as every mode still possible gives it (0: none yet, or
    // the modes do not agree on it yet).
    Napi::Value places(const Napi::CallbackInfo& info) {
        const int seats = candidates_.front().seats();
        auto out = Napi::Array::New(info.Env(), static_cast<std::size_t>(seats));
        for (int s = 0; s < seats; ++s) {
            int place = candidates_.front().placeOf(s);
            for (const auto& r : candidates_)
                if (r.placeOf(s) != place) place = 0;
            out.Set(static_cast<std::uint32_t>(s), place);
        }
        return out;
    }

    Napi::Value modes(const Napi::CallbackInfo& info) {
        auto out = Napi::Array::New(info.Env(), modes_.size());
        for (std::size_t i = 0; i < modes_.size(); ++i) out.Set(static_cast<std::uint32_t>(i), modes_[i]);
        return out;
    }

    // Every person's place is known (or the person left) under every mode
    // still possible: the match is over, or only bots play on.
    Napi::Value decided(const Napi::CallbackInfo& info) {
        bool all = true;
        for (const auto& r : candidates_) all = all && (r.over() || !personPlaying(r));
        return Napi::Boolean::New(info.Env(), all);
    }

    // Whose turn and in which phase, under the first mode still possible (for logs).
    Napi::Value state(const Napi::CallbackInfo& info) {
        const auto& r = candidates_.front();
        auto out = Napi::Object::New(info.Env());
        out.Set("seat", r.currentSeat());
        out.Set("phase", rules::toString(r.phase()));
        out.Set("roll", r.lastRoll());
        return out;
    }

    // Each mode still possible: { turn, hash }, the count of turns handed out
    // and the board hash as the devices report them ("179").
    Napi::Value boards(const Napi::CallbackInfo& info) {
        auto out = Napi::Array::New(info.Env(), candidates_.size());
        for (std::size_t i = 0; i < candidates_.size(); ++i) {
            auto board = Napi::Object::New(info.Env());
            board.Set("turn", candidates_[i].turnNumber());
            board.Set("hash", rules::hashText(candidates_[i].hash()));
            out.Set(static_cast<std::uint32_t>(i), board);
        }
        return out;
    }

    // The bot steps the last accepted action set off (under the first mode
    // still possible): { rolls, moves, passes, pauses }.
    Napi::Value botSteps(const Napi::CallbackInfo& info) {
        auto out = Napi::Object::New(info.Env());
        out.Set("rolls", botSteps_.rolls);
        out.Set("moves", botSteps_.moves);
        out.Set("passes", botSteps_.passes);
        out.Set("pauses", botSteps_.pauses);
        return out;
    }

    // saveState(mode?) → the referee as text (MatchReferee::saveState) under
    // that mode, or under the first mode still possible; null for a mode no
    // longer possible.
    Napi::Value saveState(const Napi::CallbackInfo& info) {
        std::size_t i = 0;
        if (info.Length() > 0 && info[0].IsNumber()) {
            const int mode = info[0].As<Napi::Number>().Int32Value();
            while (i < modes_.size() && modes_[i] != mode) ++i;
            if (i == modes_.size()) return info.Env().Null();
        }
        return Napi::String::New(info.Env(), candidates_[i].saveState());
    }

    std::vector<rules::MatchReferee> candidates_;
    std::vector<int> modes_;
    BotSteps botSteps_;
};

// Whether a "173" text is a bot move table the clients take (they add no bots for any other).
Napi::Value usableBotTable(const Napi::CallbackInfo& info) {
    rules::BotTable table;
    const bool ok = info[0].IsString() && rules::parseBotTable(info[0].As<Napi::String>().Utf8Value(), table);
    return Napi::Boolean::New(info.Env(), ok && table.usable());
}

std::vector<std::uint8_t> seedArg(const Napi::CallbackInfo& info) {
    const auto seed = info[0].IsString() ? rules::fairdice::fromHex(info[0].As<Napi::String>().Utf8Value())
                                         : std::nullopt;
    if (!seed || seed->empty()) Napi::TypeError::New(info.Env(), "a seed is hex").ThrowAsJavaScriptException();
    return seed.value_or(std::vector<std::uint8_t>{});
}

// fairDie(seedHex, n): the value 1..6 of roll n under the seed.
Napi::Value fairDie(const Napi::CallbackInfo& info) {
    const auto seed = seedArg(info);
    const double n = info[1].As<Napi::Number>().DoubleValue();
    if (n < 0 || n > 9007199254740991.0 || n != static_cast<double>(static_cast<std::uint64_t>(n)))
        Napi::RangeError::New(info.Env(), "a roll number is a whole number").ThrowAsJavaScriptException();
    return Napi::Number::New(info.Env(), rules::fairdice::draw(seed, static_cast<std::uint64_t>(n)));
}

// diceCommitment(seedHex): the hex SHA-256 of the seed, sent before the first roll.
Napi::Value diceCommitment(const Napi::CallbackInfo& info) {
    return Napi::String::New(info.Env(), rules::fairdice::commitment(seedArg(info)));
}

Napi::Object init(Napi::Env env, Napi::Object exports) {
    exports.Set("fairDie", Napi::Function::New(env, fairDie));
    exports.Set("diceCommitment", Napi::Function::New(env, diceCommitment));
    exports.Set("Referee", Referee::define(env));
    exports.Set("usableBotTable", Napi::Function::New(env, usableBotTable));
    return exports;
}

}  // namespace

NODE_API_MODULE(referee, init)

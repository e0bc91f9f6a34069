#include <napi.h>

#include "rules/BoardState.h"
#include "rules/LudoRules.h"

namespace {

using kestrova::BoardState;
namespace rules = kestrova::rules;

// Pawns of seat 0 on a fresh board that may move by a die value.
Napi::Value movableFromStart(const Napi::CallbackInfo& info) {
    const int die = info[0].As<Napi::Number>().Int32Value();
    BoardState b;
    b.seats = 2;
    const auto r = rules::RuleSet::of(kestrova::MyGameMode::Classic, false);
    auto out = Napi::Array::New(info.Env());
    for (int pawn = 0; pawn < 4; ++pawn)
        if (rules::canMove(b, r, 0, pawn, die, false)) out.Set(out.Length(), pawn);
    return out;
}

Napi::Object init(Napi::Env env, Napi::Object exports) {
    exports.Set("movableFromStart", Napi::Function::New(env, movableFromStart));
    return exports;
}

}  // namespace

NODE_API_MODULE(referee, init)

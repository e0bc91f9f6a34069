#!/usr/bin/env bash
# Online matches between kestrova-robot processes through the real reference
# server on a free local port, game time scaled up. One scenario a run:
#
#   online_matches.sh ROBOT offline|two|four|private|bots|bots2|leave|modes|elsewhere|restart|road|road-online|rejoin|rejoin-late|rejoin-drop
#
# road and road-online walk a new player's whole way: sign up, a new nick
# name, the fortune wheel's free turn, a pack from the shop, a match to its
# result window and back to the menu, the balance the server reports.
#
# Every device of a match must end with the same board hash and places, and
# every balance the server reports afterwards must be the one the result
# window showed: the balance before, less the bid, plus the prize shown.
set -euo pipefail
robot=$1
scenario=$2
replay="$(dirname "$robot")/kestrova-replay"
root="$(cd "$(dirname "$0")/../.." && pwd)"
work=$(mktemp -d)
pids=()
proxy=
cleanup() {
  for p in "${pids[@]}" $proxy; do kill "$p" 2>/dev/null || true; done
  kestrova_stop_server
  [ -n "${KEEP:-}" ] && echo "kept $work" >&2 || rm -rf "$work"
}
trap cleanup EXIT
# shellcheck source=../../tools/server-lib.sh
source "$root/tools/server-lib.sh"

fail() {
  echo "online_matches $scenario: $*" >&2
  for f in "$work"/*.err; do [ -s "$f" ] && echo "--- $f: $(cat "$f")" >&2; done
  exit 1
}
scale=${KESTROVA_TEST_TIME_SCALE:-60}
# Until a match begins the clocks run slower, so that robots started together
# meet before a table's 15 s wait for players ends.
lobby_scale=${KESTROVA_TEST_LOBBY_TIME_SCALE:-2}
# A robot alone among bots waits on no other device: its clock may run faster.
solo_scale=${KESTROVA_TEST_SOLO_TIME_SCALE:-100}
export SCRYPT_N=1024
# Time-scaled robots send a person's requests many times faster than a person.
export SOCKET_RATE=2000

start_server() { kestrova_start_server "${1:-:memory:}" "$work/server.log"; }

# The server draws the dice, so a match's length is the dice's, not a seed's:
# a three-seat Master match takes a few hundred turns, now and then far more,
# and the robots' time must cover a long one on a busy machine.
robot_timeout=${KESTROVA_TEST_ROBOT_TIMEOUT:-240}
# play NAME ARGS...: a new account NAME plays in the background; its lines go to NAME.out.
play() {
  local name=$1
  shift
  KESTROVA_HOME="$work/$name" "$robot" --signup "$name@example.com" secret123 "$name" \
    --time-scale "$scale" --lobby-time-scale "$lobby_scale" --timeout "$robot_timeout" --seed "${#pids[@]}" "$@" >"$work/$name.out" 2>"$work/$name.err" &
  pids+=($!)
}
await_all() {
  local p
  for p in "${pids[@]}"; do wait "$p" || fail "a robot failed (exit $?)"; done
  pids=()
}
line() { grep "^{\"event\":\"$2\"" "$work/$1.out" | tail -1; }
field() { jq -c ".$2" <<<"$(line "$1" "${3:-result}")"; }
user_id() { field "$1" user_id menu; }

# The balance after the match is the one before, less the bid, plus the prize shown.
check_balance() {
  local name=$1 bid=$2 before after prize
  before=$(field "$name" coins menu)
  after=$(field "$name" coins)
  prize=$(field "$name" prize)
  [ "$after" -eq $((before - bid + prize)) ] ||
    fail "$name: balance $after after the match, the result window showed $prize on $before less the bid $bid"
}
# Same board and places on every device named.
check_agree() {
  local first=$1 other
  shift
  [ -n "$(line "$first" result)" ] || fail "$first has no result: $(cat "$work/$first.out")"
  for other in "$@"; do
    [ "$(field "$other" hash)" = "$(field "$first" hash)" ] || fail "boards differ: $first $(field "$first" hash), $other $(field "$other" hash)"
    [ "$(field "$other" places)" = "$(field "$first" places)" ] || fail "places differ: $first $(field "$first" places), $other $(field "$other" places)"
  done
}
# The ids of the named players are among the places.
check_seated() {
  local places=$1 name
  shift
  for name in "$@"; do
    jq -e --argjson id "$(user_id "$name")" 'index($id) != null' <<<"$places" >/dev/null || fail "$name is not among the places $places"
  done
}
# How many bot seats a list of places holds.
bot_count() { jq '[.[] | select(. == "_BOT")] | length' <<<"$1"; }
# waits for a line of NAME.out matching the pattern
await_line() {
  local name=$1 pattern=$2 i
  for ((i = 0; i < 600; i++)); do
    grep -q "$pattern" "$work/$name.out" 2>/dev/null && return 0
    sleep 0.1
  done
  fail "$name never printed $pattern: $(cat "$work/$name.out")"
}

# The balance at the end of the road: the one the menu first showed, plus the
# wheel's prize, less the pack's price, less the bid, plus the prize shown.
check_road() {
  local name=$1 bid=$2 nick=$3 start reward price after prize
  [ "$(field "$name" name renamed)" = "\"$nick\"" ] || fail "$name: renamed to $(field "$name" name renamed)"
  start=$(field "$name" coins menu)
  reward=$(field "$name" reward spin)
  [ "$reward" -gt 0 ] || fail "$name: the wheel gave $reward"
  [ "$(field "$name" coins spin)" -eq $((start + reward)) ] || fail "$name: $(line "$name" spin) after $start"
  price=$(($(field "$name" coins spin) - $(field "$name" coins bought)))
  after=$(field "$name" coins)
  prize=$(field "$name" prize)
  [ "$after" -eq $((start + reward - price - bid + prize)) ] ||
    fail "$name: $after at the end, from $start + wheel $reward - pack $price - bid $bid + prize $prize"
  echo "$price"
}

case "$scenario" in
  road)
    # Offline: nothing staked; the pack is the phrase pack "Motivate" (1 000).
    start_server
    scale=$solo_scale lobby_scale=$solo_scale play ann --rename Roadrunner --spin --shop chat:0 --play offline
    await_all
    price=$(check_road ann 0 Roadrunner)
    [ "$price" -eq 1000 ] || fail "the phrase pack cost $price"
    # The next start, signed in as stored: the name, the pack and the balance were kept by the server.
    KESTROVA_HOME="$work/ann" "$robot" --play none >"$work/again.out" 2>"$work/again.err" || fail "the next start failed"
    [ "$(jq -c .name <<<"$(grep '"event":"menu"' "$work/again.out")")" = '"Roadrunner"' ] || fail "the name was not kept"
    [ "$(jq -c .coins <<<"$(grep '"event":"menu"' "$work/again.out")")" = "$(field ann coins)" ] || fail "the balance was not kept"
    ;;
  road-online)
    # Two new players meet in a private room; each buys a pack and chats
    # with a phrase and an emoji of the free pack, which the other sees.
    start_server
    play ann --rename Annie --spin --shop emoji:1 --play private-create --members 2 --bid 500 --chat "Hello" --emoji 3
    await_line ann '"event":"room"'
    code=$(field ann code room | tr -d '"')
    play bob --rename Bobby --spin --shop chat:1 --play "private-join:$code" --chat ";D" --emoji 7
    await_all
    check_agree ann bob
    price=$(check_road ann 500 Annie)
    [ "$price" -eq 1000 ] || fail "ann's emoji pack cost $price"
    price=$(check_road bob 500 Bobby)
    [ "$price" -eq 5000 ] || fail "bob's phrase pack cost $price"
    grep -q "\"event\":\"chat_seen\",\"from\":$(user_id ann),\"text\":\"Hello\"" "$work/bob.out" || fail "bob did not see ann's phrase: $(cat "$work/bob.out")"
    grep -q "\"event\":\"chat_seen\",\"from\":$(user_id ann),\"emoji\":\"emoji_3\"" "$work/bob.out" || fail "bob did not see ann's emoji"
    grep -q "\"event\":\"chat_seen\",\"from\":$(user_id bob),\"text\":\";D\"" "$work/ann.out" || fail "ann did not see bob's \";D\": $(cat "$work/ann.out")"
    grep -q "\"event\":\"chat_seen\",\"from\":$(user_id bob),\"emoji\":\"emoji_7\"" "$work/ann.out" || fail "ann did not see bob's emoji"
    ;;
  offline)
    # The menu's offline tables: bots, nothing staked, the balance as it was.
    start_server
    play ann --play offline --members 4
    await_all
    places=$(field ann places)
    [ "$(jq length <<<"$places")" -eq 4 ] && [ "$(bot_count "$places")" -eq 3 ] ||
      fail "an offline four-seat table of three bots expected: $places"
    check_balance ann 0
    ;;
  two)
    start_server
    play ann --play two --bid 500
    play bob --play two --bid 500
    await_all
    check_agree ann bob
    check_seated "$(field ann places)" ann bob
    check_balance ann 500
    check_balance bob 500
    ;;
  four)
    start_server
    for n in ann bob cyd dee; do play "$n" --play four --bid 2000 --mode quick; done
    await_all
    check_agree ann bob cyd dee
    check_seated "$(field ann places)" ann bob cyd dee
    for n in ann bob cyd dee; do check_balance "$n" 2000; done
    ;;
  private)
    start_server
    play ann --play private-create --members 3 --bid 2000 --mode master
    await_line ann '"event":"room"'
    code=$(field ann code room | tr -d '"')
    play bob --play "private-join:$code"
    play cyd --play "private-join:  $code "
    await_all
    check_agree ann bob cyd
    places=$(field ann places)
    [ "$(jq length <<<"$places")" -eq 3 ] || fail "three seats expected: $places"
    check_seated "$places" ann bob cyd
    for n in ann bob cyd; do check_balance "$n" 2000; done
    ;;
  bots)
    start_server
    scale=$solo_scale lobby_scale=$solo_scale play ann --play four --bid 500
    await_all
    places=$(field ann places)
    [ "$(bot_count "$places")" -eq 3 ] || fail "three bots expected: $places"
    check_balance ann 500
    ;;
  bots2)
    # Two robots and two bots at a four-seat table: the server draws every
    # die and the bots' table. Every device ends on the same board, each
    # result window says the dice verified, and each match record replays,
    # its dice checked against the seed; with one die changed it does not.
    start_server
    play ann --play four --bid 500 --record "$work/ann.rec"
    play bob --play four --bid 500 --record "$work/bob.rec"
    await_all
    check_agree ann bob
    places=$(field ann places)
    [ "$(bot_count "$places")" -eq 2 ] || fail "two bots expected: $places"
    check_seated "$places" ann bob
    for n in ann bob; do
      check_balance "$n" 500
      jq -e 'test("^fair dice: verified, [0-9]+ rolls?$")' <<<"$(field "$n" dice)" >/dev/null ||
        fail "$n's result window: $(field "$n" dice)"
      out=$("$replay" "$work/$n.rec") || fail "$n's record does not replay: $out"
      grep -q "the server's dice verify in 1" <<<"$out" || fail "$n's dice were not checked: $out"
    done
    # One die changed, where the referee cannot tell (a roll of no six from
    # the yard): only the dice check catches it
    # (all the seat's pawns in the yard on the board last recorded).
    line=$(jq -s -c '
      reduce .[] as $l ({yard: null, pick: null};
        if $l.t == "board" then .yard = [$l.pos[] | all(. == -1)]
        elif .pick == null and $l.t == "roll" and ($l.n != null) and $l.movable == [] and $l.value != 6
             and (.yard == null or .yard[$l.seat]) then .pick = $l
        else . end) | .pick' "$work/ann.rec")
    [ "$line" != "null" ] || fail "no roll of the yard to change in $(wc -l <"$work/ann.rec") lines"
    changed=$(jq -c '.value = (.value % 5 + 1)' <<<"$line")
    awk -v from="$line" -v to="$changed" '$0 == from && !done { print to; done = 1; next } { print }' "$work/ann.rec" >"$work/changed.rec"
    ! cmp -s "$work/ann.rec" "$work/changed.rec" || fail "the die was not changed: $line"
    out=$("$replay" "$work/changed.rec") && fail "a changed die replays: $out"
    grep -q "the dice do not verify: roll $(jq .n <<<"$line") showed" <<<"$out" || fail "not the dice check: $out"
    ;;
  leave)
    start_server
    play ann --play two --bid 500
    play bob --play two --bid 500 --leave-after 30
    await_all
    [ -n "$(line bob left)" ] || fail "bob did not leave: $(cat "$work/bob.out")"
    [ "$(field ann left)" = "[$(user_id bob)]" ] || fail "ann does not see bob gone: $(line ann result)"
    [ "$(field ann places)" = "[$(user_id ann)]" ] || fail "ann alone should be placed: $(field ann places)"
    check_balance ann 500
    [ "$(field bob coins left)" -eq $(($(field bob coins menu) - 500)) ] || fail "bob's bid: $(line bob left)"
    ;;
  modes)
    LOG_LEVEL=info start_server
    scale=$solo_scale play ann --play two --bid 500 --mode classic
    scale=$solo_scale play bob --play two --bid 500 --mode quick
    await_all
    # Both searched at once, at the same bid and seat count: two tables.
    [ "$(grep -c 'room opened' "$work/server.log")" -eq 2 ] && ! grep -q 'room joined' "$work/server.log" ||
      fail "the two modes met at one table: $(grep 'room' "$work/server.log")"
    for n in ann bob; do
      places=$(field "$n" places)
      [ "$places" = "[$(user_id "$n"),\"_BOT\"]" ] || [ "$places" = "[\"_BOT\",$(user_id "$n")]" ] ||
        fail "$n should have played a bot alone: $places"
      check_balance "$n" 500
    done
    ;;
  elsewhere)
    # The same account in a second window while its match runs gets no table,
    # and the match on the first goes on to its end.
    start_server
    # Slower, so that the match still runs when the second window asks.
    scale=20 play ann --play two --bid 500
    scale=20 play bob --play two --bid 500
    await_line ann '"event":"match"'
    status=0
    KESTROVA_HOME="$work/ann2" "$robot" --email ann@example.com --password secret123 --play two --bid 500 \
      --time-scale "$scale" --timeout 60 >"$work/ann2.out" 2>"$work/ann2.log" || status=$?
    [ "$status" -ne 0 ] && grep -q "PlayingElsewhereDialog" "$work/ann2.log" ||
      fail "the second window got a table (exit $status): $(cat "$work/ann2.log")"
    await_all
    check_agree ann bob
    check_balance ann 500
    check_balance bob 500
    ;;
  rejoin | rejoin-late)
    # Two robots and two bots at a four-seat table; one robot is killed mid-match
    # and started again on its own home (its stored sign-in). Within the
    # server's grace it is given the match back and plays it to the same end
    # as the other; after it, its seat is gone with its bid.
    [ "$scenario" = rejoin-late ] && export RECONNECT_GRACE=3000
    start_server
    play ann --play four --bid 500
    play bob --play four --bid 500
    ann_pid=${pids[0]}
    await_line ann '"event":"match"'
    await_line bob '"event":"match"'
    kill -9 "$ann_pid"
    wait "$ann_pid" 2>/dev/null || true
    pids=("${pids[1]}")
    ann=$(user_id ann)
    # The other device marks the seat as reconnecting.
    await_line bob "\"event\":\"reconnecting\",\"id\":$ann,\"on\":true"
    if [ "$scenario" = rejoin ]; then
      KESTROVA_HOME="$work/ann" "$robot" --play resume --time-scale "$scale" --lobby-time-scale "$lobby_scale" \
        --timeout "$robot_timeout" --seed 7 >"$work/ann2.out" 2>"$work/ann2.err" &
      pids+=($!)
      await_all
      [ -n "$(line ann2 resumed)" ] || fail "ann was not given the match back: $(cat "$work/ann2.out")"
      grep -q "\"event\":\"reconnecting\",\"id\":$ann,\"on\":false" "$work/bob.out" || fail "bob never saw ann back: $(cat "$work/bob.out")"
      check_agree ann2 bob
      check_seated "$(field bob places)" ann bob
      [ "$(field bob left)" = "[]" ] || fail "bob sees a seat gone: $(field bob left)"
      check_balance bob 500
      before=$(field ann coins menu)
      [ "$(field ann2 coins)" -eq $((before - 500 + $(field ann2 prize))) ] ||
        fail "ann: $(field ann2 coins) after the match, from $before less the bid plus the prize $(field ann2 prize)"
    else
      # The grace runs out: the other device shows the seat gone, and the match goes on.
      await_line bob "\"event\":\"seat_left\",\"id\":$ann"
      status=0
      KESTROVA_HOME="$work/ann" "$robot" --play resume --time-scale "$scale" --timeout 8 --seed 7 \
        >"$work/ann2.out" 2>"$work/ann2.err" || status=$?
      [ "$status" -ne 0 ] && grep -q "waiting for the server to give a match back" "$work/ann2.err" ||
        fail "ann was given a match after the grace (exit $status): $(cat "$work/ann2.out" "$work/ann2.err")"
      [ "$(field ann2 coins menu)" -eq $(($(field ann coins menu) - 500)) ] ||
        fail "ann's bid: $(field ann2 coins menu) after $(field ann coins menu)"
      await_all
      [ "$(field bob left)" = "[$ann]" ] || fail "bob does not see ann gone: $(line bob result)"
      check_seated "$(field bob places)" bob
      check_balance bob 500
    fi
    ;;
  rejoin-drop)
    # The same table; one robot's connection is cut mid-match (a relay in
    # front of the server drops it) and its client connects again by itself:
    # the match it still shows is built again from the server's and played
    # to the same end as the other's.
    start_server
    port=${KESTROVA_SOCKET_URL##*:}
    node "$root/tests/integration/drop-proxy.mjs" "$port" >"$work/proxy.out" 2>"$work/proxy.err" &
    proxy=$!
    for ((i = 0; i < 100; i++)); do grep -q '^listening ' "$work/proxy.out" 2>/dev/null && break; sleep 0.1; done
    relay=$(sed -n 's/^listening //p' "$work/proxy.out")
    [ -n "$relay" ] || fail "the relay did not start: $(cat "$work/proxy.err")"
    KESTROVA_SOCKET_URL="http://127.0.0.1:$relay" play ann --play four --bid 500
    play bob --play four --bid 500
    await_line ann '"event":"match"'
    await_line bob '"event":"match"'
    kill -USR1 "$proxy"
    await_line ann '"event":"connection_lost"'
    await_line ann '"event":"resumed"'
    await_all
    grep -q "\"event\":\"reconnecting\",\"id\":$(user_id ann),\"on\":true" "$work/bob.out" || fail "bob never saw ann reconnecting: $(cat "$work/bob.out")"
    check_agree ann bob
    check_seated "$(field bob places)" ann bob
    for n in ann bob; do check_balance "$n" 500; done
    ;;
  restart)
    # A real second start on the same port and database.
    LOG_LEVEL=debug start_server "$work/kestrova.sqlite"
    port=${KESTROVA_SOCKET_URL##*:}
    scale=1 lobby_scale=1 play ann --play four --bid 500
    await_line ann '"event":"searching"'
    kestrova_stop_server
    await_line ann '"event":"connection_lost"'
    LOG_LEVEL=debug kestrova_start_server "$work/kestrova.sqlite" "$work/server.log" "$port"
    await_line ann '"event":"connected","count":2'
    id=$(user_id ann)
    for ((i = 0; i < 50; i++)); do
      [ "$(grep -c "user registered user=$id " "$work/server.log")" -ge 2 ] && break
      sleep 0.1
    done
    [ "$(grep -c "user registered user=$id " "$work/server.log")" -ge 2 ] ||
      fail "the server did not hear afterConnect again: $(grep -c 'user registered' "$work/server.log") registrations"
    ;;
  *) fail "no such scenario" ;;
esac
echo "online_matches $scenario: passed"

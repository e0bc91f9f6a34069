#!/usr/bin/env bash
# The command-line tools as a person meets them: each answers --help and -h
# with its usage on standard output and exit 0, and refuses what it cannot
# take with a reason that says what it would take.
set -uo pipefail
kestrova=$1 bench=$2 replay=$3 robot=$4 rules_bench=$5 endings=$6
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failed=0

# expect CODE PATTERN COMMAND...: that exit code, and a line of the output
# (standard output and error together) that matches PATTERN.
expect() {
  local code=$1 pattern=$2 out status
  shift 2
  out=$(timeout 20 "$@" 2>&1)
  status=$?
  if [ "$status" -ne "$code" ] || ! grep -qE -- "$pattern" <<<"$out"; then
    echo "FAILED: $* gave exit $status (wanted $code and a line matching: $pattern)"
    head -20 <<<"$out"
    failed=1
  fi
}

# help COMMAND...: exit 0, the usage on standard output, nothing on standard error.
help() {
  local out status
  out=$(timeout 20 "$@" 2>"$dir/stderr")
  status=$?
  if [ "$status" -ne 0 ] || ! grep -qE -- '^usage: |--benchmark_filter' <<<"$out" || [ -s "$dir/stderr" ]; then
    echo "FAILED: $* gave exit $status; standard output:"
    head -5 <<<"$out"
    echo "standard error:"
    head -5 "$dir/stderr"
    failed=1
  fi
}

for tool in "$kestrova" "$bench" "$replay" "$robot" "$endings"; do
  help "$tool" --help
  help "$tool" -h
done
help "$rules_bench" --help
# Every option of the game is in its usage, asked for or shown with a
# refusal, with or without a display (SDL's dummy driver stands for one).
for option in --match --seats --mode --headless --seed; do
  expect 0 "^ *$option " "$kestrova" --help
  expect 2 "^ *$option " env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$kestrova" --bogus
  expect 2 "^ *$option " env SDL_VIDEODRIVER=dummy "$kestrova" --bogus
done

expect 2 'bad value for --seed: "-1" \(a whole number from 0 to 18446744073709551615\)' "$bench" --seed -1
expect 2 'bad value for --matches: "0" \(a whole number from 1 to ' "$bench" --matches 0
expect 2 'bad value for --mode: "Fast" \(Classic, Master or Quick\)' "$bench" --mode Fast
expect 2 'bad value for --seats: "3" \(2 or 4\)' "$bench" --seats 3
expect 2 'bad value for --seed: "-1" \(a whole number from 0 to 18446744073709551615\)' "$kestrova" --headless --seed -1

# A record is a file of short lines: a folder, a device or an endless line is refused at once.
expect 2 "cannot read $dir: is a directory" "$replay" "$dir"
expect 2 'cannot read /dev/zero: not a regular file' "$replay" /dev/zero
head -c 3000000 /dev/zero | tr '\0' '[' >"$dir/one-long-line.jsonl"
expect 1 'one-long-line.jsonl:1: not a match record: a line longer than 65536 bytes' "$replay" "$dir/one-long-line.jsonl"
expect 2 'cannot read .*missing.jsonl: No such file or directory' "$replay" "$dir/missing.jsonl"
exit $failed

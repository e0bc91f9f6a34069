# The match referee for the game server: the client's own rules sources,
# compiled straight from ../../src (no copies) into one Node-API addon.
{
  "targets": [
    {
      "target_name": "referee",
      "sources": [
        "referee.cpp",
        "../../src/rules/BoardData.cpp",
        "../../src/rules/BoardState.cpp",
        "../../src/rules/BotTable.cpp",
        "../../src/rules/FairDice.cpp",
        "../../src/rules/LudoRules.cpp",
        "../../src/rules/MatchReferee.cpp",
        "../../src/rules/RefereeState.cpp"
      ],
      "include_dirs": ["../../src"],
      "defines": ["NAPI_VERSION=8", "NAPI_CPP_EXCEPTIONS", "NODE_ADDON_API_DISABLE_DEPRECATED"],
      # node's defaults are C++17 without exceptions; the rules are C++20 and
      # build warning-free as in CI. node-addon-api's header is a system
      # header here: its own warnings are not ours to fix.
      "cflags_cc!": ["-std=gnu++17", "-fno-exceptions"],
      "cflags_cc": [
        "-std=c++20", "-fexceptions", "-O2",
        "-isystem", "<!(node -p \"require('path').resolve(require('node-addon-api').include_dir)\")",
        "-Wall", "-Wextra", "-Wpedantic", "-Wshadow", "-Werror"
      ]
    }
  ]
}

/*
 * Sends the log to a per-process temporary file while the object lives, so that a test can read
 * the lines back; the destructor turns stderr on again and deletes the file.
 */
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

#include "platform/Log.h"

namespace kestrova::testing {

// The lines the game logs while it lives.
class LogCapture {
public:
    LogCapture() : path_(::testing::TempDir() + "kestrova-test-" + std::to_string(::getpid()) + ".log") {
        // Removes a file left under this name, so text() shows no older lines.
        std::remove(path_.c_str());
        Log::setFile(path_);
        Log::setStderr(false);
    }
    ~LogCapture() {
        Log::setStderr(true);
        Log::setFile("");
        std::remove(path_.c_str());
    }
    std::string text() const {
        std::ifstream in(path_);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

private:
    std::string path_;
};

}  // namespace kestrova::testing
